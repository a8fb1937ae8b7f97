#pragma once
// A block of recorded bytes waiting for the pitch effect: its own copy.

#include <cstddef>
#include <cstdint>
#include <vector>

class BufferObject {
 public:
  BufferObject(const std::uint8_t* buffer, std::size_t size) : bytes_(buffer, buffer + size) {}
  const std::uint8_t* getBuffer() const { return bytes_.data(); }
  std::size_t getSize() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

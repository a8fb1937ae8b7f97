#pragma once
// A byte ring of fixed capacity: the player's second source of frames.
// Reads succeed only when that many bytes are stored. Not locked itself.

#include <cstddef>
#include <cstdint>
#include <vector>

class CRingBuffer {
 public:
  explicit CRingBuffer(std::size_t capacity);
  virtual ~CRingBuffer() = default;

  std::size_t capacity() const { return storage_.size(); }
  std::size_t size() const { return stored_; }
  // Stores all n bytes or nothing (when they do not fit).
  bool write(const std::uint8_t* data, std::size_t n);
  bool read(std::uint8_t* out, std::size_t n);
  // The next byte without taking it.
  bool peek(std::uint8_t& out) const;

 private:
  std::vector<std::uint8_t> storage_;
  std::size_t readPos_ = 0;
  std::size_t writePos_ = 0;
  std::size_t stored_ = 0;
};

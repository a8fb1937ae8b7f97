#pragma once
// Writer of the tagged binary format into a byte array it owns and grows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wire/BixException.h"
#include "wire/WireTypes.h"

namespace qor {

class BixOutputStream {
 public:
  BixOutputStream() = default;
  BixOutputStream(const BixOutputStream&) = delete;
  BixOutputStream& operator=(const BixOutputStream&) = delete;

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t length() const { return length_; }
  std::size_t capacity() const { return capacity_; }
  // Sets the written length back (0 starts a new encoding in the same array);
  // a value above the current length is ignored.
  void setLength(std::size_t length);
  // Makes room for size bytes in all; grows to twice the request.
  void reserve(std::size_t size);

  void writeHead(std::uint8_t type, std::uint8_t tag);
  void writeChar(std::int8_t value, std::uint8_t tag);
  void writeShort(std::int16_t value, std::uint8_t tag);
  void writeInt32(std::int32_t value, std::uint8_t tag);
  void writeInt64(std::int64_t value, std::uint8_t tag);
  void writeString(const std::string& value, std::uint8_t tag);
  void writeBytes(const Bytes& value, std::uint8_t tag);
  void writeStringMap(const StringMap& value, std::uint8_t tag);
  void writeInt64List(const std::vector<std::int64_t>& value, std::uint8_t tag);
  void writeStringList(const std::vector<std::string>& value, std::uint8_t tag);
  void writeTypedBytesMap(const TypedBytesMap& value, std::uint8_t tag);
  void writeAttrMap(const AttrMap& value, std::uint8_t tag);

 private:
  void append(const void* bytes, std::size_t count);
  void writeCount(std::size_t count, std::uint8_t tag);

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t length_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace qor

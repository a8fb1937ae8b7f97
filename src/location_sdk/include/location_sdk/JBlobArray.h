#pragma once
// An array of variable-length elements, each the complete encoding of one
// value written at tag 0 (field head and body), kept in one flat buffer with
// an offset table so that a received list is split without decoding it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zlbs {

class JBlobArray {
 public:
  JBlobArray() = default;
  // The element type name ("int64", "LBSAPIProtocol.Cell", ...) is informative.
  explicit JBlobArray(std::string_view elementTypeName);
  JBlobArray(JBlobArray&&) noexcept = default;
  JBlobArray& operator=(JBlobArray&&) noexcept = default;
  JBlobArray(const JBlobArray&) = delete;
  JBlobArray& operator=(const JBlobArray&) = delete;

  int pushBack(const void* bytes, std::size_t n);
  // Start of element i, or nullptr when i is out of range.
  const std::uint8_t* element(std::int32_t i) const;
  // Byte length of element i, 0 when out of range.
  std::int32_t elementLength(std::int32_t i) const;
  std::int32_t size() const { return count_; }
  // Drops the last element (nothing when empty).
  void popBack();
  // Count and used bytes to 0; buffers kept.
  void clear();

  const std::string& elementTypeName() const { return elementTypeName_; }
  std::int32_t usedBytes() const { return static_cast<std::int32_t>(used_); }
  const std::uint8_t* data() const { return data_.data(); }

 private:
  std::string elementTypeName_;
  std::int32_t count_ = 0;
  std::vector<std::uint32_t> offsets_;  // count_ + 1 entries in use
  std::vector<std::uint8_t> data_;      // size() is the capacity
  std::size_t used_ = 0;
};

}  // namespace zlbs

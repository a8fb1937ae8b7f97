#pragma once
// An owned byte string, always followed by a NUL byte so that it can be used
// as C text. Lengths are at most kMaxLength; anything longer is refused with
// kNoMemory. Move-only: copying a buffer is an explicit assign().

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zlbs {

class JString {
 public:
  static constexpr std::size_t kMaxLength = 0x7FFFFFFE;

  JString() = default;
  JString(JString&&) noexcept = default;
  JString& operator=(JString&&) noexcept = default;
  JString(const JString&) = delete;
  JString& operator=(const JString&) = delete;

  // Length 0, NUL at position 0, buffer kept.
  int clear();
  // Makes room for n bytes and the NUL; old bytes are kept.
  int reserve(std::size_t n);
  // reserve(n) when the string is shorter than n.
  int ensureLength(std::size_t n);
  int assign(const void* bytes, std::size_t n);
  int append(const void* bytes, std::size_t n);
  // Sets the length to n (<= capacity - 1) after bytes were written into
  // mutableBytes(); puts the NUL after them.
  int setLength(std::size_t n);

  std::int32_t length() const { return static_cast<std::int32_t>(length_); }
  std::int32_t capacity() const { return static_cast<std::int32_t>(buf_.size()); }
  const char* bytes() const { return buf_.empty() ? "" : buf_.data(); }
  const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(bytes()); }
  char* mutableBytes() { return buf_.empty() ? nullptr : buf_.data(); }
  std::string_view view() const { return {bytes(), length_}; }

 private:
  int grow(std::size_t capacity);

  std::vector<char> buf_;  // size() is the capacity, NUL included
  std::size_t length_ = 0;
};

}  // namespace zlbs

/*
 * Implements a byte string in a vector, with the length kept apart from the capacity and a NUL
 * after the last byte. Writers obtain room through reserve, which enforces kMaxLength and calls
 * grow to reallocate, and failures come back as kNoMemory. The buffer may still be unallocated, so
 * code that writes a terminator has to allow for that.
 */
#include "location_sdk/JString.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "location_sdk/ResultCodes.h"

namespace zlbs {

int JString::grow(std::size_t capacity) {
  // capacity counts the NUL; the caller has checked it against kMaxLength.
  try {
    // Filling a second buffer before swapping leaves the string unchanged if allocation fails.
    std::vector<char> bigger(capacity, '\0');
    if (!buf_.empty()) std::memcpy(bigger.data(), buf_.data(), length_ + 1);
    buf_.swap(bigger);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return kOk;
}

int JString::clear() {
  length_ = 0;
  if (!buf_.empty()) buf_[0] = '\0';
  return kOk;
}

int JString::reserve(std::size_t n) {
  if (n > kMaxLength) return kNoMemory;
  if (buf_.size() < n + 1) return grow(n + 1);
  return kOk;
}

int JString::ensureLength(std::size_t n) {
  if (length_ < n) return reserve(n);
  return kOk;
}

int JString::assign(const void* bytes, std::size_t n) {
  if (n > kMaxLength || (bytes == nullptr && n > 0)) return kNoMemory;
  // The source may lie inside this string.
  if (n > 0 && !buf_.empty() && static_cast<const char*>(bytes) >= buf_.data() &&
      static_cast<const char*>(bytes) < buf_.data() + buf_.size()) {
    // Handled before clear(), which would overwrite the first byte of the buffer; memmove copes
    // with the overlap.
    std::memmove(buf_.data(), bytes, n);
    length_ = n;
    buf_[n] = '\0';
    return kOk;
  }
  clear();
  if (int r = reserve(n); r != kOk) return r;
  if (n > 0) std::memcpy(buf_.data(), bytes, n);
  length_ = n;
  buf_[n] = '\0';
  return kOk;
}

int JString::append(const void* bytes, std::size_t n) {
  if (bytes == nullptr && n > 0) return kNoMemory;
  // Subtracting avoids the overflow that length_ + n could cause.
  if (n > kMaxLength - length_) return kNoMemory;
  if (buf_.size() < length_ + n + 1) {
    // Grow to twice what is needed, within the length limit.
    std::size_t want = std::min<std::size_t>(2 * (length_ + n), kMaxLength);
    // With 10 bytes held and 5 added, want is 30 and the buffer becomes 31 bytes.
    if (int r = reserve(want); r != kOk) return r;
  }
  if (n > 0) std::memmove(buf_.data() + length_, bytes, n);
  length_ += n;
  buf_[length_] = '\0';
  return kOk;
}

// Never allocates: n and its NUL must fit the present buffer, and an unallocated string accepts
// only 0.
int JString::setLength(std::size_t n) {
  if (buf_.empty() ? n != 0 : n + 1 > buf_.size()) return kNoMemory;
  length_ = n;
  if (!buf_.empty()) buf_[n] = '\0';
  return kOk;
}

}  // namespace zlbs

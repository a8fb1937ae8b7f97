/*
 * Stores bytes in a fixed circular buffer, where write and read each advance their own position
 * and share one fill count; a request that cannot be met in full returns false and changes
 * nothing.
 */
#include "private_messages/voice/CRingBuffer.h"

#include <algorithm>
#include <cstring>

CRingBuffer::CRingBuffer(std::size_t capacity) : storage_(capacity) {}

bool CRingBuffer::write(const std::uint8_t* data, std::size_t n) {
  if (n > storage_.size() - stored_) return false;
  // The copy splits at the end of the storage: with capacity 8, writePos_ 6 and n 5, two bytes go
  // to 6 and 7, three go to the start, and writePos_ becomes 3.
  std::size_t first = std::min(n, storage_.size() - writePos_);
  std::memcpy(storage_.data() + writePos_, data, first);
  std::memcpy(storage_.data(), data + first, n - first);
  // The max keeps the modulo defined for a zero capacity.
  writePos_ = (writePos_ + n) % std::max<std::size_t>(storage_.size(), 1);
  stored_ += n;
  return true;
}

bool CRingBuffer::read(std::uint8_t* out, std::size_t n) {
  if (n > stored_) return false;
  std::size_t first = std::min(n, storage_.size() - readPos_);
  std::memcpy(out, storage_.data() + readPos_, first);
  std::memcpy(out + first, storage_.data(), n - first);
  readPos_ = (readPos_ + n) % std::max<std::size_t>(storage_.size(), 1);
  stored_ -= n;
  return true;
}

bool CRingBuffer::peek(std::uint8_t& out) const {
  if (stored_ == 0) return false;
  out = storage_[readPos_];
  return true;
}

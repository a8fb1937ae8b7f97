#include "location_sdk/JBlobArray.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "location_sdk/JString.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

JBlobArray::JBlobArray(std::string_view elementTypeName) : elementTypeName_(elementTypeName) {}

int JBlobArray::pushBack(const void* bytes, std::size_t n) {
  if (bytes == nullptr && n > 0) return kNoMemory;
  // Offsets are 32-bit and the element count is signed 32-bit.
  if (n > JString::kMaxLength - used_ || count_ >= 0x7FFFFFFE) return kNoMemory;
  try {
    // The offset table holds count + 1 entries; it grows to 2 x its size + 2
    // entries, and the data to twice what is needed.
    if (offsets_.size() < static_cast<std::size_t>(count_) + 2) offsets_.resize(2 * offsets_.size() + 2, 0);
    if (data_.size() < used_ + n) {
      std::size_t want = std::min<std::size_t>(2 * (n + data_.size()), JString::kMaxLength);
      data_.resize(std::max(want, used_ + n));
    }
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  offsets_[count_] = static_cast<std::uint32_t>(used_);
  if (n > 0) std::memcpy(data_.data() + used_, bytes, n);
  used_ += n;
  ++count_;
  offsets_[count_] = static_cast<std::uint32_t>(used_);
  return kOk;
}

const std::uint8_t* JBlobArray::element(std::int32_t i) const {
  if (i < 0 || i >= count_) return nullptr;
  return data_.data() + offsets_[i];
}

std::int32_t JBlobArray::elementLength(std::int32_t i) const {
  if (i < 0 || i >= count_) return 0;
  return static_cast<std::int32_t>(offsets_[i + 1] - offsets_[i]);
}

void JBlobArray::popBack() {
  if (count_ == 0) return;
  --count_;
  used_ = offsets_[count_];
}

void JBlobArray::clear() {
  count_ = 0;
  used_ = 0;
  if (!offsets_.empty()) offsets_[0] = 0;
}

}  // namespace zlbs

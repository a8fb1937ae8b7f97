/*
 * Stores a map as two parallel arrays, where the key at an index belongs to the value at the same
 * index. Changes are made to both arrays together, and lookups scan the keys in insertion order.
 */
#include "location_sdk/JMapWrapper.h"

#include <cstring>

#include "location_sdk/ResultCodes.h"

namespace zlbs {

JMapWrapper::JMapWrapper(std::string_view keyTypeName, std::string_view valueTypeName)
    : keys(keyTypeName), values(valueTypeName) {}

// Does not look for an equal key, so duplicates are kept and find returns the one put first.
int JMapWrapper::put(const void* keyBytes, std::size_t keyLength, const void* valueBytes,
                     std::size_t valueLength) {
  if ((keyBytes == nullptr && keyLength > 0) || (valueBytes == nullptr && valueLength > 0)) return kNoMemory;
  if (int r = keys.pushBack(keyBytes, keyLength); r != kOk) return r;
  if (int r = values.pushBack(valueBytes, valueLength); r != kOk) {
    keys.popBack();  // keep keys and values paired
    return r;
  }
  return kOk;
}

// The outputs change only on kOk. The pointer refers to storage inside values, so a later put may
// invalidate it.
int JMapWrapper::find(const void* keyBytes, std::size_t keyLength, const std::uint8_t*& valueBytes,
                      std::int32_t& valueLength) const {
  if (keyBytes == nullptr && keyLength > 0) return kNoMemory;
  for (std::int32_t i = 0; i < keys.size(); ++i) {
    if (static_cast<std::size_t>(keys.elementLength(i)) != keyLength) continue;
    if (keyLength == 0 || std::memcmp(keys.element(i), keyBytes, keyLength) == 0) {
      valueBytes = values.element(i);
      valueLength = values.elementLength(i);
      return kOk;
    }
  }
  return kNotFound;
}

void JMapWrapper::clear() {
  keys.clear();
  values.clear();
}

}  // namespace zlbs

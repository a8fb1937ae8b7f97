#pragma once
// An ordered multimap of encoded keys (written at tag 0) to encoded values
// (written at tag 1), exactly as a map's entries stand on the wire. A key put
// twice is kept twice; lookups find the first.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "location_sdk/JBlobArray.h"

namespace zlbs {

class JMapWrapper {
 public:
  JMapWrapper() = default;
  JMapWrapper(std::string_view keyTypeName, std::string_view valueTypeName);

  int put(const void* keyBytes, std::size_t keyLength, const void* valueBytes, std::size_t valueLength);
  // The value of the first key with the same bytes; kNotFound when none.
  int find(const void* keyBytes, std::size_t keyLength, const std::uint8_t*& valueBytes,
           std::int32_t& valueLength) const;
  void clear();
  std::int32_t size() const { return keys.size(); }

  JBlobArray keys;
  JBlobArray values;
};

}  // namespace zlbs

#pragma once
// The fields of the command envelope.

#include <cstdint>
#include <string>

#include "wire/WireTypes.h"

namespace qor {

class BixInputStream;
class BixOutputStream;

struct BixPacket {
  std::int16_t version = 0;        // tag 1, required
  std::int8_t extraChar = 0;       // tag 2
  std::int32_t extraInt = 0;       // tag 3
  std::int32_t requestId = 0;      // tag 4, required
  std::string servantName;         // tag 5, required
  std::string funcName;            // tag 6, required
  Bytes body;                      // tag 7, required
  std::int32_t secondExtraInt = 0; // tag 8
  StringMap extraMap;              // tag 9
  StringMap secondExtraMap;        // tag 10

  // The ten fields in tag order; an absent optional field keeps its value.
  void readFrom(BixInputStream& in);
  // The fields ahead of the body (tags 1 to 6), as readFrom reads them.
  void readHead(BixInputStream& in);
  // All ten fields in tag order, as a bare run without struct heads.
  void writeTo(BixOutputStream& out) const;
};

}  // namespace qor

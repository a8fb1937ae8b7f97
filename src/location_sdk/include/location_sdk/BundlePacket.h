#pragma once
// The packet every message between the SDK and the location server travels
// in, and the envelope of the exported device-data block: named attributes
// and ten envelope fields.
//
// Framed form (encode's output, decode's input):
//   4 bytes   big-endian length of the packet plus 4 (the prefix counts itself)
//   tag 1     version       short  (default 2)
//   tag 2     packetType    char
//   tag 3     messageType   int32
//   tag 4     requestId     int32
//   tag 5     servantName   string
//   tag 6     funcName      string
//   tag 7     body          byte array: the attributes as a map at tag 0
//   tag 8     timeout       int32
//   tag 9     context       map string -> string
//   tag 10    status        map string -> string
// There is no enclosing struct head.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "location_sdk/AttrBundle.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/JString.h"

namespace zlbs {

class BundlePacket {
 public:
  BundlePacket();
  // A new packet, or nullptr when memory runs out.
  static std::unique_ptr<BundlePacket> create();

  int putStruct(std::string_view name, const BixStruct& value) { return attrs.putStruct(name, value); }
  int putString(std::string_view name, const void* bytes, std::size_t n) { return attrs.putString(name, bytes, n); }
  int putBytes(std::string_view name, const void* bytes, std::size_t n) { return attrs.putBytes(name, bytes, n); }
  int getValue(std::string_view name, std::string_view typeName, JString& out) {
    return attrs.getValue(name, typeName, out);
  }
  int getStruct(std::string_view name, BixStruct& value) { return attrs.getStruct(name, value); }

  // The framed packet into out (replaced); on failure out is left empty.
  int encode(std::vector<std::uint8_t>& out);
  // Fills the envelope and the attributes from a framed packet. The length
  // prefix is skipped, not compared. A packet whose decode failed must not be
  // used.
  int decode(const void* bytes, std::size_t n);

  AttrBundle attrs;
  std::int16_t version = 2;
  std::int8_t packetType = 0;
  std::int32_t messageType = 0;
  std::int32_t requestId = 0;
  JString servantName;
  JString funcName;
  JString body;
  std::int32_t timeout = 0;
  JMapWrapper context;
  JMapWrapper status;
};

}  // namespace zlbs

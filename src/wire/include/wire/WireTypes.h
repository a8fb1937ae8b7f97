#pragma once
// Plain value types shared by the streams, the attribute container and the
// wire structures.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor {

// A byte vector: byte arrays on the wire and the encoded value bytes of the
// attribute container.
using Bytes = std::vector<std::uint8_t>;

// Keys of every map are ordered byte-wise (std::string compares as unsigned
// bytes), a prefix before its extensions.
using StringMap = std::map<std::string, std::string>;
// Type name -> encoded bytes of one value.
using TypedBytesMap = std::map<std::string, Bytes>;
// Attribute name -> its values by type name.
using AttrMap = std::map<std::string, TypedBytesMap>;

// Type codes of the field head.
enum BixType : std::uint8_t {
  kBixChar = 0,
  kBixShort = 1,
  kBixInt32 = 2,
  kBixInt64 = 3,
  kBixFloat = 4,
  kBixEightBytes = 5,
  kBixShortString = 6,
  kBixLongString = 7,
  kBixMap = 8,
  kBixList = 9,
  kBixStructBegin = 10,
  kBixStructEnd = 11,
  kBixZero = 12,
  kBixByteArray = 13,
};

// One field head as read from the wire.
struct BixHead {
  std::uint8_t type = 0;
  std::uint8_t tag = 0;
};

// Longest string accepted on read and written on write.
inline constexpr std::uint32_t kBixMaxStringSize = 104857600;

// How deep structures, lists and maps may nest inside one another when read
// or skipped. Real answers nest at most four levels (a map of maps holding a
// list of structures holding a structure); deeper input is rejected so that a
// hostile answer cannot exhaust the stack.
inline constexpr int kBixMaxNestingDepth = 64;

}  // namespace qor

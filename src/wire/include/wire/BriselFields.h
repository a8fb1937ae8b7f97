#pragma once
// Shared pieces of the wire structure declarations in namespace brisel.
//
// Every structure lists its fields once, in a macro of rows
//   F(tag, C++ type, name, reader flag)
// in ascending tag order. The header expands the rows into the members; the
// structure's .cpp expands the same rows into its field table (qor::StructInfo),
// from which reading, writing and field-by-field conversion are derived.
// Field names are the names of the record properties they fill; fields the
// client does not use are named by kind and tag (shortTag15).

#include <cstdint>
#include <string>
#include <vector>

#include "wire/StructInfo.h"
#include "wire/WireTypes.h"

namespace qor {
class BixInputStream;
class BixOutputStream;
}  // namespace qor

namespace brisel {

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;

}  // namespace brisel

#define BRISEL_MEMBER(tag, type, name, required) type name{};

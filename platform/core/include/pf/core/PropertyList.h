#pragma once
// Property lists in their XML form.
//
// Written form: <plist version="1.0"> around one value; <dict> keys in sorted
// order; <integer> in decimal (the full signed and unsigned 64-bit range);
// <real> in the shortest text that reads back to the same double ("inf",
// "-inf", "nan" for the special values); <date> as ISO 8601 UTC,
// "2011-03-04T05:06:07Z", with a fraction of a second only when there is one;
// <data> as base64.
//
// Reading never throws: malformed, truncated or over-deep input gives an error
// code and no value. Null values and object references have no written form.

#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Value.h"

namespace pf::core {

enum class PlistError : int {
  None = 0,
  Malformed = 1,    // not XML, or XML that is no property list
  TooDeep = 2,      // containers nested deeper than kPlistMaxDepth
  Unsupported = 3,  // a value with no written form (null, object, text with NUL or bad UTF-8)
  Io = 4,           // the file could not be read or written
};

// Arrays and dictionaries may nest this deep, in reading and in writing.
inline constexpr int kPlistMaxDepth = 64;

// True when the value (and everything inside it) can be written.
bool isPropertyListValue(const Value& v);

std::optional<Value> readPropertyList(std::string_view xml, PlistError* error = nullptr);
std::optional<std::string> writePropertyList(const Value& v, PlistError* error = nullptr);

// Files. The read gives PlistError::Io for a missing or unreadable file.
// An atomic write goes through a temporary file in the same folder (see
// AtomicFile.h); `mode` is the new file's permission bits. A write that the
// system refused gives PlistError::Io and, when `systemError` is given, the
// errno there (0 for any other outcome).
std::optional<Value> readPropertyListFile(const std::string& path, PlistError* error = nullptr);
PlistError writePropertyListFile(const std::string& path, const Value& v, bool atomically = true,
                                 unsigned mode = 0644, int* systemError = nullptr);

// The date text used in property lists; parse gives nullopt for bad text.
std::string formatPlistDate(const Date& d);
std::optional<Date> parsePlistDate(std::string_view text);

}  // namespace pf::core

#pragma once
// Strings files: the localized string tables of a bundle. UTF-8 text of
// entries `"key" = "value";`, with /* */ and // comments, white space
// anywhere between tokens, and the escapes \" \\ \n \t \r \0 and \Uxxxx or
// \uxxxx (UTF-16 code units, pairs combined). Simple words may stand
// unquoted. A repeated key takes its last value.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pf::core {

using StringsTable = std::map<std::string, std::string, std::less<>>;

// nullopt for text that does not parse; `error` then names the line.
std::optional<StringsTable> parseStringsFile(std::string_view text, std::string* error = nullptr);

}  // namespace pf::core

#pragma once
// ASCII lower case, for the names of HTML, URLs and HTTP headers.

#include <cctype>
#include <string>
#include <string_view>

namespace pf::web {

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace pf::web

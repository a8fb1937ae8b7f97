#pragma once

// Ids of accounts and messages compared as the service does: whatever the case
// of their ASCII letters.

#include <cctype>
#include <string_view>

namespace nrtimeline {

inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace nrtimeline

/*
 * Compares account ids without regard to ASCII case, either through a lower-case key or directly.
 */
#include "foundation/DataModel.h"

namespace {

// Bytes outside A to Z pass unchanged, whatever the locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

NRDataModel::~NRDataModel() = default;

std::string NRAccountIdKey(std::string_view accountId) {
  std::string key(accountId);
  for (char& c : key) c = lowerAscii(c);
  return key;
}

// Gives the same answer as comparing two NRAccountIdKey results, without building the strings.
bool NRAccountIdEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

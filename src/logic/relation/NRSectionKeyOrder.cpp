#include "logic/NRSectionKeyOrder.h"

#include <algorithm>

#include "pf/core/Unicode.h"

namespace {

// The first UTF-16 code unit of a UTF-8 text, its low eight bits read as a
// signed byte.
signed char firstUnitByte(const std::string& key) {
  const std::u16string units = pf::core::utf8ToUtf16(key);
  const char16_t first = units.empty() ? u'\0' : units.front();
  return static_cast<signed char>(static_cast<unsigned char>(first & 0xff));
}

}  // namespace

int compareSectionKeys(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b || a->empty() || b->empty()) return -1;
  return firstUnitByte(*a) < firstUnitByte(*b) ? -1 : 1;
}

void sortSectionKeys(std::vector<std::string>& keys, bool hasRecentContacts) {
  // The comparison never answers "same", so it is not a strict weak order;
  // sort by the byte it reads (stable, so equal bytes keep their order) to
  // get the order it describes without relying on the sort's tie handling.
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& x, const std::string& y) {
    if (x.empty() || y.empty()) return x.empty() && !y.empty();
    return compareSectionKeys(x, y) < 0;
  });
  if (!hasRecentContacts) return;
  auto it = std::find(keys.begin(), keys.end(), std::string(kNRRecentContactsSectionKey));
  if (it != keys.end()) std::rotate(keys.begin(), it, it + 1);
}

#pragma once
// The order of the first-letter section keys of the contact pickers.
//
// compareSectionKeys answers -1 (ascending) or 1 (descending), never 0: a
// missing or empty key on either side gives -1; otherwise the first UTF-16
// code unit of each key, cut to its low eight bits and read as a signed
// byte, decides: -1 when a's is smaller, else 1. Keys whose first character
// has a low byte of 0x80 or more therefore sort before digits and letters.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

int compareSectionKeys(const std::optional<std::string>& a, const std::optional<std::string>& b);

// The name of the recent-contacts section, which the pickers move to the
// front when the relation list has recent contacts.
inline constexpr const char* kNRRecentContactsSectionKey = "最近联系人";

// Sorts section keys with compareSectionKeys, then, when `hasRecentContacts`,
// moves the recent-contacts key to the front.
void sortSectionKeys(std::vector<std::string>& keys, bool hasRecentContacts);

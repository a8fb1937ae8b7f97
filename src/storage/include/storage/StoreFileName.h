#pragma once
// File names made from outside text (account ids, numbers).
//
// The encoding keeps ASCII letters, digits and "-", "_", "@", "+" and "." as
// they are and writes every other byte as "%XX" (upper-case hex), "%" itself
// included, so an ordinary id stays readable ("alice" -> "alice",
// "Bob.Lee" -> "Bob.Lee") and two different ids never share a name. A "."
// at the start is also written "%2E", so the result never begins with a dot:
// no "/", "\" or ".." can make a name reach outside its folder, and no name is
// hidden.

#include <optional>
#include <string>
#include <string_view>

namespace storage {

// The encoded name component; none for an empty text or one whose encoding
// is longer than `maxLength` bytes.
std::optional<std::string> encodeFileNameComponent(std::string_view text, std::size_t maxLength = 200);

}  // namespace storage

/*
 * Turns arbitrary text into a name usable as one file name component, writing bytes outside a
 * small plain set as percent and two hex digits.
 */
#include "storage/StoreFileName.h"

namespace storage {

std::optional<std::string> encodeFileNameComponent(std::string_view text, std::size_t maxLength) {
  if (text.empty()) return std::nullopt;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A leading dot is escaped, so ".." becomes "%2E."; '%' itself becomes "%25".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '@' || c == '+' || (c == '.' && i > 0);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  // The limit applies to the encoded length.
  if (out.size() > maxLength) return std::nullopt;
  return out;
}

}  // namespace storage

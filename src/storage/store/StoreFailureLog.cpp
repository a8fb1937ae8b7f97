/*
 * Turns a store error into one escaped line and prints it to standard error. The text is walked
 * once, copying printable ASCII and well-formed UTF-8 and escaping the rest byte by byte.
 */
#include "store/StoreFailureLog.h"

#include <cstdio>

#include "pf/core/Unicode.h"

namespace storage {

std::string escapeLogText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t next = i;
      const char32_t cp = pf::core::decodeUtf8(text, next);
      const std::string_view sequence = text.substr(i, next - i);
      // The decoder reports bad input as U+FFFD, which can also occur as a real character. Only
      // its own three-byte encoding counts as well formed.
      const bool wellFormed = cp != 0xFFFD || sequence == "\xEF\xBF\xBD";
      // C1 controls fall through to the escapes. U+0085, bytes C2 85, becomes \xC2\x85, its second
      // byte being handled as a stray one.
      if (wellFormed && !(cp >= 0x80 && cp <= 0x9F)) {
        out.append(sequence);
        i = next;
        continue;
      }
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
        break;
    }
    ++i;
  }
  return out;
}

std::string storeFailureLine(const NRError& error) {
  return escapeLogText(error.domain) + " (" + std::to_string(error.code) + "): " + escapeLogText(error.description);
}

void printStoreFailure(const NRError& error) {
  const std::string line = storeFailureLine(error);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace storage

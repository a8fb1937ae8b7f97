/*
 * Finds the character set a page declares and turns the page's bytes into UTF-8. The name comes
 * from a Content-Type value or from a meta tag near the start of the body; both lookups lower the
 * text first and share one scanner. decodeText checks the bytes as UTF-8 itself when that is the
 * name, when none is given or when iconv can't open it, and otherwise converts them with iconv. On
 * either path bad bytes are replaced one at a time instead of failing the call.
 */
#include "src/Charset.h"
#include "src/AsciiLower.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace pf::web {

namespace {

constexpr std::size_t kMetaScanBytes = 2048;
const char kReplacement[] = "\xEF\xBF\xBD";

// The token after "charset=" (quotes and blanks skipped).
std::string charsetAfter(const std::string& text, std::size_t from) {
  // The search is case-sensitive, so callers pass lower-cased text. In charset="gb2312" the equals
  // sign and quote are skipped and the closing quote ends the token.
  auto at = text.find("charset", from);
  if (at == std::string::npos) return {};
  std::size_t i = at + 7;
  while (i < text.size() && (text[i] == ' ' || text[i] == '=' || text[i] == '"' || text[i] == '\'')) ++i;
  std::size_t j = i;
  while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '-' || text[j] == '_'))
    ++j;
  return text.substr(i, j - i);
}

bool isUtf8Name(const std::string& name) { return name.empty() || name == "utf-8" || name == "utf8"; }

// Valid UTF-8 passes unchanged; each byte that starts no valid sequence becomes U+FFFD.
std::string cleanUtf8(const pf::core::Bytes& b) {
  std::string out;
  out.reserve(b.size());
  std::size_t i = 0;
  while (i < b.size()) {
    unsigned char c = b[i];
    // The top bits of the first byte give the length; 0 marks a stray continuation byte or a value
    // from F8 up.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= b.size();
    for (int k = 1; ok && k < len; ++k) ok = (b[i + k] & 0xC0) == 0x80;
    if (ok && len == 2) ok = c >= 0xC2;
    // Refuses overlong forms (E0 followed by less than A0) and surrogates (ED followed by A0 or
    // more).
    if (ok && len == 3) ok = !(c == 0xE0 && b[i + 1] < 0xA0) && !(c == 0xED && b[i + 1] >= 0xA0);
    if (ok && len == 4) ok = c <= 0xF4 && !(c == 0xF0 && b[i + 1] < 0x90) && !(c == 0xF4 && b[i + 1] >= 0x90);
    if (!ok) {
      out += kReplacement;
      // Steps over one byte only, so good text after a broken lead survives: E2 82 41 gives two
      // replacements, then A.
      ++i;
      continue;
    }
    out.append(reinterpret_cast<const char*>(&b[i]), len);
    i += len;
  }
  return out;
}

}  // namespace

std::string charsetOfContentType(std::string_view contentType) { return charsetAfter(asciiLower(contentType), 0); }

std::string charsetOfMeta(const pf::core::Bytes& body) {
  std::string head = asciiLower(std::string_view(reinterpret_cast<const char*>(body.data()),
                                            std::min(body.size(), kMetaScanBytes)));
  for (auto at = head.find("<meta"); at != std::string::npos; at = head.find("<meta", at + 5)) {
    auto end = head.find('>', at);
    std::string tag = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string cs = charsetAfter(tag, 0);
    if (!cs.empty()) return cs;
  }
  return {};
}

std::string decodeText(const pf::core::Bytes& body, const std::string& charset) {
  std::string name = asciiLower(charset);
  if (isUtf8Name(name)) return cleanUtf8(body);
  // Pages that say gb2312 are in practice written in its superset.
  if (name == "gb2312" || name == "x-gbk") name = "gbk";
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return cleanUtf8(body);
  std::string out;
  // Two GBK bytes can become three in UTF-8, hence the factor.
  out.reserve(body.size() * 3 / 2);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(body.data()));
  std::size_t inLeft = body.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, o - buffer);
    if (r == static_cast<std::size_t>(-1)) {
      // The buffer was full: its content is already appended and iconv has advanced the input, so
      // the loop just goes on.
      if (errno == E2BIG) continue;
      // An invalid or cut sequence: one replacement character for its first byte.
      out += kReplacement;
      ++in;
      --inLeft;
      // Puts the converter back into its initial shift state, so a bad sequence doesn't colour
      // what follows.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace pf::web

// Character sets named by a page's reply and by its own <meta>, and the page
// text turned into UTF-8: any bytes give a lower-case charset name (or none)
// and well-formed UTF-8 for every name, known or not.
//
// Input: one byte for the split, then a Content-Type value of that many bytes
// and the page's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "src/Charset.h"

namespace {

using nrfuzz::check;

bool isUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07u;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3Fu);
    }
    if (n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
    if (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t split = std::min<std::size_t>(data[0], size - 1);
  const std::string_view contentType(reinterpret_cast<const char*>(data + 1), split);
  const pf::core::Bytes body(data + 1 + split, data + size);

  const std::string fromReply = pf::web::charsetOfContentType(contentType);
  check(nrfuzz::noUpperCase(fromReply), "the reply's charset is not lower case");
  const std::string fromMeta = pf::web::charsetOfMeta(body);
  check(nrfuzz::noUpperCase(fromMeta), "the page's charset is not lower case");
  for (const std::string& charset : {fromReply, fromMeta, std::string(), std::string("gb18030"), std::string("big5"),
                                     std::string("shift_jis"), std::string("utf-16"), std::string("iso-8859-1")}) {
    check(isUtf8(pf::web::decodeText(body, charset)), "the text is not UTF-8");
  }
  return 0;
}

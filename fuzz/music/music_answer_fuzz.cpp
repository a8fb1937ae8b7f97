// Music service answers from outside: the frame, the gzip stream and the XML
// go through every parser; none may crash, read past the data or grow past
// the inflation cap.
//
// Input: an answer as it comes ('@', a four-byte length, gzip), or, for any
// other first byte, the XML text itself, which the target frames and
// compresses first, so that the parsers behind the framing are reached.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "music/CParseXMLAlbum.h"
#include "music/CParseXMLCfg.h"
#include "music/CParseXMLFavo.h"
#include "music/CParseXMLSearch.h"

namespace {

// '@', the text's length (big-endian), the text gzipped.
std::vector<std::uint8_t> framed(const std::uint8_t* text, std::size_t size) {
  std::vector<std::uint8_t> out = {'@', static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<std::uint8_t> gz(deflateBound(&z, static_cast<uLong>(size)) + 32);
  z.next_in = const_cast<Bytef*>(text);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = gz.data();
  z.avail_out = static_cast<uInt>(gz.size());
  const int rc = deflate(&z, Z_FINISH);
  const std::size_t written = gz.size() - z.avail_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  out.insert(out.end(), gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(written));
  return out;
}

void parseAll(const std::uint8_t* data, std::size_t size) {
  CParseXMLCfg cfg;
  cfg.ParseAnswer(data, size);
  CParseXMLSearch search;
  search.ParseAnswer(data, size);
  CParseXMLFavo favo;
  favo.ParseAnswer(data, size);
  CParseXMLAlbum album;
  album.ParseAnswer(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] != '@') {
    const auto answer = framed(data, size);
    if (!answer.empty()) parseAll(answer.data(), answer.size());
    return 0;
  }
  parseAll(data, size);
  return 0;
}

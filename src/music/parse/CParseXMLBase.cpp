/*
 * Unpacks a server answer, a short header followed by gzip data, and parses the XML inside. The
 * result goes to Walk, through which each derived parser fills its own fields.
 */
#include "music/CParseXMLBase.h"

#include <zlib.h>

#include <tinyxml2.h>

CParseXMLBase::CParseXMLBase() : iDoc(std::make_unique<tinyxml2::XMLDocument>()) {}

CParseXMLBase::~CParseXMLBase() = default;

bool CParseXMLBase::InflateGzip(const std::uint8_t* data, std::size_t size, std::string& out, std::size_t cap) {
  z_stream zs{};
  // 31 is 15 + 16: the largest window, with a gzip wrapper expected.
  if (inflateInit2(&zs, 31) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(size);
  bool ok = false;
  unsigned char step[1024];
  for (;;) {
    zs.next_out = step;
    zs.avail_out = sizeof step;
    int rc = inflate(&zs, Z_NO_FLUSH);
    std::size_t produced = sizeof step - zs.avail_out;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) break;
    // The limit is checked before appending, so this function never makes out grow past cap.
    if (out.size() + produced > cap) break;
    out.append(reinterpret_cast<const char*>(step), produced);
    if (rc == Z_STREAM_END) {
      ok = true;
      break;
    }
    // Output room left over without the end of the stream: the input ran out.
    if (zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  return ok;
}

int CParseXMLBase::ParseAnswer(const std::string& bytes) {
  return ParseAnswer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int CParseXMLBase::ParseAnswer(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 5 || data[0] != '@') return 0;
  // The length is big-endian: the bytes 0, 0, 1, 2 give 258.
  std::uint32_t length = (std::uint32_t(data[1]) << 24) | (std::uint32_t(data[2]) << 16) |
                         (std::uint32_t(data[3]) << 8) | std::uint32_t(data[4]);
  std::string buffer;
  if (!InflateGzip(data + 5, size - 5, buffer, kMaxInflatedBytes) || buffer.empty()) return 0;
  iXmlLen = length;
  // The XML text never reaches past the inflated bytes.
  std::string xml = buffer.substr(0, std::min<std::size_t>(length, buffer.size()));
  buffer.clear();
  iDoc->Clear();
  iDoc->Parse(xml.c_str(), xml.size());
  // Broken XML is passed to Walk as null, which lets the parser clear its old fields. The answer
  // still counts as parsed and returns 1.
  Walk(iDoc->Error() ? nullptr : iDoc->RootElement());
  return 1;
}

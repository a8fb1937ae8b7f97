#pragma once
// The frame every music service answer arrives in, and the common part of
// its parsers:
//   byte 0      "@"
//   bytes 1-4   L, the length of the XML text, unsigned big-endian
//   bytes 5-    a gzip stream whose inflated bytes begin with the XML text
// The XML text is the first L inflated bytes, never more than were inflated;
// inflating stops (and refuses the answer) past kMaxInflatedBytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

class CParseXMLBase {
 public:
  static constexpr std::size_t kMaxInflatedBytes = 16u << 20;

  CParseXMLBase();
  virtual ~CParseXMLBase();
  CParseXMLBase(const CParseXMLBase&) = delete;
  CParseXMLBase& operator=(const CParseXMLBase&) = delete;

  // 1 when the frame was unpacked and its XML walked; 0 when it was refused
  // or could not be inflated (the results then stay as they were).
  int ParseAnswer(const std::uint8_t* data, std::size_t size);
  int ParseAnswer(const std::string& bytes);

  std::uint32_t iXmlLen = 0;

  // Inflates a gzip stream in steps of 1024 output bytes; false when the
  // stream is damaged, cut short or larger than `cap`.
  static bool InflateGzip(const std::uint8_t* data, std::size_t size, std::string& out, std::size_t cap);

 protected:
  // Walks the parsed document from its root element (null when the text is
  // no XML document).
  virtual void Walk(const tinyxml2::XMLElement* root) = 0;

 private:
  std::unique_ptr<tinyxml2::XMLDocument> iDoc;
};

// Music service answers from outside: the frame, the gzip stream and the XML
// go through every parser; none may crash, read past the data or grow past
// the inflation cap.
#include <cstddef>
#include <cstdint>

#include "music/CParseXMLAlbum.h"
#include "music/CParseXMLCfg.h"
#include "music/CParseXMLFavo.h"
#include "music/CParseXMLSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CParseXMLCfg cfg;
  cfg.ParseAnswer(data, size);
  CParseXMLSearch search;
  search.ParseAnswer(data, size);
  CParseXMLFavo favo;
  favo.ParseAnswer(data, size);
  CParseXMLAlbum album;
  album.ParseAnswer(data, size);
  return 0;
}

#pragma once
// Parser of the album-information answer.

#include <cstdint>
#include <optional>
#include <string>

#include "music/CParseXMLBase.h"

class CParseXMLAlbum : public CParseXMLBase {
 public:
  std::int32_t iType = 0;
  std::optional<std::string> iGl, iHref1, iHref2, iInfo1 /* decoded */, iInfo2 /* decoded */;

 protected:
  void Walk(const tinyxml2::XMLElement* root) override;
};

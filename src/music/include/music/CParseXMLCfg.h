#pragma once
// Parser of the session answer.

#include <optional>
#include <string>

#include "music/CParseXMLBase.h"

class CParseXMLCfg : public CParseXMLBase {
 public:
  std::optional<std::string> iUid, iSid, iMt, iPds, iMds, iUtyp, iUtxt /* decoded */, iUurl;

 protected:
  void Walk(const tinyxml2::XMLElement* root) override;
};

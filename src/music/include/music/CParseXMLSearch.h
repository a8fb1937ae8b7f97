#pragma once
// Parser of the song list answers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "music/CParseXMLBase.h"
#include "music/ItemInfo.h"

class CParseXMLSearch : public CParseXMLBase {
 public:
  std::vector<ItemInfo> iItems;  // in answer order
  std::int32_t iSin = 0, iEin = 0, iSum = 0;
  std::optional<std::string> iPath;  // decoded
  std::optional<std::string> iDir;

 protected:
  void Walk(const tinyxml2::XMLElement* root) override;
};

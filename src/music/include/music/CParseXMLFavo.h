#pragma once
// Parser of the favourites answer.

#include "music/CParseXMLBase.h"
#include "music/LoginInfo.h"

class CParseXMLFavo : public CParseXMLBase {
 public:
  LoginInfo iLoginInfo;

 protected:
  void Walk(const tinyxml2::XMLElement* root) override;
};

/*
 * Reads the favourites answer into one LoginInfo: the range numbers from meta, then the login
 * fields, folders and items from favor. Items inside a d element belong to that folder, while
 * items directly under favor are collected in iRandomDir. Every walk starts with Clean(), so
 * nothing carries over between answers.
 */
#include "music/CParseXMLFavo.h"

#include "parse/XmlWalk.h"

using namespace musicxml;

namespace {

// Fields whose element is missing or empty keep the defaults of ItemInfo. The info texts and the
// mark arrive as base64 and are decoded here.
ItemInfo readFavoriteItem(const tinyxml2::XMLElement* it) {
  ItemInfo item;
  eachChild(it, [&](const tinyxml2::XMLElement* c, const char* t) {
    if (named(c, "o")) item.iOrder = integer(t);
    else if (named(c, "type")) item.iType = integer(t);
    else if (named(c, "act")) item.iAct = integer(t);
    else if (named(c, "l")) item.iL = integer(t);
    else if (named(c, "dur")) item.iDur = integer(t);
    else if (named(c, "size1")) item.iSize1 = integer(t);
    else if (named(c, "size2")) item.iSize2 = integer(t);
    else if (named(c, "gl")) item.iGl = text(t);
    else if (named(c, "href1")) item.iHref1 = text(t);
    else if (named(c, "href2")) item.iHref2 = text(t);
    else if (named(c, "href3")) item.iHref3 = text(t);
    else if (named(c, "info1")) item.iInfo1 = decoded(t);
    else if (named(c, "info2")) item.iInfo2 = decoded(t);
    else if (named(c, "info3")) item.iInfo3 = decoded(t);
    else if (named(c, "mark")) item.iMark = decoded(t);
  });
  return item;
}

}  // namespace

void LoginInfo::Clean() {
  // -1 shows that no answer has set the value, which keeps it apart from a real 0.
  iSeqId = -1;
  iRetType = -1;
  iAuth.reset();
  iJolo.reset();
  iSkey.reset();
  iImg.reset();
  iImgLen = 0;
  // This holds the number stated in dc, which is not compared with the number of folders in
  // iDirInfo.
  iDirCount = 0;
  iDirInfo.clear();
  iRandomDir.reset();
  iSum = iSin = iEin = 0;
}

void CParseXMLFavo::Walk(const tinyxml2::XMLElement* root) {
  LoginInfo& info = iLoginInfo;
  info.Clean();
  if (!root) return;
  if (auto* meta = root->FirstChildElement("meta")) {
    eachChild(meta, [&](const tinyxml2::XMLElement* c, const char* t) {
      if (named(c, "sin")) info.iSin = integer(t);
      else if (named(c, "ein")) info.iEin = integer(t);
      else if (named(c, "sum")) info.iSum = integer(t);
    });
  }
  // The folder is created before body is looked up, so iRandomDir is null after a walk only if
  // there was no root. The item branch below relies on it being there.
  info.iRandomDir = std::make_unique<DirInfo>();
  const tinyxml2::XMLElement* body = root->FirstChildElement("body");
  const tinyxml2::XMLElement* favor = body ? body->FirstChildElement("favor") : nullptr;
  if (!favor) return;
  eachChild(favor, [&](const tinyxml2::XMLElement* c, const char* t) {
    if (named(c, "seq")) info.iSeqId = integer(t);
    else if (named(c, "auth")) info.iAuth = text(t);
    else if (named(c, "jolo")) info.iJolo = text(t);
    else if (named(c, "ret")) info.iRetType = integer(t);
    else if (named(c, "skey")) info.iSkey = text(t);
    else if (named(c, "img")) {
      info.iImg = miniBase64Decode(t);
      // The length is worked out from the encoded text, separately from the decoding itself.
      info.iImgLen = static_cast<std::uint32_t>(miniBase64DecodedLength(t));
    } else if (named(c, "dc")) info.iDirCount = integer(t);
    else if (named(c, "item")) info.iRandomDir->iItems.push_back(readFavoriteItem(c));
    else if (named(c, "d")) {
      // Each folder is filled locally and moved into the list once its children are read, so the
      // list keeps document order.
      DirInfo dir;
      eachChild(c, [&](const tinyxml2::XMLElement* dc, const char* dt) {
        if (named(dc, "id")) dir.iId = text(dt);
        else if (named(dc, "dv")) dir.iDv = text(dt);
        else if (named(dc, "n")) dir.iName = decoded(dt);
        else if (named(dc, "c")) dir.iCount = integer(dt);
        else if (named(dc, "o")) dir.iOrder = integer(dt);
        else if (named(dc, "item")) dir.iItems.push_back(readFavoriteItem(dc));
      });
      info.iDirInfo.push_back(std::move(dir));
    }
  });
}

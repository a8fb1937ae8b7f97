/*
 * Reads a page of search results: the range numbers, path and directory from meta, and one
 * ItemInfo for each item under body. The results of the previous answer are cleared first, even
 * when there is no root.
 */
#include "music/CParseXMLSearch.h"

#include "parse/XmlWalk.h"

using namespace musicxml;

void CParseXMLSearch::Walk(const tinyxml2::XMLElement* root) {
  iItems.clear();
  iPath.reset();
  iDir.reset();
  iSin = iEin = iSum = 0;
  if (!root) return;
  if (auto* meta = root->FirstChildElement("meta")) {
    eachChild(meta, [&](const tinyxml2::XMLElement* c, const char* t) {
      if (named(c, "sin")) iSin = integer(t);
      else if (named(c, "ein")) iEin = integer(t);
      else if (named(c, "sum")) iSum = integer(t);
      else if (named(c, "path")) iPath = decoded(t);
      else if (named(c, "dir")) iDir = text(t);
    });
  }
  const tinyxml2::XMLElement* body = root->FirstChildElement("body");
  // An answer without a body still keeps what meta supplied, with an empty item list.
  if (!body) return;
  for (auto* it = body->FirstChildElement("item"); it; it = it->NextSiblingElement("item")) {
    // A fresh item for each element keeps values from leaking into the next one, and fields that
    // are missing stay at their defaults.
    ItemInfo item;
    eachChild(it, [&](const tinyxml2::XMLElement* c, const char* t) {
      if (named(c, "type")) item.iType = integer(t);
      else if (named(c, "act")) item.iAct = integer(t);
      else if (named(c, "cid")) item.iCid = integer(t);
      else if (named(c, "gt")) item.iGt = integer(t);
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
      else if (named(c, "txt")) item.iTxt = decoded(t);
    });
    // Even an item without usable children is added, so the list matches the item elements in
    // number and order.
    iItems.push_back(std::move(item));
  }
}

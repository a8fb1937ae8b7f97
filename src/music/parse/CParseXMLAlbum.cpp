/*
 * Reads an album's fields from the item elements under body, after clearing the optional ones so
 * that no text from an earlier answer remains.
 */
#include "music/CParseXMLAlbum.h"

#include "parse/XmlWalk.h"

using namespace musicxml;

void CParseXMLAlbum::Walk(const tinyxml2::XMLElement* root) {
  iGl.reset();
  iHref1.reset();
  iHref2.reset();
  iInfo1.reset();
  iInfo2.reset();
  if (!root) return;
  const tinyxml2::XMLElement* body = root->FirstChildElement("body");
  if (!body) return;
  // The items share one set of fields, so a later item overwrites what an earlier one set.
  for (auto* it = body->FirstChildElement("item"); it; it = it->NextSiblingElement("item")) {
    eachChild(it, [&](const tinyxml2::XMLElement* c, const char* t) {
      if (named(c, "type")) iType = integer(t);
      else if (named(c, "gl")) iGl = text(t);
      else if (named(c, "href1")) iHref1 = text(t);
      else if (named(c, "href2")) iHref2 = text(t);
      else if (named(c, "info1")) iInfo1 = decoded(t);
      else if (named(c, "info2")) iInfo2 = decoded(t);
    });
  }
}

/*
 * Reads the session settings from the session elements under body. All fields are cleared first,
 * so a value that the answer leaves out reads as absent.
 */
#include "music/CParseXMLCfg.h"

#include "parse/XmlWalk.h"

using namespace musicxml;

void CParseXMLCfg::Walk(const tinyxml2::XMLElement* root) {
  iUid.reset();
  iSid.reset();
  iMt.reset();
  iPds.reset();
  iMds.reset();
  iUtyp.reset();
  iUtxt.reset();
  iUurl.reset();
  if (!root) return;
  const tinyxml2::XMLElement* body = root->FirstChildElement("body");
  if (!body) return;
  // With several sessions the last value of each field wins. Only utxt is base64; the others are
  // taken as plain text.
  for (auto* s = body->FirstChildElement("session"); s; s = s->NextSiblingElement("session")) {
    eachChild(s, [&](const tinyxml2::XMLElement* c, const char* t) {
      if (named(c, "uid")) iUid = text(t);
      else if (named(c, "sid")) iSid = text(t);
      else if (named(c, "mt")) iMt = text(t);
      else if (named(c, "pds")) iPds = text(t);
      else if (named(c, "mds")) iMds = text(t);
      else if (named(c, "utyp")) iUtyp = text(t);
      else if (named(c, "utxt")) iUtxt = decoded(t);
      else if (named(c, "uurl")) iUurl = text(t);
    });
  }
}

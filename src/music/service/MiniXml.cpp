/*
 * Builds XML text piece by piece; the methods return the object so that calls can be chained.
 * Values are escaped, tag names are not.
 */
#include "music/MiniXml.h"

// Works in one pass, so its own ampersands are not escaped again: a<b&c becomes a&lt;b&amp;c.
std::string MiniXml::escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

MiniXml& MiniXml::element(std::string_view name, std::string_view value) {
  text_ += "<";
  text_ += name;
  text_ += ">";
  text_ += escape(value);
  text_ += "</";
  text_ += name;
  text_ += ">";
  return *this;
}

MiniXml& MiniXml::open(std::string_view name) {
  text_ += "<";
  text_ += name;
  text_ += ">";
  return *this;
}

MiniXml& MiniXml::close(std::string_view name) {
  text_ += "</";
  text_ += name;
  text_ += ">";
  return *this;
}

// Returns a closed copy and leaves text_ open.
std::string MiniXml::finish() { return text_ + "</root>"; }

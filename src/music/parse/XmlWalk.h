#pragma once
// The walking rules shared by the answer parsers: a wanted element is the
// first child of its parent with that name; a child counts only when it has
// a first child node, whose value is the child's text.

#include <cstdint>
#include <optional>
#include <string>

#include <tinyxml2.h>

#include "music/MiniBase64.h"
#include "net/MiniText.h"

namespace musicxml {

// The child's text, or nothing for a child without content.
inline const char* content(const tinyxml2::XMLElement* e) {
  const tinyxml2::XMLNode* first = e->FirstChild();
  return first ? first->Value() : nullptr;
}

inline bool named(const tinyxml2::XMLElement* e, const char* name) { return std::string(e->Name()) == name; }

inline std::int32_t integer(const char* text) { return miniInt32Value(text ? text : ""); }
inline std::optional<std::string> text(const char* t) { return std::string(t ? t : ""); }
inline std::optional<std::string> decoded(const char* t) { return miniBase64DecodeToString(t ? t : ""); }

// Calls fn(name, text) for every child element with content, in order.
template <class Fn>
void eachChild(const tinyxml2::XMLElement* parent, Fn fn) {
  for (auto* c = parent->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const char* t = content(c);
    if (t) fn(c, t);
  }
}

}  // namespace musicxml

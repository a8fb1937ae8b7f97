#include "NRSummaryHtml.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <filesystem>

#include "pf/core/Bundle.h"

namespace nrprofile {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool oneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool allowedElement(const std::string& name) {
  return oneOf(name, {"a", "b", "br", "div", "em", "font", "i", "img", "p", "span", "strong", "table", "tbody",
                      "td", "th", "tr", "u"});
}

bool voidElement(const std::string& name) { return name == "br" || name == "img"; }

// Elements dropped together with everything inside them.
bool droppedWithContent(const std::string& name) {
  return oneOf(name, {"script", "style", "iframe", "frame", "frameset", "object", "embed", "applet", "noscript",
                      "template", "textarea", "select", "title", "svg", "math", "head", "noembed", "noframes",
                      "xmp", "plaintext"});
}

std::string escapeAttribute(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool plainValue(std::string_view value, const char* extra) {
  if (value.empty() || value.size() > 64) return false;
  return std::all_of(value.begin(), value.end(), [extra](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr(extra, c) != nullptr;
  });
}

// The attribute as it may stand on the element, or nothing.
std::optional<std::string> allowedAttribute(const std::string& element, const std::string& name,
                                            const std::string& value) {
  if (name == "href" && element == "a") {
    if (isWebAddress(value)) return value;
    return std::nullopt;
  }
  if (name == "src" && element == "img") {
    if (isWebAddress(value)) return value;
    return std::nullopt;
  }
  if (oneOf(name, {"width", "height", "colspan", "rowspan", "size", "border"})) {
    if (plainValue(value, "%+-.")) return value;
    return std::nullopt;
  }
  if (oneOf(name, {"color", "align", "valign", "bgcolor"})) {
    if (plainValue(value, "#")) return value;
    return std::nullopt;
  }
  if (name == "face") {
    if (plainValue(value, " ,-_")) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

struct Tag {
  std::string name;
  bool closing = false;
  bool selfClosing = false;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Reads a tag starting at html[pos] == '<'; returns the position after it, or
// npos when no tag starts there.
std::size_t readTag(std::string_view html, std::size_t pos, Tag& tag) {
  std::size_t i = pos + 1;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])))) ++i;
  if (i == nameStart) return std::string_view::npos;
  tag.name = lower(html.substr(nameStart, i - nameStart));
  while (i < html.size()) {
    while (i < html.size() && (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/')) {
      if (html[i] == '/') tag.selfClosing = true;
      ++i;
    }
    if (i >= html.size()) break;
    if (html[i] == '>') return i + 1;
    tag.selfClosing = false;
    const std::size_t attrStart = i;
    while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '=' &&
           html[i] != '>' && html[i] != '/')
      ++i;
    std::string name = lower(html.substr(attrStart, i - attrStart));
    std::string value;
    while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        const std::size_t end = html.find(quote, i);
        if (end == std::string_view::npos) return std::string_view::npos;
        value = std::string(html.substr(i, end - i));
        i = end + 1;
      } else {
        const std::size_t vs = i;
        while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>') ++i;
        value = std::string(html.substr(vs, i - vs));
      }
    }
    if (name.empty()) {
      ++i;
      continue;
    }
    tag.attributes.emplace_back(std::move(name), std::move(value));
  }
  return std::string_view::npos;
}

// Where the element dropped with its content ends (after its closing tag),
// or the end of the text.
std::size_t skipContent(std::string_view html, std::size_t pos, const std::string& name) {
  const std::string lowered = lower(html);
  const std::string closing = "</" + name;
  std::size_t at = lowered.find(closing, pos);
  while (at != std::string::npos) {
    const std::size_t after = at + closing.size();
    if (after >= lowered.size() || !std::isalnum(static_cast<unsigned char>(lowered[after]))) {
      const std::size_t end = lowered.find('>', after);
      return end == std::string::npos ? html.size() : end + 1;
    }
    at = lowered.find(closing, after);
  }
  return html.size();
}

}  // namespace

bool isWebAddress(std::string_view url) {
  std::string cleaned;
  for (char c : url) {
    if (static_cast<unsigned char>(c) > ' ') cleaned += c;
  }
  cleaned = lower(cleaned);
  const auto starts = [&](const char* prefix) { return cleaned.rfind(prefix, 0) == 0; };
  return (starts("http://") && cleaned.size() > 7) || (starts("https://") && cleaned.size() > 8);
}

std::string sanitizeSummaryHtml(std::string_view html) {
  std::string out;
  std::vector<std::string> open;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c != '<') {
      out += c == '>' ? std::string("&gt;") : std::string(1, c);
      ++i;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const std::size_t end = html.find('>', i);
      i = end == std::string_view::npos ? html.size() : end + 1;
      continue;
    }
    Tag tag;
    const std::size_t next = readTag(html, i, tag);
    if (next == std::string_view::npos) {
      // Not a tag, or one that never ends: the rest is text.
      if (tag.name.empty()) {
        out += "&lt;";
        ++i;
        continue;
      }
      break;
    }
    i = next;
    if (!tag.closing && droppedWithContent(tag.name)) {
      if (!tag.selfClosing) i = skipContent(html, i, tag.name);
      continue;
    }
    if (!allowedElement(tag.name)) continue;
    if (tag.closing) {
      auto it = std::find(open.rbegin(), open.rend(), tag.name);
      if (it == open.rend()) continue;
      const std::size_t keep = static_cast<std::size_t>(open.rend() - it) - 1;
      while (open.size() > keep) {
        out += "</" + open.back() + ">";
        open.pop_back();
      }
      continue;
    }
    std::string element = "<" + tag.name;
    bool hasSource = false;
    for (const auto& [name, value] : tag.attributes) {
      if (auto kept = allowedAttribute(tag.name, name, value)) {
        element += " " + name + "=\"" + escapeAttribute(*kept) + "\"";
        hasSource = hasSource || name == "src";
      }
    }
    if (tag.name == "img" && !hasSource) continue;
    element += ">";
    out += element;
    if (!voidElement(tag.name)) open.push_back(tag.name);
  }
  while (!open.empty()) {
    out += "</" + open.back() + ">";
    open.pop_back();
  }
  return out;
}

std::string bundleImagesBaseUrl() {
  std::error_code ec;
  std::string folder = std::filesystem::absolute(pf::core::Bundle::mainBundle()->resourcePath(), ec).string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return "file://" + folder + "images/";
}

}  // namespace nrprofile

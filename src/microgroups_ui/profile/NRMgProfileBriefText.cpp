#include "microgroups_ui/NRMgProfileBriefText.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>
#include <vector>

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

const std::set<std::string> kAllowedTags = {"a",  "b",  "strong", "i",  "em", "u",  "br", "p",  "div", "span",
                                            "font", "table", "tbody", "tr", "td", "th", "ul", "ol", "li", "img",
                                            "h1", "h2", "h3", "h4", "h5", "h6", "hr", "center", "small", "big"};
// Dropped together with everything up to their end tag.
const std::set<std::string> kDroppedWithContent = {"script", "style", "iframe", "frameset", "object",
                                                   "form",  "noscript", "title", "head", "applet",
                                                   "select", "textarea", "svg", "math", "template"};
const std::set<std::string> kAllowedAttributes = {"href", "src",   "color", "face",    "size",    "align",
                                                  "width", "height", "alt",  "colspan", "rowspan", "title"};

bool isWebAddress(std::string value) {
  // Control characters and spaces inside a scheme do not hide it.
  value.erase(std::remove_if(value.begin(), value.end(), [](unsigned char c) { return c <= 0x20; }), value.end());
  const auto l = lower(value);
  return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0;
}

std::string escapeAttribute(const std::string& v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

struct Tag {
  std::string name;
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;
};

// Parses the tag starting at html[pos] == '<'; npos when it is no tag.
std::size_t parseTag(const std::string& html, std::size_t pos, Tag* tag) {
  std::size_t i = pos + 1;
  if (i < html.size() && html[i] == '/') {
    tag->closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-')) ++i;
  if (i == nameStart) return std::string::npos;
  tag->name = lower(std::string_view(html).substr(nameStart, i - nameStart));
  while (i < html.size() && html[i] != '>') {
    if (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/') {
      ++i;
      continue;
    }
    const std::size_t a = i;
    while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '=' && html[i] != '>' &&
           html[i] != '/')
      ++i;
    std::string name = lower(std::string_view(html).substr(a, i - a));
    std::string value;
    while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char q = html[i++];
        const std::size_t v = i;
        while (i < html.size() && html[i] != q) ++i;
        value = html.substr(v, i - v);
        if (i < html.size()) ++i;
      } else {
        const std::size_t v = i;
        while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>') ++i;
        value = html.substr(v, i - v);
      }
    }
    if (!name.empty()) tag->attributes.emplace_back(std::move(name), std::move(value));
  }
  return i < html.size() ? i + 1 : std::string::npos;
}

}  // namespace

std::string NRMgProfileBriefText::sanitizedAnnouncement(const std::string& html) {
  const std::string lowered = lower(html);
  std::string out;
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c != '<') {
      out += c == '>' ? std::string("&gt;") : std::string(1, c);
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      const auto end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const auto end = html.find('>', i);
      i = end == std::string::npos ? html.size() : end + 1;
      continue;
    }
    Tag tag;
    const std::size_t next = parseTag(html, i, &tag);
    if (next == std::string::npos) {
      out += "&lt;";
      ++i;
      continue;
    }
    i = next;
    if (kDroppedWithContent.count(tag.name)) {
      if (!tag.closing) {
        const auto end = lowered.find("</" + tag.name, i);
        if (end == std::string::npos) {
          i = html.size();
        } else {
          const auto close = html.find('>', end);
          i = close == std::string::npos ? html.size() : close + 1;
        }
      }
      continue;
    }
    if (!kAllowedTags.count(tag.name)) continue;
    if (tag.closing) {
      out += "</" + tag.name + ">";
      continue;
    }
    out += "<" + tag.name;
    for (const auto& [name, value] : tag.attributes) {
      if (!kAllowedAttributes.count(name)) continue;
      if ((name == "href" || name == "src") && !isWebAddress(value)) continue;
      out += " " + name + "=\"" + escapeAttribute(value) + "\"";
    }
    out += ">";
  }
  return out;
}

std::string NRMgProfileBriefText::announcementPage(const std::string& announcement) {
  std::string page =
      "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>body{background-color: "
      "transparent}td{vertical-align:top;font-size:18px; font-family:Heiti SC;} A:link {color: #337498; "
      "text-decoration: none}A:visited {color:  #337498; text-decoration: none}A:hover {color:  #337498; "
      "text-decoration: none}</style></head><body><table>";
  page += "<tr><td width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\">"
          "<font color=#4a95cc>公告：</font>";
  page += sanitizedAnnouncement(announcement);
  page += "</div></td><td width=1></td></tr>";
  page += "</table></body></html>";
  return page;
}

std::string NRMgProfileBriefText::cleanedSummary(const std::string& text) {
  std::string folded;
  for (char c : text) {
    const char last = folded.empty() ? '\0' : folded.back();
    if (c == ' ' && last == ' ') continue;
    if ((c == '\r' || c == '\n') && last == '\n') continue;
    folded += c;
  }
  std::string out;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] == '\r' && i + 1 < folded.size() && folded[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (folded[i] == '\r' || folded[i] == '\n') {
      out += ' ';
    } else {
      out += folded[i];
    }
  }
  return out;
}

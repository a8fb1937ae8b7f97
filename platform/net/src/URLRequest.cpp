/*
 * Keeps a request's headers as an ordered list of name and value pairs, and checks names, values
 * and methods for characters that HTTP does not allow. Names are compared without regard to case,
 * so setting, adding and reading agree on which entry a field means.
 */
#include "pf/net/URLRequest.h"

#include "src/Ascii.h"

namespace pf::net {

namespace {

bool isTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61), while '['
  // (0x5B) becomes '{' (0x7B) and stays outside the range.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!isTokenChar(c)) return false;
  return true;
}

}  // namespace

URLRequest::URLRequest(std::string url, double timeoutInterval)
    : url_(std::move(url)), timeoutInterval_(timeoutInterval) {}

// The first match takes the new value but keeps its place and the spelling of its name; further
// matches are erased, leaving one entry.
void URLRequest::setValue(std::string_view value, std::string_view field) {
  bool placed = false;
  for (auto it = headers_.begin(); it != headers_.end();) {
    if (detail::equalsIgnoringCase(it->first, field)) {
      if (!placed) {
        it->second = std::string(value);
        placed = true;
        ++it;
      } else {
        it = headers_.erase(it);
      }
    } else {
      ++it;
    }
  }
  if (!placed) headers_.emplace_back(std::string(field), std::string(value));
}

// Joins onto the first match with a bare comma: "a" then "b" reads "a,b".
void URLRequest::addValue(std::string_view value, std::string_view field) {
  for (auto& [name, existing] : headers_) {
    if (detail::equalsIgnoringCase(name, field)) {
      existing.append(",");
      existing.append(value);
      return;
    }
  }
  headers_.emplace_back(std::string(field), std::string(value));
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const {
  for (auto& [name, value] : headers_)
    if (detail::equalsIgnoringCase(name, field)) return value;
  return std::nullopt;
}

bool URLRequest::isValidHeaderField(std::string_view name, std::string_view value) {
  if (!isToken(name)) return false;
  // A line break would end the header early and start another. An empty value passes.
  for (char c : value)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

bool URLRequest::isValidMethod(std::string_view method) { return isToken(method); }

}  // namespace pf::net

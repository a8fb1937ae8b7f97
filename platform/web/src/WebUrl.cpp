/*
 * Splits addresses into scheme, authority, path, query and fragment, and builds on that split to
 * resolve references against a base, test schemes and turn file addresses into local paths. The
 * functions keep no state: each parses its text anew and returns a new value. Malformed text is
 * not rejected by parsing; what fits no other component ends up in the path.
 */
#include "src/WebUrl.h"
#include "src/AsciiLower.h"

#include <cctype>
#include <vector>

namespace pf::web {

namespace {

bool isSchemeChar(char c, bool first) {
  // The cast matters because isalpha and isdigit are undefined for negative char values.
  if (std::isalpha(static_cast<unsigned char>(c))) return true;
  return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

// The dot-segment removal of RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string_view path) {
  std::vector<std::string> out;
  // The leading slash is kept apart from the segments, so ".." cannot remove it: "/../a" gives
  // "/a".
  bool absolute = !path.empty() && path.front() == '/';
  std::size_t i = absolute ? 1 : 0;
  bool trailingSlash = false;
  // The bound includes path.size() so that a closing slash yields a last empty segment: "/a/"
  // becomes "a" and "", joined again as "/a/".
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view seg = path.substr(i, j - i);
    bool last = j == path.size();
    if (seg == ".") {
      trailingSlash = true;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailingSlash = true;
    } else {
      out.emplace_back(seg);
      trailingSlash = false;
    }
    if (last) break;
    i = j + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (k) result += '/';
    result += out[k];
  }
  // A path ending in a dot segment names a directory: "/a/b/.." gives "/a/". With no segments left
  // the root slash is already there.
  if (trailingSlash && !out.empty()) result += '/';
  return result;
}

std::string mergePaths(const WebUrl& base, const std::string& ref) {
  // Without the added slash, the reference would run into the host name.
  if (base.authority && base.path.empty()) return "/" + ref;
  auto slash = base.path.rfind('/');
  if (slash == std::string::npos) return ref;
  // Everything after the base's last slash is replaced: "/a/b" with "c" gives "/a/c".
  return base.path.substr(0, slash + 1) + ref;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

WebUrl WebUrl::parse(std::string_view text) {
  // Surrounding blanks are not part of an address.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  WebUrl u;
  // The fragment goes first, since a ':' or '?' after '#' separates nothing.
  auto hash = text.find('#');
  if (hash != std::string_view::npos) {
    u.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  auto colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    bool ok = true;
    // A colon later in a path is no scheme end: in "a/b:c" the slash fails the test and the text
    // stays a path.
    for (std::size_t i = 0; i < colon && ok; ++i) ok = isSchemeChar(text[i], i == 0);
    if (ok) {
      u.scheme = asciiLower(text.substr(0, colon));
      text = text.substr(colon + 1);
    }
  }
  // Cut before the authority, so a slash inside the query cannot be taken for the end of the host.
  auto q = text.find('?');
  if (q != std::string_view::npos) {
    u.query = std::string(text.substr(q + 1));
    text = text.substr(0, q);
  }
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
    auto slash = text.find('/');
    u.authority = std::string(text.substr(0, slash));
    text = slash == std::string_view::npos ? std::string_view{} : text.substr(slash);
  }
  u.path = std::string(text);
  return u;
}

std::string WebUrl::toString() const {
  std::string s;
  if (!scheme.empty()) s += scheme + ":";
  if (authority) s += "//" + *authority;
  s += path;
  if (query) s += "?" + *query;
  if (fragment) s += "#" + *fragment;
  return s;
}

std::string resolveUrl(std::string_view baseText, std::string_view referenceText) {
  WebUrl ref = WebUrl::parse(referenceText);
  if (ref.isAbsolute()) {
    ref.path = removeDotSegments(ref.path);
    return ref.toString();
  }
  WebUrl base = WebUrl::parse(baseText);
  // Without a usable base the reference comes back as parsed, dot segments included.
  if (!base.isAbsolute()) return ref.toString();
  WebUrl t;
  t.scheme = base.scheme;
  if (ref.authority) {
    t.authority = ref.authority;
    t.path = removeDotSegments(ref.path);
    t.query = ref.query;
  } else {
    t.authority = base.authority;
    if (ref.path.empty()) {
      t.path = base.path;
      // "?x" keeps the base path but replaces its query; "#f" or an empty reference keeps both.
      t.query = ref.query ? ref.query : base.query;
    } else {
      t.path = removeDotSegments(ref.path.front() == '/' ? ref.path : mergePaths(base, ref.path));
      t.query = ref.query;
    }
  }
  // The base's own fragment is never carried over.
  t.fragment = ref.fragment;
  return t.toString();
}

std::string urlScheme(std::string_view url) { return WebUrl::parse(url).scheme; }

bool isWebScheme(std::string_view url) {
  std::string s = urlScheme(url);
  return s == "http" || s == "https";
}

std::optional<std::string> fileUrlPath(std::string_view url) {
  WebUrl u = WebUrl::parse(url);
  if (u.scheme != "file") return std::nullopt;
  // Only a missing or empty host, or localhost, counts as this machine.
  if (u.authority && !u.authority->empty() && asciiLower(*u.authority) != "localhost") return std::nullopt;
  std::string out;
  const std::string& p = u.path;
  for (std::size_t i = 0; i < p.size(); ++i) {
    // Decoding is a single pass: "%20" gives 2 * 16 + 0 = 32, a space, and "%2541" gives "%41". An
    // incomplete or non-hex escape is copied as it stands.
    if (p[i] == '%' && i + 2 < p.size() && hexValue(p[i + 1]) >= 0 && hexValue(p[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(p[i + 1]) * 16 + hexValue(p[i + 2]));
      i += 2;
    } else {
      out += p[i];
    }
  }
  // Checked after decoding, because "%00" becomes a zero byte only then, and C file functions
  // would end the path there.
  if (out.empty() || out.front() != '/' || out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace pf::web

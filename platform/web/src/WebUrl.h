#pragma once
// Addresses as the web view handles them: split into their parts, resolved
// against a base address, and the few questions the loader asks of them.

#include <optional>
#include <string>
#include <string_view>

namespace pf::web {

struct WebUrl {
  std::string scheme;  // lower case, without ':'
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // Any text splits; a text without a scheme gives an empty scheme (a reference).
  static WebUrl parse(std::string_view text);
  std::string toString() const;
  bool isAbsolute() const { return !scheme.empty(); }
};

// `reference` resolved against the absolute `base`. A reference that has a
// scheme of its own is returned with its dot segments removed; with an empty
// or relative base the reference is returned unchanged.
std::string resolveUrl(std::string_view base, std::string_view reference);

// The lower-case scheme of an address (empty when it has none).
std::string urlScheme(std::string_view url);
// http and https, the only schemes the web view fetches.
bool isWebScheme(std::string_view url);
// The local path of a file address ("file:///a/b" or "file://localhost/a/b"),
// percent escapes decoded; nothing for other addresses or a path holding NUL.
std::optional<std::string> fileUrlPath(std::string_view url);

}  // namespace pf::web

/*
 * Copies a text from left to right, finding each web address in it and putting a short link in its
 * place, with the code supplied by the caller's function.
 */
#include "SampleLinks.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace sample {
namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Unreserved and reserved URL characters and '%'.
bool isUrlChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  // strchr also finds the terminating zero, so a NUL in the text has to be ruled out first.
  return c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

bool isClosingPunctuation(char c) { return c != '\0' && std::strchr(".,;:!?'", c) != nullptr; }

// The length of the address at the start of `s` (0 for none).
std::size_t addressLength(std::string_view s) {
  std::size_t scheme = 0;
  if (startsWithNoCase(s, "http://")) scheme = 7;
  else if (startsWithNoCase(s, "https://")) scheme = 8;
  else return 0;
  // Takes all the URL characters, then gives back punctuation at the end: "a/b?!" keeps "a/b",
  // while a closing bracket stays. A scheme with nothing left after it counts as no address.
  std::size_t end = scheme;
  while (end < s.size() && isUrlChar(s[end])) ++end;
  while (end > scheme && isClosingPunctuation(s[end - 1])) --end;
  return end > scheme ? end : 0;
}

}  // namespace

std::string shortenAddresses(const std::string& text, const std::function<std::string(const std::string&)>& codeFor) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The view makes the test at each 'h' free of copying.
    const std::size_t n = c == 'h' || c == 'H' ? addressLength(std::string_view(text).substr(i)) : 0;
    if (n == 0) {
      out += c;
      ++i;
      continue;
    }
    // codeFor is asked once for each occurrence, repeated addresses included.
    const std::string address = text.substr(i, n);
    if (startsWithNoCase(address, kShortLinkPrefix)) out += address;
    else out += kShortLinkPrefix + codeFor(address);
    i += n;
  }
  return out;
}

}  // namespace sample

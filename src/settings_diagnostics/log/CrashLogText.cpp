/*
 * Picks single fields and the crashed thread's frames out of a report by plain scanning, keeping
 * nothing between calls. Labels are found without regard to ASCII letter case, while removal is
 * exact, so a label written in another case is found but not stripped. A field that is absent or
 * malformed comes back as nullopt, which leaves the fallback to the caller.
 */
#include "log/CrashLogText.h"

#include <ctime>

namespace crashlog {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The first position at or after `from` where `needle` starts, letter case aside.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(text[i + k]) == lower(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

std::optional<std::string> matchLine(std::string_view text, std::string_view label) {
  for (std::size_t at = findNoCase(text, label, 0); at != std::string_view::npos;
       at = findNoCase(text, label, at + 1)) {
    std::size_t end = at + label.size();
    while (end < text.size() && !isLineBreak(text[end])) ++end;
    // A label with nothing behind it on its line does not count; the search moves on, so
    // "Date/Time:\nDate/Time: x" yields the second line.
    if (end > at + label.size()) return std::string(text.substr(at, end - at));
  }
  return std::nullopt;
}

std::string removeAll(std::string text, std::string_view label) {
  // An empty label is found at every position and erases nothing, so the loop below would not end.
  if (label.empty()) return text;
  // The search resumes where it erased, since the text behind has moved up: "ab" out of "ababx"
  // leaves "x".
  for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) text.erase(at, label.size());
  return text;
}

std::optional<std::string> crashedThreadStack(std::string_view text, std::string_view thread) {
  const std::string header = "Thread " + std::string(thread) + " Crashed:";
  for (std::size_t at = findNoCase(text, header, 0); at != std::string_view::npos;
       at = findNoCase(text, header, at + 1)) {
    // The body runs over every character but a line break, and over a line
    // break followed by anything but "(", ")" or another line break; it must
    // be followed by a blank line.
    const std::size_t start = at + header.size();
    std::size_t end = start;
    for (;;) {
      if (end < text.size() && !isLineBreak(text[end])) {
        ++end;
      } else if (end + 1 < text.size() && text[end] == '\n' && text[end + 1] != '(' && text[end + 1] != ')' &&
                 text[end + 1] != '\n') {
        // Takes the break and the first character of the next line together; in "\n0 a\n1 b\n\n"
        // the scan stops at the first break of the final pair.
        end += 2;
      } else {
        break;
      }
    }
    if (end == start || end + 1 >= text.size() || text[end] != '\n' || text[end + 1] != '\n') continue;
    const std::string_view match = text.substr(at, end + 2 - at);
    // Text after the colon on the header line leaves no "Crashed:\n" there, and the whole search
    // ends with nothing.
    const std::size_t body = match.find("Crashed:\n");
    if (body == std::string_view::npos || body + 9 >= match.size()) return std::nullopt;
    return std::string(match.substr(body + 9));
  }
  return std::nullopt;
}

std::optional<std::int64_t> parseLocalTime(std::string_view text) {
  // yyyy-MM-dd HH:mm:ss
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  if (text.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (kShape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return v;
  };
  std::tm tm{};
  tm.tm_year = number(0, 4) - 1900;
  tm.tm_mon = number(5, 2) - 1;
  tm.tm_mday = number(8, 2);
  tm.tm_hour = number(11, 2);
  tm.tm_min = number(14, 2);
  tm.tm_sec = number(17, 2);
  // Negative lets mktime decide whether daylight saving applied at that local time.
  tm.tm_isdst = -1;
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
    return std::nullopt;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

}  // namespace crashlog

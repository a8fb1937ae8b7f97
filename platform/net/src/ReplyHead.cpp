/*
 * Parses reply heads with state kept between lines, since a folded line extends the field before
 * it and a status line wipes what the previous head left; the body length is worked out afterwards
 * from the collected fields.
 */
#include "src/ReplyHead.h"

#include <charconv>
#include <string>

#include "src/Ascii.h"

namespace pf::net::detail {

ReplyHead::Line ReplyHead::take(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    status = 0;
    headers.clear();
    sawLocation = false;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // For "HTTP/1.1 404 Not Found" reading starts at "404 Not Found" and stops at the space,
      // giving 404; without a number status stays 0.
      auto code = line.substr(space + 1);
      std::from_chars(code.data(), code.data() + code.size(), status);
    }
    return Line::Status;
  }
  if (line.empty()) return Line::End;
  if ((line.front() == ' ' || line.front() == '\t') && !headers.empty()) {
    headers.back().second += " ";
    headers.back().second += trimSpaces(line);
    return Line::Field;
  }
  if (auto colon = line.find(':'); colon != std::string_view::npos) {
    auto name = trimSpaces(line.substr(0, colon));
    if (equalsIgnoringCase(name, "Location")) sawLocation = true;
    headers.emplace_back(std::string(name), std::string(trimSpaces(line.substr(colon + 1))));
    return Line::Field;
  }
  return Line::Other;
}

std::int64_t announcedLength(const HeaderFields& headers) {
  std::int64_t length = -1;
  for (auto& [name, value] : headers) {
    if (equalsIgnoringCase(name, "Transfer-Encoding")) return -1;
    if (equalsIgnoringCase(name, "Content-Length")) {
      // "12x", a negative number or one that overflows is passed over, and the last valid field
      // counts.
      std::int64_t v = -1;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      if (ec == std::errc() && end == value.data() + value.size() && v >= 0) length = v;
    }
  }
  return length;
}

}  // namespace pf::net::detail

#pragma once
// The head of an HTTP reply read line by line, as the transfer hands its
// lines over: the status line (which starts a new head: an interim reply or
// a redirect is followed by another), header fields with folded
// continuation lines, and the blank line that ends the head.

#include <cstdint>
#include <string_view>

#include "pf/net/URLRequest.h"

namespace pf::net::detail {

struct ReplyHead {
  enum class Line { Status, Field, End, Other };

  int status = 0;
  HeaderFields headers;
  bool sawLocation = false;

  // Takes one line, with or without its line break.
  Line take(std::string_view line);
};

// The body length a head announces; -1 when it announces none (no
// Content-Length, one that is not a number, or a transfer coding).
std::int64_t announcedLength(const HeaderFields& headers);

}  // namespace pf::net::detail

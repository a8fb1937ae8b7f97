#pragma once
// Reading the fields of a crash report's text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crashlog {

// The first match of "<label>(.+)" (the label compared without regard to
// case, "." any character but a line break): the label as written and the
// rest of its line.
std::optional<std::string> matchLine(std::string_view text, std::string_view label);
// `text` with every occurrence of `label` removed.
std::string removeAll(std::string text, std::string_view label);
// The frame lines under "Thread <n> Crashed:" up to the blank line that ends
// them, that blank line included; nothing when there are none.
std::optional<std::string> crashedThreadStack(std::string_view text, std::string_view thread);
// Seconds since 1970 of "yyyy-MM-dd HH:mm:ss" in the local time zone.
std::optional<std::int64_t> parseLocalTime(std::string_view text);

}  // namespace crashlog

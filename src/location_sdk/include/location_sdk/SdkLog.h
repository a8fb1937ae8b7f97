#pragma once
// The SDK's diagnostic lines. They go to standard error unless a sink is
// installed (tests capture them). Account names, passwords, keys and the
// server's address never appear in them. Each line is escaped first
// (escapeForLog), so text that came from a server cannot break it into
// several lines or reach a terminal as control codes.

#include <functional>
#include <string>
#include <string_view>

namespace zlbs {

using LogSink = std::function<void(std::string_view line)>;

// Backslash, CR, LF and tab as \\, \r, \n and \t; every other control
// character (C0, DEL, C1) and every byte that is not part of well-formed
// UTF-8 as \xHH; all else as it is.
std::string escapeForLog(std::string_view text);

void sdkLog(std::string_view line);
// Installs a sink (empty: standard error) and returns the one it replaced.
LogSink setLogSink(LogSink sink);

}  // namespace zlbs

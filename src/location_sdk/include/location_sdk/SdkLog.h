#pragma once
// The SDK's diagnostic lines. They go to standard error unless a sink is
// installed (tests capture them). Account names, passwords, keys and the
// server's address never appear in them.

#include <functional>
#include <string_view>

namespace zlbs {

using LogSink = std::function<void(std::string_view line)>;

void sdkLog(std::string_view line);
// Installs a sink (empty: standard error) and returns the one it replaced.
LogSink setLogSink(LogSink sink);

}  // namespace zlbs

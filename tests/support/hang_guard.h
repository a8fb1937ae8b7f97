#pragma once
// How long a test waits for an effect before it gives up. A wait ends as soon
// as its effect is seen, so this bound is no measure of speed: it only turns a
// hang into a failure with a message. It is far beyond what any wait takes on
// a loaded machine under the sanitizers, and below CTest's time-out of a test
// binary (600 s), which would end a hang without it.

#include <chrono>

namespace nrtest {

inline constexpr std::chrono::seconds kHangGuard{300};

}  // namespace nrtest

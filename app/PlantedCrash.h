#pragma once
// A crash planted in the running program for its own tests (NR_PLANTED_CRASH,
// see AppOptions.h): a write through a null pointer on the main run loop's
// next turn ("main-loop") or on a worker thread of its own that the launch
// waits for ("worker"). Crash capture, installed by the launch, reports it
// like any other crash.

#include <string>

void plantCrash(const std::string& kind);

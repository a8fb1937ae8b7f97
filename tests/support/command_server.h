#pragma once
// The loopback server lives with the sample service (sample_service/loopback);
// the tests reach it under their own namespace.

#include "loopback/command_server.h"

namespace nrtest {
using namespace nrloop;
}  // namespace nrtest

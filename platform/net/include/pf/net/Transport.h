#pragma once
// The HTTP library under URLConnection is opened with the first connection,
// not at the program's start. loadTransport() opens it ahead, from any
// thread (a start calls it while it waits, so that the first connection
// does not wait for the library); it answers whether it could be loaded.

namespace pf::net {

bool loadTransport();

}  // namespace pf::net

// The HTTP library opened ahead of the first connection.
#include <gtest/gtest.h>

#include <thread>

#include "pf/net/Transport.h"

namespace {

TEST(TransportLoad, OpensFromAnyThreadAndAnswersTheSameEachTime) {
  bool fromThread = false;
  std::thread t([&] { fromThread = pf::net::loadTransport(); });
  const bool here = pf::net::loadTransport();
  t.join();
  EXPECT_TRUE(here);
  EXPECT_TRUE(fromThread);
  EXPECT_TRUE(pf::net::loadTransport());
}

}  // namespace

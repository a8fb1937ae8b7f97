#include <gtest/gtest.h>

#ifdef NR_HAVE_PF_CORE
#include "pf/core/MainThread.h"
#endif

int main(int argc, char** argv) {
#ifdef NR_HAVE_PF_CORE
  // The thread that runs the tests is the main thread: its run loop is the
  // main run loop.
  pf::core::markMainThread();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

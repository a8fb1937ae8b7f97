// Libraries opened on first use.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "pf/core/SharedLibrary.h"

namespace pf::core {
namespace {

TEST(SharedLibraryTest, OpensOnceAndFindsItsFunctions) {
  SharedLibrary library("libm.so.6");
  double (*cosine)(double) = nullptr;
  // Several threads ask at once: one load, the same answer for all.
  std::vector<std::thread> threads;
  std::vector<int> loaded(4, 0);
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { loaded[i] = library.load() ? 1 : 0; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(loaded, (std::vector<int>{1, 1, 1, 1}));
  ASSERT_TRUE(library.resolve(cosine, "cos"));
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library.symbol("no_such_function_here"), nullptr);
  int (*missing)(int) = [](int x) { return x; };
  EXPECT_FALSE(library.resolve(missing, "no_such_function_here"));
  EXPECT_EQ(missing, nullptr);
  EXPECT_TRUE(library.error().empty());
}

TEST(SharedLibraryTest, AMissingLibraryIsAnAnswerNotACrash) {
  SharedLibrary library("libno-such-library-here.so.7");
  EXPECT_FALSE(library.load());
  EXPECT_FALSE(library.load());  // asked again: the same answer
  EXPECT_FALSE(library.error().empty());
  EXPECT_EQ(library.symbol("cos"), nullptr);
  EXPECT_EQ(library.fileName(), "libno-such-library-here.so.7");
}

}  // namespace
}  // namespace pf::core

#include "pf/media/AudioSink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#ifndef __has_feature
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define PF_TEST_LEAK_CHECK 1
#endif

using namespace pf::media;

namespace {

// Sets an environment variable for the scope of a test, then puts back what
// was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

// A sound output opened and closed on a thread that then ends (as a player's
// download thread does) leaves nothing of the sound library's per-thread
// state behind, whether the device opens or the library fails on the way (a
// driver that is not there, no sound server, no device): each failure sets
// an error the library keeps for the thread.
TEST(AudioSink, ASoundOutputTriedOnAnEndedThreadLeavesNothingBehind) {
#ifndef PF_TEST_LEAK_CHECK
  GTEST_SKIP() << "needs the leak checker of the sanitizer build";
#else
  ASSERT_EQ(__lsan_do_recoverable_leak_check(), 0) << "a leak before the test";
  // No driver asked for (the machine's own choice), and one that is not there.
  for (const char* driver : {static_cast<const char*>(nullptr), "nr-no-such-driver"}) {
    SCOPED_TRACE(driver ? driver : "(the machine's)");
    ScopedEnv env("SDL_AUDIODRIVER", driver);
    AudioSink::setSetting("sdl");
    std::string kind;
    std::thread player([&kind] {
      PcmFormat format;
      auto sink = AudioSink::create(format, [](std::int16_t*, std::size_t) -> std::size_t { return 0; });
      ASSERT_TRUE(sink);
      kind = sink->kind();
    });
    player.join();
    AudioSink::setSetting("null");
    if (driver) {
      EXPECT_EQ(kind, "null");  // no such driver: the silent output instead
    }
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the thread left memory behind (report above)";
  }
#endif
}

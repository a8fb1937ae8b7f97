// The login delay on its own, on a virtual clock: per account whatever the
// address, names that are no account kept apart, bounded tables whose live
// entries never leave.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "LoginThrottle.h"
#include "pf/core/Clock.h"

namespace sample_test {
namespace {

using sample::LoginThrottle;
using sample::LoginThrottleSettings;

class LoginThrottleTest : public ::testing::Test {
 protected:
  // One attempt that fails; true when it was checked (not refused).
  static bool failOnce(LoginThrottle& t, const std::string& name, bool known) {
    if (t.admit(name, known)) return false;
    t.failed(name, known);
    return true;
  }
  std::shared_ptr<pf::core::VirtualClock> clock_ = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped_{clock_};
};

TEST_F(LoginThrottleTest, AnAccountIsDelayedAfterItsFreeFailuresWhateverTheCaseOfItsName) {
  LoginThrottle t;
  EXPECT_TRUE(failOnce(t, "xiaoyu", true));
  EXPECT_TRUE(failOnce(t, "XiaoYu", true));
  EXPECT_TRUE(failOnce(t, "XIAOYU", true));
  const auto wait = t.admit("xiaoyu", true);
  ASSERT_TRUE(wait);
  EXPECT_DOUBLE_EQ(*wait, 1.0);
  // A name that is no account is another entry, even when spelt the same.
  EXPECT_FALSE(t.admit("xiaoyu", false));
  clock_->advance(1.0);
  EXPECT_TRUE(failOnce(t, "xiaoyu", true));
  ASSERT_TRUE(t.admit("xiaoyu", true));
  EXPECT_DOUBLE_EQ(*t.admit("xiaoyu", true), 2.0);
  clock_->advance(2.0);
  ASSERT_FALSE(t.admit("xiaoyu", true));
  t.succeeded("xiaoyu", true);
  EXPECT_EQ(t.entryCount(true), 0u);
}

TEST_F(LoginThrottleTest, MadeUpNamesNeverPushOutOrHoldUpARealAccount) {
  LoginThrottleSettings settings;
  settings.maxAccounts = 4;
  settings.maxUnknown = 4;
  LoginThrottle t(settings);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(failOnce(t, "xiaoyu", true));
  EXPECT_TRUE(failOnce(t, "chenmo", true));  // one failure: no delay yet, but counted
  // A flood of made-up names: at most their own table's worth is kept.
  int checked = 0;
  for (int i = 0; i < 1000; ++i) checked += failOnce(t, "nobody-" + std::to_string(i), false) ? 1 : 0;
  EXPECT_EQ(t.entryCount(false), 4u);
  EXPECT_EQ(checked, 4);  // the rest wait for an entry to go stale
  EXPECT_EQ(t.entryCount(true), 2u);
  // The real accounts kept their counts: the delay runs on, and the second
  // has two free failures left, not three.
  EXPECT_TRUE(t.admit("xiaoyu", true));
  EXPECT_TRUE(failOnce(t, "chenmo", true));
  EXPECT_TRUE(failOnce(t, "chenmo", true));
  EXPECT_TRUE(t.admit("chenmo", true));
  // A third real account is not held up by the made-up names.
  EXPECT_FALSE(t.admit("linxi", true));
  t.succeeded("linxi", true);
}

TEST_F(LoginThrottleTest, LiveEntriesStayWhenATableIsFullAndStaleOnesMakeRoom) {
  LoginThrottleSettings settings;
  settings.maxAccounts = 3;
  settings.forgetAfter = 600;
  LoginThrottle t(settings);
  for (const char* name : {"a1", "a2", "a3"})
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(failOnce(t, name, true));
  // Full of accounts whose delay runs: a fourth is refused rather than let in
  // uncounted, and nothing is pushed out for it.
  const auto wait = t.admit("a4", true);
  ASSERT_TRUE(wait);
  EXPECT_GT(*wait, 0);
  EXPECT_EQ(t.entryCount(true), 3u);
  for (const char* name : {"a1", "a2", "a3"}) EXPECT_TRUE(t.admit(name, true)) << name;
  // Past the delays the entries still count (a fourth failure means a longer delay) and stay.
  clock_->advance(30);
  EXPECT_TRUE(t.admit("a4", true));
  EXPECT_TRUE(failOnce(t, "a1", true));
  ASSERT_TRUE(t.admit("a1", true));
  EXPECT_DOUBLE_EQ(*t.admit("a1", true), 2.0);
  // Once stale (no failure for forgetAfter), the oldest make room; a1 failed last and stays.
  clock_->advance(600 - 30 + 1);
  EXPECT_FALSE(t.admit("a4", true));
  t.failed("a4", true);
  EXPECT_EQ(t.entryCount(true), 2u);  // a1 and a4
  // a1 kept its count: a fifth failure waits four seconds.
  EXPECT_TRUE(failOnce(t, "a1", true));
  ASSERT_TRUE(t.admit("a1", true));
  EXPECT_DOUBLE_EQ(*t.admit("a1", true), 4.0);
}

TEST_F(LoginThrottleTest, AttemptsCheckedAtOnceCountUntilTheyEnd) {
  LoginThrottle t;
  int admitted = 0;
  for (int i = 0; i < 10; ++i) admitted += t.admit("xiaoyu", true) ? 0 : 1;
  EXPECT_EQ(admitted, 3);
  // One abandoned (the store failed): it no longer counts.
  t.abandoned("xiaoyu", true);
  EXPECT_FALSE(t.admit("xiaoyu", true));
}

TEST_F(LoginThrottleTest, TrustedDeviceKeysAreEachAccountsOwnAndBounded) {
  LoginThrottleSettings settings;
  settings.devicesPerAccount = 2;
  settings.maxAccounts = 2;
  LoginThrottle t(settings);
  t.trust("xiaoyu", "k1");
  t.trust("xiaoyu", "k2");
  EXPECT_TRUE(t.trusts("xiaoyu", "k1"));
  EXPECT_FALSE(t.trusts("chenmo", "k1"));  // a key is the account's that gave it
  EXPECT_FALSE(t.trusts("xiaoyu", ""));
  t.trust("xiaoyu", "k1");  // used again: the newest
  t.trust("xiaoyu", "k3");  // the two of an account used last are kept
  EXPECT_TRUE(t.trusts("xiaoyu", "k1"));
  EXPECT_FALSE(t.trusts("xiaoyu", "k2"));
  EXPECT_TRUE(t.trusts("xiaoyu", "k3"));
  t.trust("chenmo", "c1");
  t.trust("aqiang", "a1");  // of the accounts that signed in last
  EXPECT_FALSE(t.trusts("xiaoyu", "k1"));
  EXPECT_FALSE(t.trusts("xiaoyu", "k3"));
  EXPECT_TRUE(t.trusts("chenmo", "c1"));
  EXPECT_TRUE(t.trusts("aqiang", "a1"));
  // A device's count is its own: the account's delay holds it not.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(failOnce(t, "aqiang", true));
  EXPECT_TRUE(t.admit("aqiang", true));
  const std::string device = LoginThrottle::deviceName("aqiang", "a1");
  EXPECT_FALSE(t.admit(device, true));
  t.succeeded(device, true);
  EXPECT_TRUE(t.admit("aqiang", true));  // and its success leaves the account's delay
}

}  // namespace
}  // namespace sample_test

// The shared list-engine frame: one engine per service name shared by several
// screens, user counts, and delegate sets that never own their members.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "logic/NRBaseEngine.h"
#include "logic/NRBaseManager.h"
#include "logic/NREngineInfo.h"
#include "logic/NRManagerConfig.h"

namespace {

// Runs the shared engine frame with a manager whose engines count themselves in one shared
// integer, so the tests can see engines come and go. A configuration carries a name, a flag and a
// delegate to the manager, which makes an engine for a new name or adds a user to the one already
// there. The tests then look the engine up by name, let it tell its delegates and compare what the
// screens heard. The last two tests use bare engines with no manager.
class ScreenDelegate : public pf::core::Object {
 public:
  // Gets one entry per call, so its size shows a delegate told twice and its text shows which
  // engine spoke.
  std::vector<std::string> heard;
};

// An engine that tells its delegates the name it serves, and says when it goes.
class TestEngine : public NRBaseEngine {
 public:
  // The counter is shared with the manager, not borrowed from it, so the destructor can still
  // decrement it if the engine outlives the manager.
  TestEngine(pf::core::Value flag, std::shared_ptr<int> alive) : NRBaseEngine(std::move(flag)), alive_(std::move(alive)) {
    ++*alive_;
  }
  ~TestEngine() override { --*alive_; }
  void tellDelegates() {
    // Delegates of another type are skipped by the cast, and an engine with no service name
    // reports an empty string.
    for (const auto& d : delegates()) {
      if (auto screen = std::dynamic_pointer_cast<ScreenDelegate>(d)) screen->heard.push_back(serviceName().value_or(""));
    }
  }

 private:
  std::shared_ptr<int> alive_;
};

// Makes an engine for every flag but the text "none".
class TestManager : public NRBaseManager {
 public:
  std::shared_ptr<NRBaseEngine> engine(const pf::core::Value& flag) override {
    // A flag that holds no text gives a null pointer here, so numbers and empty flags go on to
    // make an engine.
    if (const std::string* s = flag.string(); s && *s == "none") return nullptr;
    return std::make_shared<TestEngine>(flag, alive);
  }
  std::shared_ptr<int> alive = std::make_shared<int>(0);

 protected:
  std::string managerClassName() const override { return "TestManager"; }
};

std::shared_ptr<NRManagerConfig> config(NROptString name, pf::core::Value flag, const pf::core::ObjectRef& delegate) {
  return std::make_shared<NRManagerConfig>(std::move(name), std::move(flag), delegate);
}

class EngineFrameTest : public ::testing::Test {
 protected:
  // Gives null when the name has no engine. The result is a strong reference: a test that keeps it
  // also keeps the engine alive.
  std::shared_ptr<TestEngine> engineFor(const std::string& name) {
    return std::dynamic_pointer_cast<TestEngine>(manager_.getEngineForRegisterName(name));
  }
  TestManager manager_;
  std::shared_ptr<ScreenDelegate> first_ = std::make_shared<ScreenDelegate>();
  std::shared_ptr<ScreenDelegate> second_ = std::make_shared<ScreenDelegate>();
};

TEST_F(EngineFrameTest, TwoScreensShareOneEngineUntilTheLastLeaves) {
  auto a = config("pictures of 7", pf::core::Value(7), first_);
  // Same name but flag 8 instead of 7: the name alone picks the engine, and the later flag is
  // ignored.
  auto b = config("pictures of 7", pf::core::Value(8), second_);
  manager_.registerService(a);
  // Held weakly so that this check does not itself keep the engine alive.
  std::weak_ptr<NRBaseEngine> made = manager_.getEngineForRegisterName("pictures of 7");
  manager_.registerService(b);

  auto engine = engineFor("pictures of 7");
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine, made.lock());
  EXPECT_EQ(*manager_.alive, 1);
  EXPECT_EQ(manager_.engineInfoForName("pictures of 7")->userCount(), 2);
  EXPECT_EQ(engine->flag().toInt64(), 7);  // the first registration's flag
  EXPECT_EQ(engine->serviceName(), "pictures of 7");
  engine->tellDelegates();
  EXPECT_EQ(first_->heard, std::vector<std::string>{"pictures of 7"});
  EXPECT_EQ(second_->heard, std::vector<std::string>{"pictures of 7"});

  manager_.unregisterService(a);
  EXPECT_EQ(manager_.engineInfoForName("pictures of 7")->userCount(), 1);
  ASSERT_EQ(engine->delegates().size(), 1u);
  EXPECT_EQ(engine->delegates()[0], second_);
  // The test's own reference must go before the last unregistering, or the engine would survive it
  // and the expired and zero-count checks below would fail.
  engine.reset();

  manager_.unregisterService(b);
  EXPECT_FALSE(manager_.getEngineForRegisterName("pictures of 7"));
  EXPECT_FALSE(manager_.engineInfoForName("pictures of 7"));
  EXPECT_TRUE(made.expired());
  EXPECT_EQ(*manager_.alive, 0);

  // A new registration makes a new engine.
  manager_.registerService(config("pictures of 7", pf::core::Value(9), first_));
  EXPECT_EQ(engineFor("pictures of 7")->flag().toInt64(), 9);
}

TEST_F(EngineFrameTest, NamesKeepTheirOwnEnginesAndCounts) {
  manager_.registerService(config("one", pf::core::Value(1), first_));
  manager_.registerService(config("two", pf::core::Value(2), second_));
  // A registration without a delegate still counts as a user, so "two" reaches 2.
  manager_.registerService(config("two", pf::core::Value(2), nullptr));
  EXPECT_NE(engineFor("one"), engineFor("two"));
  EXPECT_EQ(manager_.engineInfoForName("one")->userCount(), 1);
  EXPECT_EQ(manager_.engineInfoForName("two")->userCount(), 2);
  engineFor("one")->tellDelegates();
  EXPECT_EQ(first_->heard, std::vector<std::string>{"one"});
  EXPECT_TRUE(second_->heard.empty());
}

// Users and delegates are counted apart: two registrations of one screen give two users but a
// single delegate, which hears each message once.
TEST_F(EngineFrameTest, TheSameDelegateTwiceIsHeldOnce) {
  manager_.registerService(config("svc", {}, first_));
  manager_.registerService(config("svc", {}, first_));
  EXPECT_EQ(manager_.engineInfoForName("svc")->userCount(), 2);
  EXPECT_EQ(engineFor("svc")->delegates().size(), 1u);
  engineFor("svc")->tellDelegates();
  EXPECT_EQ(first_->heard.size(), 1u);
}

TEST_F(EngineFrameTest, ADelegateThatWentAwayIsNeverCalled) {
  manager_.registerService(config("svc", {}, first_));
  manager_.registerService(config("svc", {}, second_));
  std::weak_ptr<ScreenDelegate> gone = second_;
  // The configurations were temporaries and are gone, so this drops the last owner unless the
  // engine holds one.
  second_.reset();
  EXPECT_TRUE(gone.expired());  // the engine does not keep it alive
  auto engine = engineFor("svc");
  engine->tellDelegates();
  EXPECT_EQ(first_->heard.size(), 1u);
  // The lost delegate leaves no empty slot behind; only the first is listed.
  EXPECT_EQ(engine->delegates().size(), 1u);
}

TEST_F(EngineFrameTest, RegistrationsThatDoNothing) {
  // A name that was never registered.
  manager_.registerService(config("svc", {}, first_));
  manager_.unregisterService(config("other", {}, first_));
  manager_.unregisterService(config(std::nullopt, {}, first_));
  manager_.unregisterService(nullptr);
  EXPECT_EQ(manager_.engineInfoForName("svc")->userCount(), 1);
  EXPECT_EQ(engineFor("svc")->delegates().size(), 1u);

  // A manager that makes no engine registers nothing.
  auto refused = config("refused", pf::core::Value("none"), second_);
  manager_.registerService(refused);
  EXPECT_FALSE(manager_.getEngineForRegisterName("refused"));
  // Unregistering a configuration whose registration made no engine must be harmless too.
  manager_.unregisterService(refused);
  EXPECT_FALSE(manager_.getEngineForRegisterName("refused"));
}

TEST_F(EngineFrameTest, AConfigurationWithoutANameTakesTheManagersClassName) {
  auto unnamed = config(std::nullopt, pf::core::Value(3), first_);
  manager_.registerService(unnamed);
  // Registering writes the name into the caller's own configuration, so the same object later
  // unregisters the right engine.
  EXPECT_EQ(unnamed->name(), "TestManager");
  EXPECT_TRUE(engineFor("TestManager"));
  manager_.unregisterService(unnamed);
  EXPECT_FALSE(engineFor("TestManager"));
}

TEST(BaseEngineTest, EveryEngineHasItsOwnRequestNotificationName) {
  NRBaseEngine a, b;
  const std::string nameA = a.uniqueRequestNotificationName("NotificationOfTopicPics");
  const std::string nameB = b.uniqueRequestNotificationName("NotificationOfTopicPics");
  EXPECT_TRUE(std::regex_match(nameA, std::regex("NotificationOfTopicPics_[0-9]+"))) << nameA;
  EXPECT_NE(nameA, nameB);
  // The number belongs to the engine, not to the call, so asking again gives the same name.
  EXPECT_EQ(nameA, a.uniqueRequestNotificationName("NotificationOfTopicPics"));
  // Engines made after others went away get fresh numbers too.
  std::vector<std::string> seen{nameA, nameB};
  // Each engine dies at the end of its pass, so the next may be placed at the same address; a
  // number taken from the address could then repeat.
  for (int i = 0; i < 3; ++i) {
    auto engine = std::make_shared<NRBaseEngine>();
    const std::string name = engine->uniqueRequestNotificationName("NotificationOfTopicPics");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name;
    seen.push_back(name);
  }
}

TEST(BaseEngineTest, DelegatesAreKeptOnceInOrder) {
  NRBaseEngine engine;
  auto x = std::make_shared<ScreenDelegate>();
  auto y = std::make_shared<ScreenDelegate>();
  engine.addDelegate(x);
  engine.addDelegate(y);
  engine.addDelegate(x);  // moves to the end
  EXPECT_EQ(engine.delegates(), (std::vector<pf::core::ObjectRef>{y, x}));
  engine.removeDelegate(y);
  EXPECT_EQ(engine.delegates(), (std::vector<pf::core::ObjectRef>{x}));
  EXPECT_TRUE(engine.cacheArray().empty());
}

}  // namespace

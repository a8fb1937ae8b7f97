// The shared instances' teardown: the order of the steps (level, then the
// newest first), one step per name, and steps that make an instance again
// during the teardown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/core/SharedInstances.h"

using pf::core::SharedInstances;

namespace {

class SharedInstancesTest : public ::testing::Test {
 protected:
  // The registry is the process's: start and end with it empty.
  void SetUp() override { SharedInstances::shutDown(); }
  void TearDown() override { SharedInstances::shutDown(); }

  // A step that records its name in `released` when it runs.
  void add(const std::string& name, int level) {
    SharedInstances::add(name, level, [this, name] { released.push_back(name); });
  }

  std::vector<std::string> released;
};

TEST_F(SharedInstancesTest, HigherLevelsFirstThenTheNewestFirst) {
  // Added in the order a program's first uses might make them.
  add("store", SharedInstances::kData);
  add("login", SharedInstances::kManagers);
  add("groups", SharedInstances::kFeatures);
  add("unread", SharedInstances::kManagers);
  add("images", SharedInstances::kData);
  add("facade", SharedInstances::kFacade);
  add("group-poll", SharedInstances::kFeatures);
  const std::vector<std::string> order = {"facade", "group-poll", "groups", "unread", "login", "images", "store"};
  EXPECT_EQ(SharedInstances::pending(), order);
  EXPECT_EQ(SharedInstances::shutDown(), order);
  EXPECT_EQ(released, order);
  EXPECT_TRUE(SharedInstances::pending().empty());
  // Nothing runs twice.
  EXPECT_TRUE(SharedInstances::shutDown().empty());
  EXPECT_EQ(released.size(), order.size());
}

TEST_F(SharedInstancesTest, AnInstanceMadeAgainKeepsOneStepAtTheNewestPlace) {
  add("poll", SharedInstances::kManagers);
  add("counter", SharedInstances::kManagers);
  add("poll", SharedInstances::kManagers);  // let go and made again after the counter
  EXPECT_EQ(SharedInstances::shutDown(), (std::vector<std::string>{"poll", "counter"}));
  EXPECT_EQ(released, (std::vector<std::string>{"poll", "counter"}));
}

TEST_F(SharedInstancesTest, AStepThatMakesAnInstanceAgainIsFollowedByAnotherRound) {
  // The poll's destructor reaches the manager below it, which had gone first
  // (added later on the same level): the manager is made again and let go in
  // the next round.
  add("manager", SharedInstances::kFeatures);
  SharedInstances::add("poll", SharedInstances::kFeatures, [this] { released.push_back("poll"); });
  SharedInstances::add("manager-late", SharedInstances::kFeatures, [this] {
    released.push_back("manager-late");
    add("manager-again", SharedInstances::kFeatures);
  });
  EXPECT_EQ(SharedInstances::shutDown(), (std::vector<std::string>{"manager-late", "poll", "manager", "manager-again"}));
  EXPECT_TRUE(SharedInstances::pending().empty());
}

TEST_F(SharedInstancesTest, RoundsAreBounded) {
  // A step that makes itself again every time ends after the last round,
  // leaving its step for the caller to see.
  std::shared_ptr<std::function<void()>> again = std::make_shared<std::function<void()>>();
  int runs = 0;
  *again = [&runs, weak = std::weak_ptr<std::function<void()>>(again)] {
    ++runs;
    if (auto self = weak.lock()) SharedInstances::add("self-maker", SharedInstances::kData, *self);
  };
  SharedInstances::add("self-maker", SharedInstances::kData, *again);
  EXPECT_EQ(SharedInstances::shutDown().size(), static_cast<std::size_t>(SharedInstances::kMaxRounds));
  EXPECT_EQ(runs, SharedInstances::kMaxRounds);
  EXPECT_EQ(SharedInstances::pending(), std::vector<std::string>{"self-maker"});
  // Once it stops making itself, the next teardown ends it.
  again.reset();
  EXPECT_EQ(SharedInstances::shutDown(), std::vector<std::string>{"self-maker"});
  EXPECT_EQ(runs, SharedInstances::kMaxRounds + 1);
}

}  // namespace

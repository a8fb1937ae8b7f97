// The store's message listings: each reads its rows through an index in its
// own order (the plans SQLite makes for them, with and without a page's
// bounds), and pages follow that order back to the oldest.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SampleSeed.h"
#include "SampleStore.h"

namespace sample_test {
namespace {

using sample::MessageRow;
using sample::SampleStore;

class StoreListingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() /
              ("store-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::string error;
    store_ = SampleStore::open(folder_.string(), &error);
    ASSERT_TRUE(store_) << error;
    sample::seedStore(*store_, 400);
  }
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
  std::unique_ptr<SampleStore> store_;
};

TEST_F(StoreListingsTest, EveryListingReadsThroughItsIndexWithoutSortingTheTable) {
  std::vector<std::pair<std::string, std::string>> plans;  // SQL, plan
  store_->setPlanObserver([&](const std::string& sql, const std::string& plan) { plans.emplace_back(sql, plan); });
  const auto newest = store_->timeline("xiaoyu", {});
  ASSERT_FALSE(newest.empty());
  const std::int64_t middle = newest[newest.size() / 2].id;
  struct Case {
    const char* label;
    const char* index;  // what the plan must read through
    std::function<void(const SampleStore::Page&)> run;
    bool sorts = false;  // the rows its index finds, at most a bound of them, sorted by time
  } cases[] = {
      {"home timeline", "INDEX messages_home", [&](const auto& p) { store_->timeline("XiaoYu", p); }},
      {"an author's messages", "INDEX messages_author_time", [&](const auto& p) { store_->byAuthor("XiaoYu", p); }},
      {"an author's pictures", "INDEX messages_author_time", [&](const auto& p) { store_->picturesBy("xiaoyu", p); }},
      {"mentions", "PRIMARY KEY (account=?", [&](const auto& p) { store_->mentioning("xiaoyu", p); }},
      {"comments", "INDEX messages_parent_time", [&](const auto& p) { store_->comments(newest.back().id, p); }},
      {"texts", "USING INTEGER PRIMARY KEY (rowid=?)", [&](const auto& p) { store_->withText("的时候", p); }, true},
      {"a channel", "INDEX messages_channel_time", [&](const auto& p) { store_->inChannel(1, p); }},
      {"a micro-group", "INDEX messages_group_time", [&](const auto& p) { store_->inGroup(1, p); }},
      {"located", "INDEX messages_time", [&](const auto& p) { store_->located(p); }},
      {"hottest", "INDEX messages_type_forwards", [&](const auto&) { store_->hottest(20); }},
      {"comment count", "INTEGER PRIMARY KEY (rowid=?)", [&](const auto&) { store_->countComments(newest.back().id); }},
      {"message count", "INDEX messages_author_time", [&](const auto&) { store_->countMessages("xiaoyu"); }},
  };
  SampleStore::Page before, after, deleted;
  before.before = middle;
  after.after = middle;
  deleted.before = 1'000'000'000;  // no such message: paged by its id alone
  for (const Case& c : cases) {
    for (const SampleStore::Page& page : {SampleStore::Page{}, before, after, deleted}) {
      SCOPED_TRACE(std::string(c.label) + (page.before ? " before" : page.after ? " after" : ""));
      plans.clear();
      c.run(page);
      ASSERT_EQ(plans.size(), 1u);
      const std::string& plan = plans[0].second;
      EXPECT_NE(plan.find(c.index), std::string::npos) << plans[0].first << "\n" << plan;
      if (!c.sorts) {
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plans[0].first << "\n" << plan;
      }
      // A page's bound on time is a range of the index, not a filter.
      if (page.before && !page.after && page.before != deleted.before && !c.sorts &&
          std::string(c.index) != "INDEX messages_type_forwards" && std::string(c.label).find("count") == std::string::npos) {
        EXPECT_NE(plan.find("time<?"), std::string::npos) << plan;
      }
    }
  }
}

TEST_F(StoreListingsTest, PagesFollowTheListingOrderBackToTheOldest) {
  // Every message of an account's home timeline, newest first, in one listing.
  std::vector<MessageRow> all;
  for (;;) {
    SampleStore::Page p;
    p.limit = 200;
    if (!all.empty()) p.before = all.back().id;
    const auto page = store_->timeline("xiaoyu", p);
    if (page.empty()) break;
    all.insert(all.end(), page.begin(), page.end());
  }
  ASSERT_GT(all.size(), 120u);
  // Pages of seven, back to the end, give the same messages in the same order.
  std::vector<MessageRow> paged;
  for (;;) {
    SampleStore::Page p;
    p.limit = 7;
    if (!paged.empty()) p.before = paged.back().id;
    const auto page = store_->timeline("xiaoyu", p);
    if (page.empty()) break;
    paged.insert(paged.end(), page.begin(), page.end());
  }
  ASSERT_EQ(paged.size(), all.size());
  std::set<std::int64_t> seen;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(paged[i].id, all[i].id);
    EXPECT_TRUE(seen.insert(all[i].id).second);
    EXPECT_TRUE(all[i].type == 1 || all[i].type == 2 || all[i].type == 4);
    if (i > 0) {
      EXPECT_TRUE(all[i - 1].time > all[i].time || (all[i - 1].time == all[i].time && all[i - 1].id > all[i].id));
    }
  }
  // Newer than a message: the newest ones above it, and none at or below it.
  SampleStore::Page newer;
  newer.after = all[30].id;
  newer.limit = 200;
  const auto above = store_->timeline("xiaoyu", newer);
  ASSERT_EQ(above.size(), 30u);
  for (std::size_t i = 0; i < above.size(); ++i) EXPECT_EQ(above[i].id, all[i].id);
  // Messages posted in the same second page by id (the newest posted first).
  MessageRow a;
  a.author = "xiaoyu";
  a.content = "same second one";
  a.time = all.front().time + 100;
  const auto first = store_->putMessage(a);
  a.content = "same second two";
  const auto second = store_->putMessage(a);
  SampleStore::Page top;
  top.limit = 1;
  ASSERT_EQ(store_->timeline("xiaoyu", top).at(0).id, second);
  top.before = second;
  ASSERT_EQ(store_->timeline("xiaoyu", top).at(0).id, first);
  top.before = first;
  EXPECT_EQ(store_->timeline("xiaoyu", top).at(0).id, all.front().id);
}

}  // namespace
}  // namespace sample_test

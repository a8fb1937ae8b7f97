// The unread amounts every list answer carries read a bounded number of the
// newest rows after the account's mark, however much others posted or sent
// since it last looked (the store on its own; the client shows "99+" from
// 100): below the bound each amount is exact, past it the amount is the bound.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SampleSeed.h"
#include "SampleStore.h"

namespace sample_test {
namespace unread_bounds {

using sample::MessageRow;
using sample::PrivateRow;
using sample::SampleStore;

class UnreadBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() /
              ("unreadbounds-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::string error;
    store_ = SampleStore::open(folder_.string(), &error);
    ASSERT_TRUE(store_) << error;
    sample::seedStore(*store_, 40);
  }
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(folder_);
  }
  // `count` of each kind after everything seeded: posts of an account
  // xiaoyu follows that mention it, private messages to it, and posts kept
  // inside group 7 that mention it by an account it does not follow.
  void flood(int count) {
    for (int i = 0; i < count; ++i) {
      MessageRow m;
      m.time = after_ + i;
      m.author = "chenmo";
      m.content = "@xiaoyu 你好 " + std::to_string(i);
      store_->putMessage(m);
      MessageRow g;
      g.time = after_ + i;
      g.author = "yueliang";  // not followed by xiaoyu
      g.content = "@xiaoyu 组里 " + std::to_string(i);
      g.group = 7;
      store_->keepInsideGroup(store_->putMessage(g));
      PrivateRow p;
      p.time = after_ + i;
      p.from = "chenmo";
      p.to = "xiaoyu";
      p.content = "私信 " + std::to_string(i);
      store_->putPrivate(p);
    }
  }
  struct Amounts {
    int mentions, home, direct, group, groupMentions;
  };
  Amounts amounts() {
    const std::int32_t since = after_ - 1;
    return {store_->countMentions("xiaoyu", since), store_->countTimelineSince("xiaoyu", since),
            store_->countPrivateTo("xiaoyu", since), store_->countInGroup(7, since),
            store_->countGroupMentions("xiaoyu", since)};
  }
  const std::int32_t after_ = sample::kSeedNewestTime + 1000;
  std::filesystem::path folder_;
  std::unique_ptr<SampleStore> store_;
};

TEST_F(UnreadBoundsTest, EachAmountReadsAtMostTheNewestRowsOfItsBound) {
  flood(150);
  // Below the bound every amount is exact (the group's posts are messages
  // too: the mentions and the home list read past them within the bound).
  const Amounts exact = amounts();
  EXPECT_EQ(exact.mentions, 150);
  EXPECT_EQ(exact.home, 150);
  EXPECT_EQ(exact.direct, 150);
  EXPECT_EQ(exact.group, 150);
  EXPECT_EQ(exact.groupMentions, 150);
  // At a bound of 100 rows: the private messages and the group's posts are
  // read through indexes of their own, the mentions and the home posts among
  // the newest 100 messages of all (half of them the group's).
  store_->setUnreadScanRows(100);
  const Amounts bounded = amounts();
  EXPECT_EQ(bounded.direct, 100);
  EXPECT_EQ(bounded.group, 100);
  EXPECT_EQ(bounded.mentions, 50);
  EXPECT_EQ(bounded.home, 50);
  EXPECT_EQ(bounded.groupMentions, 50);
}

}  // namespace unread_bounds
}  // namespace sample_test

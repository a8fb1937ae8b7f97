// The unread amounts every list answer carries read a bounded number of the
// newest rows after the account's mark, however much others posted or sent
// since it last looked (the store on its own; the client shows "99+" from
// 100): below the bound each amount is exact, past it the amount is the bound.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SampleSeed.h"
#include "SampleStore.h"
#include "ServiceProgramTest.h"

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
  store_->setUnreadScanRows(1000);
  const Amounts exact = amounts();
  EXPECT_EQ(exact.mentions, 150);
  EXPECT_EQ(exact.home, 150);
  EXPECT_EQ(exact.direct, 150);
  EXPECT_EQ(exact.group, 150);
  EXPECT_EQ(exact.groupMentions, 150);
  // At a bound of 100 rows: the private messages, the group's posts and the
  // home posts (each followed account's own) are read through indexes of
  // their own; the mentions among the newest 100 of the account's mentions
  // (half of them the group's).
  store_->setUnreadScanRows(100);
  const Amounts bounded = amounts();
  EXPECT_EQ(bounded.direct, 100);
  EXPECT_EQ(bounded.group, 100);
  EXPECT_EQ(bounded.mentions, 50);
  EXPECT_EQ(bounded.home, 100);
  EXPECT_EQ(bounded.groupMentions, 50);
}

// Each amount counts what its list shows after the mark: a post an account
// xiaoyu follows keeps inside its micro-group is no row of the home list, so
// it raises no home amount (the group's own amount counts it).
TEST_F(UnreadBoundsTest, EachAmountCountsWhatItsListShows) {
  store_->follow("xiaoyu", "linxi", after_ - 10);
  MessageRow outside;
  outside.time = after_;
  outside.author = "linxi";
  outside.content = "外面的话";
  store_->putMessage(outside);
  MessageRow inside;
  inside.time = after_ + 1;
  inside.author = "linxi";
  inside.content = "组里的话 @xiaoyu";
  inside.group = 7;
  store_->keepInsideGroup(store_->putMessage(inside));
  int homeRows = 0;
  int mentionRows = 0;
  {
    const SampleStore::ReadingAs reading("xiaoyu");
    SampleStore::Page page;
    page.limit = 50;
    for (const auto& m : store_->timeline("xiaoyu", page)) homeRows += m.time >= after_ && m.author != "xiaoyu" ? 1 : 0;
    for (const auto& m : store_->mentioning("xiaoyu", page)) mentionRows += m.time >= after_ ? 1 : 0;
  }
  const Amounts now = amounts();
  EXPECT_EQ(homeRows, 1);
  EXPECT_EQ(now.home, homeRows);
  EXPECT_EQ(now.mentions, mentionRows);
  EXPECT_EQ(now.group, 1);
}

// The program over HTTP: 10,050 posts mentioning xiaoyu by an account it
// follows, written into the data file as a long run of a version that kept
// no index of mentions would have left them (before its first read of either
// list): the next start indexes them, and a home list's answer says the
// bound for both amounts, not every post of the table.
class UnreadBoundsProgramTest : public ServiceProgramTest {
 protected:
  UnreadBoundsProgramTest() : ServiceProgramTest("unreadbounds-program-") {}
};

TEST_F(UnreadBoundsProgramTest, AListsAnswerReadsTheNewestRowsOfItsBoundForItsAmounts) {
  const int posts = SampleStore::kUnreadScanRows + 50;
  stop();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO messages(time, author, type, content, root_id, root_author, parent_id, "
                                 "parent_author, pictures, lat, lon, address, channel, grp, forwards) "
                                 "VALUES (?, 'chenmo', 1, ?, 0, '', 0, '', '', 0, 0, '', 0, 0, 0)",
                                 -1, &put, nullptr),
              SQLITE_OK);
    for (int i = 0; i < posts; ++i) {
      const std::string text = "@xiaoyu 第 " + std::to_string(i) + " 条";
      sqlite3_bind_int64(put, 1, sample::kSeedNewestTime + 1 + i / 10);
      sqlite3_bind_text(put, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
      sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    // The mark of the mentions indexed once goes: such a version made none.
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM meta WHERE key = 'seed-addition:mentions-indexed'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  start();
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  // A list that marks neither amount read (another account's broadcasts).
  nrloop::CommandAttrs body;
  body.set("msgType", std::int8_t{1}).set("hostId", "linxi").set("pageSize", std::int32_t{20});
  const Answer a = send("getMsgList", body, sid);
  ASSERT_EQ(a.ret(), 0);
  EXPECT_EQ(a.body->int32("newMentionedAmount").value_or(-1), SampleStore::kUnreadScanRows);
  EXPECT_EQ(a.body->int32("newMsgAmount").value_or(-1), SampleStore::kUnreadScanRows);
}

}  // namespace unread_bounds
}  // namespace sample_test

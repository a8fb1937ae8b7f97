// The sample service as its own program, with a second account posting while
// the first reads: the unread amounts of the poll and of every list answer,
// the mention list and its count, and a repost that stands once in the
// mentions, in the thread of the message it passes on and in its author's
// broadcast count.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProgram.h"
#include "wire/MessageStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

class UnreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto folder = std::filesystem::current_path() /
                        ("unread-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    service_ = std::make_unique<ServiceProgram>(folder);
    ASSERT_TRUE(service_->start());
    me_ = service_->login("xiaoyu");
    other_ = service_->login("linxi");
    ASSERT_FALSE(me_.empty());
    ASSERT_FALSE(other_.empty());
  }
  void TearDown() override {
    const auto folder = service_->folder();
    service_.reset();
    std::filesystem::remove_all(folder);
  }

  // A message list of the signed-in account: its body (the answer's checks
  // are the test's).
  CommandAttrs list(std::int8_t msgType, std::int8_t contentType = 0, std::int32_t size = 100) {
    CommandAttrs body;
    body.set("msgType", msgType).set("contentType", contentType).set("pageSize", size);
    const Answer a = service_->command("getMsgList", body, me_);
    EXPECT_EQ(a.ret(), 0);
    return a.body.value_or(CommandAttrs());
  }
  static std::vector<brisel::Msg> messagesOf(const CommandAttrs& body) {
    return body.structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
  }
  CommandAttrs poll() {
    const Answer a = service_->command("getLatestInfo", CommandAttrs(), me_);
    EXPECT_EQ(a.ret(), 0);
    return a.body.value_or(CommandAttrs());
  }
  // linxi posts: 0 broadcast, 2 rebroadcast of `related`, 3 a private message to xiaoyu.
  std::int64_t postAsOther(std::int8_t postType, const std::string& text, std::int64_t related = 0) {
    CommandAttrs body;
    body.set("postType", postType).set("content", text);
    if (related != 0) body.set("relMsgId", related);
    if (postType == 3) body.set("relAccountId", "xiaoyu");
    const Answer a = service_->command("postMsg", body, other_);
    EXPECT_EQ(a.ret(), 0) << text;
    return a.body ? a.body->int64("msgId").value_or(0) : 0;
  }
  std::vector<brisel::Msg> thread(std::int64_t id, std::int32_t* total = nullptr) {
    CommandAttrs body;
    body.set("messageId", id).set("pageSize", std::int32_t{100});
    const Answer a = service_->command("getMsgsByThread", body, me_);
    EXPECT_EQ(a.ret(), 0);
    if (total && a.body) *total = a.body->int32("tNum").value_or(-1);
    return a.body ? messagesOf(*a.body) : std::vector<brisel::Msg>{};
  }
  int postAmountOfOther() {
    const Answer a = service_->command("getInitInfo", CommandAttrs(), other_);
    return a.body ? a.body->int32("postAmount").value_or(-1) : -1;
  }

  // The service keeps times in whole seconds and counts what came after the
  // second of a read: what the other account sends waits for the next one.
  static void nextSecond() {
    const auto start = std::time(nullptr);
    while (std::time(nullptr) == start) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::unique_ptr<ServiceProgram> service_;
  std::string me_, other_;
};

TEST_F(UnreadTest, TheMentionCountIsWhatTheMentionListBringsAsNew) {
  // Before the list was ever read, every mention is new to it.
  const auto unread = poll().int32("newMentionedAmount");
  const auto mentions = messagesOf(list(2));
  ASSERT_FALSE(mentions.empty());
  EXPECT_EQ(unread, static_cast<std::int32_t>(mentions.size()));
  nextSecond();

  // After the list was read, what came since; the list brings that many
  // newer than what it held.
  postAsOther(0, "@xiaoyu 下午见");
  postAsOther(0, "@XiaoYu 带上相机");
  EXPECT_EQ(poll().int32("newMentionedAmount"), 2);
  const auto now = messagesOf(list(2));
  const auto held = std::find_if(now.begin(), now.end(),
                                 [&](const brisel::Msg& m) { return m.messageId == mentions.front().messageId; });
  EXPECT_EQ(held - now.begin(), 2) << "the two came before the newest one held";
  EXPECT_EQ(poll().int32("newMentionedAmount"), 0);
}

TEST_F(UnreadTest, ListAnswersCarryTheUnreadAmountsAndOnlyTheirOwnListIsRead) {
  list(0);                                                      // the home list read
  list(2);                                                      // the mentions read
  service_->command("getPrivateMsgList", CommandAttrs(), me_);  // the conversations read
  nextSecond();
  postAsOther(0, "@xiaoyu 看这里");
  postAsOther(3, "一条私信");

  struct Case {
    const char* read;
    std::int8_t msgType, contentType;
    std::int32_t home, mentions, direct;  // -1: not checked
  };
  // Each list the user reads answers what is unread after it; a list of
  // mentions by followed or by verified accounts leaves the mentions unread.
  const std::vector<Case> cases = {
      {"the home list's music filter", 0, 16, 1, 1, 1},
      {"the mentions of followed accounts", 9, 0, 1, 1, 1},
      {"the mentions of verified accounts", 10, 0, 1, 1, 1},
      {"the home list", 0, 0, 0, 1, 1},
      {"every mention", 2, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const CommandAttrs answer = list(c.msgType, c.contentType);
    EXPECT_EQ(answer.int32("newMsgAmount"), c.home) << c.read;
    EXPECT_EQ(answer.int32("newMentionedAmount"), c.mentions) << c.read;
    EXPECT_EQ(answer.int32("newDirectAmount"), c.direct) << c.read;
    const CommandAttrs polled = poll();
    EXPECT_EQ(polled.int32("newMentionedAmount"), c.mentions) << "the poll after " << c.read;
    EXPECT_EQ(polled.int32("newDirectAmount"), c.direct) << "the poll after " << c.read;
  }
}

TEST_F(UnreadTest, ARepostWithWordsStandsOnceInTheMentionsTheThreadAndItsAuthorsCount) {
  list(2);
  const auto original = messagesOf(list(0, 0, 3)).back().messageId;
  std::int32_t total = 0;
  const auto before = thread(original, &total).size();
  const int posted = postAmountOfOther();
  nextSecond();

  const auto worded = postAsOther(2, "看 @xiaoyu", original);
  const auto plain = postAsOther(2, "", original);

  // Mentioned once, counted once.
  const auto mentions = messagesOf(list(2));
  EXPECT_EQ(std::count_if(mentions.begin(), mentions.end(), [](const brisel::Msg& m) { return m.content == "看 @xiaoyu"; }), 1);
  EXPECT_EQ(mentions.front().messageId, worded);

  // The thread of the message passed on holds both reposts (the plain one too),
  // its count and the message's comment count say so.
  const auto listed = thread(original, &total);
  ASSERT_EQ(listed.size(), before + 2);
  EXPECT_EQ(listed[0].messageId, plain);
  EXPECT_EQ(listed[1].messageId, worded);
  EXPECT_EQ(listed[1].type, 2);
  EXPECT_EQ(total, static_cast<std::int32_t>(before + 2));
  CommandAttrs info;
  info.set("msgIdList", std::vector<std::int64_t>{original});
  const Answer a = service_->command("getMsgInfo", info, me_);
  ASSERT_TRUE(a.body);
  const auto found = messagesOf(*a.body);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].forwardTimes, total);

  // Two posts, two more broadcasts (a comment is not one).
  CommandAttrs comment;
  comment.set("postType", std::int8_t{4}).set("content", "只是评论").set("relMsgId", original);
  EXPECT_EQ(service_->command("postMsg", comment, other_).ret(), 0);
  EXPECT_EQ(postAmountOfOther(), posted + 2);
}

TEST_F(UnreadTest, CopiesOfARepostsWordsKeptByAnEarlierRunGoOnTheNextStart) {
  const auto original = messagesOf(list(0, 0, 3)).back().messageId;
  const auto repost = postAsOther(2, "再看 @xiaoyu", original);
  ASSERT_EQ(service_->stop(), 0);

  // What an earlier run kept beside such a repost: a comment of the same
  // author, time, words and message.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((service_->folder() / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
  const std::string copy =
      "INSERT INTO messages(id, time, author, type, content, root_id, root_author, parent_id, parent_author, pictures, "
      "lat, lon, address, channel, grp, forwards) SELECT id + 1000, time, author, 3, content, parent_id, parent_author, "
      "parent_id, parent_author, '', 0, 0, '', 0, 0, 0 FROM messages WHERE id = " + std::to_string(repost) +
      "; DELETE FROM meta WHERE key LIKE '%repost-word-copies%';";
  ASSERT_EQ(sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);

  ASSERT_TRUE(service_->start());
  me_ = service_->login("xiaoyu");
  const auto listed = thread(original);
  EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const brisel::Msg& m) { return m.content == "再看 @xiaoyu"; }), 1);
  const auto mentions = messagesOf(list(2));
  EXPECT_EQ(std::count_if(mentions.begin(), mentions.end(), [](const brisel::Msg& m) { return m.content == "再看 @xiaoyu"; }), 1);
}

}  // namespace
}  // namespace sample_test

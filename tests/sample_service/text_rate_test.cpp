// What one account writes of texts is bounded (the program over HTTP, its
// bounds set by its options): past so many texts within a minute a post, a
// comment, a private or a chat message is refused with the code the client
// shows as sending too fast; past the bytes of a day with -413; either way
// with a reason, nothing of it kept, and another account still writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ServiceProgramTest.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

class TextRateTest : public ServiceProgramTest {
 protected:
  TextRateTest() : ServiceProgramTest("textrate-") {}

  // The newest message of the account's broadcasts (-1: none).
  std::int64_t newestOf(const std::string& sid, const std::string& account) {
    const Answer a = send("getMsgList",
                          CommandAttrs().set("msgType", std::int8_t{1}).set("hostId", account).set("pageSize", std::int32_t{1}),
                          sid);
    const auto list = a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
    return list.empty() ? -1 : list.front().messageId;
  }
};

TEST_F(TextRateTest, TextsPastAnAccountsRateOrItsBytesOfTheDayAreRefused) {
  restartWith({"--post-window-count", "3", "--post-day-bytes", "20000"});
  const std::string sid = signIn("xiaoyu");
  const std::string other = signIn("chenmo");
  ASSERT_FALSE(sid.empty());
  ASSERT_FALSE(other.empty());
  const std::int64_t root = newestOf(sid, "chenmo");
  ASSERT_GT(root, 0);
  // Every kind of text an account writes, each a command of the client.
  struct Kind {
    const char* name;
    std::function<Answer(const std::string& text)> write;
  };
  const Kind kinds[] = {
      {"post", [&](const std::string& t) { return send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", t), sid); }},
      {"comment",
       [&](const std::string& t) { return send("comment", CommandAttrs().set("messageId", root).set("content", t), sid); }},
      {"repost",
       [&](const std::string& t) {
         return send("postMsg", CommandAttrs().set("postType", std::int8_t{2}).set("relMsgId", root).set("content", t), sid);
       }},
      {"private message",
       [&](const std::string& t) {
         return send("postMsg",
                     CommandAttrs().set("postType", std::int8_t{3}).set("relAccountId", "chenmo").set("content", t), sid);
       }},
      {"chat message",
       [&](const std::string& t) {
         return send("postChatMsg", CommandAttrs().set("relAccountId", "chenmo").set("content", t), sid);
       }},
  };
  // Three texts within the minute are taken; every kind past them is
  // refused as too fast, with a reason, and keeps nothing.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(kinds[i].write("第" + std::to_string(i) + "条").ret(), 0) << kinds[i].name;
  const std::int64_t newest = newestOf(sid, "xiaoyu");
  const std::size_t conversation = this->conversation(sid, "chenmo").size();
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const Answer a = k.write("太快了");
    EXPECT_EQ(a.ret(), 10);
    EXPECT_FALSE(a.body->string("errorstring").value_or("").empty());
  }
  EXPECT_EQ(newestOf(sid, "xiaoyu"), newest);
  EXPECT_EQ(this->conversation(sid, "chenmo").size(), conversation);
  // Another account writes on.
  EXPECT_EQ(send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", "我还能发"), other).ret(), 0);

  // The bytes of a day: with no rate to speak of, two texts of 8,000 bytes
  // fit in 20,000 with the three above, a third does not (for every kind),
  // and another account writes on.
  restartWith({"--post-window-count", "1000", "--post-day-bytes", "20000"});
  const std::string again = signIn("xiaoyu");
  const std::string long8k(8000, 'a');
  ASSERT_EQ(send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", long8k), again).ret(), 0);
  ASSERT_EQ(send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", long8k), again).ret(), 0);
  const std::int64_t kept = newestOf(again, "xiaoyu");
  const Answer past = send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", long8k), again);
  EXPECT_EQ(past.ret(), -413);
  EXPECT_FALSE(past.body->string("errorstring").value_or("").empty());
  EXPECT_EQ(send("postChatMsg", CommandAttrs().set("relAccountId", "chenmo").set("content", long8k), again).ret(), -413);
  EXPECT_EQ(newestOf(again, "xiaoyu"), kept);
  const std::string other2 = signIn("chenmo");
  EXPECT_EQ(send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", long8k), other2).ret(), 0);
}

}  // namespace
}  // namespace sample_test

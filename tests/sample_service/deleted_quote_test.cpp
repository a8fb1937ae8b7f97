// A comment of a comment names the message commented on and quotes the
// comment in its words (" || @author: words"), as a repost of a repost quotes
// the repost. Once the quoted message is deleted (from another client), such
// a post is refused as the original message being gone, and nothing of it
// reaches the thread; the message commented on stays as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "SeededData.h"
#include "sample_service/SampleService.h"
#include "wire/MessageStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

class DeletedQuoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() /
              ("quote-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    startService();
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  void startService() {
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
  }
  Answer send(const std::string& function, const CommandAttrs& body, const std::string& sid) {
    return readAnswer(rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  std::string signIn(const std::string& account) {
    CommandAttrs body;
    body.set("un", account).set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");  // "sample123"
    Answer a = send("login", body, {});
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }
  Answer post(const std::string& sid, std::int8_t type, std::int64_t rel, const std::string& content) {
    CommandAttrs body;
    body.set("content", content);
    if (type != 0) body.set("postType", type).set("relMsgId", rel);
    return send("postMsg", body, sid);
  }
  std::int64_t posted(const Answer& a) { return a.ret() == 0 && a.body ? a.body->int64("msgId").value_or(0) : 0; }
  std::int32_t remove(const std::string& sid, std::int64_t id) {
    CommandAttrs body;
    body.set("msgId", id);
    return send("deleteMsg", body, sid).ret();
  }
  // The words of the thread's messages, newest first.
  std::vector<std::string> thread(const std::string& sid, std::int64_t id) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{1}).set("messageId", id).set("pageSize", std::int32_t{50});
    const Answer a = send("getMsgsByThread", body, sid);
    EXPECT_EQ(a.ret(), 0);
    std::vector<std::string> words;
    if (!a.body) return words;
    for (const auto& m : a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{}))
      words.push_back(m.content);
    return words;
  }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
};

// linxi's post, xiaoyu's comment and repost of it, both deleted by xiaoyu from
// another client; chenmo's comments and reposts that quote them.
TEST_F(DeletedQuoteTest, AnAnswerQuotingAMessageOfTheThreadDeletedSinceIsRefusedAsGone) {
  const std::string linxi = signIn("linxi");
  const std::string xiaoyu = signIn("xiaoyu");
  const std::string chenmo = signIn("chenmo");
  const std::int64_t root = posted(post(linxi, 0, 0, "周末一起去爬山"));
  ASSERT_NE(root, 0);
  const std::int64_t comment = posted(post(xiaoyu, 4, root, "我先报个名"));
  const std::int64_t repost = posted(post(xiaoyu, 2, root, "转给大家看看"));
  ASSERT_NE(comment, 0);
  ASSERT_NE(repost, 0);
  // While the comment stands, an answer to it is taken.
  ASSERT_EQ(post(chenmo, 4, root, "我也去 || @xiaoyu: 我先报个名").ret(), 0);

  const std::string xiaoyuElsewhere = signIn("xiaoyu");
  ASSERT_EQ(remove(xiaoyuElsewhere, comment), 0);
  ASSERT_EQ(remove(xiaoyuElsewhere, repost), 0);
  const auto before = thread(linxi, root);

  struct Case {
    const char* name;
    std::int8_t type;
    std::string content;
    std::int32_t ret;
  };
  const Case cases[] = {
      {"a comment of the deleted comment", 4, "还去吗 || @xiaoyu: 我先报个名", 6},
      {"the same, the author's name in other letters", 4, "还去吗 || @XiaoYu: 我先报个名", 6},
      {"a comment also reposted", 2, "还去吗 || @xiaoyu: 我先报个名", 6},
      {"a comment of the deleted repost", 4, " || @xiaoyu: 转给大家看看", 6},
      {"the quote followed by what it quoted", 4, "好 || @xiaoyu: 我先报个名 || @linxi: 周末一起去爬山", 0},
      {"the quoted words changed", 4, "还去吗 || @xiaoyu: 我先报", 0},
      {"words xiaoyu never wrote", 4, "还去吗 || @xiaoyu: 我不去了", 0},
      {"another author's name", 4, "还去吗 || @linxi: 我先报个名", 0},
      {"no quote", 4, "还去吗", 0},
  };
  int taken = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = post(chenmo, c.type, root, c.content);
    EXPECT_EQ(a.ret(), c.ret);
    if (c.ret == 6) {
      EXPECT_EQ(a.body ? a.body->string("errorstring").value_or("") : "", "所回复的评论已被删除");
    } else {
      ++taken;
    }
  }
  // 对话 names the comment itself: refused as its message being gone.
  EXPECT_EQ(post(chenmo, 1, comment, "还去吗").ret(), 11);
  // Nothing refused reaches the thread, and the message commented on stands.
  const auto after = thread(linxi, root);
  EXPECT_EQ(after.size(), before.size() + static_cast<std::size_t>(taken));
  for (const auto& words : after) EXPECT_EQ(words.find("还去吗 || @xiaoyu: 我先报个名"), std::string::npos) << words;
  CommandAttrs info;
  info.set("msgIdList", std::vector<std::int64_t>{root});
  const Answer record = send("getMsgInfo", info, chenmo);
  ASSERT_EQ(record.ret(), 0);
  const auto records = record.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, 0);
  EXPECT_EQ(records[0].content, "周末一起去爬山");

  // The same words in another thread, and after a restart of the service.
  const std::int64_t other = posted(post(linxi, 0, 0, "下周呢"));
  ASSERT_NE(other, 0);
  EXPECT_EQ(post(chenmo, 4, other, "还去吗 || @xiaoyu: 我先报个名").ret(), 0);
  service_.reset();
  startService();
  const std::string chenmoAgain = signIn("chenmo");
  EXPECT_EQ(post(chenmoAgain, 4, root, "重启以后 || @xiaoyu: 我先报个名").ret(), 6);
}

// The same words of the same author still standing in the thread: the quote
// is of the one that stands.
TEST_F(DeletedQuoteTest, TheSameWordsStillStandingInTheThreadAreAnswered) {
  const std::string linxi = signIn("linxi");
  const std::string xiaoyu = signIn("xiaoyu");
  const std::string chenmo = signIn("chenmo");
  const std::int64_t root = posted(post(linxi, 0, 0, "今晚吃什么"));
  ASSERT_NE(root, 0);
  const std::int64_t first = posted(post(xiaoyu, 4, root, "火锅"));
  const std::int64_t second = posted(post(xiaoyu, 4, root, "火锅"));
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  ASSERT_EQ(remove(xiaoyu, first), 0);
  EXPECT_EQ(post(chenmo, 4, root, "好 || @xiaoyu: 火锅").ret(), 0);
  ASSERT_EQ(remove(xiaoyu, second), 0);
  EXPECT_EQ(post(chenmo, 4, root, "好 || @xiaoyu: 火锅").ret(), 6);
}

}  // namespace
}  // namespace sample_test

// The sample service, run as its own program: message ids are given once.
// A deleted message's id never goes to a later post (after a restart
// neither), and what was kept of the deleted message (favourites, its group
// mark) never shows with another one; a store of an earlier run
// that did give such ids again is cleaned on its next start. Ids are 64-bit
// in every list a client sends, and the folders of what the service writes
// are its user's alone from the start.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "wire/MessageStructs.h"

namespace sample_test {
namespace message_ids {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

class MessageIdsTest : public ServiceProgramTest {
 protected:
  MessageIdsTest() : ServiceProgramTest("ids-") {}

  // A broadcast (in micro-group `group` when not 0, kept inside it); its id, 0 when refused.
  std::int64_t post(const std::string& sid, const std::string& text, std::int64_t group = 0) const {
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", text);
    if (group != 0) body.set("wqId", group).set("synFlag", std::int8_t{1});
    const Answer a = send("postMsg", body, sid);
    return a.ret() == 0 && a.body ? a.body->int64("msgId").value_or(0) : 0;
  }
  std::int64_t comment(const std::string& sid, std::int64_t on, const std::string& text) const {
    CommandAttrs body;
    body.set("postType", std::int8_t{4}).set("relMsgId", on).set("content", text);
    const Answer a = send("postMsg", body, sid);
    return a.ret() == 0 && a.body ? a.body->int64("msgId").value_or(0) : 0;
  }
  std::int32_t remove(const std::string& sid, std::int64_t id) const {
    CommandAttrs body;
    body.set("msgId", id);
    return send("deleteMsg", body, sid).ret();
  }
  std::int32_t keep(const std::string& sid, std::int64_t id) const {
    CommandAttrs body;
    body.set("messageId", id).set("keepType", std::int8_t{0});
    return send("keepMsg", body, sid).ret();
  }
  std::vector<brisel::Msg> messages(const std::string& sid, const std::string& function, CommandAttrs body) const {
    body.set("pageSize", std::int32_t{100});
    const Answer a = send(function, body, sid);
    EXPECT_EQ(a.ret(), 0) << function;
    return a.body ? a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{})
                  : std::vector<brisel::Msg>{};
  }
  std::vector<brisel::Msg> list(const std::string& sid, std::int8_t msgType) const {
    CommandAttrs body;
    body.set("msgType", msgType);
    return messages(sid, "getMsgList", body);
  }
  std::vector<brisel::Msg> kept(const std::string& sid) const { return messages(sid, "getKeptMsg", {}); }
  std::vector<brisel::Msg> group(const std::string& sid, std::int64_t id) const {
    CommandAttrs body;
    body.set("wqId", id);
    return messages(sid, "getWQMsgList", body);
  }
  std::vector<brisel::Msg> info(const std::string& sid, const std::vector<std::int64_t>& ids) const {
    CommandAttrs body;
    body.set("msgIdList", ids);
    return messages(sid, "getMsgInfo", body);
  }
  static bool holds(const std::vector<brisel::Msg>& list, std::int64_t id) {
    return std::any_of(list.begin(), list.end(), [&](const brisel::Msg& m) { return m.messageId == id; });
  }
  fs::path store() const { return dir_ / "data" / "sample.sqlite"; }
};

TEST_F(MessageIdsTest, ADeletedMessagesIdGoesToNoLaterPostNorWhatWasKeptOfIt) {
  const std::string linxi = signIn("linxi"), chenmo = signIn("chenmo"), aqiang = signIn("aqiang"),
                    xiaoyu = signIn("xiaoyu");
  ASSERT_FALSE(linxi.empty() || chenmo.empty() || aqiang.empty() || xiaoyu.empty());

  // aqiang keeps linxi's newest message, xiaoyu comments on it (and then
  // takes the comment back: the message is the newest again), linxi deletes it.
  const std::int64_t deleted = post(linxi, "明天见");
  ASSERT_NE(deleted, 0);
  ASSERT_EQ(keep(aqiang, deleted), 0);
  const std::int64_t reply = comment(xiaoyu, deleted, "好的");
  ASSERT_NE(reply, 0);
  ASSERT_EQ(remove(xiaoyu, reply), 0);
  ASSERT_EQ(remove(linxi, deleted), 0);

  const std::int64_t next = post(chenmo, "今天的晚霞");
  ASSERT_NE(next, 0);
  EXPECT_GT(next, reply);
  EXPECT_FALSE(holds(kept(aqiang), next));
  EXPECT_FALSE(holds(kept(aqiang), deleted));
  // The deleted message is answered as gone, the new one as itself.
  const auto both = info(aqiang, {deleted, next});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].messageId, deleted);
  EXPECT_EQ(both[0].status, 1);
  EXPECT_NE(both[0].content, "今天的晚霞");
  EXPECT_EQ(both[1].messageId, next);
  EXPECT_EQ(both[1].content, "今天的晚霞");
  EXPECT_EQ(both[1].status, 0);
  EXPECT_TRUE(holds(list(xiaoyu, 0), next));

  // The newest message deleted and the program started again: still a new id.
  ASSERT_EQ(remove(chenmo, next), 0);
  stop();
  start();
  const std::string again = signIn("chenmo");
  const std::int64_t later = post(again, "重新开始");
  EXPECT_GT(later, next);
}

TEST_F(MessageIdsTest, AGroupPostsMarkStaysWithItWhenItIsDeleted) {
  const std::string linxi = signIn("linxi"), chenmo = signIn("chenmo"), xiaoyu = signIn("xiaoyu");
  ASSERT_FALSE(linxi.empty() || chenmo.empty() || xiaoyu.empty());
  const std::int64_t inGroup = post(linxi, "群里的通知", 2);  // the group she founded
  ASSERT_NE(inGroup, 0);
  ASSERT_TRUE(holds(group(xiaoyu, 2), inGroup));
  ASSERT_EQ(remove(linxi, inGroup), 0);

  // chenmo's next post is public and mentions xiaoyu: every list that holds
  // such a post shows it; the group's list holds only its group's posts.
  const std::int64_t open = post(chenmo, "@xiaoyu 周末去爬山吗");
  ASSERT_NE(open, 0);
  EXPECT_TRUE(holds(list(chenmo, 0), open));
  EXPECT_TRUE(holds(list(chenmo, 1), open));
  EXPECT_TRUE(holds(list(xiaoyu, 0), open));
  EXPECT_TRUE(holds(list(xiaoyu, 2), open));
  EXPECT_FALSE(holds(group(xiaoyu, 2), open));
  EXPECT_FALSE(holds(group(xiaoyu, 2), inGroup));
}

// A store an earlier run wrote: the newest message deleted and its id given
// to the next post, with the favourite, mute and group mark of the deleted
// one still naming it, and rows naming a deleted message no post took.
TEST_F(MessageIdsTest, AStoreOfAnEarlierRunIsCleanedAtStart) {
  const std::string chenmo = signIn("chenmo");
  const std::int64_t newest = post(chenmo, "旧版本留下的消息");
  ASSERT_NE(newest, 0);
  stop();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
    const std::string gone = std::to_string(newest + 40);
    const std::string reused = std::to_string(newest);
    const std::string sql =
        // Nothing this build keeps about the ids it gave.
        "DELETE FROM meta WHERE key LIKE '%message-id%';"
        // The reused id: the deleted message's rows, kept before the post that took its id.
        "UPDATE messages SET time = 1900000000, grp = 0 WHERE id = " + reused + ";"
        "INSERT INTO kept_messages(account, message_id, time) VALUES ('aqiang', " + reused + ", 1800000000);"
        "INSERT INTO muted_reminders(account, message_id, time) VALUES ('xiaoyu', " + reused + ", 1800000000);"
        "INSERT INTO group_only(message_id) VALUES (" + reused + ");"
        // A favourite of the reused post itself, kept after it was posted.
        "INSERT INTO kept_messages(account, message_id, time) VALUES ('xiaoyu', " + reused + ", 1900000100);"
        // The rows of a deleted message whose id no post took yet.
        "INSERT INTO kept_messages(account, message_id, time) VALUES ('aqiang', " + gone + ", 1800000000);"
        "INSERT INTO group_only(message_id) VALUES (" + gone + ");";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  start();

  const std::string aqiang = signIn("aqiang"), xiaoyu = signIn("xiaoyu"), again = signIn("chenmo");
  EXPECT_FALSE(holds(kept(aqiang), newest));
  EXPECT_TRUE(holds(kept(xiaoyu), newest));
  EXPECT_TRUE(holds(list(again, 0), newest));
  EXPECT_TRUE(holds(list(xiaoyu, 0), newest));
  // The id a favourite named is taken as handed out.
  const std::int64_t next = post(again, "新版本的第一条");
  EXPECT_GT(next, newest + 40);

  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
    auto count = [&](const std::string& sql) {
      sqlite3_stmt* s = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
      const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
      sqlite3_finalize(s);
      return n;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM muted_reminders WHERE message_id = " + std::to_string(newest)), 0);
    for (const char* table : {"kept_messages", "group_only", "muted_reminders"})
      EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table +
                      " WHERE message_id NOT IN (SELECT id FROM messages)"),
                0)
          << table;
    sqlite3_close(db);
  }
}

// Ids past 32 bits in the lists a client sends: read whole, never the list refused.
TEST_F(MessageIdsTest, IdListsHoldIdsOfSixtyFourBits) {
  const std::string xiaoyu = signIn("xiaoyu");
  ASSERT_FALSE(xiaoyu.empty());
  const std::int64_t own = post(xiaoyu, "一条消息");
  ASSERT_NE(own, 0);
  const std::int64_t wide = (std::int64_t{1} << 33) + 5;

  const auto both = info(xiaoyu, {own, wide});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].messageId, own);
  EXPECT_EQ(both[1].messageId, wide);
  EXPECT_EQ(both[1].status, 1);  // no such message

  struct Case {
    const char* function;
    std::vector<std::pair<const char*, std::string>> texts;
    std::int32_t ret;
  };
  const std::vector<Case> cases = {
      {"shieldRemind", {}, -404},  // no message of that id
      {"deletePriMsg", {{"hostId", "chenmo"}}, -404},
      {"deleteChatMsg", {{"accountId", "chenmo"}}, -404},
  };
  for (const auto& c : cases) {
    CommandAttrs body;
    body.set("msgIdList", std::vector<std::int64_t>{wide});
    if (std::string(c.function) == "shieldRemind") body.set("type", std::int8_t{1});
    for (const auto& [name, value] : c.texts) body.set(name, value);
    const Answer a = send(c.function, body, xiaoyu);
    EXPECT_EQ(a.ret(), c.ret) << c.function;
    ASSERT_TRUE(a.body) << c.function;
    EXPECT_EQ(a.body->string("errorstring").value_or("").find("msgIdList"), std::string::npos) << c.function;
  }

  // A message id given back is 64-bit too.
  CommandAttrs chat;
  chat.set("relAccountId", "chenmo").set("content", "聊天室里的一句");
  const Answer sent = send("postChatMsg", chat, xiaoyu);
  ASSERT_EQ(sent.ret(), 0);
  EXPECT_GT(sent.body->int64("msgId").value_or(0), 0);
}

// Folders an earlier run left open to all are the service's user's alone
// from the start, before anything is written into them.
TEST_F(MessageIdsTest, FoldersOfAnEarlierRunAreOwnerOnlyFromTheStart) {
  stop();
  for (const char* sub : {"reports", "sms"}) {
    fs::create_directories(dir_ / "data" / sub);
    fs::permissions(dir_ / "data" / sub, fs::perms::all, fs::perm_options::replace);
  }
  start();
  for (const char* sub : {"reports", "sms"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "data" / sub).c_str(), &st), 0) << sub;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << sub;
  }
}

}  // namespace message_ids
}  // namespace sample_test

// The sample service's store: a failing store, posts that survive a restart,
// group posts, the home list's accounts and the official account's handle.
#include "SampleServiceFixture.h"

namespace sample_test {
namespace {

TEST_F(SampleServiceTest, AFailingStoreGetsTheServiceFailureAnswerAndTheRestKeepsWorking) {
  const std::string sid = login();
  // Another hand removes the messages from under the service.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "sample.sqlite").string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE messages", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  CommandAttrs body;
  body.set("msgType", std::int8_t{0});
  int status = 0;
  Answer failed = command("getMsgList", body, sid, &status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(failed.iRet(), -5);
  EXPECT_FALSE(failed.body);
  EXPECT_EQ(rawGet(service_->port(), "/pic/head/xiaoyu").status, 200);
  EXPECT_EQ(login().empty(), false);
}

TEST_F(SampleServiceTest, APostIsOnTopAndSurvivesARestart) {
  std::string sid = login();
  CommandAttrs post;
  post.set("content", "重启之后还在吗 #读书笔记#");
  Answer posted = command("postMsg", post, sid);
  ASSERT_EQ(posted.ret(), 0);
  const auto id = posted.body->int64("msgId");
  ASSERT_TRUE(id);

  service_.reset();
  start();  // the same data folder, most likely another port

  CommandAttrs body;
  body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
  Answer page = command("getMsgList", body, sid);  // the session survives too
  ASSERT_EQ(page.iRet(), 0);
  auto msgs = page.body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(msgs);
  ASSERT_FALSE(msgs->empty());
  EXPECT_EQ(msgs->front().messageId, *id);
  EXPECT_EQ(msgs->front().content, "重启之后还在吗 #读书笔记#");
  EXPECT_EQ(msgs->front().author, "xiaoyu");

  // Neither the session ticket nor the password digest lies in the data files.
  service_.reset();
  for (const auto& file : std::filesystem::directory_iterator(folder_)) {
    if (!file.is_regular_file()) continue;  // the music folder holds the seeded songs
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(sid), std::string::npos) << file.path();
    EXPECT_EQ(bytes.find(passwordDigest()), std::string::npos) << file.path();
  }
}

TEST_F(SampleServiceTest, AGroupPostStaysInsideItsGroupUnlessAlsoPublishedAndIsNotNewToItsAuthor) {
  const std::string sid = login();
  const std::string other = login("chenmo");
  auto ids = [&](const char* function, const CommandAttrs& body, const std::string& who) {
    std::vector<std::int64_t> out;
    Answer a = command(function, body, who);
    const auto list = a.body->structList<brisel::Msg>("msgList");
    if (list)
      for (const auto& m : *list) out.push_back(m.messageId);
    return out;
  };
  auto has = [](const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  CommandAttrs amount;
  amount.set("wqIdList", std::vector<std::int64_t>{1});
  auto newIn = [&](const std::string& who) {
    Answer a = command("getWQMsgAmount", amount, who);
    std::vector<std::int32_t> out;
    if (!a.body) return -1;
    auto it = a.body->map().find("wqAmtList");
    if (it == a.body->map().end()) return -1;
    auto bytes = it->second.find("list<int32>");
    if (bytes == it->second.end()) return -1;
    qor::BixInputStream in(bytes->second.data(), static_cast<std::uint32_t>(bytes->second.size()));
    in.readList(out, 0, true);
    return out.empty() ? -1 : out[0];
  };
  const auto ownBefore = newIn(sid), otherBefore = newIn(other);

  auto post = [&](const std::string& text, std::int8_t synFlag) {
    CommandAttrs body;
    body.set("postType", std::int8_t{0}).set("content", text).set("wqId", std::int64_t{1}).set("wqType", std::int8_t{1});
    body.set("synFlag", synFlag);
    Answer a = command("postMsg", body, sid);
    EXPECT_EQ(a.ret(), 0) << text;
    return a.body ? a.body->int64("msgId").value_or(0) : 0;
  };
  const auto inside = post("只在群里说 @chenmo", 1);
  const auto outside = post("群里也发到外面 @chenmo", 0);
  // One's own posts are not new to one; to the others they are (read before
  // the group's list marks it read).
  EXPECT_EQ(newIn(sid), ownBefore);
  EXPECT_EQ(newIn(other), otherBefore + 2);

  CommandAttrs groupList;
  groupList.set("wqId", std::int64_t{1}).set("pageSize", std::int32_t{10});
  const auto group = ids("getWQMsgList", groupList, other);
  EXPECT_TRUE(has(group, inside));
  EXPECT_TRUE(has(group, outside));
  CommandAttrs groupMentions;
  groupMentions.set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{10});
  EXPECT_TRUE(has(ids("getWQMsgList", groupMentions, other), inside));

  // A comment in the group, not also rebroadcast, stays in the thread of the
  // post it answers: not a row of the group's list, not counted as a group
  // post, not new to the others.
  CommandAttrs info;
  info.set("wqIdList", std::vector<std::int64_t>{1});
  auto total = [&] {
    Answer a = command("getWQInf", info, other);
    const auto list = a.body ? a.body->structList<brisel::WQDtl>("wqDtlList") : std::nullopt;
    return list && !list->empty() ? list->front().wqMsgTotal : -1;
  };
  const auto totalBefore = total();
  const auto newBefore = newIn(other);
  CommandAttrs comment;
  comment.set("postType", std::int8_t{4}).set("content", "在群里评论一句").set("relMsgId", inside);
  comment.set("wqId", std::int64_t{1}).set("wqType", std::int8_t{1}).set("synFlag", std::int8_t{1});
  Answer commented = command("postMsg", comment, sid);
  ASSERT_EQ(commented.ret(), 0);
  const auto commentId = commented.body->int64("msgId").value_or(0);
  ASSERT_NE(commentId, 0);
  EXPECT_FALSE(has(ids("getWQMsgList", groupList, sid), commentId));
  EXPECT_FALSE(has(ids("getWQMsgList", groupList, other), commentId));
  EXPECT_EQ(total(), totalBefore);
  EXPECT_EQ(newIn(other), newBefore);
  CommandAttrs thread;
  thread.set("messageId", inside).set("pageSize", std::int32_t{10});
  EXPECT_TRUE(has(ids("getMsgsByThread", thread, other), commentId));
  // Outside the group: the home list and every @ list, only the one also published.
  for (std::int8_t msgType : {0, 2, 9}) {
    SCOPED_TRACE(msgType);
    CommandAttrs body;
    body.set("msgType", msgType).set("pageSize", std::int32_t{10});
    const auto listed = ids("getMsgList", body, other);
    EXPECT_FALSE(has(listed, inside));
    if (msgType != 9) { EXPECT_TRUE(has(listed, outside)); }
  }
}

// As a real server's: an account's home list holds its own posts and those
// of the accounts it follows, and no one else's.
TEST_F(SampleServiceTest, TheHomeListIsTheAccountsOwnPostsAndThoseOfTheAccountsItFollows) {
  const std::string xiaoyu = login("xiaoyu");
  const std::string chenmo = login("chenmo");
  auto follow = [&](const std::string& sid, const char* whom, std::int8_t type) {
    CommandAttrs body;
    body.set("accountId", whom).set("followType", type);
    return command("followUser", body, sid).ret();
  };
  auto post = [&](const std::string& sid, const std::string& text) {
    CommandAttrs body;
    body.set("content", text);
    return command("postMsg", body, sid).body->int64("msgId").value_or(0);
  };
  auto home = [&](const std::string& sid) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{50});
    std::map<std::int64_t, std::string> authors;
    for (const auto& m : command("getMsgList", body, sid).body->structList<brisel::Msg>("msgList").value_or(
             std::vector<brisel::Msg>{}))
      authors[m.messageId] = m.author;
    return authors;
  };
  // chenmo does not follow xiaoyu; xiaoyu follows chenmo.
  follow(chenmo, "xiaoyu", 1);
  ASSERT_EQ(follow(xiaoyu, "chenmo", 0), 0);
  const auto byXiaoyu = post(xiaoyu, "小雨的新广播");
  const auto byChenmo = post(chenmo, "沉默的新广播");
  ASSERT_NE(byXiaoyu, 0);
  ASSERT_NE(byChenmo, 0);

  const auto xiaoyus = home(xiaoyu);
  EXPECT_TRUE(xiaoyus.count(byXiaoyu));
  EXPECT_TRUE(xiaoyus.count(byChenmo));
  const auto chenmos = home(chenmo);
  EXPECT_TRUE(chenmos.count(byChenmo)) << "an account's own post";
  EXPECT_FALSE(chenmos.count(byXiaoyu)) << "a post of an account not followed";

  // Every row of chenmo's list is its own or by an account it follows.
  CommandAttrs following;
  following.set("userType", std::int8_t{1}).set("pageSize", std::int32_t{100});
  std::set<std::string> allowed = {"chenmo"};
  for (const auto& a : command("getUserList", following, chenmo).body->structList<brisel::SimpleAccount>("accountList").value_or(
           std::vector<brisel::SimpleAccount>{}))
    allowed.insert(a.accountId);
  ASSERT_GT(allowed.size(), 1u);
  for (const auto& [id, author] : chenmos) EXPECT_TRUE(allowed.count(author)) << id << " by " << author;

  // Once chenmo follows xiaoyu, xiaoyu's posts are in its list.
  ASSERT_EQ(follow(chenmo, "xiaoyu", 0), 0);
  EXPECT_TRUE(home(chenmo).count(byXiaoyu));
}

// The official account the client names by default is seeded under that id,
// written in lower case: its profile page writes an id in lower case and the
// account rows (推荐名人) write it as it is, so both show one handle.
TEST_F(SampleServiceTest, TheOfficialAccountHasOneHandleInTheFamousUsersAndOnItsProfile) {
  const std::string sid = login();
  const std::string official = NRShellSettings::kDefaultOfficialAccount;
  std::string lower = official;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(official, lower);

  CommandAttrs who;
  who.set("accountId", official);
  const auto account = command("getAccount", who, sid).body->structure<brisel::Account>("account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->accountId, official);
  std::vector<std::string> famous;
  for (const auto& a : command("getFamousUser", CommandAttrs(), sid).body->structList<brisel::SimpleAccount>("userList").value_or(
           std::vector<brisel::SimpleAccount>{}))
    famous.push_back(a.accountId);
  EXPECT_NE(std::find(famous.begin(), famous.end(), official), famous.end()) << "the famous users list it as " << official;
}

}  // namespace
}  // namespace sample_test

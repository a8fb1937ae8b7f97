// What the sample service keeps for its accounts, driven as a client does:
// favourites, relations, subscribed topics, comments with their counts,
// searches by keyword, deleted conversations; and the refusal of changes it
// does not keep.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "SampleServiceTestSupport.h"
#include "SeededData.h"
#include "sample_service/SampleService.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// Each test runs against its own copy of the seeded data and its own service, reached by HTTP
// posts to the port the service reports. SetUp copies the folder and then starts the service, and
// TearDown undoes this in reverse. A test that wants a restart calls service_.reset(), then
// startService(), and signs in again; folder_ is left alone in between, so what was stored before
// is what the new service opens.
class KeptDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's name, so that two tests run from the same working
    // directory never write to the same store.
    folder_ = std::filesystem::current_path() /
              ("kept-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed does not reach TearDown and leaves its folder behind. Clearing it
    // before the copy keeps old favourites and follows from changing the counts the tests expect.
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    startService();
  }
  void TearDown() override {
    // The service goes first, because it works on this folder; the files are removed once nothing
    // is running on them.
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  // Kept apart from SetUp so that a test can start the service a second time on the same folder.
  // It has to stay void, since ASSERT_TRUE leaves the function without a value. Called from SetUp,
  // a failed start is a fatal failure there and the test body is not run.
  void startService() {
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
  }

  // The port is asked of service_ at every call, so requests reach the new service after a
  // restart. The Answer's body may be missing, which is why callers that read fields of a doubtful
  // answer check it first.
  Answer send(const std::string& function, const CommandAttrs& body, const std::string& sid) {
    return readAnswer(rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }

  // Login goes out with an empty sid, as there is no session yet. The check is EXPECT_EQ because
  // ASSERT_EQ cannot be used in a function that returns a value; a failed login is reported and,
  // if no sid came, gives an empty string.
  std::string signIn(const std::string& account) {
    CommandAttrs body;
    body.set("un", account).set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");  // "sample123"
    Answer a = send("login", body, {});
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }

  // The newest messages of the home timeline.
  std::vector<brisel::Msg> home(const std::string& sid, int size) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{size});
    // An answer without the list gives an empty vector, the same as an empty timeline. Callers
    // therefore assert the size, or that the list is not empty, before they index into it.
    return send("getMsgList", body, sid).body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
  }

  // The defaults for ret and total are values the tests never expect from the service. A missing
  // tNum stays -1 and so cannot pass for an account with no favourites, whose total is 0.
  struct Kept {
    std::int32_t ret = -99999;
    std::int32_t total = -1;
    bool hasNext = false;
    std::int64_t nextTime = 0;
    std::vector<std::int64_t> ids;
  };
  // Without `after` it asks for the first page (pNav 0). With it, it asks for the page that
  // follows a reference (pNav 1), the pair being the nextReferTime of the page before and the id
  // of its last message. The time is read as 64 bits but sent as 32, so it has to fit in 32.
  Kept kept(const std::string& sid, int size = 10, std::optional<std::pair<std::int64_t, std::int64_t>> after = {}) {
    CommandAttrs body;
    body.set("pNav", std::int32_t{after ? 1 : 0}).set("pSize", std::int32_t{size});
    if (after) body.set("refTime", static_cast<std::int32_t>(after->first)).set("refMId", after->second);
    Answer a = send("getKeptMsg", body, sid);
    Kept k;
    k.ret = a.ret();
    if (!a.body) return k;
    k.total = a.body->int32("tNum").value_or(-1);
    k.hasNext = a.body->int8("hasNext").value_or(0) != 0;
    k.nextTime = a.body->int64("nextReferTime").value_or(0);
    for (const auto& m : a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{}))
      k.ids.push_back(m.messageId);
    return k;
  }

  // Type 0 adds the message to the account's favourites and type 1 takes it out. Just the result
  // code is returned, as the tests look at the effect through kept().
  std::int32_t keep(const std::string& sid, std::int64_t id, std::int8_t type) {
    CommandAttrs body;
    body.set("keepType", type).set("messageId", id);
    return send("keepMsg", body, sid).ret();
  }

  struct Users {
    std::int32_t total = -1;
    std::vector<std::string> ids;
  };
  // Type 0 lists the accounts that follow the host, 1 those the host follows, 2 those where both
  // follow each other. One page of 50 is read, so ids is the whole list only up to 50 accounts,
  // while total is the service's own count.
  Users users(const std::string& sid, const std::string& host, std::int8_t type) {
    CommandAttrs body;
    body.set("hostId", host).set("userType", type).set("pageNo", std::int32_t{1}).set("pageSize", std::int32_t{50});
    Answer a = send("getUserList", body, sid);
    Users u;
    EXPECT_EQ(a.ret(), 0);
    if (!a.body) return u;
    u.total = a.body->int32("total").value_or(-1);
    for (const auto& s : a.body->structList<brisel::SimpleAccount>("accountList").value_or(std::vector<brisel::SimpleAccount>{}))
      u.ids.push_back(s.accountId);
    return u;
  }

  // The two flags are seen from the account signed in with sid: isFollowing is 1 when that account
  // follows `id`, isFollower is 1 when `id` follows it. The amounts belong to `id` itself, whoever
  // asks.
  brisel::Account account(const std::string& sid, const std::string& id) {
    CommandAttrs body;
    body.set("accountId", id);
    return send("getAccount", body, sid).body->structure<brisel::Account>("account").value_or(brisel::Account{});
  }

  // Type 0 follows and type 1 stops following. The follower is not named in the request; it is the
  // account of the session.
  std::int32_t follow(const std::string& sid, const std::string& id, std::int8_t type) {
    CommandAttrs body;
    body.set("followType", type).set("accountId", id);
    return send("followUser", body, sid).ret();
  }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
};

// The comparison is exact, case included, so ids must be written as the service lists them.
bool listHolds(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Two messages are kept with three calls, the first one twice, and the total must be 2: a repeated
// keep succeeds but adds no second entry. After the first is taken out, the total is 1 and the
// list is exactly the second.
TEST_F(KeptDataTest, KeptMessagesAreListedAndCountedUntilUnkept) {
  const std::string sid = signIn("xiaoyu");
  const auto newest = home(sid, 3);
  ASSERT_EQ(newest.size(), 3u);
  const std::int64_t a = newest[0].messageId, b = newest[2].messageId;

  Kept none = kept(sid);
  ASSERT_EQ(none.ret, 0);
  EXPECT_EQ(none.total, 0);
  EXPECT_TRUE(none.ids.empty());

  ASSERT_EQ(keep(sid, a, 0), 0);
  ASSERT_EQ(keep(sid, b, 0), 0);
  EXPECT_EQ(keep(sid, a, 0), 0) << "keeping a kept message keeps it";
  Kept two = kept(sid);
  EXPECT_EQ(two.total, 2);
  // Compared as sets, since the order of the two favourites is not what this step is about. Their
  // number is checked by the total just above, as a set would hide a duplicate.
  EXPECT_EQ(std::set<std::int64_t>(two.ids.begin(), two.ids.end()), (std::set<std::int64_t>{a, b}));
  EXPECT_FALSE(two.hasNext);

  // Favourites are the account's own.
  const std::string other = signIn("linxi");
  EXPECT_EQ(kept(other).total, 0);

  ASSERT_EQ(keep(sid, a, 1), 0);
  Kept one = kept(sid);
  EXPECT_EQ(one.total, 1);
  EXPECT_EQ(one.ids, std::vector<std::int64_t>{b});

  // Taking out what is not kept, or keeping what does not exist, is refused.
  EXPECT_EQ(keep(sid, a, 1), -404);
  EXPECT_EQ(keep(sid, 99999999, 0), -404);
  // An empty body names neither a message nor a keepType. That is answered with -1, apart from
  // -404, which stands for a well-formed request whose target is not there.
  EXPECT_EQ(send("keepMsg", CommandAttrs{}, sid).ret(), -1);

  // Kept across a restart.
  service_.reset();
  // The new service opens the same folder, so whatever is listed now was read back from the store
  // and not from the memory of the first service.
  startService();
  const std::string again = signIn("xiaoyu");
  EXPECT_EQ(kept(again).ids, std::vector<std::int64_t>{b});
}

// Thirteen favourites with pages of 10 make one full page with hasNext set and a last page of 3
// without it. The total is 13 on the first page already, as it counts the whole list and not the
// page.
TEST_F(KeptDataTest, KeptMessagesArePagedWithoutOverlap) {
  const std::string sid = signIn("xiaoyu");
  const auto newest = home(sid, 13);
  ASSERT_EQ(newest.size(), 13u);
  for (const auto& m : newest) ASSERT_EQ(keep(sid, m.messageId, 0), 0);
  Kept first = kept(sid, 10);
  ASSERT_EQ(first.ids.size(), 10u);
  EXPECT_TRUE(first.hasNext);
  EXPECT_EQ(first.total, 13);
  // The reference is the time together with the last id. The thirteen are kept in quick
  // succession, so a time alone might not tell neighbouring entries apart.
  Kept second = kept(sid, 10, std::make_pair(first.nextTime, first.ids.back()));
  ASSERT_EQ(second.ret, 0);
  ASSERT_EQ(second.ids.size(), 3u);
  EXPECT_FALSE(second.hasNext);
  std::set<std::int64_t> all(first.ids.begin(), first.ids.end());
  all.insert(second.ids.begin(), second.ids.end());
  // The pages hold 10 and 3 ids, so their union has 13 members only when no id is on both pages
  // and none is repeated within one.
  EXPECT_EQ(all.size(), 13u);
}

// One follow is made and undone, and after each step it is looked up from both ends: the
// follower's list and followingAmount, and the followed account's fans and followerAmount. A
// change written on one side only would show up here.
TEST_F(KeptDataTest, FollowingChangesTheListsAndCountsOfBothAccounts) {
  const std::string sid = signIn("xiaoyu");
  // Seeded: each account follows the next five, and xiaoyu follows haifeng
  // back; xiaoyu does not follow tiantian.
  const Users following = users(sid, "xiaoyu", 1);
  EXPECT_EQ(following.total, 6);
  // Most recently followed first.
  EXPECT_EQ(following.ids, (std::vector<std::string>{"haifeng", "laozhang", "meimei", "aqiang", "linxi", "chenmo"}));
  EXPECT_FALSE(listHolds(following.ids, "tiantian"));
  const Users fans = users(sid, "tiantian", 0);
  EXPECT_FALSE(listHolds(fans.ids, "xiaoyu"));
  const brisel::Account before = account(sid, "tiantian");
  EXPECT_EQ(before.isFollowing, 0);
  // The profile's amount and the fan list's total come from two commands, and they have to agree
  // before the follow as well as after it.
  EXPECT_EQ(before.followerAmount, fans.total);

  ASSERT_EQ(follow(sid, "tiantian", 0), 0);
  const Users followingAfter = users(sid, "xiaoyu", 1);
  EXPECT_EQ(followingAfter.total, 7);
  ASSERT_FALSE(followingAfter.ids.empty());
  EXPECT_EQ(followingAfter.ids.front(), "tiantian");
  const Users fansAfter = users(sid, "tiantian", 0);
  EXPECT_EQ(fansAfter.total, fans.total + 1);
  EXPECT_TRUE(listHolds(fansAfter.ids, "xiaoyu"));
  const brisel::Account after = account(sid, "tiantian");
  EXPECT_EQ(after.isFollowing, 1);
  EXPECT_EQ(after.followerAmount, before.followerAmount + 1);
  EXPECT_EQ(account(sid, "xiaoyu").followingAmount, 7);
  // Seen from tiantian, xiaoyu now follows it.
  const std::string tiantian = signIn("tiantian");
  EXPECT_EQ(account(tiantian, "xiaoyu").isFollower, 1);

  ASSERT_EQ(follow(sid, "tiantian", 1), 0);
  // The whole list is compared, order included: following and unfollowing tiantian must leave the
  // other six where they were.
  EXPECT_EQ(users(sid, "xiaoyu", 1).ids, following.ids);
  EXPECT_FALSE(listHolds(users(sid, "tiantian", 0).ids, "xiaoyu"));
  EXPECT_EQ(account(sid, "tiantian").followerAmount, before.followerAmount);
  EXPECT_EQ(account(sid, "xiaoyu").followingAmount, 6);

  EXPECT_EQ(follow(sid, "tiantian", 1), -404) << "not followed";
  EXPECT_EQ(follow(sid, "nobody", 0), -404);
  // The account is written in capitals on purpose. It must still be recognised as the caller's own
  // and refused with -403; a case-sensitive comparison would miss that.
  EXPECT_EQ(follow(sid, "XIAOYU", 0), -403) << "not oneself";
  EXPECT_EQ(send("followUser", CommandAttrs{}, sid).ret(), -1);
}

// The accounts that follow each other with xiaoyu, as the private-message
// receiver picker asks for them; seen from both sides.
const std::vector<std::string> kMutuals = {"haifeng", "linxi", "chenmo"};  // most recently followed first

TEST_F(KeptDataTest, TheSampleAccountFollowsEachOtherWithAFewAccounts) {
  const std::string sid = signIn("xiaoyu");
  const Users both = users(sid, "xiaoyu", 2);
  EXPECT_EQ(both.total, 3);
  EXPECT_EQ(both.ids, kMutuals);
  for (const auto& id : kMutuals) {
    SCOPED_TRACE(id);
    const brisel::Account a = account(sid, id);
    EXPECT_EQ(a.isFollowing, 1);
    EXPECT_EQ(a.isFollower, 1);
    // Asked from the other account's side, the same relation must hold: xiaoyu has to be in its
    // list of mutual follows too.
    EXPECT_TRUE(listHolds(users(sid, id, 2).ids, "xiaoyu"));
  }
  // One of them has no conversation with xiaoyu yet.
  auto conversation = [&](const std::string& partner) {
    CommandAttrs body;
    body.set("hostId", partner);
    return send("getPrivateMsgList", body, sid)
        .body->structList<brisel::PrivateMsg>("privateMsgList")
        .value_or(std::vector<brisel::PrivateMsg>{});
  };
  EXPECT_TRUE(conversation("haifeng").empty());
  EXPECT_FALSE(conversation("linxi").empty());
  EXPECT_FALSE(conversation("chenmo").empty());
}

// A data folder seeded before the mutual follows were seeded gets them once,
// next to what was done in it since; what its users undo afterwards stays
// undone.
TEST_F(KeptDataTest, AStoreSeededBeforeTheMutualFollowsGetsThemOnceAndKeepsItsData) {
  std::string sid = signIn("xiaoyu");
  ASSERT_EQ(follow(sid, "tiantian", 0), 0);
  // The service is stopped before the database file is changed from outside, so that it neither
  // holds the file nor goes on with a state the deletions below have overtaken.
  service_.reset();
  {
    // The folder as the seed of before left it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "sample.sqlite").string().c_str(), &db), SQLITE_OK);
    // The meta row marks that the addition was made; with it gone, the next start has to make it
    // again. The three follows are the halves that turn one-way relations into mutual ones. The
    // opposite halves stay, so putting back these three rows is enough to give kMutuals again.
    const char* undo =
        "DELETE FROM meta WHERE key = 'seed-addition:mutual-follows';"
        "DELETE FROM follows WHERE (follower = 'chenmo' AND followed = 'xiaoyu') OR"
        " (follower = 'linxi' AND followed = 'xiaoyu') OR (follower = 'xiaoyu' AND followed = 'haifeng');";
    ASSERT_EQ(sqlite3_exec(db, undo, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  startService();
  sid = signIn("xiaoyu");
  EXPECT_EQ(users(sid, "xiaoyu", 2).ids, kMutuals);
  EXPECT_TRUE(listHolds(users(sid, "xiaoyu", 1).ids, "tiantian")) << "a follow made before is kept";

  // Now the opposite case: the addition has been made and a user undoes part of it. If the restart
  // below did not find the marker set again, haifeng would come back and the list would have three
  // names instead of two.
  ASSERT_EQ(follow(sid, "haifeng", 1), 0);
  service_.reset();
  startService();
  sid = signIn("xiaoyu");
  EXPECT_EQ(users(sid, "xiaoyu", 2).ids, (std::vector<std::string>{"linxi", "chenmo"}));
  EXPECT_FALSE(listHolds(users(sid, "xiaoyu", 1).ids, "haifeng"));
}

TEST_F(KeptDataTest, CommentCountsAreTheCommentsTheThreadLists) {
  const std::string sid = signIn("xiaoyu");
  // The thread is read in one page of 100. Comparing the page's size with the message's count, as
  // done below, holds for threads of up to 100 comments.
  auto thread = [&](std::int64_t id) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{1}).set("messageId", id).set("pageSize", std::int32_t{100});
    return send("getMsgsByThread", body, sid);
  };
  // Every message's count is what its thread holds (seeded reposts are not
  // comments).
  const auto page = home(sid, 60);
  // With an empty page the loop below would check nothing and still pass.
  ASSERT_FALSE(page.empty());
  for (const auto& m : page) {
    Answer t = thread(m.messageId);
    ASSERT_EQ(t.ret(), 0);
    const auto comments = t.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
    // forwardTimes carries the number of comments here. It must equal both the comments listed and
    // the thread's own tNum, so a repost counted by mistake in any of the three would be seen.
    EXPECT_EQ(m.forwardTimes, static_cast<std::int32_t>(comments.size())) << m.messageId;
    EXPECT_EQ(t.body->int32("tNum"), static_cast<std::int32_t>(comments.size())) << m.messageId;
    for (const auto& c : comments) EXPECT_EQ(c.parentId, m.messageId);
  }

  // A comment written is listed first and counted, by either command.
  const std::int64_t target = page.front().messageId;
  // Taken before anything is written, so that the two comments below must raise it by exactly 2,
  // whatever the seed gave the message.
  const std::int32_t count = page.front().forwardTimes;
  CommandAttrs post;
  // The two ways to comment name their target differently: postMsg with postType 4 takes it in
  // relMsgId, the comment command in messageId. Both must end up in the same thread and the same
  // count.
  post.set("postType", std::int8_t{4}).set("content", "写一条评论").set("relMsgId", target).set("synFlag", std::int8_t{1});
  Answer posted = send("postMsg", post, sid);
  ASSERT_EQ(posted.ret(), 0);
  CommandAttrs comment;
  comment.set("content", "再写一条").set("messageId", target);
  Answer second = send("comment", comment, sid);
  ASSERT_EQ(second.ret(), 0);
  Answer t = thread(target);
  const auto comments = t.body->structList<brisel::Msg>("msgList").value();
  ASSERT_GE(comments.size(), 2u);
  EXPECT_EQ(comments[0].messageId, second.body->int64("msgId"));
  EXPECT_EQ(comments[1].messageId, posted.body->int64("msgId"));
  EXPECT_EQ(t.body->int32("tNum"), count + 2);
  // The target is still the first message of the home list, which also shows that the two newer
  // comments were not placed there as messages of their own.
  EXPECT_EQ(home(sid, 1).front().forwardTimes, count + 2);
}

TEST_F(KeptDataTest, SearchesReturnOnlyWhatHoldsTheKeyword) {
  const std::string sid = signIn("xiaoyu");
  auto search = [&](const char* command, const std::string& key) {
    CommandAttrs body;
    body.set("keyword", key).set("pSize", std::int32_t{50}).set("pNo", std::int32_t{1});
    return send(command, body, sid);
  };
  struct AccountCase {
    std::string key;
    std::vector<std::string> ids;
  };
  // The first keyword is found in topics and messages below but in no account. "XIAO" finds
  // lower-case ids, so case is ignored; "小" finds the same two accounts although their ids are
  // ASCII, so the search is not limited to ids. The order of the results is compared as well.
  for (const AccountCase& c : std::vector<AccountCase>{{"读书", {}},
                                                       {"XIAO", {"xiaoyu", "xiaoman"}},
                                                       {"小", {"xiaoyu", "xiaoman"}},
                                                       {"山山", {"shanshan"}}}) {
    SCOPED_TRACE(c.key);
    Answer a = search("searchAccount", c.key);
    ASSERT_EQ(a.ret(), 0);
    std::vector<std::string> ids;
    for (const auto& s : a.body->structList<brisel::SimpleAccount>("accList").value_or(std::vector<brisel::SimpleAccount>{}))
      ids.push_back(s.accountId);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(a.body->int32("tNum"), static_cast<std::int32_t>(c.ids.size()));
  }

  Answer topics = search("searchTopic", "读书");
  ASSERT_EQ(topics.ret(), 0);
  const auto found = topics.body->structList<brisel::Topic>("topicList").value();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front().text, "读书笔记");
  EXPECT_TRUE(search("searchTopic", "没有这个话题").body->structList<brisel::Topic>("topicList").value().empty());

  Answer messages = search("searchMessage", "读书");
  ASSERT_EQ(messages.ret(), 0);
  const auto hits = messages.body->structList<brisel::Msg>("msgList").value();
  ASSERT_FALSE(hits.empty());
  for (const auto& m : hits) EXPECT_NE(m.content.find("读书"), std::string::npos) << m.content;
  // tNum counts all matches while hits is one page of at most 50, so the total may be larger but
  // not smaller.
  EXPECT_GE(messages.body->int32("tNum").value_or(0), static_cast<std::int32_t>(hits.size()));
  // The next page by number continues without overlap.
  CommandAttrs next;
  // Pages are numbered from 1. Page 2 of size 2 skips (2 - 1) * 2 = 2 results, so it begins with
  // hits[2] of the long page read above, provided there are more than two hits.
  next.set("keyword", "读书").set("pSize", std::int32_t{2}).set("pNo", std::int32_t{2});
  const auto second = send("searchMessage", next, sid).body->structList<brisel::Msg>("msgList").value();
  if (hits.size() > 2) {
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front().messageId, hits[2].messageId);
  }

  // Nothing matches an empty keyword.
  for (const char* command : {"searchAccount", "searchTopic", "searchMessage"}) {
    // An empty keyword is not an error: the answer is 0 with a total of 0. A plain substring test
    // would match everything, as every text contains the empty string.
    Answer empty = search(command, "");
    EXPECT_EQ(empty.ret(), 0) << command;
    EXPECT_EQ(empty.body->int32("tNum"), 0) << command;
  }
}

TEST_F(KeptDataTest, SubscribedTopicsAreListedAndMarked) {
  const std::string sid = signIn("xiaoyu");
  auto list = [&] {
    CommandAttrs body;
    body.set("pageSize", std::int32_t{50}).set("navigation", std::int8_t{0});
    return send("getKeptTopicList", body, sid);
  };
  // Reads the mark from the topic's own page, a different command from the list of subscriptions.
  // The value -1 stands for an answer without the mark, so it is not mistaken for "not
  // subscribed".
  auto isKept = [&] {
    CommandAttrs body;
    body.set("topicName", "读书笔记").set("pageSize", std::int32_t{5});
    return send("getTopicMsgList", body, sid).body->int8("isTopicKept").value_or(-1);
  };
  EXPECT_EQ(list().body->int32("total"), 0);
  EXPECT_EQ(isKept(), 0);
  CommandAttrs keepIt;
  keepIt.set("keepType", std::int8_t{0}).set("topicName", "读书笔记");
  ASSERT_EQ(send("keepTopic", keepIt, sid).ret(), 0);
  Answer one = list();
  EXPECT_EQ(one.body->int32("total"), 1);
  const auto topics = one.body->structList<brisel::Topic>("topicList").value();
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics.front().text, "读书笔记");
  EXPECT_EQ(isKept(), 1);
  CommandAttrs dropIt;
  // Subscribing above went by name; leaving goes by the id taken from the list. Both must lead to
  // the same topic, or the list and the mark would not return to 0.
  dropIt.set("keepType", std::int8_t{1}).set("topicId", topics.front().topicId);
  ASSERT_EQ(send("keepTopic", dropIt, sid).ret(), 0);
  EXPECT_EQ(list().body->int32("total"), 0);
  EXPECT_EQ(isKept(), 0);
  EXPECT_EQ(send("keepTopic", dropIt, sid).ret(), -404);
  CommandAttrs unknown;
  unknown.set("keepType", std::int8_t{0}).set("topicName", "没有这个话题");
  EXPECT_EQ(send("keepTopic", unknown, sid).ret(), -404);
  // A topic only the user's own post uses is a topic too: it is subscribed
  // (as its page asks, by name and the id 0 it knows) and listed.
  CommandAttrs post;
  post.set("content", "傍晚的 #城市# 很美");
  ASSERT_EQ(send("postMsg", post, sid).ret(), 0);
  CommandAttrs keepNew;
  keepNew.set("keepType", std::int8_t{0}).set("topicName", "城市").set("topicId", std::int64_t{0});
  ASSERT_EQ(send("keepTopic", keepNew, sid).ret(), 0);
  const auto kept = list().body->structList<brisel::Topic>("topicList").value();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front().text, "城市");
  CommandAttrs page;
  page.set("topicName", "城市").set("pageSize", std::int32_t{5});
  EXPECT_EQ(send("getTopicMsgList", page, sid).body->int8("isTopicKept").value_or(-1), 1);
}

// A message its author deletes leaves the lists of the other accounts (their
// home list, their mentions, their favourites and its count); a comment or a
// repost of it is answered with the code of a message that no longer exists.
TEST_F(KeptDataTest, AMessageDeletedByItsAuthorLeavesTheListsOfOthers) {
  const std::string linxi = signIn("linxi");
  const std::string xiaoyu = signIn("xiaoyu");
  CommandAttrs post;
  // The mention puts the post into two of xiaoyu's lists at once: the home list, as xiaoyu follows
  // linxi, and the mentions.
  post.set("content", "@xiaoyu 马上就删");
  const std::int64_t id = send("postMsg", post, linxi).body->int64("msgId").value_or(0);
  ASSERT_NE(id, 0);
  auto listed = [&](std::int8_t msgType) {
    CommandAttrs body;
    body.set("msgType", msgType).set("pageSize", std::int32_t{50});
    const auto list = send("getMsgList", body, xiaoyu).body->structList<brisel::Msg>("msgList").value_or(
        std::vector<brisel::Msg>{});
    return std::any_of(list.begin(), list.end(), [&](const brisel::Msg& m) { return m.messageId == id; });
  };
  const Kept before = kept(xiaoyu);
  ASSERT_EQ(keep(xiaoyu, id, 0), 0);
  // The message must first be seen in all three places. Otherwise its absence after the deletion
  // would prove nothing.
  ASSERT_TRUE(listed(0));
  ASSERT_TRUE(listed(2));
  ASSERT_EQ(kept(xiaoyu).total, before.total + 1);

  CommandAttrs del;
  del.set("msgId", id);
  // The refused attempt must also leave the message in place, as the author's own deletion on the
  // next line is expected to succeed.
  ASSERT_EQ(send("deleteMsg", del, xiaoyu).ret(), -404) << "only its author deletes it";
  ASSERT_EQ(send("deleteMsg", del, linxi).ret(), 0);

  EXPECT_FALSE(listed(0));
  EXPECT_FALSE(listed(2));
  const Kept after = kept(xiaoyu);
  EXPECT_EQ(after.total, before.total);
  EXPECT_EQ(after.ids, before.ids);
  for (const std::int8_t type : {std::int8_t{4}, std::int8_t{2}, std::int8_t{1}}) {
    CommandAttrs reply;
    reply.set("postType", type).set("content", "还在吗").set("relMsgId", id);
    const Answer a = send("postMsg", reply, xiaoyu);
    EXPECT_EQ(a.ret(), 11) << "postType " << int(type);
    EXPECT_EQ(a.body ? a.body->string("errorstring").value_or("") : "", "原消息已被删除");
  }
}

// A message deleted by its author is answered as gone wherever it is asked
// for by id: its comments with the code of a message that no longer exists,
// its record with the deleted status.
TEST_F(KeptDataTest, AMessageDeletedByItsAuthorIsAnsweredAsGone) {
  const std::string linxi = signIn("linxi");
  const std::string xiaoyu = signIn("xiaoyu");
  CommandAttrs post;
  post.set("content", "转播以后就删");
  const std::int64_t id = send("postMsg", post, linxi).body->int64("msgId").value_or(0);
  ASSERT_NE(id, 0);
  // The repost has to be made while the original exists; afterwards it would be refused with code
  // 11.
  CommandAttrs repost;
  repost.set("postType", std::int8_t{2}).set("content", "转一下").set("relMsgId", id);
  const std::int64_t repostId = send("postMsg", repost, xiaoyu).body->int64("msgId").value_or(0);
  ASSERT_NE(repostId, 0);
  CommandAttrs del;
  del.set("msgId", id);
  ASSERT_EQ(send("deleteMsg", del, linxi).ret(), 0);
  // Deleted again (from a second client of the author): gone.
  EXPECT_EQ(send("deleteMsg", del, linxi).ret(), 11);

  CommandAttrs thread;
  thread.set("msgType", std::int8_t{1}).set("messageId", id).set("pageSize", std::int32_t{10});
  const Answer comments = send("getMsgsByThread", thread, xiaoyu);
  EXPECT_EQ(comments.ret(), 11);
  EXPECT_EQ(comments.body ? comments.body->string("errorstring").value_or("") : "", "原消息已被删除");

  CommandAttrs info;
  info.set("msgIdList", std::vector<std::int64_t>{id, repostId});
  const Answer record = send("getMsgInfo", info, xiaoyu);
  ASSERT_EQ(record.ret(), 0);
  const auto records = record.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
  // The deleted message is not dropped from the answer. Two ids asked for give two records in the
  // order asked: the first emptied and with status 1, the repost unchanged with status 0.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].messageId, id);
  EXPECT_EQ(records[0].status, 1);
  EXPECT_EQ(records[0].content, "");
  EXPECT_EQ(records[1].messageId, repostId);
  EXPECT_EQ(records[1].status, 0);
}

// A repost whose original its author deleted since: every list that carries
// the repost names the original as gone (its id, the deleted status, no
// text), the reposter's own list (1) as the home list (0).
TEST_F(KeptDataTest, ARepostOfADeletedMessageQuotesItAsGoneInEveryList) {
  const std::string linxi = signIn("linxi");
  const std::string xiaoyu = signIn("xiaoyu");
  CommandAttrs post;
  post.set("content", "转播以后再删");
  const std::int64_t id = send("postMsg", post, linxi).body->int64("msgId").value_or(0);
  ASSERT_NE(id, 0);
  CommandAttrs repost;
  repost.set("postType", std::int8_t{2}).set("content", "转一下").set("relMsgId", id);
  const std::int64_t repostId = send("postMsg", repost, xiaoyu).body->int64("msgId").value_or(0);
  ASSERT_NE(repostId, 0);
  CommandAttrs del;
  del.set("msgId", id);
  ASSERT_EQ(send("deleteMsg", del, linxi).ret(), 0);
  for (const std::int8_t msgType : {std::int8_t{1}, std::int8_t{0}}) {
    CommandAttrs body;
    body.set("msgType", msgType).set("pageSize", std::int32_t{50}).set("hostId", "xiaoyu");
    const Answer a = send("getMsgList", body, xiaoyu);
    ASSERT_EQ(a.ret(), 0);
    const auto list = a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
    ASSERT_TRUE(std::any_of(list.begin(), list.end(), [&](const brisel::Msg& m) { return m.messageId == repostId; }))
        << "msgType " << int(msgType);
    // Quoted originals come in a list of their own, beside msgList, and are matched to their
    // reposts by id. The client can show the original as gone only if its record is there, so a
    // missing entry fails just as one with the old text does.
    const auto refs = a.body->structList<brisel::Msg>("refMsgList").value_or(std::vector<brisel::Msg>{});
    const auto quote = std::find_if(refs.begin(), refs.end(), [&](const brisel::Msg& m) { return m.messageId == id; });
    ASSERT_NE(quote, refs.end()) << "msgType " << int(msgType);
    EXPECT_EQ(quote->status, 1);
    EXPECT_EQ(quote->content, "");
  }
}

TEST_F(KeptDataTest, ADeletedConversationIsGone) {
  const std::string sid = signIn("xiaoyu");
  auto conversation = [&] {
    CommandAttrs body;
    body.set("hostId", "chenmo");
    return send("getPrivateMsgList", body, sid)
        .body->structList<brisel::PrivateMsg>("privateMsgList")
        .value_or(std::vector<brisel::PrivateMsg>{});
  };
  ASSERT_FALSE(conversation().empty());
  CommandAttrs body;
  body.set("hostId", "chenmo");
  ASSERT_EQ(send("deletePriMsg", body, sid).ret(), 0);
  EXPECT_TRUE(conversation().empty());
  EXPECT_EQ(send("deletePriMsg", body, sid).ret(), -404);
  // Another account's conversations cannot be reached this way.
  CommandAttrs others;
  // The request names just the partner; the other side is the account of the session. Signed in as
  // linxi, this asks for a conversation between linxi and meimei, and there is none to delete.
  others.set("hostId", "meimei");
  const std::string linxi = signIn("linxi");
  EXPECT_EQ(send("deletePriMsg", others, linxi).ret(), -404);
}

TEST_F(KeptDataTest, AConversationIsPagedAndSaysWhetherItsPageReachedTheHeldEnd) {
  const std::string sid = signIn("xiaoyu");
  struct Page {
    std::vector<std::int64_t> ids;
    std::int8_t hasNext = -1;
    std::int8_t hasGapEnd = -1;
  };
  // navigation 0 asks for the newest page, 1 for the page older than refMsgId. refEndId is the
  // newest message the client already holds, and hasGapEnd answers whether the page got as far as
  // that one.
  auto page = [&](std::int8_t navigation, std::int32_t size, std::int64_t refMsgId, std::int64_t refEndId) {
    CommandAttrs body;
    body.set("hostId", "chenmo").set("navigation", navigation).set("pageSize", size);
    body.set("refMsgId", refMsgId).set("refEndId", refEndId);
    auto answer = send("getPrivateMsgList", body, sid);
    Page p;
    for (const auto& m : answer.body->structList<brisel::PrivateMsg>("privateMsgList").value_or(std::vector<brisel::PrivateMsg>{}))
      p.ids.push_back(m.message.messageId);
    p.hasNext = answer.body->int8("hasNext").value_or(-1);
    p.hasGapEnd = answer.body->int8("hasGapEnd").value_or(-1);
    return p;
  };
  // The largest id stands for "no bound": as refMsgId it begins at the newest message, and as
  // refEndId it says that no held end is to be reached.
  constexpr std::int64_t kNewest = std::numeric_limits<std::int64_t>::max();
  const Page all = page(0, 50, kNewest, kNewest);
  ASSERT_GE(all.ids.size(), 4u);
  // Read from the back, the ids rise, so the list itself runs from newest to oldest. The cases
  // below rely on this when they use id[0] as the newest and id.back() as the oldest.
  EXPECT_TRUE(std::is_sorted(all.ids.rbegin(), all.ids.rend()));
  EXPECT_EQ(all.hasNext, 0);
  EXPECT_EQ(all.hasGapEnd, 1);

  struct Case {
    const char* what;
    std::int8_t navigation;
    std::int32_t size;
    std::int64_t refMsgId, refEndId;
    std::vector<std::int64_t> ids;
    std::int8_t hasNext, hasGapEnd;
  };
  const auto& id = all.ids;
  // A page reaches the held end only if it contains it. With id[0] and id[1] on the page, a held
  // id[1] gives 1, but a held id[2] gives 0 although it is the very next message. The older page
  // after id[1] holds id[2] and id[3], and hasNext is 1 only when the seed has a fifth message.
  const std::vector<Case> cases = {
      {"newest two, nothing held", 0, 2, kNewest, 0, {id[0], id[1]}, 1, 1},
      {"newest two reach the held second", 0, 2, kNewest, id[1], {id[0], id[1]}, 1, 1},
      {"newest two stop short of the held third: a gap", 0, 2, kNewest, id[2], {id[0], id[1]}, 1, 0},
      {"the page older than the second", 1, 2, id[1], kNewest, {id[2], id[3]}, static_cast<std::int8_t>(id.size() > 4 ? 1 : 0), 1},
      {"the oldest page has nothing older", 1, 50, id[id.size() - 2], kNewest, {id.back()}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Page p = page(c.navigation, c.size, c.refMsgId, c.refEndId);
    EXPECT_EQ(p.ids, c.ids);
    EXPECT_EQ(p.hasNext, c.hasNext);
    EXPECT_EQ(p.hasGapEnd, c.hasGapEnd);
  }
}

// A group's wall is paged as the other lists are: its newest page says
// whether it reached the newest post the client holds ("refEndId"), so that
// a page that stops short of it leaves a gap the next load fills.
TEST_F(KeptDataTest, AGroupWallsPageSaysWhetherItReachedTheHeldEnd) {
  const std::string sid = signIn("xiaoyu");
  auto page = [&](std::int8_t navigation, std::int32_t size, std::int64_t refMsgId, std::optional<std::int64_t> refEndId) {
    CommandAttrs body;
    body.set("wqId", std::int64_t{1}).set("navigation", navigation).set("pageSize", size).set("refMsgId", refMsgId);
    // Without a value the key is left out of the request altogether, which is a case of its own
    // beside sending the largest id; both must be answered as "no gap".
    if (refEndId) body.set("refEndId", *refEndId);
    const auto answer = send("getWQMsgList", body, sid);
    std::vector<std::int64_t> ids;
    for (const auto& m : answer.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{}))
      ids.push_back(m.messageId);
    return std::make_pair(ids, answer.body->int8("hasGapEnd").value_or(-1));
  };
  constexpr std::int64_t kNewest = std::numeric_limits<std::int64_t>::max();
  // The whole wall is read in one page of 100 to learn the ids, so the cases do not depend on the
  // ids the seed happens to give.
  const auto id = page(0, 100, kNewest, std::nullopt).first;
  ASSERT_GE(id.size(), 4u);
  // All cases use pages of 2. After id[0] the further page holds id[1] and id[2], so a held id[3]
  // leaves a gap and a held id[2] does not. In the last case one post is left and the held id 0 is
  // not on the page, yet the answer is 1: with nothing older there is no gap to fill.
  const struct Case {
    const char* what;
    std::int8_t navigation;
    std::int64_t refMsgId;
    std::optional<std::int64_t> refEndId;
    std::int8_t hasGapEnd;
  } cases[] = {
      {"nothing held", 0, kNewest, std::nullopt, 1},
      {"nothing held, no end named", 0, kNewest, kNewest, 1},
      {"the newest two reach the held second", 0, kNewest, id[1], 1},
      {"the newest two stop short of the held third: a gap", 0, kNewest, id[2], 0},
      {"a further page stops short of the held end", 1, id[0], id[3], 0},
      {"a further page reaches the held end", 1, id[0], id[2], 1},
      {"the oldest page has nothing older", 1, id[id.size() - 2], 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(page(c.navigation, 2, c.refMsgId, c.refEndId).second, c.hasGapEnd);
  }
}

TEST_F(KeptDataTest, PreferenceFetchesAreAnswered) {
  const std::string sid = signIn("xiaoyu");
  // Each case fills its own body, as the two commands name their kind field differently ("type"
  // and "opType"). ret is the code the command itself is expected to give; iRet is checked apart
  // from it and must be 0 in each case.
  struct Case {
    const char* command;
    std::function<void(CommandAttrs&)> fill;
    std::int32_t ret;
  };
  const std::vector<Case> cases = {
      {"updateUserSetting", [](CommandAttrs& b) { b.set("type", std::int8_t{0}); }, 0},
      {"updateUserFlag", [](CommandAttrs& b) { b.set("opType", std::int8_t{0}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CommandAttrs body;
    c.fill(body);
    Answer a = send(c.command, body, sid);
    EXPECT_EQ(a.iRet(), 0);
    EXPECT_EQ(a.ret(), c.ret);
    if (c.ret != 0) {
      ASSERT_TRUE(a.body);
      EXPECT_NE(a.body->string("errorstring").value_or("").find(c.command), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace sample_test

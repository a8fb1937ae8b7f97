// Every command the client can queue, sent to the sample service as the
// client sends it: each is answered as the real servers answer it (what a
// user changed is shown again, lists are filtered and counted as asked,
// reports are accepted) or refused the way they refuse it; noParameters gets an
// answer with every field empty. And what a user changes is kept across a
// restart, in a data folder made before the service kept it too.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "BlockNoisePicture.h"
#include "SampleStore.h"
#include "SeededData.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRHandlerQueue.h"
#include "wire/BixInputStream.h"
#include "sample_service/SampleService.h"
#include "wire/AccountStructs.h"
#include "wire/DiscoveryStructs.h"
#include "wire/MessageStructs.h"
#include "wire/MicroGroupStructs.h"
#include "wire/PlaceStructs.h"
#include "wire/ReportStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// signIn sends this for whatever account it is given, so each seeded account a test signs in with
// must have this same password.
constexpr const char* kTableDigest = "4E91B1CBE42B5C884DE47D4C7FDA0555";  // digest of "sample123"

// Runs a service of its own on a fresh copy of the seeded data for each test and talks to it with
// raw packets, without the client's managers. A test can stop and start the service on the same
// folder to see what was stored.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, as in "table-TheBannerSetCarriesHotSpots", so
    // tests of this fixture don't touch each other's data.
    folder_ = std::filesystem::current_path() /
              ("table-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    startService();
  }
  void TearDown() override {
    // The service goes first, so that its files are closed before the folder is deleted.
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  // Starts on whatever folder_ holds, which lets restart and the old-folder test use it on changed
  // data. The ASSERT leaves just this function; after a failed start in SetUp gtest skips the test
  // body.
  void startService() {
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
  }
  // The old service is destroyed before the new one starts, so two never have the folder open at
  // once. The port is that of the new service, and the tests sign in again for a new session id.
  void restart() {
    service_.reset();
    startService();
  }
  // One round trip: the command and its parameters are packed with the session id, posted to the
  // command address, and the reply is decoded. iRet() of the answer is the envelope's result,
  // ret() that of the command itself. An empty sid is sent for the login.
  Answer send(const std::string& function, const CommandAttrs& body, const std::string& sid) {
    return readAnswer(rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  // Returns a value, so it can only EXPECT. A failed sign-in is recorded and gives an empty
  // session id, and the test goes on.
  std::string signIn(const std::string& account = "xiaoyu") {
    CommandAttrs body;
    body.set("un", account).set("pwd", kTableDigest);
    Answer a = send("login", body, {});
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }
  // Built from the port of the service now running, so it must be asked again after a restart and
  // not be kept from before.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(service_->port()); }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
};

// A list that is absent and one that is empty look the same here. Checks that loop over the result
// therefore first assert that it holds something, or they would pass on a missing parameter.
template <class T>
std::vector<T> tableList(const CommandAttrs& body, const std::string& name) {
  return body.structList<T>(name).value_or(std::vector<T>{});
}

// A "stringlist" or "intlist" parameter (empty when absent).
template <class T>
std::vector<T> plainList(const CommandAttrs& body, const std::string& name, const char* type) {
  // The body maps a parameter name to a second map from type name to encoded bytes, so two lookups
  // are needed. A parameter sent under another type gives an empty list, just as a missing one
  // does.
  std::vector<T> out;
  auto it = body.map().find(name);
  if (it == body.map().end()) return out;
  auto bytes = it->second.find(type);
  if (bytes == it->second.end()) return out;
  qor::BixInputStream in(bytes->second.data(), static_cast<std::uint32_t>(bytes->second.size()));
  in.readList(out, 0, true);
  return out;
}
// The type name is the key of the inner map and has to match letter for letter, or the result is
// empty.
std::vector<std::string> textsOf(const CommandAttrs& body, const std::string& name) {
  return plainList<std::string>(body, name, "list<string>");
}
std::vector<std::int32_t> numbersOf(const CommandAttrs& body, const std::string& name) {
  return plainList<std::int32_t>(body, name, "list<int32>");
}

// Tied to xiaoyu, the account the table's session is signed in as.
bool mentionsMe(const brisel::Msg& m) { return m.content.find("@xiaoyu") != std::string::npos; }

// As a set, so the checks are about who wrote something, not how often or in what order.
std::set<std::string> authorsOf(const std::vector<brisel::Msg>& list) {
  std::set<std::string> out;
  for (const auto& m : list) out.insert(m.author);
  return out;
}

// One command: what the client sends, the result it gets and what the
// answer must hold. Rows run in order on one session, so a change is seen by
// the rows after it.
struct TableRow {
  const char* command;
  std::function<void(CommandAttrs&)> request;
  std::int32_t ret;  // 0 answered; else the refusal; kEnvelope* for an envelope result
  // Does nothing unless a row gives its own, so rows that only care about the result code can
  // leave it out.
  std::function<void(const CommandAttrs&)> check = [](const CommandAttrs&) {};
};
// Not a result of the command: the envelope's "no such command".
constexpr std::int32_t kNoSuchCommand = std::numeric_limits<std::int32_t>::min();

// For rows that send an empty body: either the command needs nothing, or the row shows how it
// refuses a request without its parameters.
void noParameters(CommandAttrs&) {}

// Takes the address of the running service because some rows send or expect full addresses. The
// rows outlive this function, so their lambdas capture base and music by value; a reference would
// dangle as soon as the table is returned.
std::vector<TableRow> commandTable(const std::string& base) {
  const std::string music = base + "/music/song/";
  return {
      // The unread poll and the new counts, before the lists are read.
      {"getLatestInfo", noParameters, 0,
       [](const CommandAttrs& b) {
         // The unread counts hold only while no earlier row has read the mentions or listed the
         // conversations. Near the end of the table the same command must give 0 for both.
         EXPECT_GE(b.int32("newMentionedAmount").value_or(0), 3) << "the seeded mentions of the last hour";
         EXPECT_GE(b.int32("newDirectAmount").value_or(0), 2) << "the voice clips sent to the user";
         EXPECT_GT(b.int32("newMsgAmount").value_or(0), 0);
         // The banner set's version, above the 0 of an account that never stored one.
         EXPECT_GT(b.int64("bannerSetId").value_or(0), 0);
       }},
      {"getWQCount", [](CommandAttrs& b) { b.set("hostId", "xiaoyu"); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.int32("newMentionedAmount").value_or(0), 4); }},
      {"getWQMsgAmount", [](CommandAttrs& b) { b.set("wqIdList", std::vector<std::int64_t>{1, 2, 99}); }, 0,
       [](const CommandAttrs& b) {
         // One amount for each id asked, in the same order: ids 1, 2 and 99 give three numbers,
         // and the unknown 99 counts as 0 instead of refusing the whole request.
         const auto amounts = numbersOf(b, "wqAmtList");
         ASSERT_EQ(amounts.size(), 3u);
         EXPECT_GE(amounts[0], 1) << "the group's mention came in the last hour";
         EXPECT_EQ(amounts[2], 0) << "no such group";
       }},
      // Timelines and their filters.
      {"getMsgList", [](CommandAttrs& b) { b.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{30}); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(tableList<brisel::Msg>(b, "msgList").size(), 30u); }},
      {"getMsgList", [](CommandAttrs& b) { b.set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{50}); }, 0,
       [](const CommandAttrs& b) {
         // Mentions by anybody. The three authors named are the least that must be there; others
         // may appear too.
         const auto list = tableList<brisel::Msg>(b, "msgList");
         EXPECT_TRUE(std::all_of(list.begin(), list.end(), mentionsMe));
         const auto authors = authorsOf(list);
         for (const char* who : {"aqiang", "shanshan", "tiantian"}) EXPECT_TRUE(authors.count(who)) << who;
       }},
      {"getMsgList", [](CommandAttrs& b) { b.set("msgType", std::int8_t{9}).set("pageSize", std::int32_t{50}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         ASSERT_FALSE(list.empty());
         EXPECT_TRUE(std::all_of(list.begin(), list.end(), mentionsMe));
         // The same mentions narrowed to followed authors. Shanshan and tiantian are in the
         // unfiltered list above but not in this set, so either would fail here, while aqiang has
         // to remain.
         const std::set<std::string> followed = {"chenmo", "linxi", "aqiang", "meimei", "laozhang", "haifeng"};
         for (const auto& a : authorsOf(list)) EXPECT_TRUE(followed.count(a)) << a << " is not followed";
         EXPECT_TRUE(authorsOf(list).count("aqiang"));
       }},
      {"getMsgList", [](CommandAttrs& b) { b.set("msgType", std::int8_t{10}).set("pageSize", std::int32_t{50}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         ASSERT_FALSE(list.empty());
         EXPECT_TRUE(std::all_of(list.begin(), list.end(), mentionsMe));
         // Narrowed to verified authors instead, so it turns round: shanshan must remain, while
         // aqiang, who passes the followed filter, would fail.
         const std::set<std::string> verified = {"chenmo", "meimei", "laozhang", "shanshan", "pelto_ipad"};
         for (const auto& a : authorsOf(list)) EXPECT_TRUE(verified.count(a)) << a << " is not verified";
         EXPECT_TRUE(authorsOf(list).count("shanshan"));
       }},
      {"getMsgList",
       [](CommandAttrs& b) { b.set("msgType", std::int8_t{0}).set("contentType", std::int8_t{16}).set("pageSize", std::int32_t{30}); },
       0,
       [music](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         // An exact count, so a post with music added to this table ahead of this row, or to the
         // seed, changes it. The old-folder test relies on the same 3.
         ASSERT_EQ(list.size(), 3u) << "the seeded music links";
         for (const auto& m : list) {
           ASSERT_EQ(m.audioArray.size(), 1u);
           EXPECT_EQ(m.audioArray[0].url.rfind(music, 0), 0u) << m.audioArray[0].url;
         }
       }},
      {"getMsgList",
       [](CommandAttrs& b) { b.set("msgType", std::int8_t{0}).set("contentType", std::int8_t{4}).set("pageSize", std::int32_t{30}); },
       0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         ASSERT_FALSE(list.empty());
         for (const auto& m : list) EXPECT_FALSE(m.imageUrls.empty()) << m.messageId;
       }},
      {"getMsgList",
       [](CommandAttrs& b) { b.set("msgType", std::int8_t{0}).set("groupid", std::int64_t{1}).set("pageSize", std::int32_t{50}); },
       0,
       [](const CommandAttrs& b) {
         // Compared as a whole: nobody outside the group may appear, and each of the three must
         // have at least one message within the page of 50.
         const auto authors = authorsOf(tableList<brisel::Msg>(b, "msgList"));
         EXPECT_EQ(authors, (std::set<std::string>{"chenmo", "haifeng", "linxi"}));
       }},
      {"getGroupList", noParameters, 0,
       [](const CommandAttrs& b) {
         const auto groups = tableList<brisel::GroupInf>(b, "groupList");
         ASSERT_EQ(groups.size(), 3u);
         EXPECT_EQ(groups[0].groupName, "好朋友");
       }},
      {"getMsgInfo", [](CommandAttrs& b) { b.set("msgIdList", std::vector<std::int64_t>{1, 2}); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(tableList<brisel::Msg>(b, "msgList").size(), 2u); }},
      {"getMsgInfo", noParameters, -1},
      {"getHotMsg", noParameters, 0, [](const CommandAttrs& b) { EXPECT_FALSE(tableList<brisel::Msg>(b, "hotMsgList").empty()); }},
      {"getHotDirectMsg", noParameters, 0},
      {"getTopicMsgList", [](CommandAttrs& b) { b.set("topicName", "读书笔记"); }, 0,
       [](const CommandAttrs& b) { EXPECT_FALSE(tableList<brisel::Msg>(b, "msgList").empty()); }},
      {"getTopicMsgList", noParameters, -1},
      {"getChannelList", noParameters, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(tableList<brisel::Channel>(b, "channelList").size(), 6u); }},
      {"getChannelMsgList", [](CommandAttrs& b) { b.set("channelId", std::int32_t{1}); }, 0,
       [](const CommandAttrs& b) { EXPECT_FALSE(tableList<brisel::Msg>(b, "msgList").empty()); }},
      {"getBannerSetInfoById", noParameters, 0,
       [](const CommandAttrs& b) {
         const auto banners = tableList<brisel::BannerInfo>(b, "bannerInfoSet");
         ASSERT_FALSE(banners.empty());
         // Start and end are in seconds since the epoch, like time(). A banner runs from its start
         // up to, but not including, its end.
         const auto today = static_cast<std::int64_t>(std::time(nullptr));
         for (const auto& x : banners) {
           EXPECT_LE(x.startTime, today);
           EXPECT_GT(x.endTime, today) << "a banner shows today";
         }
       }},
      // Posting, keeping, deleting.
      {"postMsg", [](CommandAttrs& b) { b.set("content", "表格里的新消息"); }, 0,
       [](const CommandAttrs& b) { EXPECT_GT(b.int64("msgId").value_or(0), 0); }},
      {"postMsg", noParameters, -1},
      {"postMsg",
       [](CommandAttrs& b) {
         // The share names the owner of the album, not the one who posts. The next row reads
         // linxi's account and expects a shared count of 1, so another share of that album before
         // it would break that row.
         brisel::ShareInfo album;
         album.tagNo = 1;
         album.shareAccId = "linxi";
         b.set("content", "分享林夕的相册").set("shareInfo", album);
       },
       0},
      {"getAccount", [](CommandAttrs& b) { b.set("accountId", "linxi"); }, 0,
       [](const CommandAttrs& b) {
         EXPECT_EQ(b.structure<brisel::Account>("account")->photoSharedNum, 1) << "the album shared once";
       }},
      {"postMsg2", [](CommandAttrs& b) { b.set("content", "再来一条"); }, 0,
       [](const CommandAttrs& b) { EXPECT_GT(b.int64("msgId").value_or(0), 0); }},
      {"comment", [](CommandAttrs& b) { b.set("content", "评论一下").set("messageId", std::int64_t{1}); }, 0},
      {"comment", [](CommandAttrs& b) { b.set("content", "评论一下").set("messageId", std::int64_t{999999}); }, -404},
      {"getMsgsByThread", [](CommandAttrs& b) { b.set("messageId", std::int64_t{1}); }, 0,
       [](const CommandAttrs& b) { EXPECT_GE(b.int32("tNum").value_or(0), 1); }},
      {"keepMsg", [](CommandAttrs& b) { b.set("messageId", std::int64_t{1}); }, 0},
      {"getKeptMsg", noParameters, 0, [](const CommandAttrs& b) { EXPECT_EQ(tableList<brisel::Msg>(b, "msgList").size(), 1u); }},
      {"deleteMsg", [](CommandAttrs& b) { b.set("msgId", std::int64_t{1}); }, -404},  // another user's message
      {"uploadPic", noParameters, -1},
      // Accounts and relations.
      {"getAccount", [](CommandAttrs& b) { b.set("accountId", "Pelto_iPad"); }, 0,
       [](const CommandAttrs& b) {
         // The request spells the name "Pelto_iPad" while the stored id is pelto_ipad, so this
         // also shows that accounts are found without regard to case.
         const auto a = b.structure<brisel::Account>("account");
         ASSERT_TRUE(a);
         EXPECT_GT(a->postAmount, 0) << "the official account has posts";
       }},
      {"getAccount", [](CommandAttrs& b) { b.set("accountId", "nobody"); }, -404},
      {"getUserList", [](CommandAttrs& b) { b.set("userType", std::int8_t{1}); }, 0,
       [](const CommandAttrs& b) { EXPECT_FALSE(tableList<brisel::SimpleAccount>(b, "accountList").empty()); }},
      {"followUser", [](CommandAttrs& b) { b.set("accountId", "xiaoyu"); }, -403},
      {"userRelations", [](CommandAttrs& b) { b.set("accId", "xiaoyu").set("type", std::int8_t{1}); }, 0,
       [](const CommandAttrs& b) {
         // Ids and nicknames come as two parallel lists and must be of equal length. The total
         // equals the number listed because the whole relation fits into one answer.
         const auto ids = textsOf(b, "accIds");
         EXPECT_EQ(ids.size(), textsOf(b, "nicks").size());
         EXPECT_EQ(static_cast<std::size_t>(b.int32("tNum").value_or(0)), ids.size());
         EXPECT_TRUE(std::count(ids.begin(), ids.end(), "haifeng"));
       }},
      {"userRelations", [](CommandAttrs& b) { b.set("accId", "nobody"); }, -404},
      {"knownUser", [](CommandAttrs& b) { b.set("pSize", std::int32_t{10}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::SimpleAccount>(b, "accList");
         ASSERT_FALSE(list.empty());
         for (const auto& a : list) {
           // Suggestions leave out accounts already followed and the user's own.
           EXPECT_EQ(a.isFollowing, 0) << a.accountId << " is followed already";
           EXPECT_NE(a.accountId, "xiaoyu");
         }
         // One byte per suggested account, parallel to the list.
         EXPECT_EQ(b.bytes("types").value_or(qor::Bytes{}).size(), list.size());
       }},
      {"getHotUser", noParameters, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::SimpleAccount>(b, "hotUserList");
         ASSERT_GE(list.size(), 2u);
         // Neighbours are compared pair by pair, which proves the whole list is in falling order
         // of followers; equal numbers are allowed.
         for (std::size_t i = 1; i < list.size(); ++i) EXPECT_GE(list[i - 1].followerAmount, list[i].followerAmount);
       }},
      {"getFamousUser", noParameters, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::SimpleAccount>(b, "userList");
         ASSERT_FALSE(list.empty());
         for (const auto& a : list) EXPECT_EQ(a.isVIP, 1) << a.accountId;
       }},
      // The profile and head pictures.
      {"updateUserInfo",
       [](CommandAttrs& b) {
         // The first profile change. The getAccount row after it reads the summary back, with a
         // refused, empty update in between that must leave it alone.
         b.set("opType", std::int8_t{0}).set("summary", "表格里改的简介").set("gender", std::int8_t{2})
             .set("year", std::int32_t{1995}).set("month", std::int8_t{6}).set("day", std::int8_t{18});
       },
       0,
       [](const CommandAttrs& b) {
         const auto a = b.structure<brisel::Account>("account");
         ASSERT_TRUE(a);
         EXPECT_EQ(a->summary, "表格里改的简介");
         EXPECT_EQ(a->birthYear, 1995);
         EXPECT_EQ(a->birthDay, 18);
       }},
      {"updateUserInfo", [](CommandAttrs& b) { b.set("opType", std::int8_t{0}); }, -1},
      {"getAccount", noParameters, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.structure<brisel::Account>("account")->summary, "表格里改的简介"); }},
      {"getHistoryHeadUrl", noParameters, 0,
       [base](const CommandAttrs& b) {
         // The picture in use comes first. The rows after this depend on it: xiaoyu-2 is put in
         // use and moves to the front, can then not be deleted (-403), and the former picture can.
         EXPECT_EQ(textsOf(b, "headUrlList"),
                   (std::vector<std::string>{base + "/pic/head/xiaoyu", base + "/pic/head/xiaoyu-2"}));
       }},
      {"setHeadUrl", [base](CommandAttrs& b) { b.set("headUrl", base + "/pic/head/xiaoyu-2"); }, 0,
       [base](const CommandAttrs& b) { EXPECT_EQ(textsOf(b, "headUrlList").front(), base + "/pic/head/xiaoyu-2"); }},
      {"setHeadUrl", [base](CommandAttrs& b) { b.set("headUrl", base + "/pic/head/never-used"); }, -404},
      {"delHeadUrl", [base](CommandAttrs& b) { b.set("headUrl", base + "/pic/head/xiaoyu-2"); }, -403},  // in use
      {"delHeadUrl", [base](CommandAttrs& b) { b.set("headUrl", base + "/pic/head/xiaoyu"); }, 0,
       [base](const CommandAttrs& b) {
         // What is left is the picture in use, so the deletion took exactly the other one.
         EXPECT_EQ(textsOf(b, "headUrlList"), (std::vector<std::string>{base + "/pic/head/xiaoyu-2"}));
       }},
      // Settings.
      {"setPushMsg",
       [](CommandAttrs& b) {
         // Read back two rows further on. The row between sends an hour of 30 and is refused, so
         // the 8 found there also shows that a refused change leaves the stored settings as they
         // were.
         b.set("pushMsgFlag", std::int8_t{5}).set("beginHour", std::int8_t{8}).set("endHour", std::int8_t{22})
             .set("validTime", std::int32_t{48});
       },
       0},
      {"setPushMsg", [](CommandAttrs& b) { b.set("beginHour", std::int8_t{30}); }, -1},
      {"getPushMsg", noParameters, 0,
       [](const CommandAttrs& b) {
         EXPECT_EQ(b.int8("pushMsgFlag"), std::int8_t{5});
         EXPECT_EQ(b.int8("beginHour"), std::int8_t{8});
         EXPECT_EQ(b.int8("endHour"), std::int8_t{22});
         EXPECT_EQ(b.int32("validTime"), 48);
       }},
      {"setFeedStatus", [](CommandAttrs& b) { b.set("type", std::int8_t{1}).set("feedStatus", std::int32_t{3}); }, 0},
      {"setFeedStatus", [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, -1},
      {"getFeedStatus", [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.int32("feedStatus"), 3); }},
      {"getFeedStatus", [](CommandAttrs& b) { b.set("type", std::int8_t{2}); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.int32("feedStatus"), 0) << "another kind is apart"; }},
      // Topics and searches.
      {"getHotTopic", noParameters, 0, [](const CommandAttrs& b) { EXPECT_EQ(tableList<brisel::Topic>(b, "hotTopicList").size(), 8u); }},
      {"keepTopic", [](CommandAttrs& b) { b.set("topicName", "读书笔记"); }, 0},
      {"keepTopic", [](CommandAttrs& b) { b.set("topicName", "没有这个话题"); }, -404},
      {"getKeptTopicList", noParameters, 0,
       [](const CommandAttrs& b) {
         const auto kept = tableList<brisel::Topic>(b, "topicList");
         // One, because the second keepTopic row named an unknown topic and was refused without
         // storing anything.
         ASSERT_EQ(kept.size(), 1u);
         EXPECT_GT(kept[0].time, 1765500000) << "the time it was kept (the next page's cursor)";
       }},
      {"getTopicPics", [](CommandAttrs& b) { b.set("hostId", "xiaoyu"); }, 0,
       [](const CommandAttrs& b) {
         const auto topics = tableList<brisel::SmpTopic>(b, "topicList");
         ASSERT_FALSE(topics.empty());
         for (const auto& t : topics) EXPECT_FALSE(t.picList.empty()) << t.text;
         // The key is spelled "totolNum" in the protocol and has to be asked for that way; the
         // correct spelling would find nothing and give 0.
         EXPECT_EQ(static_cast<std::size_t>(b.int32("totolNum").value_or(0)), topics.size());
       }},
      {"getTopicPicList", [](CommandAttrs& b) { b.set("topicId", std::int64_t{99}); }, -404},
      {"getTopicPicList", noParameters, -1},
      {"searchMessage", [](CommandAttrs& b) { b.set("keyword", "月亮"); }, 0,
       [](const CommandAttrs& b) { EXPECT_GT(b.int32("tNum").value_or(0), 0); }},
      {"searchAccount", [](CommandAttrs& b) { b.set("keyword", "xiao"); }, 0,
       [](const CommandAttrs& b) { EXPECT_GE(b.int32("tNum").value_or(0), 2); }},
      {"searchTopic", [](CommandAttrs& b) { b.set("keyword", "读书"); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.int32("tNum"), 1); }},
      {"keepSearchRecord", [](CommandAttrs& b) { b.set("keyword", " 咖啡 ").set("oprType", std::int8_t{0}); }, 0},
      {"keepSearchRecord", [](CommandAttrs& b) { b.set("keyword", "跑步").set("oprType", std::int8_t{0}); }, 0},
      {"keepSearchRecord", [](CommandAttrs& b) { b.set("keyword", "跑步").set("oprType", std::int8_t{1}); }, 0},
      {"keepSearchRecord", [](CommandAttrs& b) { b.set("keyword", "没订阅").set("oprType", std::int8_t{1}); }, -404},
      {"keepSearchRecord", [](CommandAttrs& b) { b.set("keyword", "  ").set("oprType", std::int8_t{0}); }, -1},
      {"getSearchRecord", [](CommandAttrs& b) { b.set("pageSize", std::int32_t{20}); }, 0,
       [](const CommandAttrs& b) {
         const auto kept = tableList<brisel::KeptRecordInf>(b, "keptRecordList");
         // The outcome of the five rows before: coffee is added with spaces around it, running is
         // added and removed again, and two rows are refused. One record remains.
         ASSERT_EQ(kept.size(), 1u);
         // The keyword was sent with a space on either side and is stored without them. That is
         // also why the row with nothing but spaces is refused as empty.
         EXPECT_EQ(kept[0].keyword, "咖啡");
         EXPECT_EQ(b.int32("tNum"), 1);
         EXPECT_EQ(b.int32("lastPos"), 1);
         EXPECT_FALSE(textsOf(b, "hotKeyList").empty());
       }},
      // Micro-groups.
      {"getWQList", noParameters, 0, [](const CommandAttrs& b) { EXPECT_EQ(tableList<brisel::WQSmpInf>(b, "wqList").size(), 4u); }},
      {"getWQInf", [](CommandAttrs& b) { b.set("wqIdList", std::vector<std::int64_t>{1, 2}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::WQDtl>(b, "wqDtlList");
         ASSERT_EQ(list.size(), 2u);
         // Details come in the order of the ids asked, so the first is group 1 with its 6 members.
         EXPECT_EQ(list[0].wqNumber, 6);
         EXPECT_GT(list[0].wqMsgTotal, 0);
         EXPECT_FALSE(list[0].wqFounder.empty());
       }},
      {"getWQInf", [](CommandAttrs& b) { b.set("wqIdList", std::vector<std::int64_t>{99}); }, -404},
      {"getWQUsrList", [](CommandAttrs& b) { b.set("wqId", std::int64_t{1}).set("pSize", std::int32_t{4}); }, 0,
       [](const CommandAttrs& b) {
         // A page of 4 out of 6 members: 4 are listed, the total still says 6, and hasNext is 1
         // for the two that remain.
         EXPECT_EQ(tableList<brisel::SimpleAccount>(b, "accountList").size(), 4u);
         EXPECT_EQ(b.int32("total"), 6);
         EXPECT_EQ(b.int8("hasNext"), std::int8_t{1});
       }},
      {"getWQUsrList", [](CommandAttrs& b) { b.set("wqId", std::int64_t{99}); }, -404},
      {"getWQMsgList", [](CommandAttrs& b) { b.set("wqId", std::int64_t{1}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         ASSERT_FALSE(list.empty());
         for (const auto& m : list) EXPECT_EQ(m.wqId, 1);
       }},
      {"getWQMsgList", [](CommandAttrs& b) { b.set("msgType", std::int8_t{2}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         // No group id is sent. With msgType 2 the mentions of all the user's groups are gathered,
         // while the row after this one shows that msgType 0 without a group is refused.
         ASSERT_GE(list.size(), 4u) << "the seeded mentions in the groups";
         for (const auto& m : list) {
           EXPECT_TRUE(mentionsMe(m));
           EXPECT_GT(m.wqId, 0);
         }
       }},
      {"getWQMsgList", [](CommandAttrs& b) { b.set("msgType", std::int8_t{0}); }, -1},
      {"getWQCount", [](CommandAttrs& b) { b.set("hostId", "xiaoyu"); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.int32("newMentionedAmount"), 0) << "read since"; }},
      // Private messages.
      {"getPrivateMsgList", [](CommandAttrs& b) { b.set("hostId", "chenmo"); }, 0,
       [music](const CommandAttrs& b) {
         const auto list = tableList<brisel::PrivateMsg>(b, "privateMsgList");
         ASSERT_FALSE(list.empty());
         // Newest first, so the front holds the seeded voice clip. This row has to stand before a
         // postChatMsg to the same person, whose text would take the front place.
         ASSERT_EQ(list.front().message.audioArray.size(), 1u) << "the newest is a voice clip";
         EXPECT_EQ(list.front().message.audioArray[0].url.rfind(music, 0), 0u);
       }},
      {"getPrivateMsgList", noParameters, 0,
       [](const CommandAttrs& b) { EXPECT_GE(tableList<brisel::PrivateUser>(b, "privateUserList").size(), 5u); }},
      {"postChatMsg", [](CommandAttrs& b) { b.set("relAccountId", "linxi").set("content", "你好"); }, 0},
      {"deletePriMsg", [](CommandAttrs& b) { b.set("hostId", "nobody"); }, -404},
      {"getLatestInfo", noParameters, 0,
       [](const CommandAttrs& b) {
         // The rows in between did the reading: the mention lists cleared the first count and the
         // conversation list the second. Moving this row up, or those down, changes the expected
         // numbers.
         EXPECT_EQ(b.int32("newMentionedAmount"), 0) << "the mentions were read";
         EXPECT_EQ(b.int32("newDirectAmount"), 0) << "the conversations were listed";
       }},
      // Places.
      {"getAroundMsgList",
       [](CommandAttrs& b) {
         // Positions are in millionths of a degree, so 39915000 is 39.915 degrees north and
         // 116404000 is 116.404 degrees east.
         b.set("latitude", std::int64_t{39915000}).set("longitude", std::int64_t{116404000}).set("radius", std::int32_t{1})
             .set("lastMsgId", std::int64_t{-1}).set("requestFrom", std::int32_t{1}).set("aroundType", std::int32_t{1});
       },
       0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         ASSERT_FALSE(list.empty());
         for (const auto& m : list) {
           EXPECT_FALSE(m.imageUrls.empty());
           // 20000 millionths are 0.02 degrees of latitude, roughly 2.2 km, which leaves some room
           // around the asked radius.
           EXPECT_LT(std::llabs(m.gpsInfo.latitude - 39915000), 20000);
         }
       }},
      {"getAroundMsgList",
       [](CommandAttrs& b) {
         // A position far from the seeded messages. An empty neighbourhood is a normal answer with
         // result 0, not a refusal.
         b.set("latitude", std::int64_t{31230000}).set("longitude", std::int64_t{121470000}).set("lastMsgId", std::int64_t{-1});
       },
       0, [](const CommandAttrs& b) { EXPECT_TRUE(tableList<brisel::Msg>(b, "msgList").empty()) << "nothing near there"; }},
      {"getSurroundingUserList", [](CommandAttrs& b) { b.set("gender", std::int8_t{2}).set("pageSize", std::int32_t{48}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::SimpleAccount>(b, "surroundingUserList");
         ASSERT_FALSE(list.empty());
         for (const auto& a : list) EXPECT_EQ(a.gender, 2) << a.accountId;
         // The extra texts run parallel to the users, so the lengths must agree after the gender
         // filter as well.
         EXPECT_EQ(textsOf(b, "extraInfoList").size(), list.size());
       }},
      {"getPOIList", [](CommandAttrs& b) { b.set("reqNum", std::int32_t{3}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::PoiInfo>(b, "poiList");
         ASSERT_EQ(list.size(), 3u);
         // Nearest first. The size was asserted just before, so both elements exist.
         EXPECT_LE(list[0].distance, list[1].distance);
         // The position after the three delivered, equal to the number asked for in this first
         // request.
         EXPECT_EQ(b.int32("lastPos"), 3);
       }},
      {"getWallList", noParameters, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Wall>(b, "wallList");
         ASSERT_EQ(list.size(), 8u);
         EXPECT_EQ(b.int32("totalWallCount"), 8);
       }},
      {"getMsgListOfWall", [](CommandAttrs& b) { b.set("wallId", std::int64_t{1}); }, 0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::Msg>(b, "msgList");
         ASSERT_FALSE(list.empty());
         for (const auto& m : list) EXPECT_NE(m.gpsInfo.address.find("天安门广场"), std::string::npos);
         // The count is that of the wall, the list may be just a page of it, so the count may be
         // larger but never smaller.
         EXPECT_EQ(static_cast<std::size_t>(b.int32("totalMsgCount").value_or(0)) >= list.size(), true);
       }},
      {"getMsgListOfWall", [](CommandAttrs& b) { b.set("wallId", std::int64_t{99}); }, -404},
      {"blowMsg",
       [](CommandAttrs& b) {
         // This command takes its numbers as text in a map, so the service has to parse them; the
         // next row sends "north" as the latitude and is refused with -1.
         b.set("params", qor::StringMap{{"lat", "39915000"}, {"lon", "116404000"}, {"time", "5"}, {"strength", "3"}});
       },
       0,
       [](const CommandAttrs& b) {
         const auto list = tableList<brisel::GpsInf>(b, "gpsInfoList");
         ASSERT_FALSE(list.empty());
         EXPECT_FALSE(list[0].mchtName.empty()) << "the destination is named";
         // Either coordinate may stay the same, but not both, since the message has to land
         // somewhere else.
         EXPECT_TRUE(list[0].latitude != 39915000 || list[0].longitude != 116404000) << "it flew";
       }},
      {"blowMsg", [](CommandAttrs& b) { b.set("params", qor::StringMap{{"lat", "north"}}); }, -1},
      {"getJoloLiveKey", noParameters, 0, [](const CommandAttrs& b) { EXPECT_EQ(b.string("key").value_or("").size(), 32u); }},
      // Start-up and sign-in.
      {"getInitInfo", noParameters, 0, [](const CommandAttrs& b) { EXPECT_EQ(b.string("accountId"), "xiaoyu"); }},
      {"checkForUpDate", [](CommandAttrs& b) { b.set("ver", "1.0"); }, 0,
       [](const CommandAttrs& b) { EXPECT_EQ(b.string("ver"), "1.0") << "no newer version"; }},
      {"getCfgLatestInfo", noParameters, 0, [](const CommandAttrs& b) { EXPECT_GT(b.int32("lbsUpdateInterval").value_or(0), 0); }},
      {"getVylCfgInfo", noParameters, 0},
      {"verifyCode", [](CommandAttrs& b) { b.set("verifyCode", "1234"); }, -404},
      {"login", [](CommandAttrs& b) { b.set("un", "xiaoyu").set("pwd", "00"); }, -101},
      // Not commands of the command server: pictures and audio are fetched
      // by their addresses, local data never leaves the client.
      {"getImage", noParameters, kNoSuchCommand},
      {"getAudio", noParameters, kNoSuchCommand},
      {"getBannerInfoById", noParameters, kNoSuchCommand},
      {"loadLocalData", noParameters, kNoSuchCommand},
      // Reports, registration and preferences: accepted and kept, or refused
      // for a wrong code or another user's data.
      {"praiseSomeone", [](CommandAttrs& b) { b.set("accountId", "linxi").set("opType", std::int8_t{0}); }, 0},
      {"setBlackList", [](CommandAttrs& b) { b.set("accountId", "dabai").set("oprType", std::int8_t{0}); }, 0},
      {"shieldRemind", [](CommandAttrs& b) { b.set("type", std::int8_t{1}).set("msgIdList", std::vector<std::int64_t>{2}); }, 0},
      {"shieldNullRefer", [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, 0},
      {"updateUserSetting", [](CommandAttrs& b) { b.set("type", std::int8_t{1}).set("mapData", qor::StringMap{{"watermark", "1"}}); }, 0},
      {"updateUserSetting", [](CommandAttrs& b) { b.set("type", std::int8_t{0}); }, 0,
       [](const CommandAttrs& b) { EXPECT_FALSE(b.stringMap("mapData").value_or(qor::StringMap{}).empty()); }},
      {"updateUserFlag",
       [](CommandAttrs& b) { b.set("opType", std::int8_t{1}).set("userFlag", std::int64_t{1}).set("userFlagMask", std::int64_t{1}); },
       0, [](const CommandAttrs& b) { EXPECT_EQ(b.int64("userFlag").value_or(0) & 1, 1); }},
      {"informSomething", [](CommandAttrs& b) { b.set("type", std::int8_t{1}).set("informText", qor::Bytes{'x'}); }, 0},
      {"removeLocation", [](CommandAttrs& b) { b.set("accountId", "xiaoyu"); }, 0},
      {"removeLocation", [](CommandAttrs& b) { b.set("accountId", "linxi"); }, -403},  // another user's
      {"uploadCrashLog", [](CommandAttrs& b) { b.set("data", "crash"); }, 0},
      {"uploadUserLog", [](CommandAttrs& b) { b.set("data", "log"); }, 0},
      {"vylStatReport2",
       [](CommandAttrs& b) {
         // The report travels as a structure in one parameter, unlike the two log uploads before
         // it, which send plain text.
         brisel::VylStatInfo info;
         info.exceptionType = "SIGSEGV,SEGV_MAPERR";
         b.set("type", std::int8_t{3}).set("vylData", info);
       },
       0},
      {"uploadAudio", noParameters, -1},
      {"deleteChatMsg", noParameters, -1},
      {"forbidChat", noParameters, -1},
      {"HMTRegister", noParameters, -1},
      {"HMTMobileVerify", noParameters, -1},
      {"HMTMobileCheckVerify", [](CommandAttrs& b) { b.set("mobileNumber", "13800000000").set("verifyCode", "0000"); }, -404},
      {"HMTResetPassword", noParameters, -1},
  };
}

// Sends the rows in order on one session and checks the envelope, the result code, the parameters
// of the answer and at last the row's own check. The seeded data and earlier rows decide what
// later ones see, so a new row belongs where its effect on the counts is wanted.
TEST_F(CommandTableTest, EveryCommandTheClientSendsIsAnsweredAsTheServersDo) {
  const std::string sid = signIn();
  const auto rows = commandTable(base());
  std::set<std::string> covered;
  // Compared with the client's own handler table, so a command added there without a row here
  // fails this test by name. Several rows for one command count once.
  for (const TableRow& row : rows) covered.insert(row.command);
  for (const auto& [command, handler] : NRHandlerQueue::handlerTable())
    EXPECT_TRUE(covered.count(command)) << command << " has no row";

  for (const TableRow& row : rows) {
    SCOPED_TRACE(row.command);
    CommandAttrs body;
    row.request(body);
    const Answer a = send(row.command, body, sid);
    // Leaves the whole test when an answer can't be decoded, since the rows after it build on what
    // this one did.
    ASSERT_TRUE(a.decoded);
    if (row.ret == kNoSuchCommand) {
      // An unknown command is turned down in the envelope with -2 and never reaches a command's
      // own result, so nothing else of the answer is looked at.
      EXPECT_EQ(a.iRet(), -2);
      continue;
    }
    ASSERT_EQ(a.iRet(), 0);
    ASSERT_TRUE(a.body);
    EXPECT_EQ(a.ret(), row.ret) << a.body->string("errorstring").value_or("");
    if (row.ret != 0) {
      // A refusal says why, and is never "not kept".
      EXPECT_FALSE(a.body->string("errorstring").value_or("").empty());
      // A refused command carries no answer parameters to check, so the row's check is not run.
      continue;
    }
    // An answer holds every parameter of its command's answer.
    if (const NRCommandEntry* entry = NRCommandSchema::shared().find(row.command))
      for (const NRParamDesc& p : entry->responseParas())
        if (p.type != NRParamType::String && p.type != NRParamType::Buffer && p.type != NRParamType::Map &&
            std::string(p.paraName) != "ret" && std::string(p.paraName) != "errorstring") {
          // Strings, buffers and maps were passed over by the condition above, as were ret and
          // errorstring. What remains, such as numbers, lists and structures, must be present even
          // when zero or empty.
          EXPECT_TRUE(a.body->has(p.paraName)) << p.paraName;
        }
    // Run last, when the body is known to exist and the result to be 0, so a check may read its
    // parameters directly.
    if (row.check) row.check(*a.body);
  }
}

// Every statement the commands of the table prepare (reads, writes, and the
// counts every list's answer carries) reads through an index: no plan scans
// a table that grows with the accounts and what they write. A scan named
// "newest" or "leading" reads the first rows in its order up to the
// statement's limit.
TEST_F(CommandTableTest, NoCommandScansATableThatGrowsWithItsUsers) {
  // Signed in before the observer is set, so this login isn't recorded; a later one with chenmo
  // is, under its own label.
  const std::string sid = signIn();
  struct Seen {
    std::string command, sql, plan;
  };
  // Guards both seen and current: the observer reads the label and appends while the service
  // handles a request, and the test sets the label between requests.
  std::mutex seenMutex;
  std::vector<Seen> seen;
  std::string current;
  // Called with the text and the query plan of a statement. Each pair is filed under the command
  // being sent at that moment, which lets a failure name the command. The lambda refers to local
  // variables of this test.
  sample::SampleStore::setStatementObserver([&](const std::string& sql, const std::string& plan) {
    std::lock_guard<std::mutex> g(seenMutex);
    seen.push_back({current, sql, plan});
  });
  for (const TableRow& row : commandTable(base())) {
    {
      std::lock_guard<std::mutex> g(seenMutex);
      current = row.command;
    }
    CommandAttrs body;
    row.request(body);
    // The answer is ignored here, as the results are checked by the test before; this one only
    // needs the statements to be prepared. Refused rows count as well, since they may read the
    // store before they refuse.
    send(row.command, body, sid);
  }
  {
    // A post with a picture of the account's own, deleted: whether the
    // picture is still used is read through indexes too.
    std::lock_guard<std::mutex> g(seenMutex);
    current = "deleteMsg (a picture post)";
  }
  // A picture uploaded by the account itself, since deleting the post has to find out whether its
  // picture is still used elsewhere, which the table's rows don't bring about.
  const std::vector<std::uint8_t> png = nrtest::blockNoisePng(64, 64, 3);
  const Answer up = send("uploadPic", CommandAttrs().set("picData", qor::Bytes(png.begin(), png.end())), sid);
  ASSERT_EQ(up.ret(), 0);
  const Answer posted = send(
      "postMsg",
      CommandAttrs().set("postType", std::int8_t{0}).set("content", "带图").set("picURL", up.body->string("picURL").value_or("")),
      sid);
  ASSERT_EQ(posted.ret(), 0);
  // The user's own post, so it is really deleted; the deleteMsg row of the table names another
  // user's message and is refused.
  ASSERT_EQ(send("deleteMsg", CommandAttrs().set("msgId", posted.body->int64("msgId").value_or(0)), sid).ret(), 0);
  {
    std::lock_guard<std::mutex> g(seenMutex);
    current = "login (signed in)";
  }
  EXPECT_FALSE(signIn("chenmo").empty());
  // Recording ends here; from now on seen is only read, so the loops below take no lock.
  sample::SampleStore::setStatementObserver(nullptr);
  // Tables the seed fills and no command adds to.
  const std::set<std::string> fixed = {"meta", "channels", "banners", "groups", "walls", "group_members",
                                       "timeline_groups", "timeline_group_members", "message_audio", "private_audio"};
  // Finds each table with its alias: "FROM messages AS m" and "JOIN messages m" both give m for
  // messages. Without an alias the next word is taken for one, so "FROM messages WHERE" files
  // messages under WHERE. That does no harm, because a plan then uses the table's own name, which
  // is looked for separately below.
  const std::regex named(R"((?:FROM|JOIN)\s+(\w+)(?:\s+AS)?\s+(\w+))", std::regex::icase);
  // Matches one plan step per line. SQLite writes SCAN where it walks a table or index from end to
  // end and SEARCH where it narrows the rows by a key, so only SCAN steps are picked out. From
  // "SCAN m USING INDEX x" it takes the name m and the rest of the line.
  const std::regex scan(R"((?:^|\n)\s*SCAN (\w+)([^\n]*))");
  std::set<std::string> commandsSeen;
  for (const Seen& s : seen) {
    commandsSeen.insert(s.command);
    std::map<std::string, std::string> tables;  // alias: table
    for (auto it = std::sregex_iterator(s.sql.begin(), s.sql.end(), named); it != std::sregex_iterator(); ++it)
      tables[(*it)[2]] = (*it)[1];
    for (auto it = std::sregex_iterator(s.plan.begin(), s.plan.end(), scan); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1];
      const std::string rest = (*it)[2];
      // Virtual tables have no ordinary index to read through, and "SCAN CONSTANT ROW" is SQLite's
      // step for a SELECT that reads no table.
      if (rest.find("VIRTUAL TABLE") != std::string::npos || name == "CONSTANT") continue;
      if (name == "newest" || name == "leading") {
        // The first rows in the order of the table or index read (the
        // newest, the most followed, the first by number), as many as the
        // statement's limit.
        EXPECT_NE(s.sql.find(" AS " + name), std::string::npos) << s.sql;
        // The alias alone earns no exception: the statement must really give it to a table and
        // must have a limit. That is checked on the text, so a new statement that uses one of
        // these names has to keep its LIMIT.
        EXPECT_NE(s.sql.find(" LIMIT "), std::string::npos) << s.sql;
        continue;
      }
      // A name neither a table's alias nor a table the statement reads is a
      // subquery's rows (bounded as that subquery is).
      const std::regex direct("(FROM|JOIN) " + name + "( |$)");
      // Skips a name that is no alias and doesn't follow FROM or JOIN directly. For "FROM messages
      // WHERE" the alias map has no entry for messages, but this pattern finds it, so the scan is
      // still judged.
      if (!tables.count(name) && !std::regex_search(s.sql, direct)) continue;
      // An alias is turned back into its table, so that the set of fixed tables and the failure
      // text deal in real names.
      const std::string table = tables.count(name) ? tables[name] : name;
      EXPECT_TRUE(fixed.count(table)) << s.command << " scans " << table << ":\n" << s.sql << "\n" << s.plan;
    }
    // The type of a message tells few of them apart: its index is read in
    // order of forwards for the hottest messages alone.
    if (s.plan.find("USING INDEX messages_type_forwards (type=?)") != std::string::npos) {
      // The searched text ends right after "(type=?)", so it catches plans that narrow by type
      // alone. One that narrows by a further column reads "(type=? AND ..." and isn't held to this
      // order.
      EXPECT_NE(s.sql.find("ORDER BY forwards DESC"), std::string::npos) << s.command << ":\n" << s.sql << "\n" << s.plan;
    }
  }
  // The plans of every command were read (those answered before any read
  // of the store aside).
  EXPECT_GT(commandsSeen.size(), 60u);
}

// Changes four kinds of setting (profile, push times, search words, head picture), restarts the
// service on the same folder and reads them back through a new session. A second account then
// shows that they are stored per user.
TEST_F(CommandTableTest, WhatAUserSetsIsKeptAcrossARestart) {
  std::string sid = signIn();
  CommandAttrs profile;
  profile.set("opType", std::int8_t{0}).set("summary", "重启之后还在").set("gender", std::int8_t{1});
  ASSERT_EQ(send("updateUserInfo", profile, sid).ret(), 0);
  CommandAttrs push;
  push.set("pushMsgFlag", std::int8_t{3}).set("beginHour", std::int8_t{7}).set("endHour", std::int8_t{23});
  ASSERT_EQ(send("setPushMsg", push, sid).ret(), 0);
  CommandAttrs word;
  word.set("keyword", "晚霞").set("oprType", std::int8_t{0});
  ASSERT_EQ(send("keepSearchRecord", word, sid).ret(), 0);
  CommandAttrs head;
  head.set("headUrl", base() + "/pic/head/xiaoyu-2");
  ASSERT_EQ(send("setHeadUrl", head, sid).ret(), 0);

  restart();
  sid = signIn();
  // No account id is sent, so the answer is about the signed-in user.
  const auto account = send("getAccount", {}, sid).body->structure<brisel::Account>("account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->summary, "重启之后还在");
  EXPECT_EQ(account->gender, 1);
  // Set with the address before the restart, compared with the address after it. If the new
  // service listens on another port, the picture must still be given under the current address, so
  // the address can't simply be stored and returned as it was sent.
  EXPECT_EQ(account->faceUrl, base() + "/pic/head/xiaoyu-2");
  const Answer pushed = send("getPushMsg", {}, sid);
  EXPECT_EQ(pushed.body->int8("pushMsgFlag"), std::int8_t{3});
  EXPECT_EQ(pushed.body->int8("endHour"), std::int8_t{23});
  const auto words = tableList<brisel::KeptRecordInf>(*send("getSearchRecord", {}, sid).body, "keptRecordList");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].keyword, "晚霞");
  // Another account sees its own, not these.
  const std::string other = signIn("linxi");
  EXPECT_TRUE(tableList<brisel::KeptRecordInf>(*send("getSearchRecord", {}, other).body, "keptRecordList").empty());
  // The 0 of an account that never set it, not the 3 that xiaoyu stored.
  EXPECT_EQ(send("getPushMsg", {}, other).body->int8("pushMsgFlag"), std::int8_t{0});
}

// The banner set carries hot spots: location banners whose message (asked
// for by its id) is a located picture message, and whose in-app link moves
// the map to that message's position.
TEST_F(CommandTableTest, TheBannerSetCarriesHotSpots) {
  const std::string sid = signIn();
  const auto banners = tableList<brisel::BannerInfo>(*send("getBannerSetInfoById", {}, sid).body, "bannerInfoSet");
  std::vector<brisel::BannerInfo> places;
  for (const auto& b : banners)
    if (b.lbsAcceId > 0) places.push_back(b);
  // Without this the loop below would pass on a banner set that has no places at all.
  ASSERT_FALSE(places.empty());
  std::vector<std::int64_t> ids;
  for (const auto& b : places) ids.push_back(b.lbsAcceId);
  CommandAttrs info;
  info.set("msgIdList", ids);
  const auto messages = tableList<brisel::Msg>(*send("getMsgInfo", info, sid).body, "msgList");
  // The messages are matched to the banners by index, so the sizes must agree before the loop. The
  // id check inside it then proves that they came back in the order asked.
  ASSERT_EQ(messages.size(), places.size());
  for (std::size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(places[i].bannerName);
    const auto& b = places[i];
    // Location banners carry link type 3 together with the in-app link that is rebuilt and
    // compared below.
    EXPECT_EQ(b.linkType, 3);
    EXPECT_FALSE(b.bannerName.empty());
    EXPECT_EQ(b.picUrl.rfind(base() + "/pic/", 0), 0u) << b.picUrl;
    const auto& m = messages[i];
    EXPECT_EQ(m.messageId, b.lbsAcceId);
    EXPECT_FALSE(m.imageUrls.empty());
    char position[64];
    // Turns millionths of a degree into text with six decimals, so a latitude of 39915000 becomes
    // "latitude=39.915000". The banner's link must match this to the last digit, order and
    // separator included.
    std::snprintf(position, sizeof position, "latitude=%.6f&longitude=%.6f",
                  static_cast<double>(m.gpsInfo.latitude) / 1e6, static_cast<double>(m.gpsInfo.longitude) / 1e6);
    EXPECT_EQ(b.linkUrl, std::string("CorvanePelto://passthrough?") + position);
    // A message without a position would have 0 here, and a link made from the same 0 would still
    // match it, so this is checked apart.
    EXPECT_NE(m.gpsInfo.latitude, 0);
  }
}

// Makes a current folder look like one from before the addition, starts the service on it and
// expects the added seed to be back with the user's own post untouched. Another restart then
// checks that nothing is added a second time.
TEST_F(CommandTableTest, AFolderFromBeforeGetsTheNewSeedOnceAndKeepsItsData) {
  std::string sid = signIn();
  CommandAttrs mentions;
  mentions.set("msgType", std::int8_t{2});
  // Measured before anything is removed, so the test needs no fixed number: the same count must be
  // back after the addition and again after the restart.
  const auto groupMentions = tableList<brisel::Msg>(*send("getWQMsgList", mentions, sid).body, "msgList").size();
  CommandAttrs post;
  post.set("content", "旧文件夹里发的");
  const auto posted = send("postMsg", post, sid).body->int64("msgId").value_or(0);
  ASSERT_GT(posted, 0);
  // The database is edited directly next, so the service has to let go of it first.
  service_.reset();
  {
    // A folder made before: noParameters of the new tables, no mark of the addition.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ / "sample.sqlite").string().c_str(), &db), SQLITE_OK);
    // Removes the mark that the addition was made, then the rows it added, then its tables. The
    // order counts: messages and private messages with audio are found through message_audio and
    // private_audio, so those tables can be dropped only after the deletes that read them.
    const char* undo =
        "DELETE FROM meta WHERE key = 'seed-addition:community';"
        "DELETE FROM messages WHERE grp > 0 AND content LIKE '@xiaoyu%';"
        "DELETE FROM messages WHERE author = 'pelto_ipad'; DELETE FROM accounts WHERE id = 'pelto_ipad';"
        "DELETE FROM messages WHERE type = 3 AND content IN ('好呀/微笑', '单曲循环中');"
        "DELETE FROM messages WHERE id IN (SELECT message_id FROM message_audio);"
        "DELETE FROM messages WHERE content IN ('@xiaoyu 周末一起去喝早茶吗？', '@xiaoyu 你拍的山景照片能借我用在游记里吗',"
        " '@xiaoyu 新烤的面包，下次带给你尝尝');"
        "DELETE FROM private_messages WHERE id IN (SELECT private_id FROM private_audio);"
        "DROP TABLE account_values; DROP TABLE head_history; DROP TABLE search_records; DROP TABLE group_members;"
        "DROP TABLE timeline_groups; DROP TABLE timeline_group_members; DROP TABLE walls; DROP TABLE message_audio;"
        "DROP TABLE private_audio;";
    // sqlite3_exec stops at the first statement that fails, so this also proves that each table
    // named in the script existed before.
    ASSERT_EQ(sqlite3_exec(db, undo, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the service starts, so that it opens the folder with no other connection on
    // it.
    sqlite3_close(db);
  }
  startService();
  sid = signIn();
  // The mentions deleted above are there again in the same number, so starting on the folder was
  // enough to add them.
  EXPECT_EQ(tableList<brisel::Msg>(*send("getWQMsgList", mentions, sid).body, "msgList").size(), groupMentions);
  EXPECT_EQ(send("getAccount", [] { CommandAttrs b; b.set("accountId", "pelto_ipad"); return b; }(), sid).ret(), 0);
  EXPECT_EQ(tableList<brisel::Wall>(*send("getWallList", {}, sid).body, "wallList").size(), 8u);
  CommandAttrs info;
  info.set("msgIdList", std::vector<std::int64_t>{posted});
  // Found by the id it was given before the change, so the addition neither replaced nor
  // renumbered the user's message.
  EXPECT_EQ(tableList<brisel::Msg>(*send("getMsgInfo", info, sid).body, "msgList").size(), 1u) << "its post is kept";

  // Once: a restart adds nothing twice.
  restart();
  sid = signIn();
  // Still the same number: had the second start added the seed again, there would be more.
  EXPECT_EQ(tableList<brisel::Msg>(*send("getWQMsgList", mentions, sid).body, "msgList").size(), groupMentions);
  CommandAttrs music;
  music.set("msgType", std::int8_t{0}).set("contentType", std::int8_t{16});
  // Three, as in a fresh folder; a doubled addition would give 6.
  EXPECT_EQ(tableList<brisel::Msg>(*send("getMsgList", music, sid).body, "msgList").size(), 3u);
}

}  // namespace
}  // namespace sample_test

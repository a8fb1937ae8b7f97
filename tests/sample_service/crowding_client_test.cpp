// The sample service, run as its own program, against clients that crowd the
// store: deletions of more ids than a client ever lists, topics made by the
// thousand and listed all at once, first subscriptions to new topics racing
// each other, sign-ins racing a password reset, lists of ids past their
// bounds, profile changes racing a password reset, and topic searches over
// more topics than a search reads.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SampleCommands.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "wire/AccountStructs.h"
#include "wire/BixInputStream.h"
#include "wire/MicroGroupStructs.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace crowding {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;


std::string wholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CrowdingClientTest : public ServiceProgramTest {
 protected:
  CrowdingClientTest() : ServiceProgramTest("crowding-") {}

  void verifyNumber(const std::string& mobile) {
    CommandAttrs ask;
    ask.set("mobileNumber", mobile).set("uuid", "tablet-1");
    ASSERT_EQ(send("HMTMobileVerify", ask).ret(), 0);
    const std::string code = codeFromLog(mobile);
    ASSERT_EQ(code.size(), 6u) << serviceLog();
    CommandAttrs check;
    check.set("mobileNumber", mobile).set("verifyCode", code);
    ASSERT_EQ(send("HMTMobileCheckVerify", check).ret(), 0);
  }
  // Every topic of the hot list, page after page (pages of `size`).
  std::vector<brisel::Topic> hotList(const std::string& sid, int size) const {
    std::vector<brisel::Topic> all;
    for (int page = 1; page < 1000; ++page) {
      CommandAttrs body;
      body.set("pageNo", std::int32_t{page}).set("pageSize", std::int32_t{size}).set("classId", std::int32_t{2147483647});
      const Answer a = send("getHotTopic", body, sid);
      if (a.ret() != 0 || !a.body) break;
      const auto topics = a.body->structList<brisel::Topic>("hotTopicList").value_or(std::vector<brisel::Topic>{});
      all.insert(all.end(), topics.begin(), topics.end());
      if (a.body->int8("hasNext").value_or(0) == 0) break;
    }
    return all;
  }
  // Sends each request on a connection of its own, all at once (each holds
  // its last byte back until all are connected); the answers, in order.
  std::vector<Answer> together(const std::vector<std::string>& requests) const {
    std::vector<Answer> answers(requests.size());
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < requests.size(); ++i)
      threads.emplace_back([&, i] {
        const std::string_view request(requests[i]);
        RawClient client(port());
        const bool held = client.connected() && client.send(request.substr(0, request.size() - 1));
        ready.fetch_add(1);
        ready.notify_one();
        go.wait(false);  // asleep, not spinning: the others still have to connect
        if (!held || !client.send(request.substr(request.size() - 1))) return;
        client.closedWithin(nrtest::kHangGuard);
        const auto at = client.received().find("\r\n\r\n");
        if (at != std::string::npos) answers[i] = readAnswer(client.received().substr(at + 4));
      });
    for (int now = ready.load(); now < static_cast<int>(requests.size()); now = ready.load()) ready.wait(now);
    go = true;
    go.notify_all();
    for (auto& t : threads) t.join();
    return answers;
  }

};

TEST_F(CrowdingClientTest, ADeletionTakesAsManyIdsAsTheBoundAndRefusesOneMoreWhole) {
  const std::size_t bound = sample::kMaxDeletedIds;
  struct Case {
    const char* command;
    const char* partnerKey;
  };
  for (const Case& c : {Case{"deletePriMsg", "hostId"}, Case{"deleteChatMsg", "accountId"}}) {
    SCOPED_TRACE(c.command);
    const std::string xiaoyu = signIn("xiaoyu");
    ASSERT_FALSE(xiaoyu.empty());
    const auto before = conversation(xiaoyu, "chenmo");
    ASSERT_GE(before.size(), 2u);
    // Ids the conversation holds, padded with ids of nothing to the length asked.
    auto listOf = [&](std::int64_t real, std::size_t length) {
      std::vector<std::int64_t> ids{real};
      for (std::int64_t filler = 900000000; ids.size() < length; ++filler) ids.push_back(filler);
      return ids;
    };
    CommandAttrs over;
    over.set(c.partnerKey, "chenmo").set("msgIdList", listOf(before.front().message.messageId, bound + 1));
    EXPECT_EQ(send(c.command, over, xiaoyu).ret(), -413);
    EXPECT_EQ(conversation(xiaoyu, "chenmo").size(), before.size()) << "a refused deletion deleted something";

    CommandAttrs at;
    at.set(c.partnerKey, "chenmo").set("msgIdList", listOf(before.front().message.messageId, bound));
    EXPECT_EQ(send(c.command, at, xiaoyu).ret(), 0);
    const auto after = conversation(xiaoyu, "chenmo");
    ASSERT_EQ(after.size(), before.size() - 1);
    for (const auto& m : after) EXPECT_NE(m.message.messageId, before.front().message.messageId);
    // Several ids of the conversation in one list.
    CommandAttrs two;
    two.set(c.partnerKey, "chenmo")
        .set("msgIdList", std::vector<std::int64_t>{after[0].message.messageId, after[1].message.messageId, 900000000});
    EXPECT_EQ(send(c.command, two, xiaoyu).ret(), 0);
    EXPECT_EQ(conversation(xiaoyu, "chenmo").size(), after.size() - 2);
    // A message is back for the next case: the partner writes again.
    const std::string chenmo = signIn("chenmo");
    for (int i = 0; i < 3; ++i) {
      CommandAttrs post;
      post.set("postType", std::int8_t{3}).set("relAccountId", "xiaoyu").set("content", "又一条");
      ASSERT_EQ(send("postMsg", post, chenmo).ret(), 0);
    }
  }
}

TEST_F(CrowdingClientTest, TheHotListComesInPagesAndOneAccountMakesAtMostItsBoundOfTopics) {
  const int bound = static_cast<int>(sample::kMaxTopicsMadePerAccount);
  const std::string xiaoyu = signIn("xiaoyu");
  const std::string chenmo = signIn("chenmo");
  ASSERT_FALSE(xiaoyu.empty());
  ASSERT_FALSE(chenmo.empty());
  const std::size_t seeded = hotList(xiaoyu, 100).size();
  ASSERT_GT(seeded, 0u);

  // One post names one topic more than the bound; each becomes a topic on
  // its first subscription, up to the bound.
  std::string text;
  for (int i = 0; i <= bound; ++i) text += "#crowd" + std::to_string(i) + "# ";
  CommandAttrs post;
  post.set("content", text);
  ASSERT_EQ(send("postMsg", post, xiaoyu).ret(), 0);
  auto keep = [&](const std::string& sid, const std::string& name) {
    CommandAttrs body;
    body.set("topicName", name).set("keepType", std::int8_t{0});
    return send("keepTopic", body, sid).ret();
  };
  for (int i = 0; i < bound; ++i) ASSERT_EQ(keep(xiaoyu, "crowd" + std::to_string(i)), 0) << i;
  EXPECT_EQ(keep(xiaoyu, "crowd" + std::to_string(bound)), -413);
  // Subscribing to topics that are there makes nothing, and another account has a bound of its own.
  EXPECT_EQ(keep(xiaoyu, "crowd0"), 0);
  EXPECT_EQ(keep(chenmo, "crowd1"), 0);
  EXPECT_EQ(keep(chenmo, "crowd" + std::to_string(bound)), 0);
  const std::size_t total = seeded + static_cast<std::size_t>(bound) + 1;

  // The hot list is paged: 30 at a time, the number of all, whether more follow.
  CommandAttrs first;
  first.set("pageNo", std::int32_t{1}).set("pageSize", std::int32_t{30}).set("classId", std::int32_t{2147483647});
  const Answer a = send("getHotTopic", first, xiaoyu);
  ASSERT_EQ(a.ret(), 0);
  EXPECT_EQ(a.body->structList<brisel::Topic>("hotTopicList").value_or(std::vector<brisel::Topic>{}).size(), 30u);
  EXPECT_EQ(a.body->int32("total").value_or(-1), static_cast<std::int32_t>(total));
  EXPECT_EQ(a.body->int8("hasNext").value_or(0), 1);
  // Its pages hold every topic once.
  std::set<std::int64_t> ids;
  std::set<std::string> names;
  for (const auto& t : hotList(xiaoyu, 30)) {
    ids.insert(t.topicId);
    names.insert(t.text);
  }
  EXPECT_EQ(ids.size(), total);
  EXPECT_EQ(names.size(), total);
  for (int i = 0; i <= bound; ++i) EXPECT_TRUE(names.count("crowd" + std::to_string(i))) << i;
  // A page past the end is empty and ends the list.
  CommandAttrs past;
  past.set("pageNo", std::int32_t{1000000}).set("pageSize", std::int32_t{30});
  const Answer end = send("getHotTopic", past, xiaoyu);
  ASSERT_EQ(end.ret(), 0);
  EXPECT_TRUE(end.body->structList<brisel::Topic>("hotTopicList").value_or(std::vector<brisel::Topic>{}).empty());
  EXPECT_EQ(end.body->int8("hasNext").value_or(1), 0);
}

TEST_F(CrowdingClientTest, FirstSubscriptionsToNewTopicsAtOnceLoseNone) {
  const std::vector<std::string> accounts = {"xiaoyu", "chenmo", "linxi", "haifeng"};
  std::map<std::string, std::string> sessions;
  for (const auto& a : accounts) {
    sessions[a] = signIn(a);
    ASSERT_FALSE(sessions[a].empty()) << a;
  }
  std::map<std::string, std::set<std::string>> madeBy;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    std::string text;
    std::vector<std::string> requests;
    for (int t = 0; t < 16; ++t) {
      const std::string name = "race" + std::to_string(round) + "x" + std::to_string(t);
      text += "#" + name + "# ";
      const std::string& account = accounts[static_cast<std::size_t>(t) % accounts.size()];
      madeBy[account].insert(name);
      CommandAttrs body;
      body.set("topicName", name).set("keepType", std::int8_t{0});
      const std::string packet = commandPacket("keepTopic", body, sessions[account]);
      requests.push_back(commandHead(packet.size()) + packet);
    }
    CommandAttrs post;
    post.set("content", text);
    ASSERT_EQ(send("postMsg", post, sessions["xiaoyu"]).ret(), 0);
    for (const Answer& a : together(requests)) EXPECT_EQ(a.ret(), 0);
  }
  // Every topic made is listed once, under an id of its own.
  std::map<std::string, std::int64_t> listed;
  std::set<std::int64_t> ids;
  for (const auto& t : hotList(sessions["xiaoyu"], 100)) {
    listed[t.text] = t.topicId;
    ids.insert(t.topicId);
  }
  for (const auto& [account, names] : madeBy)
    for (const auto& name : names) EXPECT_TRUE(listed.count(name)) << name << " was lost";
  EXPECT_EQ(ids.size(), listed.size());
  // And each account holds the subscriptions it was told it made.
  for (const auto& [account, names] : madeBy) {
    CommandAttrs body;
    body.set("pageSize", std::int32_t{100});
    const Answer a = send("getKeptTopicList", body, sessions[account]);
    ASSERT_EQ(a.ret(), 0);
    std::set<std::string> kept;
    for (const auto& t : a.body->structList<brisel::Topic>("topicList").value_or(std::vector<brisel::Topic>{}))
      kept.insert(t.text);
    for (const auto& name : names) EXPECT_TRUE(kept.count(name)) << account << " lost " << name;
  }
}

TEST_F(CrowdingClientTest, NoSignInUnderWayAtAPasswordResetKeepsASession) {
  // Rounds of a fresh account each: four threads sign in with its password
  // over and over while its number is checked and the password reset.
  for (int round = 0; round < 8; ++round) {
    const std::string mobile = "1350000000" + std::to_string(round);
    SCOPED_TRACE(mobile);
    verifyNumber(mobile);
    CommandAttrs reg;
    reg.set("mobileNumber", mobile).set("nickName", "赛跑者").set("password", kSeededDigest)
        .set("noAutoLogin", std::int8_t{1});
    ASSERT_EQ(send("HMTRegister", reg).ret(), 0);
    verifyNumber(mobile);

    std::atomic<bool> resetDone{false};
    std::atomic<int> signedIn{0};
    std::mutex sidsMutex;
    std::vector<std::string> sids;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        while (!resetDone.load()) {
          const Answer a = signInAs(mobile);
          if (a.ret() != 0 || !a.body) continue;
          std::lock_guard<std::mutex> g(sidsMutex);
          sids.push_back(a.body->string("sid").value_or(""));
          signedIn.fetch_add(1);
        }
      });
    // Real time: sign-ins of other threads under way (a bound, not a wait for an effect).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (signedIn.load() < 4 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CommandAttrs reset;
    reset.set("mobileNumber", mobile).set("uuid", "tablet-1");
    const Answer resetAnswer = send("HMTResetPassword", reset);
    resetDone = true;
    for (auto& t : threads) t.join();
    ASSERT_EQ(resetAnswer.ret(), 0);
    ASSERT_GE(sids.size(), 4u);

    CommandAttrs home;
    home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
    int working = 0;
    for (const auto& sid : sids) working += send("getMsgList", home, sid).iRet() == 1 ? 0 : 1;
    EXPECT_EQ(working, 0) << "of " << sids.size() << " sessions of the old password";
  }
}

// Every list of ids a command takes has its bound (a page the client shows,
// the rows a user ticks): a list at the bound is answered, one id more is
// refused whole (-413) before anything is read or changed.
TEST_F(CrowdingClientTest, AListOfIdsTakesItsBoundAndOneMoreIsRefusedWhole) {
  const std::string xiaoyu = signIn("xiaoyu");
  ASSERT_FALSE(xiaoyu.empty());
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
  const auto page = send("getMsgList", home, xiaoyu).body->structList<brisel::Msg>("msgList").value_or(
      std::vector<brisel::Msg>{});
  ASSERT_GE(page.size(), 2u);
  const std::int64_t message = page[0].messageId;
  struct Case {
    const char* command;
    const char* list;
    std::size_t bound;
    std::int64_t id;  // an id the list repeats
    std::function<void(CommandAttrs&)> more;
    std::function<void(const Answer&, std::size_t length)> check;  // of the answer at the bound
  };
  const std::vector<Case> cases = {
      {"getMsgInfo", "msgIdList", 100, message, nullptr,
       [&](const Answer& a, std::size_t length) {
         const auto list = a.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
         ASSERT_EQ(list.size(), length);
         EXPECT_EQ(list.front().messageId, message);
       }},
      {"shieldRemind", "msgIdList", 100, message, [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, nullptr},
      {"getWQInf", "wqIdList", 100, 1, nullptr,
       [](const Answer& a, std::size_t length) {
         EXPECT_EQ(a.body->structList<brisel::WQDtl>("wqDtlList").value_or(std::vector<brisel::WQDtl>{}).size(), length);
       }},
      {"getWQMsgAmount", "wqIdList", 1000, 1, nullptr,
       [](const Answer& a, std::size_t length) {
         const auto& bytes = a.body->map().at("wqAmtList").at("list<int32>");
         qor::BixInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
         std::vector<std::int32_t> amounts;
         in.readList(amounts, 0, true);
         EXPECT_EQ(amounts.size(), length);
       }},
      {"deletePriMsg", "msgIdList", sample::kMaxDeletedIds, 900000000,
       [](CommandAttrs& b) { b.set("hostId", "chenmo"); }, nullptr},
      {"deleteChatMsg", "msgIdList", sample::kMaxDeletedIds, 900000000,
       [](CommandAttrs& b) { b.set("accountId", "chenmo"); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto body = [&](std::size_t length) {
      CommandAttrs b;
      if (c.more) c.more(b);
      b.set(c.list, std::vector<std::int64_t>(length, c.id));
      return b;
    };
    const Answer over = send(c.command, body(c.bound + 1), xiaoyu);
    EXPECT_EQ(over.ret(), -413) << (over.body ? over.body->string("errorstring").value_or("") : "");
    const Answer at = send(c.command, body(c.bound), xiaoyu);
    EXPECT_NE(at.ret(), -413) << (at.body ? at.body->string("errorstring").value_or("") : "");
    if (c.check) {
      EXPECT_EQ(at.ret(), 0) << (at.body ? at.body->string("errorstring").value_or("") : "");
      if (at.ret() == 0 && at.body) c.check(at, c.bound);
    }
  }
  // The messages asked for come in the order asked, one no longer kept as
  // gone (its id, the deleted status, no text), and a reminder list with one
  // missing message changes nothing.
  CommandAttrs some;
  some.set("msgIdList", std::vector<std::int64_t>{page[1].messageId, 900000000, page[0].messageId});
  const auto three = send("getMsgInfo", some, xiaoyu).body->structList<brisel::Msg>("msgList").value_or(
      std::vector<brisel::Msg>{});
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].messageId, page[1].messageId);
  EXPECT_EQ(three[1].messageId, 900000000);
  EXPECT_EQ(three[1].status, 1);
  EXPECT_TRUE(three[1].content.empty());
  EXPECT_EQ(three[2].messageId, page[0].messageId);
  EXPECT_NE(three[2].status, 1);
  CommandAttrs mute;
  mute.set("type", std::int8_t{1}).set("msgIdList", std::vector<std::int64_t>{page[1].messageId, 900000000});
  EXPECT_EQ(send("shieldRemind", mute, xiaoyu).ret(), -404);
}

// A password reset changes the password alone: profile changes made while it
// runs (each account's introduction, written over and over until the reset
// ends its session) are all kept, the last one answered is the one shown.
TEST_F(CrowdingClientTest, APasswordResetKeepsTheProfileChangesMadeWhileItRuns) {
  const std::string reader = signIn("xiaoyu");
  ASSERT_FALSE(reader.empty());
  constexpr int kAccounts = 4;
  constexpr int kWriterDone = std::numeric_limits<int>::max();
  std::vector<std::string> mobiles, sids;
  for (int k = 0; k < kAccounts; ++k) {
    const std::string mobile = "1360000000" + std::to_string(k);
    verifyNumber(mobile);
    CommandAttrs reg;
    reg.set("mobileNumber", mobile).set("nickName", "改简介的人").set("password", kSeededDigest);
    const Answer a = send("HMTRegister", reg);
    ASSERT_EQ(a.ret(), 0);
    mobiles.push_back(mobile);
    sids.push_back(a.body->string("sid").value_or(""));
  }
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int k = 0; k < kAccounts && round > 0; ++k) {
      // Signed in again with the password the last reset sent.
      const std::string sms = wholeFile(dir_ / "data" / "sms" / (mobiles[k] + ".txt"));
      const std::string lead = "您的新密码是 ";
      ASSERT_EQ(sms.rfind(lead, 0), 0u) << sms;
      const std::string password = sms.substr(lead.size(), sms.find('\n') - lead.size());
      sids[k] = signIn(mobiles[k], sample::md5Hex(password));
      ASSERT_FALSE(sids[k].empty());
    }
    for (int k = 0; k < kAccounts; ++k) verifyNumber(mobiles[k]);
    std::vector<int> lastKept(kAccounts, 0);
    std::vector<std::atomic<int>> written(kAccounts);
    std::vector<Answer> resets(kAccounts);
    std::vector<std::thread> threads;
    for (int k = 0; k < kAccounts; ++k) {
      threads.emplace_back([&, k] {
        const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
        for (int n = 1; std::chrono::steady_clock::now() < until; ++n) {
          CommandAttrs profile;
          profile.set("opType", std::int8_t{0}).set("summary", "第 " + std::to_string(n) + " 次改的简介");
          const Answer a = send("updateUserInfo", profile, sids[k]);
          if (a.iRet() == 1) break;  // the reset ended the session
          if (a.ret() == 0) lastKept[k] = n;
          written[k].store(n);
          written[k].notify_one();
        }
        // Ended (the session is gone, or out of time): the reset waits no longer.
        written[k].store(kWriterDone);
        written[k].notify_one();
      });
      threads.emplace_back([&, k] {
        // The reset comes while the introduction is being written.
        for (int now = written[k].load(); now < 3 + round; now = written[k].load()) written[k].wait(now);
        CommandAttrs reset;
        reset.set("mobileNumber", mobiles[k]).set("uuid", "tablet-1");
        resets[k] = send("HMTResetPassword", reset);
      });
    }
    for (auto& t : threads) t.join();
    for (int k = 0; k < kAccounts; ++k) {
      ASSERT_EQ(resets[k].ret(), 0);
      ASSERT_GT(lastKept[k], 0);
      CommandAttrs ask;
      ask.set("accountId", mobiles[k]);
      const auto account = send("getAccount", ask, reader).body->structure<brisel::Account>("account");
      ASSERT_TRUE(account);
      EXPECT_EQ(account->summary, "第 " + std::to_string(lastKept[k]) + " 次改的简介") << mobiles[k];
    }
  }
}

// A topic search reads a bounded number of the newest topics (through the
// table's key), whatever number there are: at one past the bound, every topic
// matches and the oldest is not read.
TEST_F(CrowdingClientTest, ATopicSearchReadsTheNewestTopicsUpToItsBound) {
  const int bound = sample::SampleStore::kSearchedTopics;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO topics(name, summary, picture) VALUES (?, '', '')", -1, &put, nullptr),
              SQLITE_OK);
    for (int i = 0; i <= bound; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "远方话题%05d", i);
      sqlite3_bind_text(put, 1, name, -1, SQLITE_TRANSIENT);
      ASSERT_EQ(sqlite3_step(put), SQLITE_DONE);
      sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  CommandAttrs search;
  search.set("keyword", "远方话题").set("pNo", std::int32_t{1}).set("pSize", std::int32_t{20});
  const Answer a = send("searchTopic", search, sid);
  ASSERT_EQ(a.ret(), 0);
  EXPECT_EQ(a.body->int32("tNum").value_or(-1), bound);
  const auto topics = a.body->structList<brisel::Topic>("topicList").value_or(std::vector<brisel::Topic>{});
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics.front().text, "远方话题00001");
  // The seeded topics are older than the bound's newest: a search for one finds nothing now.
  CommandAttrs seeded;
  seeded.set("keyword", "读书").set("pNo", std::int32_t{1}).set("pSize", std::int32_t{20});
  EXPECT_EQ(send("searchTopic", seeded, sid).body->int32("tNum").value_or(-1), 0);
}

}  // namespace crowding
}  // namespace sample_test

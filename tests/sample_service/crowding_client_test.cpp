// The sample service, run as its own program, against clients that crowd the
// store: deletions of more ids than a client ever lists, topics made by the
// thousand and listed all at once, first subscriptions to new topics racing
// each other, and sign-ins racing a password reset.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "SampleServiceTestSupport.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/PlaceStructs.h"

namespace sample_test {
namespace crowding {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

const char* const kCrowdingDigest = "4E91B1CBE42B5C884DE47D4C7FDA0555";  // MD5 of "sample123"

std::string wholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CrowdingClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / ("crowding-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int err = ::open((dir_ / "service.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(err, 2);
      std::vector<std::string> args{NR_SAMPLE_SERVICE, "--data", (dir_ / "data").string(), "--port-file",
                                    (dir_ / "port").string(), "--seed-messages", "40"};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(NR_SAMPLE_SERVICE, argv.data());
      ::_exit(127);
    }
    // Real time: the program is another process (a bound, not a wait for an effect).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(dir_ / "port") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream(dir_ / "port") >> port_;
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    fs::remove_all(dir_);
  }

  std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }
  Answer send(const std::string& function, const CommandAttrs& body, const std::string& sid = {}) const {
    return readAnswer(rawPost(port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  Answer signInAs(const std::string& account, const std::string& digest = kCrowdingDigest) const {
    CommandAttrs body;
    body.set("un", account).set("pwd", digest);
    return send("login", body);
  }
  std::string sessionOf(const std::string& account) const {
    const Answer a = signInAs(account);
    return a.ret() == 0 && a.body ? a.body->string("sid").value_or("") : "";
  }
  // The code the program's log gives for the number, once it is a new one
  // (a bounded wait for another process's output).
  std::string loggedCode(const std::string& mobile) {
    const std::regex line("verification code for mobile " + mobile + ": ([0-9]{6})");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string code;
    do {
      const std::string log = wholeFile(dir_ / "service.log");
      for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        code = (*it)[1];
      if (code != codes_[mobile]) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    codes_[mobile] = code;
    return code;
  }
  void verifyNumber(const std::string& mobile) {
    CommandAttrs ask;
    ask.set("mobileNumber", mobile).set("uuid", "tablet-1");
    ASSERT_EQ(send("HMTMobileVerify", ask).ret(), 0);
    const std::string code = loggedCode(mobile);
    ASSERT_EQ(code.size(), 6u) << wholeFile(dir_ / "service.log");
    CommandAttrs check;
    check.set("mobileNumber", mobile).set("verifyCode", code);
    ASSERT_EQ(send("HMTMobileCheckVerify", check).ret(), 0);
  }
  std::vector<brisel::PrivateMsg> conversationOf(const std::string& sid, const std::string& with) const {
    CommandAttrs body;
    body.set("hostId", with).set("pageSize", std::int32_t{100});
    return send("getPrivateMsgList", body, sid).body->structList<brisel::PrivateMsg>("privateMsgList").value_or(
        std::vector<brisel::PrivateMsg>{});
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
        while (!go.load()) std::this_thread::yield();
        if (!held || !client.send(request.substr(request.size() - 1))) return;
        client.closedWithin(std::chrono::seconds(30));
        const auto at = client.received().find("\r\n\r\n");
        if (at != std::string::npos) answers[i] = readAnswer(client.received().substr(at + 4));
      });
    while (ready.load() < static_cast<int>(requests.size())) std::this_thread::yield();
    go = true;
    for (auto& t : threads) t.join();
    return answers;
  }

  fs::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::map<std::string, std::string> codes_;
};

TEST_F(CrowdingClientTest, ADeletionTakesAsManyIdsAsTheBoundAndRefusesOneMoreWhole) {
  const std::size_t bound = sample::kMaxDeletedIds;
  struct Case {
    const char* command;
    const char* partnerKey;
  };
  for (const Case& c : {Case{"deletePriMsg", "hostId"}, Case{"deleteChatMsg", "accountId"}}) {
    SCOPED_TRACE(c.command);
    const std::string xiaoyu = sessionOf("xiaoyu");
    ASSERT_FALSE(xiaoyu.empty());
    const auto before = conversationOf(xiaoyu, "chenmo");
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
    EXPECT_EQ(conversationOf(xiaoyu, "chenmo").size(), before.size()) << "a refused deletion deleted something";

    CommandAttrs at;
    at.set(c.partnerKey, "chenmo").set("msgIdList", listOf(before.front().message.messageId, bound));
    EXPECT_EQ(send(c.command, at, xiaoyu).ret(), 0);
    const auto after = conversationOf(xiaoyu, "chenmo");
    ASSERT_EQ(after.size(), before.size() - 1);
    for (const auto& m : after) EXPECT_NE(m.message.messageId, before.front().message.messageId);
    // Several ids of the conversation in one list.
    CommandAttrs two;
    two.set(c.partnerKey, "chenmo")
        .set("msgIdList", std::vector<std::int64_t>{after[0].message.messageId, after[1].message.messageId, 900000000});
    EXPECT_EQ(send(c.command, two, xiaoyu).ret(), 0);
    EXPECT_EQ(conversationOf(xiaoyu, "chenmo").size(), after.size() - 2);
    // A message is back for the next case: the partner writes again.
    const std::string chenmo = sessionOf("chenmo");
    for (int i = 0; i < 3; ++i) {
      CommandAttrs post;
      post.set("postType", std::int8_t{3}).set("relAccountId", "xiaoyu").set("content", "又一条");
      ASSERT_EQ(send("postMsg", post, chenmo).ret(), 0);
    }
  }
}

TEST_F(CrowdingClientTest, TheHotListComesInPagesAndOneAccountMakesAtMostItsBoundOfTopics) {
  const int bound = static_cast<int>(sample::kMaxTopicsMadePerAccount);
  const std::string xiaoyu = sessionOf("xiaoyu");
  const std::string chenmo = sessionOf("chenmo");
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
    sessions[a] = sessionOf(a);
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
    reg.set("mobileNumber", mobile).set("nickName", "赛跑者").set("password", kCrowdingDigest)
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

}  // namespace crowding
}  // namespace sample_test

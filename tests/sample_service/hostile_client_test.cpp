// The sample service, run as its own program, against a client that tries
// what a real client never sends: a deletion that reaches the partner's view,
// verification codes guessed from many threads at once, sessions kept past a
// password reset, a checked number taken over by another client, a number
// written two ways, odd bytes in names, settings and dates, reports, profile
// fields, head pictures and voice clips without end, and code requests for
// number after number.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "SampleAccountCommands.h"
#include "SampleSeed.h"
#include "SampleStore.h"
#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/ReportStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;


std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A picture the service takes as an upload: a small PNG of one colour.
qor::Bytes pngOf(double red) {
  auto cx = pf::gfx::BitmapContext::create(24, 24);
  cx->setFillColor(pf::gfx::Color::rgba(red, 0.4, 0.1));
  cx->fillRect(pf::gfx::Rect(0, 0, 24, 24));
  auto bytes = pf::gfx::encodePNG(*cx->snapshot());
  return bytes ? qor::Bytes(bytes->begin(), bytes->end()) : qor::Bytes();
}

std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

class HostileClientTest : public ServiceProgramTest {
 protected:
  HostileClientTest() : ServiceProgramTest("hostile-") {}

  // A command from another loopback address (another client).
  Answer sendFrom(const char* address, const std::string& function, const CommandAttrs& body) {
    const std::string packet = commandPacket(function, body);
    RawClient client(port(), address);
    if (!client.connected() || !client.send(commandHead(packet.size()) + packet)) return {};
    client.closedWithin(nrtest::kHangGuard);
    const auto at = client.received().find("\r\n\r\n");
    return at == std::string::npos ? Answer{} : readAnswer(client.received().substr(at + 4));
  }
  std::int32_t askCode(const std::string& number) {
    CommandAttrs body;
    body.set("mobileNumber", number).set("uuid", "tablet-1");
    return send("HMTMobileVerify", body).ret();
  }
  std::int32_t checkCode(const std::string& number, const std::string& code) {
    CommandAttrs body;
    body.set("mobileNumber", number).set("verifyCode", code);
    return send("HMTMobileCheckVerify", body).ret();
  }
  // Asks for a code of `asked` and checks it as `checked`; the digits the log gives.
  void askAndCheck(const std::string& asked, const std::string& checked, const std::string& logged) {
    ASSERT_EQ(askCode(asked), 0);
    const std::string code = codeFromLog(logged);
    ASSERT_EQ(code.size(), 6u) << serviceLog();
    ASSERT_EQ(checkCode(checked, code), 0);
  }
  Answer registerNumber(const std::string& number, const std::string& nick, bool signIn = false) {
    CommandAttrs body;
    body.set("mobileNumber", number).set("nickName", nick).set("password", kSeededDigest)
        .set("noAutoLogin", static_cast<std::int8_t>(signIn ? 0 : 1));
    return send("HMTRegister", body);
  }
};

TEST_F(HostileClientTest, ADeletedConversationIsHiddenForTheDeletingAccountOnly) {
  const std::string xiaoyu = signIn("xiaoyu");
  const std::string chenmo = signIn("chenmo");
  ASSERT_FALSE(xiaoyu.empty());
  ASSERT_FALSE(chenmo.empty());
  const auto before = conversation(chenmo, "xiaoyu");
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(conversation(xiaoyu, "chenmo").size(), before.size());

  // One message by its id, then the rest of the conversation.
  CommandAttrs one;
  one.set("hostId", "chenmo").set("msgIdList", std::vector<std::int64_t>{before.front().message.messageId});
  ASSERT_EQ(send("deletePriMsg", one, xiaoyu).ret(), 0);
  EXPECT_EQ(conversation(xiaoyu, "chenmo").size(), before.size() - 1);
  EXPECT_EQ(conversation(chenmo, "xiaoyu").size(), before.size());
  CommandAttrs all;
  all.set("hostId", "chenmo");
  ASSERT_EQ(send("deletePriMsg", all, xiaoyu).ret(), 0);
  EXPECT_TRUE(conversation(xiaoyu, "chenmo").empty());
  EXPECT_EQ(send("deletePriMsg", all, xiaoyu).ret(), -404);  // nothing left to delete for it

  // The partner keeps every message, and the conversation in its list.
  EXPECT_EQ(conversation(chenmo, "xiaoyu").size(), before.size());
  const auto partners = send("getPrivateMsgList", {}, chenmo).body->structList<brisel::PrivateUser>("privateUserList");
  ASSERT_TRUE(partners);
  bool listed = false;
  for (const auto& p : *partners) listed = listed || p.simpleAccount.accountId == "xiaoyu";
  EXPECT_TRUE(listed);
  // The deleting account's list no longer has it; a new message brings it back.
  const auto mine = send("getPrivateMsgList", {}, xiaoyu).body->structList<brisel::PrivateUser>("privateUserList");
  ASSERT_TRUE(mine);
  for (const auto& p : *mine) EXPECT_NE(p.simpleAccount.accountId, "chenmo");
  CommandAttrs post;
  post.set("postType", std::int8_t{3}).set("relAccountId", "xiaoyu").set("content", "还在吗");
  ASSERT_EQ(send("postMsg", post, chenmo).ret(), 0);
  ASSERT_EQ(conversation(xiaoyu, "chenmo").size(), 1u);
  EXPECT_EQ(conversation(xiaoyu, "chenmo").front().message.content, "还在吗");
}

TEST_F(HostileClientTest, FiveWrongTriesHoldUnderThirtyTwoParallelGuessers) {
  // Rounds of a fresh number each (asked from a client of its own): 200 wrong
  // guesses from 32 threads, whose first 32 arrive together (each holds its
  // request back by one byte until all are ready).
  for (int round = 0; round < 6; ++round) {
    const std::string mobile = "1370000000" + std::to_string(round);
    SCOPED_TRACE(mobile);
    CommandAttrs ask;
    ask.set("mobileNumber", mobile).set("uuid", "tablet-1");
    const std::string from = "127.0.1." + std::to_string(round + 1);
    ASSERT_EQ(sendFrom(from.c_str(), "HMTMobileVerify", ask).ret(), 0);
    const std::string code = codeFromLog(mobile);
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "111111" : "000000";
    CommandAttrs guess;
    guess.set("mobileNumber", mobile).set("verifyCode", wrong);
    const std::string packet = commandPacket("HMTMobileCheckVerify", guess);
    const std::string request = commandHead(packet.size()) + packet;
    std::atomic<int> next{32}, ready{0}, wrongAnswers{0}, voidAnswers{0}, others{0};
    std::atomic<bool> go{false};
    auto count = [&](std::int32_t ret) { (ret == -103 ? wrongAnswers : ret == -104 ? voidAnswers : others).fetch_add(1); };
    std::vector<std::thread> guessers;
    for (int t = 0; t < 32; ++t)
      guessers.emplace_back([&] {
        {
          RawClient client(port());
          const bool held = client.connected() && client.send(std::string_view(request).substr(0, request.size() - 1));
          ready.fetch_add(1);
          ready.notify_one();
          go.wait(false);  // asleep, not spinning: the others still have to connect
          if (held && client.send(std::string_view(request).substr(request.size() - 1))) {
            client.closedWithin(nrtest::kHangGuard);
            const auto at = client.received().find("\r\n\r\n");
            count(at == std::string::npos ? -99999 : readAnswer(client.received().substr(at + 4)).ret());
          } else {
            count(-99999);
          }
        }
        while (next.fetch_add(1) < 200) count(checkCode(mobile, wrong));
      });
    for (int now = ready.load(); now < 32; now = ready.load()) ready.wait(now);
    go = true;
    go.notify_all();
    for (auto& g : guessers) g.join();
    EXPECT_EQ(wrongAnswers.load(), 5);
    EXPECT_EQ(voidAnswers.load(), 195);
    EXPECT_EQ(others.load(), 0);
    // The right code comes too late.
    EXPECT_EQ(checkCode(mobile, code), -104);
  }
}

TEST_F(HostileClientTest, APasswordResetEndsEverySessionOfTheAccount) {
  const std::string mobile = "13600000001";
  askAndCheck(mobile, mobile, mobile);
  Answer registered = registerNumber(mobile, "重置者", true);
  ASSERT_EQ(registered.ret(), 0);
  const std::string first = registered.body->string("sid").value_or("");
  const std::string second = signIn(mobile);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const std::string bystander = signIn("chenmo");
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
  for (const auto& sid : {first, second}) ASSERT_EQ(send("getMsgList", home, sid).ret(), 0);

  askAndCheck(mobile, mobile, mobile);
  CommandAttrs reset;
  reset.set("mobileNumber", mobile).set("uuid", "tablet-1");
  ASSERT_EQ(send("HMTResetPassword", reset).ret(), 0);
  for (const auto& sid : {first, second}) {
    const Answer a = send("getMsgList", home, sid);
    EXPECT_EQ(a.iRet(), 1) << "a session of the old password still works";
  }
  // Other accounts keep theirs.
  EXPECT_EQ(send("getMsgList", home, bystander).ret(), 0);
}

TEST_F(HostileClientTest, ACheckedNumberStaysCheckedForItsOwnerUntilUsed) {
  const std::string mobile = "13500000001";
  askAndCheck(mobile, mobile, mobile);
  // Another client asks for a code for the same number at once: refused,
  // and the owner's check still stands.
  CommandAttrs ask;
  ask.set("mobileNumber", mobile).set("uuid", "stranger");
  const Answer stranger = sendFrom("127.0.0.2", "HMTMobileVerify", ask);
  ASSERT_TRUE(stranger.body);
  EXPECT_NE(stranger.ret(), 0);
  EXPECT_FALSE(stranger.body->string("errorstring").value_or("").empty());
  // Nor may the owner's own client ask again within the minute.
  EXPECT_NE(askCode(mobile), 0);
  EXPECT_EQ(registerNumber(mobile, "先来的").ret(), 0);
  EXPECT_FALSE(signIn(mobile).empty());
}

TEST_F(HostileClientTest, ANumberIsReadOneWayEverywhere) {
  // Asked with a trunk 0, checked without, registered with "+": one number.
  askAndCheck("013400000002", "13400000002", "13400000002");
  Answer first = registerNumber("+13400000002", "一号");
  ASSERT_EQ(first.ret(), 0);
  EXPECT_EQ(first.body->string("accountId").value_or(""), "13400000002");
  // The same number written with the 0 makes no second account.
  askAndCheck("13400000002", "013400000002", "13400000002");
  EXPECT_EQ(registerNumber("013400000002", "二号").ret(), -403);
  // Every writing signs in to the one account, as a phone or as the account.
  for (const auto& fill : std::vector<std::function<void(CommandAttrs&)>>{
           [](CommandAttrs& b) { b.set("phone", "013400000002"); },
           [](CommandAttrs& b) { b.set("phone", "+13400000002"); },
           [](CommandAttrs& b) { b.set("un", "013400000002"); },
           [](CommandAttrs& b) { b.set("un", "13400000002"); }}) {
    CommandAttrs login;
    fill(login);
    login.set("pwd", kSeededDigest);
    const Answer a = send("login", login);
    EXPECT_EQ(a.ret(), 0);
    EXPECT_EQ(a.body->structure<brisel::SimpleAccount>("account").value_or(brisel::SimpleAccount{}).accountId,
              "13400000002");
  }
  // A reset reads it the same way.
  CommandAttrs reset;
  reset.set("mobileNumber", "013400000002").set("uuid", "tablet-1");
  EXPECT_EQ(send("HMTResetPassword", reset).ret(), 0);
  EXPECT_TRUE(fs::exists(dir_ / "data" / "sms" / "13400000002.txt"));
}

TEST_F(HostileClientTest, OddValuesAreRefusedAsBadParameters) {
  const std::string mobile = "13300000001";
  askAndCheck(mobile, mobile, mobile);
  for (const std::string& nick : {std::string("坏\x01名字"), std::string("\x1b[31m红色"), std::string("a\0b", 3),
                                 std::string("\xff\xfe")}) {
    EXPECT_EQ(registerNumber(mobile, nick).ret(), -1) << nick;
  }
  ASSERT_EQ(registerNumber(mobile, "正常的名字").ret(), 0);

  const std::string sid = signIn("xiaoyu");
  struct Case {
    const char* what;
    const char* command;
    std::function<void(CommandAttrs&)> fill;
    std::int32_t ret;
  };
  auto setting = [](std::string key, std::string value) {
    return [key, value](CommandAttrs& b) { b.set("type", std::int8_t{1}).set("mapData", qor::StringMap{{key, value}}); };
  };
  auto profile = [](std::string summary, std::int32_t year, std::int8_t month, std::int8_t day) {
    return [=](CommandAttrs& b) {
      b.set("opType", std::int8_t{0}).set("summary", summary).set("year", year).set("month", month).set("day", day);
    };
  };
  const std::vector<Case> cases = {
      {"a setting key with NUL", "updateUserSetting", setting(std::string("ke\0y", 4), "1"), -1},
      {"a setting key with 0xFF", "updateUserSetting", setting("key\xff", "1"), -1},
      {"a setting value with NUL", "updateUserSetting", setting("key", std::string("1\0", 2)), -1},
      {"a setting value with 0xFF", "updateUserSetting", setting("key", "\xff"), -1},
      {"a summary that is not UTF-8", "updateUserInfo", profile("\xc3\x28 \xff", 1990, 5, 4), -1},
      {"a summary with NUL", "updateUserInfo", profile(std::string("介\0绍", 7), 1990, 5, 4), -1},
      {"the 31st of February", "updateUserInfo", profile("简介", 2000, 2, 31), -1},
      {"the 29th of February of a common year", "updateUserInfo", profile("简介", 2001, 2, 29), -1},
      {"a month without a day", "updateUserInfo", profile("简介", 2000, 2, 0), -1},
      {"a year to come", "updateUserInfo", profile("简介", 3000, 1, 1), -1},
      // What the client sends: plain settings, a birthday or none (0-0-0).
      {"a plain setting", "updateUserSetting", setting("kYLKD_PAD_KEY_ShieldBlankRelay", "1"), 0},
      {"a leap day", "updateUserInfo", profile("简介\n第二行", 2000, 2, 29), 0},
      {"no birthday", "updateUserInfo", profile("简介", 0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandAttrs body;
    c.fill(body);
    const Answer a = send(c.command, body, sid);
    EXPECT_EQ(a.ret(), c.ret);
    if (c.ret != 0) { EXPECT_FALSE(a.body->string("errorstring").value_or("").empty()); }
  }
  CommandAttrs me;
  const auto account = send("getAccount", me, sid).body->structure<brisel::Account>("account");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->summary, "简介");
  EXPECT_EQ(account->birthYear, 0);
}

// The bounds here are an eighth of the service's own (4 MiB a report, 32 MiB
// in all): the same rules, at a size the sanitizer build moves quickly.
TEST_F(HostileClientTest, ReportsShareOneBoundInBytesAndKindsOfTheServicesOwn) {
  constexpr std::size_t kMiB = 1024 * 1024;
  restartWith({"--report-bytes", std::to_string(kMiB / 2), "--report-folder-bytes", std::to_string(4 * kMiB)});
  // Forty types of statistics report without a session: one kind.
  for (int type = 0; type < 40; ++type) {
    brisel::VylStatInfo info;
    info.uuid = "report-" + std::to_string(type);
    CommandAttrs stat;
    stat.set("type", static_cast<std::int8_t>(type)).set("vylData", info);
    ASSERT_EQ(send("vylStatReport2", stat).ret(), 0);
  }
  const fs::path folder = dir_ / "data" / "reports";
  std::set<std::string> kinds;
  for (const auto& e : fs::directory_iterator(folder)) kinds.insert(e.path().filename().string().substr(0, e.path().filename().string().find('-')));
  EXPECT_EQ(kinds, (std::set<std::string>{"stat"}));

  // Reports an earlier run kept, 3.75 MiB of them; then three of 448 KiB of
  // the three kinds: the folder stays within its 4 MiB, the oldest gone
  // first, whatever their kind; the newest kept.
  stop();
  const std::string big(448 * 1024, 'x');
  for (int i = 0; i < 10; ++i) {
    const fs::path old = folder / ("userlog-20260101-00000" + std::to_string(i) + "-earlier" + std::to_string(i) + ".txt");
    std::ofstream(old, std::ios::binary) << "from: (no session)\nearlier " << i << "\n" << std::string(384 * 1024, 'o');
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30 - i));
  }
  start();
  for (int i = 0; i < 3; ++i) {
    CommandAttrs body;
    if (i == 2) {
      brisel::VylStatInfo info;
      info.uuid = "big-" + std::to_string(i);
      info.callStack = "report " + std::to_string(i) + "\n" + big;
      body.set("type", std::int8_t{3}).set("vylData", info);
      ASSERT_EQ(send("vylStatReport2", body).ret(), 0);
    } else {
      body.set("data", "report " + std::to_string(i) + "\n" + big);
      ASSERT_EQ(send(i == 0 ? "uploadCrashLog" : "uploadUserLog", body).ret(), 0);
    }
  }
  std::uintmax_t total = 0;
  std::string all;
  for (const auto& e : fs::directory_iterator(folder)) {
    total += e.file_size();
    const std::string text = readFile(e.path());
    all += text.substr(0, std::min<std::size_t>(text.size(), 200)) + "\n";
  }
  EXPECT_LE(total, 4 * kMiB);
  EXPECT_GT(total, 3 * kMiB);
  // The earlier run's oldest went, as many as the bound asks; the newer stay.
  for (const char* gone : {"earlier 0\n", "earlier 1\n", "earlier 2\n"}) EXPECT_EQ(all.find(gone), std::string::npos) << gone;
  for (const char* kept : {"earlier 3\n", "earlier 9\n", "uuid: report-0\n", "uuid: report-39\n"})
    EXPECT_NE(all.find(kept), std::string::npos) << kept;
  for (const char* kept : {"report 0\n", "report 1\n", "report 2\n"}) EXPECT_NE(all.find(kept), std::string::npos) << kept;
}

TEST_F(HostileClientTest, ProfileFieldsAreBoundedAsTheClientsEditorCountsAndHeadsToTheNewestFew) {
  const std::string sid = signIn("xiaoyu");
  auto summary = [&](const std::string& text) {
    CommandAttrs body;
    body.set("opType", std::int8_t{0}).set("summary", text);
    return send("updateUserInfo", body, sid).ret();
  };
  std::string han;
  for (int i = 0; i < 140; ++i) han += "字";
  EXPECT_EQ(summary(han), 0);               // the editor's 280: 140 characters of Chinese
  EXPECT_EQ(summary(han + "字"), -413);
  EXPECT_EQ(summary(std::string(280, 'a')), 0);
  EXPECT_EQ(summary(std::string(281, 'a')), -413);
  EXPECT_EQ(summary(std::string(7 * 1024 * 1024, 'a')), -413);

  // Twelve head pictures set one after another: the history keeps the newest ten.
  std::vector<std::string> urls;
  for (int i = 0; i < 12; ++i) {
    const Answer up = send("uploadPic", CommandAttrs().set("picData", pngOf(i / 12.0)), sid);
    ASSERT_EQ(up.ret(), 0);
    urls.push_back(up.body->string("picURL").value_or(""));
    CommandAttrs head;
    head.set("opType", std::int8_t{1}).set("headUrl", urls.back());
    ASSERT_EQ(send("updateUserInfo", head, sid).ret(), 0);
  }
  // As every other account sees it.
  const auto account = send("getAccount", CommandAttrs().set("accountId", "xiaoyu"), signIn("chenmo"))
                           .body->structure<brisel::Account>("account");
  ASSERT_TRUE(account);
  const auto& history = account->historyHeadUrlList;
  ASSERT_EQ(history.size(), 10u);
  EXPECT_EQ(history.front(), urls.back());
  EXPECT_EQ(std::find(history.begin(), history.end(), urls.front()), history.end());
  EXPECT_EQ(account->faceUrl, urls.back());
}

TEST_F(HostileClientTest, OnlyAddressesOfPicturesTheServiceServesAreTakenAsHeads) {
  const std::string sid = signIn("xiaoyu");
  const Answer up = send("uploadPic", CommandAttrs().set("picData", pngOf(0.3)), sid);
  ASSERT_EQ(up.ret(), 0);
  const std::string served = up.body->string("picURL").value_or("");
  const std::string base = served.substr(0, served.find("/pic/"));
  ASSERT_FALSE(base.empty());
  auto setHead = [&](const std::string& url) {
    CommandAttrs body;
    body.set("opType", std::int8_t{1}).set("headUrl", url);
    return send("updateUserInfo", body, sid).ret();
  };
  for (const std::string& url :
       {std::string("../../../../etc/passwd"), std::string("javascript:alert(1)"), std::string("\x00\xff", 2),
        std::string("http://elsewhere.example/pic/up/0123"), base + "/pic/../../etc/passwd",
        base + "/pic/up/0123456789ABCDEF0123456789ABCDEF", base + "/pic/head/nobody-here"}) {
    EXPECT_EQ(setHead(url), -1) << url.substr(0, 80);
  }
  // An address longer than any the service hands out is refused as too long.
  EXPECT_EQ(setHead(base + "/pic/" + std::string(6 * 1024 * 1024, 'a')), -413);
  EXPECT_EQ(setHead(served), 0);
  const auto seen = send("getAccount", CommandAttrs().set("accountId", "xiaoyu"), signIn("chenmo"))
                        .body->structure<brisel::Account>("account");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->faceUrl, served);
  EXPECT_EQ(setHead(base + "/pic/head/xiaoyu"), 0);  // its drawn head again
}

TEST_F(HostileClientTest, WhatOneAccountOrOneClientCanMakeTheServiceKeepIsBounded) {
  // Voice clips: 2 MiB for one account here (an eighth of the service's
  // own), however they are cut; the same clip again counts once; another
  // account has its own.
  restartWith({"--audio-bytes", std::to_string(512 * 1024), "--account-audio-bytes", std::to_string(2 * 1024 * 1024)});
  const std::string sid = signIn("xiaoyu");
  auto upload = [&](const std::string& session, char fill, std::size_t size) {
    qor::Bytes clip(size, static_cast<std::uint8_t>(fill));
    CommandAttrs body;
    body.set("audioData", clip).set("cAudioType", std::int8_t{1});
    return send("uploadAudio", body, session).ret();
  };
  const std::size_t clip = 512 * 1024;
  for (char c = 'a'; c < 'a' + 4; ++c) ASSERT_EQ(upload(sid, c, clip), 0) << c;
  EXPECT_EQ(upload(sid, 'z', clip), -413);
  EXPECT_EQ(upload(sid, 'z', 16), -413);
  EXPECT_EQ(upload(sid, 'a', clip), 0);
  const std::string other = signIn("chenmo");
  for (int i = 0; i < 100; ++i) ASSERT_EQ(upload(other, static_cast<char>(i), 8 + i), 0) << i;
  EXPECT_EQ(upload(other, 'x', 500), -413);  // a hundred clips at most

  // Codes for numbers of no account: ten an hour from one client; another
  // client is not held up.
  int sent = 0, refused = 0;
  for (int i = 0; i < 11; ++i) {
    const auto ret = askCode("1320000" + std::to_string(1000 + i));
    (ret == 0 ? sent : refused) += 1;
    if (ret != 0) { EXPECT_EQ(ret, -102); }
  }
  EXPECT_EQ(sent, 10);
  EXPECT_EQ(refused, 1);
  CommandAttrs ask;
  ask.set("mobileNumber", "13200009999").set("uuid", "other-tablet");
  EXPECT_EQ(sendFrom("127.0.0.3", "HMTMobileVerify", ask).ret(), 0);
}

// Codes for numbers of no account from many addresses of one range: the
// range as a whole gets thirty an hour, each address still ten. The
// ranges: a /24, and the whole loopback network as one (one machine).
TEST_F(HostileClientTest, CodesForNewNumbersAreBoundedByTheRangeOfAddresses) {
  int sent = 0, refused = 0;
  for (int address = 1; address <= 4; ++address)
    for (int i = 0; i < 10; ++i) {
      CommandAttrs ask;
      ask.set("mobileNumber", "1310" + std::to_string(address) + "00" + std::to_string(10000 + i)).set("uuid", "t");
      const auto ret = sendFrom(("127.0.3." + std::to_string(address)).c_str(), "HMTMobileVerify", ask).ret();
      (ret == 0 ? sent : refused) += 1;
      if (ret != 0) { EXPECT_EQ(ret, -102); }
    }
  EXPECT_EQ(sent, 30);
  EXPECT_EQ(refused, 10);

  const struct {
    const char* address;
    const char* range;
  } ranges[] = {
      {"10.1.2.3", "10.1.2.0/24"},  {"10.1.2.254", "10.1.2.0/24"}, {"10.1.3.1", "10.1.3.0/24"},
      {"127.0.0.1", "127.0.0.0/8"}, {"127.200.9.1", "127.0.0.0/8"}, {"", ""},
      {"not an address", "not an address"},
  };
  for (const auto& r : ranges) EXPECT_EQ(sample::registrationRange(r.address), r.range) << r.address;
}

// A picture is served under an address its bytes do not give; a private
// message and a head take only a picture the account uploaded itself.
TEST_F(HostileClientTest, APrivatePictureIsItsSendersAloneAndFoundOnlyByItsAddress) {
  const std::string chenmo = signIn("chenmo"), xiaoyu = signIn("xiaoyu"), aqiang = signIn("aqiang");
  const qor::Bytes picture = pngOf(0.7);
  const Answer up = send("uploadPic", CommandAttrs().set("picData", picture).set("opType", std::int8_t{2}), chenmo);
  ASSERT_EQ(up.ret(), 0);
  const std::string url = up.body->string("picURL").value_or("");
  const std::string base = url.substr(0, url.find("/pic/"));
  ASSERT_FALSE(base.empty());
  const std::string path = url.substr(base.size());
  EXPECT_EQ(rawGet(port(), path).status, 200);
  std::string digest = sample::md5Hex(std::string(picture.begin(), picture.end()));
  for (const std::string& guess : {digest, upperCase(digest)}) {
    EXPECT_EQ(path.find(guess), std::string::npos);
    EXPECT_EQ(rawGet(port(), "/pic/up/" + guess).status, 404) << guess;
  }
  auto sendPicture = [&](const std::string& sid, const std::string& address) {
    CommandAttrs body;
    body.set("postType", std::int8_t{3}).set("relAccountId", "aqiang").set("content", "[图片]").set("picURL", address);
    return send("postMsg", body, sid).ret();
  };
  const std::size_t held = conversation(aqiang, "xiaoyu").size();
  EXPECT_EQ(sendPicture(xiaoyu, url), -1);
  CommandAttrs head;
  head.set("opType", std::int8_t{1}).set("headUrl", url);
  EXPECT_EQ(send("updateUserInfo", head, xiaoyu).ret(), -1);
  EXPECT_EQ(conversation(aqiang, "xiaoyu").size(), held);
  ASSERT_EQ(sendPicture(chenmo, url), 0);
  const auto got = conversation(aqiang, "chenmo");
  ASSERT_FALSE(got.empty());
  ASSERT_EQ(got.front().message.imageUrls.size(), 1u);
  EXPECT_EQ(got.front().message.imageUrls.front(), url);
}

// The picture of a deleted message, or of a head taken out of the history,
// is no longer served once nothing kept shows it, nor can it be sent.
TEST_F(HostileClientTest, APictureIsServedWhileAKeptMessageOrHeadShowsIt) {
  const std::string sid = signIn("xiaoyu");
  const Answer up = send("uploadPic", CommandAttrs().set("picData", pngOf(0.2)), sid);
  ASSERT_EQ(up.ret(), 0);
  const std::string url = up.body->string("picURL").value_or("");
  const std::string path = url.substr(url.find("/pic/"));
  auto post = [&] {
    const Answer a = send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", "图").set("picURL", url), sid);
    EXPECT_EQ(a.ret(), 0);
    return a.body->int64("msgId").value_or(0);
  };
  auto remove = [&](std::int64_t id) { return send("deleteMsg", CommandAttrs().set("msgId", id), sid).ret(); };
  const std::int64_t first = post(), second = post();
  ASSERT_EQ(remove(first), 0);
  EXPECT_EQ(rawGet(port(), path).status, 200);  // the second still shows it
  ASSERT_EQ(remove(second), 0);
  EXPECT_EQ(rawGet(port(), path).status, 404);
  CommandAttrs resend;
  resend.set("postType", std::int8_t{3}).set("relAccountId", "chenmo").set("content", "[图片]").set("picURL", url);
  EXPECT_EQ(send("postMsg", resend, sid).ret(), -1);

  // A head: served while it is in the history, gone once taken out.
  const Answer face = send("uploadPic", CommandAttrs().set("picData", pngOf(0.9)).set("opType", std::int8_t{1}), sid);
  ASSERT_EQ(face.ret(), 0);
  const std::string faceUrl = face.body->string("picURL").value_or("");
  const std::string facePath = faceUrl.substr(faceUrl.find("/pic/"));
  auto setHead = [&](const std::string& address) {
    CommandAttrs body;
    body.set("opType", std::int8_t{1}).set("headUrl", address);
    return send("updateUserInfo", body, sid).ret();
  };
  ASSERT_EQ(setHead(faceUrl), 0);
  ASSERT_EQ(setHead(faceUrl.substr(0, faceUrl.find("/pic/")) + "/pic/head/xiaoyu"), 0);
  EXPECT_EQ(rawGet(port(), facePath).status, 200);
  ASSERT_EQ(send("delHeadUrl", CommandAttrs().set("headUrl", faceUrl), sid).ret(), 0);
  EXPECT_EQ(rawGet(port(), facePath).status, 404);
}

// What one account uploads of pictures is bounded within a span of time and
// in all it keeps, each at its edge; a refusal is -413 with its reason, and
// another account has its own bounds.
TEST_F(HostileClientTest, AnAccountsPictureUploadsAreBoundedInTimeAndInAll) {
  const qor::Bytes picture = pngOf(0.5);
  const std::string size = std::to_string(picture.size());
  auto upload = [&](const std::string& sid) { return send("uploadPic", CommandAttrs().set("picData", picture), sid); };
  auto postWithPicture = [&](const std::string& sid) {
    return send("postMsg2", CommandAttrs().set("postType", std::int8_t{0}).set("content", "图").set("picData", picture), sid);
  };
  // Each bound with an account of its own (the folder stays across the restarts).
  struct Bound {
    const char* label;
    std::vector<std::string> options;
    const char* account;
    const char* other;
    int taken;
    const char* reason;
  };
  const Bound bounds[] = {
      {"pictures in the span", {"--picture-window-count", "3"}, "xiaoyu", "aqiang", 3, "上传过于频繁"},
      {"bytes in the span", {"--picture-window-bytes", std::to_string(2 * picture.size())}, "linxi", "tiantian", 2, "上传过于频繁"},
      {"pictures kept", {"--account-pictures", "2"}, "meimei", "xiaoman", 2, "图片过多"},
      {"bytes kept", {"--account-picture-bytes", std::to_string(3 * picture.size())}, "haifeng", "dabai", 3, "图片总量过大"},
  };
  std::int64_t lastPost = 0;
  std::string sid;
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.label);
    restartWith(b.options);
    sid = signIn(b.account);
    for (int i = 0; i + 1 < b.taken; ++i) ASSERT_EQ(upload(sid).ret(), 0) << i;
    const Answer last = postWithPicture(sid);  // a post's picture counts as well: the last one taken
    ASSERT_EQ(last.ret(), 0);
    lastPost = last.body->int64("msgId").value_or(0);
    for (const Answer& refused : {upload(sid), postWithPicture(sid)}) {
      EXPECT_EQ(refused.ret(), -413);
      EXPECT_NE(refused.body->string("errorstring").value_or("").find(b.reason), std::string::npos)
          << refused.body->string("errorstring").value_or("");
      EXPECT_FALSE(refused.body->has("picURL"));
      EXPECT_FALSE(refused.body->has("msgId"));
    }
    EXPECT_EQ(upload(signIn(b.other)).ret(), 0);
  }
  // What is kept counts only what is still kept: a deleted post's picture
  // frees its place.
  ASSERT_EQ(send("deleteMsg", CommandAttrs().set("msgId", lastPost), sid).ret(), 0);
  EXPECT_EQ(upload(sid).ret(), 0);
  EXPECT_EQ(upload(sid).ret(), -413);
}

// The span of the bounds moves on with time: what was uploaded before it no
// longer counts, what is kept still does.
TEST(SampleUploadBounds, TheSpanMovesOnAndTheKeptStay) {
  const fs::path folder = fs::current_path() / "upload-span";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string error;
  auto store = sample::SampleStore::open(folder.string(), &error);
  ASSERT_TRUE(store) << error;
  using Kept = sample::SampleStore::UploadKept;
  const sample::SampleStore::UploadBound bound{5, 1000, 600, 2, 1000};
  const std::vector<std::uint8_t> bytes(100, 7);
  auto put = [&](const std::string& name, std::int32_t time) { return store->putOwnedUpload("xiaoyu", name, bytes, bound, time); };
  EXPECT_EQ(put("up/a", 1000), Kept::Kept);
  EXPECT_EQ(put("up/b", 1300), Kept::Kept);
  EXPECT_EQ(put("up/c", 1599), Kept::TooFast);  // a and b within the last 600 s
  EXPECT_EQ(put("up/c", 1600), Kept::Kept);     // a is out of the span
  EXPECT_EQ(put("up/d", 2500), Kept::Kept);
  EXPECT_EQ(put("up/e", 3500), Kept::Kept);
  EXPECT_EQ(put("up/f", 4500), Kept::TooMany);  // five kept, whatever the span
  store->dropUnusedUploads({"up/a"});
  EXPECT_FALSE(store->upload("up/a"));
  EXPECT_FALSE(store->ownsUpload("xiaoyu", "up/a"));
  EXPECT_EQ(put("up/f", 4500), Kept::Kept);
  store.reset();
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sample_test

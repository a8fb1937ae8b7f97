// What an account changes of its own settings and marks, the reports it
// sends and the registration by mobile number, against the sample service:
// each change is answered as done, shown again (also after a restart over
// the same data folder), and refused with the command's error where a real
// server refuses it (a missing parameter, a wrong code, another user's data).
// Registration: the verification code comes from the service's log, and the
// new account signs in through the client's own login manager, against the
// service run as its own program.

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "../logic/LoginTestSupport.h"
#include "SampleSeed.h"
#include "SampleServiceTestSupport.h"
#include "SampleStore.h"
#include "pf/core/Clock.h"
#include "sample_service/SampleService.h"
#include "wire/AccountStructs.h"
#include "wire/MessageStructs.h"
#include "wire/ReportStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

// signIn sends this by default, since login takes the digest and not the password. The seeded
// accounts sign in with it, and for a newly registered number it serves as a wrong password.
const char* const kDigest = "4E91B1CBE42B5C884DE47D4C7FDA0555";  // MD5 of "sample123"
// shieldNullRefer writes "1" or "0" under this key in the same dictionary that updateUserSetting
// uploads and reads, so a test can watch one command through the other.
const char* const kShieldKey = "kYLKD_PAD_KEY_ShieldBlankRelay";

// A file that cannot be opened gives an empty string and not an error. codeFromLog relies on this
// while the program's log does not exist yet.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The verification code the log gives for a number (the last one).
std::string codeIn(const std::string& log, const std::string& mobile) {
  std::smatch m;
  std::string code;
  // The number goes into the pattern unescaped, so callers must pass bare digits: a leading "+"
  // would be read as a repeat sign.
  const std::regex line("verification code for mobile " + mobile + ": ([0-9]{6})");
  // Matches come in log order and each overwrites the one before, which leaves the newest code.
  // With no match the result is empty, which callers check by its size or by waiting.
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    code = (*it)[1];
  return code;
}

// Runs the service inside the test process over a folder of its own and speaks to it by HTTP, as a
// client does. log_ is not cleared by restart(), so it gathers the lines of each service the test
// has run.
class AccountCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, so tests run side by side from one directory do not
    // share data.
    folder_ = fs::current_path() /
              ("account-cmds-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that stopped before TearDown may have left. The tests count on a fresh
    // store, for instance on a settings version of 0.
    fs::remove_all(folder_);
    start();
  }
  void TearDown() override {
    // The service goes first: it works in this folder, and its log callback writes to members of
    // this fixture.
    service_.reset();
    fs::remove_all(folder_);
  }
  // Builds the same options each time, so a second call over the same folder differs from the
  // first only in the data already there.
  void start() {
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    options.seedMessages = 60;
    options.log = [this](const std::string& line) {
      // The same mutex guards the copy in log(), so a line logged while the test reads cannot
      // change the string under it.
      std::lock_guard<std::mutex> g(logMutex_);
      log_ += line + "\n";
    };
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
  }
  // The service stops and starts again over the same folder.
  void restart() {
    // The old service must be gone before start() runs. The assignment there creates the new one
    // before it destroys the old, so without this line two services would be open on one folder.
    service_.reset();
    start();
  }
  // Hands out a copy made under the lock, which the caller can search while the service goes on
  // logging.
  std::string log() {
    std::lock_guard<std::mutex> g(logMutex_);
    return log_;
  }

  // The port is asked for on each call because a restarted service may listen on another one. The
  // default sid is empty, which means a request without a session.
  Answer send(const std::string& function, const CommandAttrs& body, const std::string& sid = {}) {
    return readAnswer(rawPost(service_->port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  // Gives the session id, or an empty string when the sign-in is refused. Tests use the empty
  // result both to stop early and to prove that a password no longer works.
  std::string signIn(const std::string& account, const std::string& digest = kDigest) {
    CommandAttrs body;
    body.set("un", account).set("pwd", digest);
    Answer a = send("login", body);
    return a.ret() == 0 && a.body ? a.body->string("sid").value_or("") : "";
  }
  // sid is the viewer and id the account looked at. The viewer matters: isBlack is 1 for linxi
  // seen by xiaoyu, who blocked it, and 0 seen by chenmo.
  brisel::Account account(const std::string& sid, const std::string& id) {
    CommandAttrs body;
    body.set("accountId", id);
    return send("getAccount", body, sid).body->structure<brisel::Account>("account").value_or(brisel::Account{});
  }
  // Gives the ids of up to five messages of the home list, in the order of the answer. Tests take
  // them as messages that are known to exist.
  std::vector<std::int64_t> homeIds(const std::string& sid) {
    CommandAttrs body;
    body.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
    std::vector<std::int64_t> ids;
    for (const auto& m : send("getMsgList", body, sid).body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{}))
      ids.push_back(m.messageId);
    return ids;
  }
  struct Settings {
    // The starting values are ones a good answer does not give here: an untouched account has ret
    // 0 and version 0, so a missing body or timeStamp cannot pass for it.
    std::int32_t ret = -99999;
    std::int64_t timestamp = -1;
    qor::StringMap values;
  };
  // Reads the dictionary with type 0; type 1 is the upload. An empty map can also mean that the
  // answer had none, so ret and timestamp have to be looked at too.
  Settings settings(const std::string& sid) {
    CommandAttrs body;
    body.set("type", std::int8_t{0});
    Answer a = send("updateUserSetting", body, sid);
    Settings s;
    s.ret = a.ret();
    if (!a.body) return s;
    s.timestamp = a.body->int64("timeStamp").value_or(-1);
    s.values = a.body->stringMap("mapData").value_or(qor::StringMap{});
    return s;
  }
  // Without a change it reads the word (opType 0). With one, the pair is the new bits and then the
  // mask of bits to touch (opType 1). Both ways return the whole word as the service answers it,
  // or -1 if it is missing.
  std::int64_t flagWord(const std::string& sid, std::optional<std::pair<std::int64_t, std::int64_t>> change = {}) {
    CommandAttrs body;
    body.set("opType", static_cast<std::int8_t>(change ? 1 : 0));
    if (change) body.set("userFlag", change->first).set("userFlagMask", change->second);
    Answer a = send("updateUserFlag", body, sid);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns one.
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->int64("userFlag").value_or(-1) : -1;
  }
  std::vector<fs::path> reports() {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code, a reports folder that does not exist gives an empty list in place of an
    // exception.
    for (const auto& e : fs::directory_iterator(folder_ / "reports", ec)) out.push_back(e.path());
    // A directory is listed in no set order; sorting makes the result the same on each run.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path folder_;
  // Declared ahead of the mutex and the log, so it would be destroyed after them. The reset in
  // TearDown is what ends the service while its log callback still has both to write to.
  std::unique_ptr<sample::SampleService> service_;
  std::mutex logMutex_;
  std::string log_;
};

TEST_F(AccountCommandsTest, ServerSidePreferencesAreKeptAndAnsweredAgainAfterARestart) {
  std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  // Nothing changed yet: version 0, no entries, a word of 0.
  Settings before = settings(sid);
  EXPECT_EQ(before.ret, 0);
  EXPECT_EQ(before.timestamp, 0);
  EXPECT_TRUE(before.values.empty());
  EXPECT_EQ(flagWord(sid), 0);

  // The settings screen uploads the dictionary; the answer's version is newer.
  CommandAttrs upload;
  upload.set("type", std::int8_t{1})
      .set("mapData", qor::StringMap{{kShieldKey, "0"}, {"kYLKD_PAD_KEY_UserFlagSwitch", "1"}});
  Answer uploaded = send("updateUserSetting", upload, sid);
  ASSERT_EQ(uploaded.ret(), 0);
  const std::int64_t v1 = uploaded.body->int64("timeStamp").value_or(0);
  EXPECT_GT(v1, before.timestamp);

  // The switch hiding reposts without text: on, then the dictionary says so
  // under a newer version; off again, "status" 0.
  CommandAttrs on;
  on.set("type", std::int8_t{1});
  Answer shielded = send("shieldNullRefer", on, sid);
  ASSERT_EQ(shielded.ret(), 0);
  EXPECT_EQ(shielded.body->int8("status").value_or(-1), 1);
  Settings afterOn = settings(sid);
  EXPECT_EQ(afterOn.values[kShieldKey], "1");
  // The entry uploaded earlier is still there: the switch sets its own key and does not replace
  // the dictionary.
  EXPECT_EQ(afterOn.values["kYLKD_PAD_KEY_UserFlagSwitch"], "1");
  EXPECT_GT(afterOn.timestamp, v1);

  // Bits of the flag word change one by one; the others stay.
  EXPECT_EQ(flagWord(sid, std::pair<std::int64_t, std::int64_t>{0b1001, 0b0001}), 0b0001);
  // Bits under the mask come from the new value and the rest from the old word. Before this, value
  // 1001 with mask 0001 gave 0001, so bit 3 was ignored; here mask 1000 adds it, giving 1001.
  EXPECT_EQ(flagWord(sid, std::pair<std::int64_t, std::int64_t>{0b1000, 0b1000}), 0b1001);
  // The value has 0 where the mask has 1, so bit 0 is cleared. Bit 3 lies outside the mask and
  // stays from the old word: 1001 becomes 1000.
  EXPECT_EQ(flagWord(sid, std::pair<std::int64_t, std::int64_t>{0b1000, 0b0001}), 0b1000);

  // Another account's preferences are its own.
  const std::string other = signIn("chenmo");
  EXPECT_TRUE(settings(other).values.empty());
  EXPECT_EQ(flagWord(other), 0);

  restart();
  sid = signIn("xiaoyu");
  const Settings kept = settings(sid);
  // The version is the same as before the stop, so neither the restart nor reading the settings
  // makes a new one.
  EXPECT_EQ(kept.timestamp, afterOn.timestamp);
  EXPECT_EQ(kept.values, afterOn.values);
  EXPECT_EQ(flagWord(sid), 0b1000);

  CommandAttrs off;
  off.set("type", std::int8_t{2});
  Answer shown = send("shieldNullRefer", off, sid);
  ASSERT_EQ(shown.ret(), 0);
  EXPECT_EQ(shown.body->int8("status").value_or(-1), 0);
  // Switching off stores "0" under the key; the entry is not removed.
  EXPECT_EQ(settings(sid).values[kShieldKey], "0");
}

TEST_F(AccountCommandsTest, MarksOnOtherAccountsAreKeptAndShownOnTheirProfiles) {
  std::string sid = signIn("xiaoyu");
  const std::string chenmo = signIn("chenmo");
  CommandAttrs block;
  // The mixed case is deliberate input: the mark must land on linxi, as the profile checks show.
  // oprType 0 puts the account on the list and 1 takes it off.
  block.set("accountId", "LinXi").set("oprType", std::int8_t{0});
  EXPECT_EQ(send("setBlackList", block, sid).ret(), 0);
  EXPECT_EQ(account(sid, "linxi").isBlack, 1);
  EXPECT_EQ(account(chenmo, "linxi").isBlack, 0);  // the list is the blocker's own

  // Praise counts each praising account once.
  CommandAttrs praise;
  praise.set("accountId", "linxi").set("opType", std::int8_t{0});
  EXPECT_EQ(send("praiseSomeone", praise, sid).body->int64("praiseCount").value_or(-1), 1);
  EXPECT_EQ(send("praiseSomeone", praise, sid).body->int64("praiseCount").value_or(-1), 1);
  EXPECT_EQ(send("praiseSomeone", praise, chenmo).body->int64("praiseCount").value_or(-1), 2);

  restart();
  sid = signIn("xiaoyu");
  EXPECT_EQ(account(sid, "linxi").isBlack, 1);
  // One praise each from xiaoyu and chenmo; xiaoyu's repeated one added nothing, before or after
  // the restart.
  EXPECT_EQ(account(sid, "linxi").praiseNum, 2);
  block.set("oprType", std::int8_t{1});
  EXPECT_EQ(send("setBlackList", block, sid).ret(), 0);
  EXPECT_EQ(account(sid, "linxi").isBlack, 0);
  EXPECT_EQ(send("setBlackList", block, sid).ret(), -404);  // no longer on the list
  praise.set("opType", std::int8_t{1});
  // opType 1 takes back xiaoyu's own praise and leaves chenmo's, so the count goes from 2 to 1.
  EXPECT_EQ(send("praiseSomeone", praise, sid).body->int64("praiseCount").value_or(-1), 1);
}

TEST_F(AccountCommandsTest, ChatRoomsRemindersReportsAndPositionsAreKept) {
  std::string sid = signIn("xiaoyu");
  std::string linxi = signIn("linxi");
  const auto ids = homeIds(sid);
  // ids[0] and ids[1] are used below, one to stay muted and one to be unmuted, so the test must
  // stop here if there are fewer.
  ASSERT_GE(ids.size(), 2u);

  // linxi forbids xiaoyu to write to it: xiaoyu's chat posts are refused,
  // also after a restart, until linxi allows it again.
  CommandAttrs chat;
  // The same message is sent four times: before the ban, under it, after the restart and once it
  // is lifted. Only the ban can therefore explain the different answers.
  chat.set("relAccountId", "linxi").set("content", "你好").set("roomId", std::int64_t{7});
  Answer posted = send("postChatMsg", chat, sid);
  ASSERT_EQ(posted.ret(), 0);
  const std::int64_t chatId = posted.body->int64("msgId").value_or(0);
  CommandAttrs forbid;
  // accountId names the one who is forbidden, and the sender, linxi, is the one who forbids.
  // opType 0 forbids and 1 allows again.
  forbid.set("accountId", "xiaoyu").set("roomId", std::int64_t{7}).set("opType", std::int8_t{0}).set("type", std::int8_t{0});
  EXPECT_EQ(send("forbidChat", forbid, linxi).ret(), 0);
  EXPECT_EQ(send("postChatMsg", chat, sid).ret(), -403);

  // Reminders of two messages muted; content reported.
  CommandAttrs mute;
  // type 1 mutes and type 2, further down, unmutes. Both take a list of message ids.
  mute.set("type", std::int8_t{1}).set("msgIdList", std::vector<std::int64_t>{ids[0], ids[1]});
  EXPECT_EQ(send("shieldRemind", mute, sid).ret(), 0);
  CommandAttrs inform;
  inform.set("informText", qor::Bytes{'s', 'p', 'a', 'm'}).set("type", std::int8_t{2});
  EXPECT_EQ(send("informSomething", inform, sid).ret(), 0);

  // The position: published before; after its removal the account is listed
  // near nobody.
  auto positionOf = [&](const std::string& viewer, const std::string& id) -> std::int64_t {
    CommandAttrs body;
    // An account past the first 50 would also count as not listed. The check before the removal
    // shows that xiaoyu is within this page.
    body.set("pageNo", std::int32_t{0}).set("pageSize", std::int32_t{50});
    for (const auto& a : send("getSurroundingUserList", body, viewer)
                             .body->structList<brisel::SimpleAccount>("surroundingUserList")
                             .value_or(std::vector<brisel::SimpleAccount>{}))
      if (a.accountId == id) return a.lastLocatedLatitude;
    return -1;  // not listed
  };
  // A latitude above 0 cannot be mistaken for the -1 of an account that is not listed, so the
  // later -1 shows a real change.
  EXPECT_GT(positionOf(linxi, "xiaoyu"), 0);
  CommandAttrs remove;
  remove.set("accountId", "XiaoYu");
  EXPECT_EQ(send("removeLocation", remove, sid).ret(), 0);
  EXPECT_EQ(positionOf(linxi, "xiaoyu"), -1);

  // An audio clip is served back from the address the answer gives.
  const qor::Bytes clip = {'#', '!', 'A', 'M', 'R', '\n', 1, 2, 3, 4};
  CommandAttrs audio;
  audio.set("audioData", clip).set("cAudioType", std::int8_t{1});
  Answer uploaded = send("uploadAudio", audio, sid);
  ASSERT_EQ(uploaded.ret(), 0);
  const std::string url = uploaded.body->string("audioURL").value_or("");
  const std::string prefix = service_->url("");
  // rfind with start 0 can match at the beginning alone, which makes this a test for the prefix.
  // It must hold before the prefix is cut off below.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  // Only the path is kept, because the restarted service may have another port; the clip is
  // fetched below from the port it has then.
  const std::string path = url.substr(prefix.size());

  restart();
  sid = signIn("xiaoyu");
  linxi = signIn("linxi");
  EXPECT_EQ(send("postChatMsg", chat, sid).ret(), -403);
  EXPECT_EQ(positionOf(linxi, "xiaoyu"), -1);
  // Compares all ten bytes, the newline and the values 1 to 4 included, so the clip must come back
  // as raw bytes and not as text.
  EXPECT_EQ(rawGet(service_->port(), path).body, std::string(clip.begin(), clip.end()));
  forbid.set("opType", std::int8_t{1});
  EXPECT_EQ(send("forbidChat", forbid, linxi).ret(), 0);
  EXPECT_EQ(send("postChatMsg", chat, sid).ret(), 0);

  // The chat message is deleted once; the second time nothing is left.
  CommandAttrs del;
  del.set("roomId", std::int64_t{7}).set("accountId", "linxi").set("msgIdList", std::vector<std::int64_t>{chatId});
  // Deletes the first message, posted before the ban and kept through the restart. The one just
  // posted has an id of its own and is not touched.
  EXPECT_EQ(send("deleteChatMsg", del, sid).ret(), 0);
  EXPECT_EQ(send("deleteChatMsg", del, sid).ret(), -404);

  CommandAttrs unmute;
  unmute.set("type", std::int8_t{2}).set("msgIdList", std::vector<std::int64_t>{ids[1]});
  EXPECT_EQ(send("shieldRemind", unmute, sid).ret(), 0);
  // The mutes and the count of informs are read straight from the store, so the service has to let
  // go of the folder first.
  service_.reset();
  auto store = sample::SampleStore::open(folder_.string(), nullptr);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->remindersMuted("xiaoyu", ids[0]));
  EXPECT_FALSE(store->remindersMuted("xiaoyu", ids[1]));
  // Muting belongs to the account that asked: linxi still gets reminders of a message that xiaoyu
  // muted.
  EXPECT_FALSE(store->remindersMuted("linxi", ids[0]));
  EXPECT_EQ(store->countInforms("xiaoyu"), 1);
}

TEST_F(AccountCommandsTest, ReportsAreKeptAsFilesOfTheServicesChoosingWithinTheirBound) {
  // The service asks for crash reports.
  Answer cfg = send("getVylCfgInfo", {});
  ASSERT_EQ(cfg.ret(), 0);
  const auto entries = cfg.body->structList<brisel::VylCfgInfo>("vylcfgList").value_or(std::vector<brisel::VylCfgInfo>{});
  // Exactly one entry is expected, and its type, 3, is the one the statistics report below is sent
  // with.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, 3);
  EXPECT_EQ(entries[0].reportSwitch, 1);

  const std::string sid = signIn("xiaoyu");
  CommandAttrs userLog;
  userLog.set("data", "1765500000|1\n1765500100|8:-1001\n");
  EXPECT_EQ(send("uploadUserLog", userLog, sid).ret(), 0);
  CommandAttrs crashLog;
  crashLog.set("data", "../../etc/passwd");  // a text, never a path
  // Sent without a session and still taken. The kept file then says "(no session)" where the
  // user's log names the account.
  EXPECT_EQ(send("uploadCrashLog", crashLog).ret(), 0);
  brisel::VylStatInfo info;
  info.uuid = "0123ABCD-0000-0000-0000-000000000000-1";
  info.exceptionType = "SIGSEGV,SEGV_MAPERR";
  info.eventList = qor::Bytes{'r', 'e', 'p', 'o', 'r', 't'};
  CommandAttrs stat;
  stat.set("type", std::int8_t{3}).set("vylData", info);
  EXPECT_EQ(send("vylStatReport2", stat, sid).ret(), 0);

  // Over the bound: refused, nothing kept.
  CommandAttrs huge;
  // 4 * 1024 * 1024 + 1 is 4194305 characters, one more than 4 MiB.
  huge.set("data", std::string(4 * 1024 * 1024 + 1, 'x'));
  EXPECT_EQ(send("uploadUserLog", huge, sid).ret(), -413);

  const auto kept = reports();
  // One file each for the user's log, the crash log and the statistics report. A fourth would mean
  // that the refused upload left something behind.
  ASSERT_EQ(kept.size(), 3u);
  // Names and contents are joined into one text because the test does not know which file name the
  // service gave to which report.
  std::string all;
  for (const auto& p : kept) {
    EXPECT_EQ(p.parent_path(), folder_ / "reports");
    // The mask covers the six bits of group and others: mode 0600 leaves nothing and passes, while
    // 0644 would leave 0044 and fail.
    EXPECT_EQ(fs::status(p).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    all += p.filename().string() + "\n" + readAll(p) + "\n";
  }
  EXPECT_NE(all.find("from: xiaoyu\n1765500000|1\n1765500100|8:-1001\n"), std::string::npos) << all;
  EXPECT_NE(all.find("from: (no session)\n../../etc/passwd"), std::string::npos) << all;
  EXPECT_NE(all.find("exceptionType: SIGSEGV,SEGV_MAPERR"), std::string::npos) << all;
  EXPECT_NE(all.find("eventList:\nreport"), std::string::npos) << all;
}

TEST_F(AccountCommandsTest, RefusalsCarryTheCommandsError) {
  const std::string sid = signIn("xiaoyu");
  const auto ids = homeIds(sid);
  ASSERT_FALSE(ids.empty());
  // A chat message between two other accounts.
  CommandAttrs chat;
  chat.set("relAccountId", "chenmo").set("content", "只给你看");
  // A real id is needed. With the fallback 0 the deletions below would be answered -404 for a
  // message that does not exist, and would show nothing about access.
  const std::int64_t theirs = send("postChatMsg", chat, signIn("linxi")).body->int64("msgId").value_or(0);
  ASSERT_GT(theirs, 0);
  // The codes follow one pattern: -1 for a missing or malformed parameter, -403 for something this
  // account may not do, -404 for something that is not there and -413 for too much data.
  struct Case {
    const char* what;
    const char* command;
    std::function<void(CommandAttrs&)> fill;
    std::int32_t ret;
  };
  // The cases share one service and one session, so a new case must not leave anything that
  // changes a later answer. For example, 13900000000 must stay without a checked code for the
  // registration cases.
  const std::vector<Case> cases = {
      {"a dictionary upload without the dictionary", "updateUserSetting", [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, -1},
      {"an unknown settings type", "updateUserSetting", [](CommandAttrs& b) { b.set("type", std::int8_t{5}); }, -1},
      {"a flag change without its mask", "updateUserFlag",
       [](CommandAttrs& b) { b.set("opType", std::int8_t{1}).set("userFlag", std::int64_t{1}); }, -1},
      {"hiding reposts without a type", "shieldNullRefer", [](CommandAttrs&) {}, -1},
      {"hiding reposts with an unknown type", "shieldNullRefer", [](CommandAttrs& b) { b.set("type", std::int8_t{3}); }, -1},
      {"muting without messages", "shieldRemind", [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, -1},
      {"muting a message that does not exist", "shieldRemind",
       [](CommandAttrs& b) { b.set("type", std::int8_t{1}).set("msgIdList", std::vector<std::int64_t>{999999}); }, -404},
      {"blocking without an account", "setBlackList", [](CommandAttrs& b) { b.set("oprType", std::int8_t{0}); }, -1},
      {"blocking an unknown account", "setBlackList",
       [](CommandAttrs& b) { b.set("accountId", "nobody").set("oprType", std::int8_t{0}); }, -404},
      {"blocking oneself", "setBlackList", [](CommandAttrs& b) { b.set("accountId", "XIAOYU").set("oprType", std::int8_t{0}); }, -403},
      {"unblocking one not blocked", "setBlackList",
       [](CommandAttrs& b) { b.set("accountId", "linxi").set("oprType", std::int8_t{1}); }, -404},
      {"praising oneself", "praiseSomeone", [](CommandAttrs& b) { b.set("accountId", "xiaoyu"); }, -403},
      {"praising without an account", "praiseSomeone", [](CommandAttrs&) {}, -1},
      {"forbidding an unknown account", "forbidChat", [](CommandAttrs& b) { b.set("accountId", "nobody"); }, -404},
      {"allowing one not forbidden", "forbidChat",
       [](CommandAttrs& b) { b.set("accountId", "linxi").set("opType", std::int8_t{1}); }, -404},
      {"deleting chat messages without ids", "deleteChatMsg", [](CommandAttrs& b) { b.set("accountId", "linxi"); }, -1},
      // The conversation of two other accounts is not reached.
      {"deleting another user's chat message", "deleteChatMsg",
       [&](CommandAttrs& b) { b.set("accountId", "chenmo").set("msgIdList", std::vector<std::int64_t>{theirs}); }, -404},
      {"deleting another user's chat message by its writer", "deleteChatMsg",
       [&](CommandAttrs& b) { b.set("accountId", "linxi").set("msgIdList", std::vector<std::int64_t>{theirs}); }, -404},
      {"reporting nothing", "informSomething", [](CommandAttrs& b) { b.set("type", std::int8_t{1}); }, -1},
      {"reporting too much", "informSomething",
       [](CommandAttrs& b) { b.set("informText", qor::Bytes(64 * 1024 + 1, 'x')); }, -413},
      {"removing a position without an account", "removeLocation", [](CommandAttrs&) {}, -1},
      {"removing another user's position", "removeLocation", [](CommandAttrs& b) { b.set("accountId", "chenmo"); }, -403},
      {"an audio upload without audio", "uploadAudio", [](CommandAttrs& b) { b.set("cAudioType", std::int8_t{1}); }, -1},
      {"a log upload without its text", "uploadUserLog", [](CommandAttrs&) {}, -1},
      {"a crash log without its text", "uploadCrashLog", [](CommandAttrs&) {}, -1},
      {"a statistics report without its record", "vylStatReport2", [](CommandAttrs& b) { b.set("type", std::int8_t{3}); }, -1},
      {"a code asked without a number", "HMTMobileVerify", [](CommandAttrs&) {}, -1},
      {"a code asked for no number", "HMTMobileVerify", [](CommandAttrs& b) { b.set("mobileNumber", "12ab"); }, -1},
      {"a code checked that was never sent", "HMTMobileCheckVerify",
       [](CommandAttrs& b) { b.set("mobileNumber", "13900000000").set("verifyCode", "123456"); }, -404},
      {"a registration without a password", "HMTRegister",
       [](CommandAttrs& b) { b.set("mobileNumber", "13900000000").set("nickName", "新人"); }, -1},
      {"a registration whose password is not its digest", "HMTRegister",
       [](CommandAttrs& b) { b.set("mobileNumber", "13900000000").set("nickName", "新人").set("password", "sample123"); }, -1},
      {"a registration of an unchecked number", "HMTRegister",
       [](CommandAttrs& b) { b.set("mobileNumber", "13900000000").set("nickName", "新人").set("password", kDigest); }, -403},
      {"a reset of a number no account has", "HMTResetPassword", [](CommandAttrs& b) { b.set("mobileNumber", "13900000000"); }, -404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandAttrs body;
    c.fill(body);
    Answer a = send(c.command, body, sid);
    // A refused command still has iRet 0 in the envelope, with its error in the body's ret. A
    // missing session is told in the envelope itself, as the last check of this test shows with
    // iRet 1.
    EXPECT_EQ(a.iRet(), 0);
    EXPECT_EQ(a.ret(), c.ret);
    ASSERT_TRUE(a.body);
    EXPECT_FALSE(a.body->string("errorstring").value_or("").empty());
  }
  // A command of an account needs its session.
  CommandAttrs flag;
  flag.set("opType", std::int8_t{0});
  EXPECT_EQ(send("updateUserFlag", flag).iRet(), 1);
}

TEST_F(AccountCommandsTest, VerificationCodesHoldForAWhileAndForAFewTries) {
  // The service runs in this process, so the time limits it keeps follow this clock, and advance()
  // moves minutes or half hours without any real waiting.
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'800'000'000.0});
  pf::core::ScopedClock scoped(clock);
  auto ask = [&](const std::string& mobile) {
    CommandAttrs body;
    body.set("mobileNumber", mobile).set("uuid", "device-1");
    return send("HMTMobileVerify", body).ret();
  };
  auto check = [&](const std::string& mobile, const std::string& code) {
    CommandAttrs body;
    body.set("mobileNumber", mobile).set("verifyCode", code);
    return send("HMTMobileCheckVerify", body).ret();
  };
  const std::string mobile = "13800000001";
  ASSERT_EQ(ask(mobile), 0);
  std::string code = codeIn(log(), mobile);
  ASSERT_EQ(code.size(), 6u) << log();
  // A second code comes only after a wait.
  EXPECT_EQ(ask(mobile), -102);

  // Ten minutes hold; a minute more and the code is void.
  clock->advance(601);
  // 601 seconds after the code was sent, one second past ten minutes. -104 means the code is void,
  // whether by age, by wrong tries or by use; -103 means a wrong code while the real one still
  // holds.
  EXPECT_EQ(check(mobile, code), -104);

  // Five wrong tries void the code, the right one included.
  ASSERT_EQ(ask(mobile), 0);
  code = codeIn(log(), mobile);
  // Picks a code that is sure to be wrong: "000000", unless the service happened to choose that,
  // in which case "111111".
  const std::string wrong2 = code == "000000" ? "111111" : "000000";
  // The fifth try is still answered -103 like the others; the code turns out void on the try after
  // it, even though that one is right.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(check(mobile, wrong2), -103);
  EXPECT_EQ(check(mobile, code), -104);

  // A fresh code, right at once; used once only.
  clock->advance(61);
  // 61 seconds have passed since the last code was sent, so the wait that answered -102 above is
  // over.
  ASSERT_EQ(ask(mobile), 0);
  code = codeIn(log(), mobile);
  EXPECT_EQ(check(mobile, code), 0);
  EXPECT_EQ(check(mobile, code), -104);

  // A checked number registers within half an hour, not after.
  clock->advance(1801);
  CommandAttrs reg;
  reg.set("mobileNumber", mobile).set("nickName", "晚来的人").set("password", kDigest);
  // 1801 seconds after the check, one second past the half hour. The number was confirmed, yet it
  // is refused like one that was not checked at all.
  EXPECT_EQ(send("HMTRegister", reg).ret(), -403);
  // The log holds codes, never the password of a registration.
  EXPECT_EQ(log().find(kDigest), std::string::npos);
}

TEST_F(AccountCommandsTest, RegisteredAccountsSignInAndAResetGivesANewPasswordOutsideTheLog) {
  const std::string mobile = "13800138000";
  CommandAttrs ask;
  // Asked with a leading "+" but logged, checked and registered without it: codeIn looks for the
  // bare digits and would find nothing if the service logged the sign.
  ask.set("mobileNumber", "+" + mobile).set("uuid", "device-1");
  ASSERT_EQ(send("HMTMobileVerify", ask).ret(), 0);
  CommandAttrs check;
  check.set("mobileNumber", mobile).set("verifyCode", codeIn(log(), mobile));
  ASSERT_EQ(send("HMTMobileCheckVerify", check).ret(), 0);
  const std::string digest = "E10ADC3949BA59ABBE56E057F20F883E";  // MD5 of "123456"
  CommandAttrs reg;
  // noAutoLogin 0 asks for a session along with the registration, so the answer carries a sid. The
  // end-to-end test sends 1 and gets none.
  reg.set("mobileNumber", mobile).set("nickName", "新来的").set("password", digest).set("noAutoLogin", std::int8_t{0});
  Answer registered = send("HMTRegister", reg);
  ASSERT_EQ(registered.ret(), 0);
  EXPECT_EQ(registered.body->string("accountId").value_or(""), mobile);
  const std::string sid = registered.body->string("sid").value_or("");
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ(account(sid, mobile).nickName, "新来的");
  // Registered once only.
  EXPECT_EQ(send("HMTRegister", reg).ret(), -403);

  // Signs in by its id, by its number as an account number and as a phone
  // number; a wrong password is refused.
  EXPECT_FALSE(signIn(mobile, digest).empty());
  // The first way gives the number as a 64-bit uin, since 13800138000 does not fit in 32 bits. The
  // second gives it as a phone with a leading 0, beside a uin of 0 that must not get in its way.
  for (const auto& fill : std::vector<std::function<void(CommandAttrs&)>>{
           [&](CommandAttrs& b) { b.set("uin", std::int64_t{13800138000}); },
           [&](CommandAttrs& b) { b.set("phone", "0" + mobile).set("uin", std::int64_t{0}); }}) {
    CommandAttrs login;
    fill(login);
    login.set("pwd", digest);
    Answer a = send("login", login);
    EXPECT_EQ(a.ret(), 0);
    // Both spellings must lead to the one registered account; ret 0 alone would not tell whose
    // session it is.
    EXPECT_EQ(a.body->structure<brisel::SimpleAccount>("account").value_or(brisel::SimpleAccount{}).accountId, mobile);
  }
  EXPECT_TRUE(signIn(mobile, kDigest).empty());

  restart();
  EXPECT_FALSE(signIn(mobile, digest).empty());

  // A reset needs the number checked again; the new password goes to the
  // number's SMS file, not to the log; the old one no longer signs in.
  CommandAttrs reset;
  reset.set("mobileNumber", mobile).set("uuid", "device-1");
  // The check made for the registration does not count for a reset, so the same number has to ask
  // for a code and confirm it again.
  EXPECT_EQ(send("HMTResetPassword", reset).ret(), -403);
  ASSERT_EQ(send("HMTMobileVerify", ask).ret(), 0);
  // set() replaces the old code. The log now holds two codes for this number, which is why codeIn
  // has to give the newest.
  check.set("verifyCode", codeIn(log(), mobile));
  ASSERT_EQ(send("HMTMobileCheckVerify", check).ret(), 0);
  ASSERT_EQ(send("HMTResetPassword", reset).ret(), 0);
  const fs::path sms = folder_ / "sms" / (mobile + ".txt");
  const std::string text = readAll(sms);
  std::smatch m;
  // The match points into text, so the text has to be a named variable that outlives it. The
  // pattern expects the password as ten letters or digits after the message's wording.
  ASSERT_TRUE(std::regex_search(text, m, std::regex("新密码是 ([A-Za-z0-9]{10})"))) << text;
  const std::string password = m[1];
  EXPECT_EQ(fs::status(sms).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  EXPECT_EQ(log().find(password), std::string::npos);
  EXPECT_TRUE(signIn(mobile, digest).empty());
  // The SMS file holds the password itself while login takes its digest, hence md5Hex here.
  EXPECT_FALSE(signIn(mobile, sample::md5Hex(password)).empty());
}

TEST_F(AccountCommandsTest, AFolderOfAnEarlierRunKeepsWorkingAndGainsTheNewTables) {
  std::string sid = signIn("xiaoyu");
  CommandAttrs post;
  // Posted before the tables are dropped, to prove later that the older data survives the change.
  post.set("postType", std::int8_t{0}).set("content", "早先的一条");
  ASSERT_EQ(send("postMsg", post, sid).ret(), 0);
  service_.reset();
  // The folder as an earlier service left it: none of the newer tables.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ / "sample.sqlite").string().c_str(), &db), SQLITE_OK);
  // DROP TABLE without IF EXISTS fails on a missing table, so each assertion also shows that the
  // service had created it. A table that is renamed must be renamed here as well.
  for (const char* table : {"user_settings", "user_setting_values", "user_flags", "black_list", "praises",
                            "muted_reminders", "chat_forbids", "informs", "mobiles", "verifications"})
    ASSERT_EQ(sqlite3_exec(db, ("DROP TABLE " + std::string(table)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << table;
  sqlite3_close(db);

  start();
  sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  CommandAttrs mine;
  // msgType 1 with a page of one asks for the account's own newest message, where homeIds uses
  // msgType 0 for the home list.
  mine.set("msgType", std::int8_t{1}).set("pageSize", std::int32_t{1});
  const auto newest = send("getMsgList", mine, sid).body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{});
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].content, "早先的一条");
  // Writes to a table that was dropped: it must exist again, and the word starts from 0, so
  // setting bit 0 gives 1.
  EXPECT_EQ(flagWord(sid, std::pair<std::int64_t, std::int64_t>{1, 1}), 1);
}

// ---- Registration end to end: the service as its own program, its log, and
// the client's own login manager. ----

class RegistrationEndToEndTest : public logic_test::LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    dir_ = fs::current_path() / "account-cmds-program";
    // A port file left from an earlier run would end the wait below at once, with a port nobody
    // listens on.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    pid_ = ::fork();
    // The child makes the log file its standard error, where the codes are then found, and becomes
    // the program. If execl fails, _exit ends the child at once, so it does not carry on as a
    // second copy of the test run.
    if (pid_ == 0) {
      const int err = ::open((dir_ / "service.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::execl(NR_SAMPLE_SERVICE, NR_SAMPLE_SERVICE, "--data", (dir_ / "data").c_str(), "--port-file",
              (dir_ / "port").c_str(), "--seed-messages", "40", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The program is another process: its port file, awaited (the bound only guards against a hang).
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    while (!fs::exists(dir_ / "port") && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream(dir_ / "port") >> port_;
    // port_ is still 0 when the file did not appear in time or holds no number, so a program that
    // failed to start stops the test here.
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    // A failed fork leaves -1, and kill with -1 would signal every process this user may signal.
    // The test for a positive pid prevents that.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      // Waiting for the child collects its exit status and makes sure that it has stopped writing
      // before its folder is removed.
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    fs::remove_all(dir_);
    LoginTest::TearDown();
  }
  Answer send(const std::string& function, const CommandAttrs& body) {
    return readAnswer(rawPost(static_cast<std::uint16_t>(port_), "/brisel_microblog/api", commandPacket(function, body)).body);
  }
  // The program's log once it holds a code for the number (a bounded wait
  // for another process's output).
  std::string codeFromLog(const std::string& mobile) {
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    std::string code;
    // Reads the whole log again on each round. If the time runs out the result is an empty string,
    // and the caller's check for six digits then fails with the log shown.
    while ((code = codeIn(readAll(dir_ / "service.log"), mobile)).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return code;
  }

  fs::path dir_;
  // Stays -1 until SetUp forks, which tells TearDown that there is no process to stop.
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST_F(RegistrationEndToEndTest, ACodeFromTheLogRegistersAnAccountThatTheClientSignsInWith) {
  const std::string mobile = "13812345678";
  CommandAttrs ask;
  ask.set("mobileNumber", mobile).set("uuid", "tablet");
  ASSERT_EQ(send("HMTMobileVerify", ask).ret(), 0);
  const std::string code = codeFromLog(mobile);
  ASSERT_EQ(code.size(), 6u) << readAll(dir_ / "service.log");
  CommandAttrs check;
  check.set("mobileNumber", mobile).set("verifyCode", code);
  ASSERT_EQ(send("HMTMobileCheckVerify", check).ret(), 0);
  CommandAttrs reg;
  // The registration carries the digest, while the login manager below is handed the password as
  // typed. The sign-in succeeds only if what the client derives from it matches this digest.
  reg.set("mobileNumber", mobile).set("nickName", "平板新用户").set("password", sample::md5Hex("tablet-pass-1"))
      .set("noAutoLogin", std::int8_t{1});
  Answer registered = send("HMTRegister", reg);
  ASSERT_EQ(registered.ret(), 0);
  EXPECT_FALSE(registered.body->has("sid"));  // no sign-in asked for

  // The client's login manager: the number typed as the account.
  routeTo(static_cast<std::uint16_t>(port_));
  service()->LoginManagerSendRequest(mobile, "tablet-pass-1");
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  // Compares the whole list, so a failure event or a second event would fail the test, not just a
  // missing success.
  ASSERT_EQ(recorder_->events, std::vector<std::string>{"success"});
  EXPECT_EQ(NRConfig::unOfCurrentUser(), mobile);
  const auto sid = NRConfig::sidOfCurrentUser();
  EXPECT_TRUE(sid && !sid->empty());
  EXPECT_EQ(readAll(dir_ / "service.log").find("tablet-pass-1"), std::string::npos);
}

}  // namespace
}  // namespace sample_test

// The upload of the user log against the loopback command server: the
// server's switch in the answers, the 60-second rule on the virtual clock,
// what is left of the log afterwards, and the log-report check that follows.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CrashTestSupport.h"
#include "LogReportTestSupport.h"
#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/core/UserDefaults.h"
#include "settings_diagnostics/NRLogEngineBase.h"
#include "settings_diagnostics/NRUpdatingLog.h"

namespace {

namespace fs = std::filesystem;
using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::core::Date;
using pf::core::NetworkStatus;
using pf::core::Reachability;
using pf::core::Value;
using protocol_test::pumpMainUntil;

constexpr double kUserLogT0 = 1'700'000'000;
constexpr const char* kUserLogDateKey = "KeyForUploadUserLogDate";
constexpr const char* kUserLogSwitchKey = "KeyForUploadUserLog";

// Every answer's envelope carries the server's switch for the user log; an
// answer without it turns the upload off.
AnswerPacket askingForUserLog(AnswerPacket answer = {}) {
  answer.envelope().set("switch", static_cast<std::int16_t>(1));
  return answer;
}

fs::path userLogPath() { return fs::path(pf::core::Paths::caches()) / kNRUpdatingLogFile; }

// "ipData" naming the loopback server for the command servers (selector 1)
// and for the upload servers (selector 4), where "uploadUserLog" goes.
pf::core::Bytes commandAndUploadIpData(std::uint16_t port) {
  const auto hi = static_cast<std::uint8_t>(port >> 8), lo = static_cast<std::uint8_t>(port & 0xff);
  return {2, 0, 1, 1, 127, 0, 0, 1, 0, 0, hi, lo, 0, 4, 1, 127, 0, 0, 1, 0, 0, hi, lo};
}

class UserLogUploadTest : public log_test::LogReportTest {
 protected:
  void SetUp() override {
    LogReportTest::SetUp();
    config_->setIpList(commandAndUploadIpData(server_.port()));
    clock_ = std::make_shared<pf::core::VirtualClock>(Date{kUserLogT0});
    scopedClock_.emplace(clock_);
    NRUpdatingLog::closeLogFile();
    fs::remove(userLogPath());
    // Whatever an earlier test left running has ended.
    ASSERT_TRUE(pumpMainUntil([] { return !NRUpdatingLog::shareInstance()->isUploading(); }));
    server_.setCommandHandler("uploadUserLog",
                              [](const nrtest::CommandRecord&) { return CommandReply::answer(askingForUserLog()); });
    server_.setCommandHandler("vylStatReport2",
                              [](const nrtest::CommandRecord&) { return CommandReply::answer(askingForUserLog()); });
  }

  void TearDown() override {
    server_.release();
    pumpMainUntil([] { return !NRUpdatingLog::shareInstance()->isUploading(); });
    // The shared manager outlives the test: its crash upload ends here and
    // its switch goes back off.
    if (auto engine = NRLogManager::shareManager()->getEngineWithType(3)) {
      EXPECT_TRUE(pumpMainUntil([&] { return !engine->isUploading(); }));
    }
    if (crashUploadsOn_) serveCrashConfig(0, 0);
    NRUpdatingLog::closeLogFile();
    scopedClock_.reset();
    LogReportTest::TearDown();
  }

  // The shared log manager takes a configuration from the server; the answer
  // carries the envelope's switch for the user log.
  void serveCrashConfig(std::int8_t reportSwitch, std::int16_t userLogSwitch) {
    server_.setCommandHandler("getVylCfgInfo", [=](const nrtest::CommandRecord&) {
      auto answer = log_test::cfgAnswer({log_test::wireCfg(3, 20480, 1, 1, 60, reportSwitch)});
      answer.envelope().set("switch", userLogSwitch);
      return CommandReply::answer(answer);
    });
    auto manager = NRLogManager::shareManager();
    manager->getCfgInfoArr();
    ASSERT_TRUE(pumpMainUntil([&] { return !manager->isRequestingConfig(); }));
    crashUploadsOn_ = reportSwitch != 0;
  }

  void advance(double seconds) { clock_->advance(seconds); }

  std::vector<std::optional<std::string>> userLogUploads() const {
    std::vector<std::optional<std::string>> out;
    for (const auto& c : commandsNamed("uploadUserLog")) {
      EXPECT_TRUE(c.body);
      out.push_back(c.body ? c.body->string("data") : std::nullopt);
    }
    return out;
  }

  // Runs tryUploadLog and waits for the upload it started, if any, to be answered.
  void tryAndSettle() {
    NRUpdatingLog::tryUploadLog();
    ASSERT_TRUE(pumpMainUntil([] { return !NRUpdatingLog::shareInstance()->isUploading(); }));
  }

  std::optional<double> storedDate() const {
    const Value v = config_->defaults()->objectForKey(kUserLogDateKey);
    return v.date() ? std::optional<double>(v.date()->secondsSince1970) : std::nullopt;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::optional<pf::core::ScopedClock> scopedClock_;
  bool crashUploadsOn_ = false;
};

TEST_F(UserLogUploadTest, UploadIsAllowedBySwitchAndOnlyMoreThanSixtySecondsAfterTheLast) {
  struct Row {
    bool on;
    std::optional<double> lastUploadAgo;  // seconds before now; none: no date stored
    bool allowed;
  };
  const std::vector<Row> rows = {
      {false, std::nullopt, false}, {false, 3600, false}, {true, std::nullopt, true}, {true, 30, false},
      {true, 60, false},            {true, 60.5, true},   {true, 3600, true},       {true, -10, false},
  };
  for (const auto& r : rows) {
    config_->setUploadUserLogFlag(r.on);
    config_->defaults()->removeObjectForKey(kUserLogDateKey);
    if (r.lastUploadAgo) config_->defaults()->setObject(Value(Date{kUserLogT0 - *r.lastUploadAgo}), kUserLogDateKey);
    EXPECT_EQ(NRConfig::canUploadUserLogNow(), r.allowed)
        << "switch " << r.on << ", last upload " << r.lastUploadAgo.value_or(-1) << " s ago";
  }
  // A stored value that is not a date counts as none.
  config_->setUploadUserLogFlag(true);
  config_->defaults()->setObject(Value("yesterday"), kUserLogDateKey);
  EXPECT_TRUE(NRConfig::canUploadUserLogNow());
  NRConfig::saveUploadUserLogDate();
  EXPECT_EQ(storedDate(), std::optional<double>(kUserLogT0));
  EXPECT_FALSE(NRConfig::canUploadUserLogNow());
}

// The server turns the upload on in an answer's envelope; the log goes out
// over Wi-Fi with "uploadUserLog", the crash report with the check that
// follows; lines written while the upload waits for its answer stay for the
// next one, which the 60-second rule holds back until more than a minute
// has passed.
TEST_F(UserLogUploadTest, SwitchedOnByTheServerTheLogGoesOutAndLaterLinesStay) {
  log_test::writeFile(tmpPath("crash_2026_01_01_00_00_00.log"), "Exception Code: SIGSEGV,SEGV_MAPERR\n");
  serveCrashConfig(1, 1);
  ASSERT_TRUE(config_->defaults()->boolForKey(kUserLogSwitchKey));

  writeUpdatingLog("8:%d", -1001);
  writeUpdatingLog("7");
  server_.setCommandHandler("uploadUserLog", [](const nrtest::CommandRecord&) {
    return CommandReply::answer(askingForUserLog()).holdBeforeHead(nrtest::HttpHold::untilReleased());
  });
  NRUpdatingLog::tryUploadLog();
  ASSERT_TRUE(pumpMainUntil([&] { return commandsNamed("uploadUserLog").size() == 1; }));
  EXPECT_EQ(userLogUploads(), (std::vector<std::optional<std::string>>{"1700000000|8:-1001\n1700000000|7\n"}));
  const auto upload = commandsNamed("uploadUserLog").front();
  EXPECT_EQ(upload.servantName, "DivezOderUzadez");
  // The check after it sent the crash report.
  ASSERT_TRUE(pumpMainUntil([&] { return commandsNamed("vylStatReport2").size() == 1; }));

  // While the answer is held: a new line, and a second try sends nothing.
  advance(5);
  writeUpdatingLog("8:%d", 3);
  NRUpdatingLog::tryUploadLog();
  EXPECT_TRUE(NRUpdatingLog::shareInstance()->isUploading());
  server_.release();
  ASSERT_TRUE(pumpMainUntil([] { return !NRUpdatingLog::shareInstance()->isUploading(); }));
  EXPECT_EQ(userLogUploads().size(), 1u);
  EXPECT_EQ(storedDate(), std::optional<double>(kUserLogT0 + 5));
  EXPECT_EQ(crash_test::readText(userLogPath()), "1700000005|8:3\n");

  // Sixty seconds after the answer nothing goes; a moment later the rest does.
  server_.setCommandHandler("uploadUserLog",
                            [](const nrtest::CommandRecord&) { return CommandReply::answer(askingForUserLog()); });
  ASSERT_TRUE(config_->defaults()->boolForKey(kUserLogSwitchKey));
  advance(60);
  tryAndSettle();
  EXPECT_EQ(userLogUploads().size(), 1u);
  EXPECT_EQ(crash_test::readText(userLogPath()), "1700000005|8:3\n");
  advance(1);
  tryAndSettle();
  EXPECT_EQ(userLogUploads(),
            (std::vector<std::optional<std::string>>{"1700000000|8:-1001\n1700000000|7\n", "1700000005|8:3\n"}));
  EXPECT_FALSE(fs::exists(userLogPath()));
  EXPECT_EQ(storedDate(), std::optional<double>(kUserLogT0 + 66));
  // The next line starts a new log.
  writeUpdatingLog("1");
  EXPECT_EQ(crash_test::readText(userLogPath()), "1700000066|1\n");
}

// Whatever the answer, the date is stored and the lines that were sent leave the log.
TEST_F(UserLogUploadTest, AFailedUploadStillEndsTheRound) {
  struct Row {
    const char* name;
    CommandReply reply;
  };
  const std::vector<Row> rows = {
      {"refused by the command", CommandReply::answer(askingForUserLog(AnswerPacket().ret(-1)))},
      {"refused by the envelope", CommandReply::answer(askingForUserLog(AnswerPacket().iRet(9)))},
      {"HTTP 500", CommandReply::httpError(500)},
  };
  for (const auto& r : rows) {
    config_->setUploadUserLogFlag(true);
    config_->defaults()->removeObjectForKey(kUserLogDateKey);
    writeUpdatingLog("8:%d", 1);
    const std::size_t before = userLogUploads().size();
    server_.setCommandHandler("uploadUserLog", [reply = r.reply](const nrtest::CommandRecord&) { return reply; });
    tryAndSettle();
    // (The transport may try a failing command more than once.)
    EXPECT_GT(userLogUploads().size(), before) << r.name;
    EXPECT_EQ(storedDate(), std::optional<double>(kUserLogT0)) << r.name;
    EXPECT_FALSE(fs::exists(userLogPath())) << r.name;
  }
}

// Without Wi-Fi, or without the server's switch, nothing is sent: the log is
// closed and kept, unless it has grown past 20 MiB.
TEST_F(UserLogUploadTest, WithoutUploadALogOverTwentyMiBIsDeleted) {
  struct Row {
    NetworkStatus network;
    bool on;
    std::uintmax_t size;
    bool kept;
  };
  const std::uintmax_t limit = static_cast<std::uintmax_t>(kNRUpdatingLogMaxSize);
  const std::vector<Row> rows = {
      {NetworkStatus::ReachableViaWWAN, true, limit, true},
      {NetworkStatus::ReachableViaWWAN, true, limit + 1, false},
      {NetworkStatus::ReachableViaWiFi, false, limit, true},
      {NetworkStatus::ReachableViaWiFi, false, limit + 1, false},
      {NetworkStatus::NotReachable, true, 64, true},
  };
  for (const auto& r : rows) {
    Reachability::setStatus(r.network);
    config_->setUploadUserLogFlag(r.on);
    writeUpdatingLog("7");
    // A sparse file of the size; the open handle is closed by the try.
    fs::resize_file(userLogPath(), r.size);
    tryAndSettle();
    EXPECT_EQ(fs::exists(userLogPath()), r.kept) << "size " << r.size << ", switch " << r.on;
    if (r.kept) {
      EXPECT_EQ(fs::file_size(userLogPath()), r.size);
    }
    fs::remove(userLogPath());
  }
  EXPECT_TRUE(userLogUploads().empty());
  EXPECT_FALSE(storedDate());
}

// The end of a crash-log upload deletes the file its request names, and the
// log-report check runs again.
TEST_F(UserLogUploadTest, CrashLogFinishDeletesTheNamedFileAndChecksAgain) {
  serveCrashConfig(1, 0);
  const fs::path sent = tmpPath("sent_crash.log");
  log_test::writeFile(sent, "sent");
  log_test::writeFile(tmpPath("crash_2026_02_01_00_00_00.log"), "Exception Code: SIGABRT\n");
  auto request = std::make_shared<NRUploadCrashLogRequest>();
  request->setLogFile(sent.string());
  auto response = std::make_shared<NRUploadCrashLogResponse>();
  response->setRequest(request);
  NRUpdatingLog::shareInstance();
  pf::core::NotificationCenter::defaultCenter().post(kNRNotificationForUpdateCrashLogFinish, Value(response));
  EXPECT_FALSE(fs::exists(sent));
  ASSERT_TRUE(pumpMainUntil([&] { return commandsNamed("vylStatReport2").size() == 1; }));
}

}  // namespace

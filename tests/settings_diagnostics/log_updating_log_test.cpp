// The user log file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CrashTestSupport.h"
#include "foundation/AppRecords.h"
#include "LogReportTestSupport.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "settings_diagnostics/NRLogEngineBase.h"
#include "settings_diagnostics/NRUpdatingLog.h"

namespace fs = std::filesystem;

namespace {

// Covers the user log, a text file in the caches folder to which writeUpdatingLog adds one line
// per call, and the crash report check started through NRUpdatingLog. The log's file handle stays
// open between calls, so the first fixture closes it around each test. The second fixture goes
// through the shared NRLogManager, whose configuration outlives a test and has to be reset first.
fs::path logPath() { return fs::path(pf::core::Paths::caches()) / kNRUpdatingLogFile; }

class UpdatingLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closing comes before removing: with a handle still open, later lines could go to the deleted
    // file and never show up under its path.
    NRUpdatingLog::closeLogFile();
    fs::remove(logPath());
  }
  void TearDown() override { NRUpdatingLog::closeLogFile(); }
};

TEST_F(UpdatingLogTest, LinesCarryTheTimeAndFollowEarlierOnes) {
  log_test::writeFile(logPath(), "1600000000|1\n");
  // The fraction is cut off, not rounded: .75 still gives 1700000000 in the line.
  pf::core::ScopedClock clock(std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'700'000'000.75}));
  writeUpdatingLog("8:%d", -1001);
  // The cast holds because the line above has just made a VirtualClock the current clock.
  auto* virtualClock = static_cast<pf::core::VirtualClock*>(pf::core::Clock::current().get());
  virtualClock->advance(42);
  writeUpdatingLog("8:%d", 3);
  writeUpdatingLog("7");
  // Each line is on disk as soon as it is written.
  EXPECT_EQ(crash_test::readText(logPath()), "1600000000|1\n1700000000|8:-1001\n1700000042|8:3\n1700000042|7\n");
}

TEST_F(UpdatingLogTest, FirstLineCreatesTheFile) {
  writeUpdatingLog("1");
  const std::string text = crash_test::readText(logPath());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.substr(text.find('|')), "|1\n");
  // The real clock runs here, so the test cannot name the time; it checks that nothing but digits
  // stands before the bar.
  EXPECT_EQ(text.find_first_not_of("0123456789"), text.find('|'));
}

TEST_F(UpdatingLogTest, UnwritableFolderDropsTheLineQuietly) {
  // The log's place is taken by a folder, so the file cannot be opened.
  fs::create_directories(logPath());
  writeUpdatingLog("8:%d", 1);
  EXPECT_EQ(NRUpdatingLog::logFile(), nullptr);
  // A failed open is not remembered: once the folder is gone, the next line creates the file.
  fs::remove(logPath());
  writeUpdatingLog("8:%d", 2);
  EXPECT_NE(crash_test::readText(logPath()).find("|8:2\n"), std::string::npos);
}

class UploadingCrashLogTest : public log_test::LogReportTest {};

TEST_F(UploadingCrashLogTest, OnlyRunsTheCheckOfTheSharedManager) {
  log_test::writeFile(tmpPath("crash_2026_01_01_00_00_00.log"), "report");
  auto manager = NRLogManager::shareManager();
  // A request still on its way could otherwise be answered later and replace the configuration set
  // below.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !manager->isRequestingConfig(); }));
  // The shared manager may have heard other tests' configurations: it takes
  // the built-in one (every upload off) again.
  server_.setCommandHandler("getVylCfgInfo", [](const nrtest::CommandRecord&) {
    std::vector<brisel::VylCfgInfo> builtIn;
    for (const auto& c : NRLogManager::builtInConfig())
      builtIn.push_back(log_test::wireCfg(c->type(), c->fileSize(), c->tryNum(), c->netSwitch(), c->callInter(),
                                          c->reportSwitch()));
    return nrtest::CommandReply::answer(log_test::cfgAnswer(builtIn));
  });
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !manager->getEngineWithType(3)->isUploading(); }));
  // This asks the server again, and the handler above answers with the built-in values.
  manager->getCfgInfoArr();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !manager->isRequestingConfig(); }));
  NRUpdatingLog::shareInstance()->uploadingCrashLog();
  // Work queued on the main loop gets its turn first, so an upload started by mistake would show
  // in the checks below.
  protocol_test::flushMain();
  // Built-in configuration: the check sends nothing.
  EXPECT_TRUE(commandsNamed("vylStatReport2").empty());
  EXPECT_FALSE(manager->getEngineWithType(3)->isUploading());
  EXPECT_TRUE(fs::exists(tmpPath("crash_2026_01_01_00_00_00.log")));
}

}  // namespace

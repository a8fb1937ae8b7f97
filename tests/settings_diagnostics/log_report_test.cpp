// The log-report configuration and the crash-report engine against the
// loopback command server.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CrashTestSupport.h"
#include "LogReportTestSupport.h"
#include "foundation/AppRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Device.h"
#include "pf/core/PropertyList.h"
#include "pf/core/Reachability.h"
#include "pf/core/UserDefaults.h"
#include "settings_diagnostics/NRCrashLogEngine.h"
#include "settings_diagnostics/NRLogEngineBase.h"

using log_test::cfgAnswer;
using log_test::wireCfg;
using log_test::writeFile;
using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::core::NetworkStatus;
using pf::core::Reachability;
using protocol_test::pumpMainUntil;

namespace fs = std::filesystem;

namespace {

// Runs NRLogManager and its crash engine against a loopback server. A test sets what the server
// answers to "getVylCfgInfo" (the configuration) and "vylStatReport2" (an upload), starts a
// manager and runs checks. It then judges by the commands the server recorded and by which report
// files are left in the temporary folder. The configuration answer has to be in place before
// startManager(), because starting already asks for it. CfgValues flattens an entry to plain
// numbers, so whole lists compare with ==.
struct CfgValues {
  int type, fileSize, tryNum, netSwitch, callInter, reportSwitch;
  bool operator==(const CfgValues&) const = default;
};

// The braces fill CfgValues by position, so the getters must stay in the order of its fields; a
// swap of two would still compile.
std::vector<CfgValues> valuesOf(const NRLogManager::ConfigList& list) {
  std::vector<CfgValues> out;
  for (const auto& c : list)
    out.push_back({c->type(), c->fileSize(), c->tryNum(), c->netSwitch(), c->callInter(), c->reportSwitch()});
  return out;
}

// The last number of each entry is the report switch. It is 0 throughout, so no upload is wanted
// until the server says otherwise.
const std::vector<CfgValues> kBuiltIn = {{1, 102400, 0, 1, 3600, 0}, {2, 10240, 0, 1, 3600, 0},
                                         {3, 20480, 0, 1, 3600, 0},  {4, 5120, 0, 1, 3600, 0},
                                         {5, 1024, 3, 1, 3600, 0}};

class LogManagerTest : public log_test::LogReportTest {
 protected:
  // The server's configuration: crash reports wanted, with the given network
  // switch and retry count.
  void serveConfig(std::int8_t netSwitch, std::int8_t tryNum) {
    // The values are captured by copy because the handler runs after serveConfig has returned.
    server_.setCommandHandler("getVylCfgInfo", [=](const nrtest::CommandRecord&) {
      return CommandReply::answer(cfgAnswer({wireCfg(1, 4096, 0, 0, 60, 0), wireCfg(3, 20480, tryNum, netSwitch, 60, 1)}));
    });
  }
  void acceptUploads() {
    server_.setCommandHandler("vylStatReport2", [](const nrtest::CommandRecord&) { return CommandReply::answer(); });
  }
  // Runs one check and waits for its upload, when there is one, to be answered.
  void check(const std::shared_ptr<NRLogManager>& manager) {
    // The check returns before an upload is answered, and the answer needs the main loop, hence
    // the pumping. With nothing to send, isUploading() is already false and the wait ends at once.
    // A failed ASSERT here leaves check() but not the test that called it.
    manager->checkLogNeedToUpdate();
    auto engine = manager->getEngineWithType(3);
    ASSERT_TRUE(engine);
    EXPECT_TRUE(pumpMainUntil([&] { return !engine->isUploading(); }));
  }
  std::vector<brisel::VylStatInfo> uploads() const {
    std::vector<brisel::VylStatInfo> out;
    for (const auto& c : commandsNamed("vylStatReport2")) {
      EXPECT_TRUE(c.body);
      // A command without a body has already failed the expectation above; skipping it avoids
      // reading through an empty optional.
      if (!c.body) continue;
      EXPECT_EQ(c.body->int8("type"), std::optional<std::int8_t>(3));
      auto data = c.body->structure<brisel::VylStatInfo>("vylData");
      EXPECT_TRUE(data);
      if (data) out.push_back(*data);
    }
    return out;
  }
};

TEST_F(LogManagerTest, BuiltInConfigurationUntilTheFirstAnswerAndNothingIsSent) {
  // A report is waiting, so the lack of an upload below is due to the configuration and not to an
  // empty folder.
  writeFile(tmpPath("crash_2026_01_01_00_00_00.log"), "Exception Code: SIGSEGV,SEGV_MAPERR\n");
  auto manager = startManager();
  EXPECT_EQ(commandsNamed("getVylCfgInfo").size(), 1u);
  EXPECT_EQ(valuesOf(manager->cfgInfoArr()), kBuiltIn);
  auto engine = manager->getEngineWithType(3);
  ASSERT_TRUE(engine);
  EXPECT_FALSE(engine->isServerNeedUpload());
  EXPECT_TRUE(engine->isOnlyUploadWhenWiFi());
  // Only the crash engine exists.
  for (int type : {1, 2, 4, 5}) EXPECT_FALSE(manager->getEngineWithType(type)) << type;
  EXPECT_TRUE(manager->getEngineWithType(3 + 256)) << "the low 8 bits form the key";

  check(manager);
  EXPECT_TRUE(commandsNamed("vylStatReport2").empty());
  EXPECT_TRUE(fs::exists(tmpPath("crash_2026_01_01_00_00_00.log")));
  // The built-in list is not written to the configuration file.
  EXPECT_FALSE(fs::exists(configPath()));
}

TEST_F(LogManagerTest, AnswerIsStoredAndReadBackOnTheNextStart) {
  serveConfig(1, 2);
  auto manager = startManager();
  // The answer replaces the list and is not merged into it: two entries remain where the built-in
  // configuration has five.
  const std::vector<CfgValues> served = {{1, 4096, 0, 0, 60, 0}, {3, 20480, 2, 1, 60, 1}};
  EXPECT_EQ(valuesOf(manager->cfgInfoArr()), served);
  auto engine = manager->getEngineWithType(3);
  ASSERT_TRUE(engine);
  EXPECT_TRUE(engine->isServerNeedUpload());
  EXPECT_TRUE(engine->isOnlyUploadWhenWiFi());
  EXPECT_EQ(engine->errorNeedTryCount(), 2);
  EXPECT_EQ(engine->logFileMaxSize(), 20480);
  EXPECT_EQ(engine->uploadPeriod(), 60);
  EXPECT_EQ(engine->notificationName(), "NotificationOfVylStatReport23");

  // The file: one dictionary of numbers per entry, and the version stored.
  auto stored = pf::core::readPropertyListFile(configPath().string());
  ASSERT_TRUE(stored && stored->array());
  ASSERT_EQ(stored->array()->size(), 2u);
  const auto& second = (*stored->array())[1];
  EXPECT_EQ(second["type"].toInt64(), 3);
  EXPECT_EQ(second["fileSize"].toInt64(), 20480);
  EXPECT_EQ(second["tryNum"].toInt64(), 2);
  EXPECT_EQ(second["netSwitch"].toInt64(), 1);
  EXPECT_EQ(second["callInter"].toInt64(), 60);
  EXPECT_EQ(second["reportSwitch"].toInt64(), 1);
  // The version is kept in the user defaults, apart from the file with the entries.
  EXPECT_EQ(config_->defaults()->stringForKey(kNRLogReportVersionKey), std::optional<std::string>("2.8.0"));

  // Next start: the server does not answer usefully; the stored entries hold.
  server_.setCommandHandler("getVylCfgInfo", [](const nrtest::CommandRecord&) {
    return CommandReply::answer(AnswerPacket().ret(1));
  });
  // The first manager is released before the next one starts, so the next has to take the entries
  // from storage.
  manager.reset();
  auto next = startManager();
  EXPECT_EQ(valuesOf(next->cfgInfoArr()), served);
  EXPECT_TRUE(next->getEngineWithType(3)->isServerNeedUpload());
}

TEST_F(LogManagerTest, RefusedOrMalformedAnswersLeaveTheConfigurationAlone) {
  const std::vector<CfgValues> stored = {{3, 100, 1, 0, 5, 1}};
  {
    // The network switch is not set here and is expected to read as 0, the fourth number in
    // "stored".
    auto e = std::make_shared<NRDataVylCfgInfo>();
    e->setType(3);
    e->setFileSize(100);
    e->setTryNum(1);
    e->setCallInter(5);
    e->setReportSwitch(1);
    NRLogManager::setLogReportConfigArr({e});
  }
  // The file's text is taken before the first answer and compared after each case, so a rewrite
  // with other content would show.
  const std::string before = crash_test::readText(configPath());
  const struct {
    const char* name;
    std::function<CommandReply()> reply;
  } cases[] = {
      {"ret", [] { return CommandReply::answer(cfgAnswer({wireCfg(3, 1, 1, 1, 1, 0)}).ret(3)); }},
      {"iRet", [] { return CommandReply::answer(cfgAnswer({wireCfg(3, 1, 1, 1, 1, 0)}).iRet(-2)); }},
      {"empty list", [] { return CommandReply::answer(cfgAnswer({})); }},
      {"no list", [] { return CommandReply::answer(); }},
      {"garbage list",
       [] {
         AnswerPacket a;
         qor::AttrMap map = a.body().map();
         // Just the encoded list is swapped for bytes that do not form one. The answer around it
         // stays intact, so the case tests the decoding of the list itself.
         map["vylcfgList"]["list<" + brisel::VylCfgInfo::className() + ">"] = qor::Bytes{0x09, 0xff, 0x13};
         a.body() = nrtest::CommandAttrs(std::move(map));
         return CommandReply::answer(a);
       }},
      {"http error", [] { return CommandReply::httpError(500); }},
  };
  for (const auto& c : cases) {
    server_.setCommandHandler("getVylCfgInfo", [&](const nrtest::CommandRecord&) { return c.reply(); });
    auto manager = startManager();
    EXPECT_EQ(valuesOf(manager->cfgInfoArr()), stored) << c.name;
    // The refused lists carry report switch 0, so taking over one of them would turn this false.
    EXPECT_TRUE(manager->getEngineWithType(3)->isServerNeedUpload()) << c.name;
    EXPECT_EQ(crash_test::readText(configPath()), before) << c.name;
  }
}

TEST_F(LogManagerTest, ChildCrashReportIsUploadedOverWifiOnlyAndRemovedOnceAccepted) {
  // The child gets the same home folder as this process, so its report lands in the temporary
  // folder that the manager searches.
  const auto child = crash_test::runChild(pf::core::Paths::home(), {"null"});
  // The child must really die of the signal. Had the write through null not killed it, it would
  // have returned 3.
  ASSERT_TRUE(WIFSIGNALED(child.status));
  auto reports = crash_test::reportsIn(pf::core::Paths::tmp());
  ASSERT_EQ(reports.size(), 1u);
  // The text is read now because the accepted upload deletes the file.
  const std::string report = crash_test::readText(reports[0]);

  serveConfig(1, 1);
  acceptUploads();
  auto manager = startManager();

  Reachability::setStatus(NetworkStatus::ReachableViaWWAN);
  check(manager);
  // The configuration sets the network switch to 1, so over the mobile network the report is held
  // back and stays on disk.
  EXPECT_TRUE(commandsNamed("vylStatReport2").empty());
  EXPECT_TRUE(fs::exists(reports[0]));

  Reachability::setStatus(NetworkStatus::ReachableViaWiFi);
  check(manager);
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 1u);
  const auto& info = sent[0];
  EXPECT_EQ(info.eventList, qor::Bytes(report.begin(), report.end()));
  EXPECT_EQ(info.exceptionType, "SIGSEGV,SEGV_MAPERR");
  EXPECT_EQ(info.exceptionAddress, "0x0");
  EXPECT_EQ(info.threadName, "Crashed Thread: 0");
  // rfind with position 0 finds a match at the very start or not at all, so this tests how the
  // stack begins.
  EXPECT_EQ(info.callStack.rfind("0  settings_diagnostics_crash_child ", 0), 0u) << info.callStack;
  // The child died of a signal, not of a C++ exception, so there is no reason text to take the
  // cause from.
  EXPECT_EQ(info.causeBy, "unknown");
  // A date that cannot be read gives 0, so this bound shows that the report's own date line was
  // understood.
  EXPECT_GT(info.crashTime, 1'700'000'000);
  EXPECT_EQ(info.productId, "local.microblog.pad");
  EXPECT_EQ(info.uuid, std::string(kNRFallbackBuildGUID) + "-1.0");
  EXPECT_EQ(info.osVer.rfind(pf::core::Device::model() + ";Linux ", 0), 0u) << info.osVer;
  EXPECT_FALSE(fs::exists(reports[0]));

  // Nothing left: the next check sends nothing.
  check(manager);
  // The count covers the whole test, so 1 means that the last check added nothing.
  EXPECT_EQ(commandsNamed("vylStatReport2").size(), 1u);
}

TEST_F(LogManagerTest, WithoutTheWifiSwitchAnyNetworkWillDo) {
  // The text "x" has none of the report's fields. It is uploaded all the same, so sending does not
  // depend on what the parser finds.
  writeFile(tmpPath("crash_2026_01_01_00_00_00.log"), "x");
  serveConfig(0, 1);
  acceptUploads();
  auto manager = startManager();
  Reachability::setStatus(NetworkStatus::ReachableViaWWAN);
  check(manager);
  EXPECT_EQ(commandsNamed("vylStatReport2").size(), 1u);
  EXPECT_FALSE(fs::exists(tmpPath("crash_2026_01_01_00_00_00.log")));
}

TEST_F(LogManagerTest, ThreeReportsGoNewestFirstOnePerCheck) {
  const auto base = fs::file_time_type::clock::now();
  const char* names[] = {"crash_a.log", "crash_b.log", "crash_c.log"};
  const int ages[] = {20, 0, 10};  // b is the newest, then c, then a
  for (int i = 0; i < 3; ++i) {
    writeFile(tmpPath(names[i]), names[i]);
    // The times are set by hand because files written in quick succession could share one. The
    // order by age (b, c, a) differs from the order by name, so sorting by name would fail the
    // test.
    fs::last_write_time(tmpPath(names[i]), base - std::chrono::seconds(ages[i]));
  }
  // Not reports: another extension, another name.
  writeFile(tmpPath("crash_d.txt"), "no");
  writeFile(tmpPath("other.log"), "no");
  serveConfig(1, 1);
  acceptUploads();
  auto manager = startManager();
  // One check more than there are reports: the fourth must find nothing to send.
  for (int i = 0; i < 4; ++i) check(manager);
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(std::string(sent[0].eventList.begin(), sent[0].eventList.end()), "crash_b.log");
  EXPECT_EQ(std::string(sent[1].eventList.begin(), sent[1].eventList.end()), "crash_c.log");
  EXPECT_EQ(std::string(sent[2].eventList.begin(), sent[2].eventList.end()), "crash_a.log");
  for (const char* n : names) EXPECT_FALSE(fs::exists(tmpPath(n))) << n;
  EXPECT_TRUE(fs::exists(tmpPath("crash_d.txt")));
  EXPECT_TRUE(fs::exists(tmpPath("other.log")));
}

TEST_F(LogManagerTest, RefusedUploadKeepsTheReportAndTheNextCheckSendsItAgain) {
  writeFile(tmpPath("crash_1.log"), "first report");
  serveConfig(1, 1);
  auto manager = startManager();
  server_.setCommandHandler("vylStatReport2", [](const nrtest::CommandRecord&) {
    return CommandReply::answer(AnswerPacket().ret(7));
  });
  check(manager);
  EXPECT_TRUE(fs::exists(tmpPath("crash_1.log")));
  acceptUploads();
  check(manager);
  auto sent = uploads();
  ASSERT_EQ(sent.size(), 2u);
  // The second attempt carries the same bytes, read from the file that the refusal left in place.
  EXPECT_EQ(sent[0].eventList, sent[1].eventList);
  EXPECT_FALSE(fs::exists(tmpPath("crash_1.log")));
}

TEST_F(LogManagerTest, AcceptedUploadDeletesTheReportSentNotANewerOne) {
  // The accepted report is the one sent, even when a newer one arrived meanwhile.
  writeFile(tmpPath("crash_old.log"), "old");
  serveConfig(1, 1);
  auto manager = startManager();
  server_.setCommandHandler("vylStatReport2", [&](const nrtest::CommandRecord&) {
    // The new file appears after the upload was sent and before its answer. An engine that looked
    // up the newest report again on the answer would delete crash_new.log unsent.
    writeFile(tmpPath("crash_new.log"), "new");
    return CommandReply::answer();
  });
  check(manager);
  EXPECT_FALSE(fs::exists(tmpPath("crash_old.log")));
  EXPECT_TRUE(fs::exists(tmpPath("crash_new.log")));
}

TEST_F(LogManagerTest, TransportRetriesUpToTheConfiguredCount) {
  // A count of 3 allows the first attempt and three retries, so three drops still end in delivery
  // on the fourth. A count of 0 still gives one retry, so a single drop is survived. With a count
  // of 1, two drops use up both attempts and the report stays.
  const struct {
    std::int8_t tryNum;
    int drops;
    bool delivered;
  } cases[] = {{3, 3, true}, {0, 1, true}, {1, 2, false}};
  for (const auto& c : cases) {
    writeFile(tmpPath("crash_r.log"), "retry me");
    serveConfig(1, c.tryNum);
    auto manager = startManager();
    // The server's record keeps the commands of earlier cases, so each case counts from here.
    const std::size_t before = commandsNamed("vylStatReport2").size();
    // The counter is shared, so it goes on counting even if the handler is copied.
    auto calls = std::make_shared<std::atomic<int>>(0);
    server_.setCommandHandler("vylStatReport2", [calls, drops = c.drops](const nrtest::CommandRecord&) {
      return ++*calls <= drops ? CommandReply::dropped() : CommandReply::answer();
    });
    check(manager);
    EXPECT_EQ(fs::exists(tmpPath("crash_r.log")), !c.delivered) << int(c.tryNum);
    // A delivered case has one command more than its drops, the accepted one; a failed case has
    // just the dropped ones.
    EXPECT_EQ(commandsNamed("vylStatReport2").size() - before,
              static_cast<std::size_t>(c.delivered ? c.drops + 1 : c.drops))
        << int(c.tryNum);
    // The undelivered case leaves its file behind. Removing a file that is already gone is no
    // error, so this line suits both outcomes.
    fs::remove(tmpPath("crash_r.log"));
  }
}

}  // namespace

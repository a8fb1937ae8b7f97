#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <set>
#include <thread>
#include <vector>

#include "config_fixture.h"
#include "foundation/AccountRecords.h"
#include "no_room.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/NotificationCenter.h"
#include "../protocol/MainLoopPump.h"

namespace {

using ConfigIdentityTest = ConfigTest;

// alice added and her settings loaded.
void signInAlice() {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId("alice");
  NRConfig::addNewLoginUser(a);
  NRConfig::loadConfigByUn("alice");
}

// The keys of every "kept" notice, in the order told.
void gatherKept(const void* observer, std::vector<std::string>& told) {
  pf::core::NotificationCenter::defaultCenter().addObserver(
      observer, kNRConfigSettingsKeptNotification, [&told](const pf::core::Notification& n) {
        for (const auto& key : *n.object.array()) told.push_back(*key.string());
      });
}

NRConfig::Options device(std::string model, std::string version) {
  NRConfig::Options o;
  o.deviceModel = std::move(model);
  o.systemVersion = std::move(version);
  return o;
}

TEST_F(ConfigIdentityTest, IdentificationStringForGivenDeviceValues) {
  struct Row {
    const char* model;
    const char* version;
    std::optional<std::string> channel;
    const char* expect;
  };
  const Row rows[] = {
      {"iPad2,1", "5.1.1", std::string("10086"), "ZRVA_280/010098&NA/010098&IPH&NA&iPad2-1_OS5.1.1&10086&NA&V3"},
      {"x86_64", "6.1.0-13-amd64", std::nullopt, "ZRVA_280/010098&NA/010098&IPH&NA&x86_64_OS6.1.0-13-amd64&NA&NA&V3"},
      {"My Pad, 2", "1 2", std::string("a b,c"), "ZRVA_280/010098&NA/010098&IPH&NA&My-Pad--2_OS1-2&a-b-c&NA&V3"},
      {"%d%@", "%s", std::string("%n"), "ZRVA_280/010098&NA/010098&IPH&NA&%d%@_OS%s&%n&NA&V3"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.model);
    writeBundle("5.1.0", r.channel);
    restart(device(r.model, r.version));
    EXPECT_EQ(config_->getChannelID(), r.channel.value_or("NA"));
    EXPECT_EQ(config_->getQUA(), r.expect);
  }
}

TEST_F(ConfigIdentityTest, IdentificationStringIsBuiltOncePerProcess) {
  writeBundle("5.1.0", std::string("first"));
  restart(device("iPad3,4", "6.0"));
  const std::string qua = config_->getQUA();
  writeBundle("5.1.0", std::string("second"));
  EXPECT_EQ(config_->getQUA(), qua);
  EXPECT_EQ(config_->getChannelID(), "first");
}

TEST_F(ConfigIdentityTest, DeviceValuesComeFromTheSystemByDefault) {
  const std::string qua = config_->getQUA();
  EXPECT_EQ(qua.rfind("ZRVA_280/010098&NA/010098&IPH&NA&", 0), 0u);
  EXPECT_EQ(qua.find(' '), std::string::npos);
  EXPECT_EQ(qua.find(','), std::string::npos);
  EXPECT_NE(qua.find("_OS"), std::string::npos);
}

// A run hands out serials from where the last one's file says; the file is
// written ahead of what is handed out, so that a run killed after the file
// refused its writes (a full disk) still starts above every serial it gave:
// a serial names a draft or an unsent message, and one given twice made
// the check of a send delete another draft.
TEST_F(ConfigIdentityTest, SerialNumbersPersistAcrossRestartAndAKillAfterAFullDisk) {
  EXPECT_EQ(config_->serialNumber(), 0u);
  EXPECT_EQ(config_->serialNumber(), 1u);
  std::uint32_t highest = 1;
  {
    // Forced to disk at once: another reader sees it without a further write.
    pf::core::UserDefaults onDisk(defaultsPath());
    EXPECT_GT(onDisk.integerForKey("KeyForSerialNumber"), 1);
  }
  restart();
  std::uint32_t next = config_->serialNumber();
  EXPECT_GT(next, highest);
  highest = next;
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    // Serials handed out while the file refuses every write.
    for (int i = 0; i < 10; ++i) {
      next = config_->serialNumber();
      EXPECT_EQ(next, highest + 1);
      highest = next;
    }
    // Killed while the disk is still full: nothing more is written.
    config_.reset();
    NRConfig::setSharedInstance(nullptr);
  }
  config_ = make();
  NRConfig::setSharedInstance(config_);
  EXPECT_GT(config_->serialNumber(), highest);
}

TEST_F(ConfigIdentityTest, SerialNumbersAreNeverHandedOutTwice) {
  constexpr int kThreads = 3, kEach = 50;
  std::vector<std::vector<std::uint32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(config_->serialNumber());
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::uint32_t> all;
  for (const auto& g : got) all.insert(g.begin(), g.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(*all.rbegin(), static_cast<std::uint32_t>(kThreads * kEach - 1));
}

TEST_F(ConfigIdentityTest, TicketsBelongToTheirAccount) {
  EXPECT_FALSE(NRConfig::sidOfCurrentUser());
  NRConfig::setSid(std::string("S-alice"), "alice");
  NRConfig::setWSid(std::string("W-alice"), "alice");
  NRConfig::setSid(std::string("S-bob"), "bob");
  EXPECT_FALSE(NRConfig::sidOfCurrentUser());  // no account current

  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId("alice");
  NRConfig::addNewLoginUser(a);
  NRConfig::loadConfigByUn("alice");
  EXPECT_EQ(NRConfig::sidOfCurrentUser(), "S-alice");
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "W-alice");

  NRConfig::setWSid(std::string("W-alice-2"), "alice");
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "W-alice-2");
  NRConfig::setSid(std::nullopt, "alice");
  EXPECT_FALSE(NRConfig::sidOfCurrentUser());

  // Kept across a restart.
  restart();
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "W-alice-2");
}

// A login's tickets that a full disk keeps from the secret store still hold
// for this run; the login's writes say so at once (its end tells the user),
// and a new start, which finds none, has to log in again.
TEST_F(ConfigIdentityTest, LoginTicketsNotKeptOnAFullDiskHoldForThisRunAndAreReportedOnce) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId("alice");
  NRConfig::addNewLoginUser(a);
  NRConfig::loadConfigByUn("alice");
  store().synchronize();
  EXPECT_EQ(NRConfig::takeLoginTicketsError(), 0);
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    const int error = NRConfig::saveLoginTickets("alice", std::string("S-1"), std::string("W-1"), std::string("K-1"));
    EXPECT_TRUE(pf::core::isNoRoomError(error)) << error;
  }
  EXPECT_EQ(NRConfig::sidOfCurrentUser(), "S-1");
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "W-1");
  EXPECT_EQ(NRConfig::getKSidWith(std::string("alice")), "K-1");
  EXPECT_FALSE(config_->secrets()->stringFor("NRConfig", "KeyForKSidConfig--alice"));
  EXPECT_TRUE(pf::core::isNoRoomError(NRConfig::takeLoginTicketsError()));
  EXPECT_EQ(NRConfig::takeLoginTicketsError(), 0);  // told once

  restart();
  EXPECT_FALSE(NRConfig::sidOfCurrentUser());

  // With room again a login keeps its tickets and reports nothing.
  EXPECT_EQ(NRConfig::saveLoginTickets("alice", std::string("S-2"), std::nullopt, std::string("K-2")), 0);
  EXPECT_EQ(NRConfig::takeLoginTicketsError(), 0);
  restart();
  EXPECT_EQ(NRConfig::sidOfCurrentUser(), "S-2");
  EXPECT_EQ(NRConfig::getKSidWith(std::string("alice")), "K-2");
}

// A login told as not kept (a next start would ask for the password) is told
// kept once room comes back and a later write goes through: the tickets held
// for the run are written with it, so the next start finds them all. Told
// once; nothing while the disk still has no room.
TEST_F(ConfigIdentityTest, ALoginToldNotKeptIsToldKeptOnceALaterWriteKeepsIt) {
  signInAlice();
  store().synchronize();
  std::vector<std::string> told;
  gatherKept(this, told);
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    ASSERT_NE(NRConfig::saveLoginTickets("alice", std::string("S-1"), std::string("W-1"), std::string("K-1")), 0);
    NRConfig::noteLoginToldNotKept();
    // Still no room: a refreshed ticket is not kept either, and nothing is said.
    EXPECT_NE(NRConfig::setWSid(std::string("W-2"), "alice"), 0);
  }
  EXPECT_TRUE(told.empty());
  // Room again: the next ticket written takes the held ones with it.
  EXPECT_EQ(NRConfig::setWSid(std::string("W-3"), "alice"), 0);
  EXPECT_EQ(told, std::vector<std::string>{"str_login_not_kept"});
  EXPECT_EQ(NRConfig::setWSid(std::string("W-4"), "alice"), 0);
  EXPECT_EQ(told.size(), 1u);
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  restart();
  EXPECT_EQ(NRConfig::sidOfCurrentUser(), "S-1");
  EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "W-4");
  EXPECT_EQ(NRConfig::getKSidWith(std::string("alice")), "K-1");
}

// A settings change told as not kept waits in memory; the first write that
// goes through keeps it and tells so, once. Told at once when another write
// kept it before the tip was noted.
TEST_F(ConfigIdentityTest, ASettingToldNotKeptIsToldKeptByTheFirstWriteThatKeepsIt) {
  signInAlice();
  std::vector<std::string> told;
  gatherKept(this, told);
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(NRConfig::setSettingDataParameter(1, false, false));
    NRConfig::noteToldNotKept("setting_sound_save_fail");
    EXPECT_FALSE(NRConfig::setSettingDataParameter(1, true, false));
    NRConfig::noteToldNotKept("setting_sound_save_fail");
    EXPECT_FALSE(NRConfig::setValueForSettingKey("KeyForPictureQualityOfSetting", true, pf::core::Value(std::int64_t{1})));
    NRConfig::noteToldNotKept("setting_pic_quality_save_fail");
  }
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(NRConfig::setSettingDataParameter(2, true, false));
  EXPECT_EQ(told, (std::vector<std::string>{"setting_sound_save_fail", "setting_pic_quality_save_fail"}));
  EXPECT_TRUE(NRConfig::setSettingDataParameter(2, false, false));
  EXPECT_EQ(told.size(), 2u);
  // Kept by a write before the tip was noted: said at once.
  NRConfig::noteToldNotKept("setting_fontsize_save_fail");
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told.back(), "setting_fontsize_save_fail");
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  restart();
  EXPECT_EQ(NRConfig::valueForSettingKey("KeyForPictureQualityOfSetting", true).toInt64(), 1);
}

// Told not kept, then room again with nothing else written: the settings
// file and the held login are written a little later on their own and told
// kept, so that a kill afterwards loses neither. A try that still finds no
// room keeps nothing and is made again.
TEST_F(ConfigIdentityTest, WhatWasToldNotKeptIsWrittenSoonAfterThereIsRoomWithNoOtherWrite) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  const auto pump = [] { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30)); };
  signInAlice();
  store().synchronize();
  std::vector<std::string> told;
  gatherKept(this, told);
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(NRConfig::setValueForSettingKey("KeyForPictureQualityOfSetting", true, pf::core::Value(std::int64_t{1})));
    NRConfig::noteToldNotKept("setting_pic_quality_save_fail");
    ASSERT_NE(NRConfig::saveLoginTickets("alice", std::string("S-1"), std::string("W-1"), std::string("K-1")), 0);
    NRConfig::noteLoginToldNotKept();
    for (int i = 0; i < 2; ++i) {
      clock->advance(NRConfig::kKeepAgainSeconds);
      pump();
    }
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(store().hasUnsavedChanges());
  }
  clock->advance(NRConfig::kKeepAgainSeconds - 1);
  pump();
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(store().hasUnsavedChanges());
  clock->advance(1);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return told.size() >= 2; }, std::chrono::seconds(10)));
  EXPECT_EQ(told, (std::vector<std::string>{"setting_pic_quality_save_fail", "str_login_not_kept"}));
  EXPECT_FALSE(store().hasUnsavedChanges());
  EXPECT_NE(defaultsFileText().find("KeyForPictureQualityOfSetting"), std::string::npos);
  // Nothing waits: nothing more is written or said.
  clock->advance(NRConfig::kKeepAgainSeconds * 3);
  pump();
  EXPECT_EQ(told.size(), 2u);
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
}

// A ticket the full disk refused is reported so (as no room) while another
// thread keeps writing tickets that find room: the reason is that of the
// ticket's own write, never the other thread's success.
TEST_F(ConfigIdentityTest, ATicketNotKeptTellsItsOwnReasonWhileAnotherThreadWrites) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 16 * 1024;  // room for small tickets, none for a large one
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::atomic<bool> done{false};
  int otherFailures = 0;
  std::thread other([&] {
    for (int i = 0; !done.load(); ++i)
      if (NRConfig::setSid("S-" + std::to_string(i % 10), "bob") != 0) ++otherFailures;
  });
  const std::string large(64 * 1024, 't');
  int wrongReasons = 0;
  for (int i = 0; i < 200; ++i)
    if (!pf::core::isNoRoomError(NRConfig::setSid(large, "alice"))) ++wrongReasons;
  done = true;
  other.join();
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(wrongReasons, 0);
  EXPECT_EQ(otherFailures, 0);
}

TEST_F(ConfigIdentityTest, KsidIsStoredOnlyWithTicketAndAccount) {
  EXPECT_FALSE(NRConfig::getKSidWith(std::nullopt));
  EXPECT_FALSE(NRConfig::getKSidWith(std::string()));
  NRConfig::saveKSidWithUn("alice", "K-1");
  EXPECT_EQ(NRConfig::getKSidWith(std::string("alice")), "K-1");
  NRConfig::saveKSidWithUn("alice", "");
  EXPECT_EQ(NRConfig::getKSidWith(std::string("alice")), "K-1");
  NRConfig::saveKSidWithUn("", "K-2");
  EXPECT_FALSE(NRConfig::getKSidWith(std::string("")));
  EXPECT_EQ(config_->secrets()->stringFor("NRConfig", "KeyForKSidConfig--alice"), "K-1");
  EXPECT_FALSE(NRConfig::getKSidWith(std::string("bob")));
}

TEST_F(ConfigIdentityTest, SecretsNeverReachTheDefaultsFile) {
  NRConfig::setSid(std::string("sid-SECRET-1"), "alice");
  NRConfig::setWSid(std::string("wsid-SECRET-2"), "alice");
  NRConfig::saveKSidWithUn("alice", "ksid-SECRET-3");
  auto old = std::make_shared<NRDataAccountFromOldVer>();
  old->setUin("42");
  old->setMd5Password("digest-SECRET-4");
  NRConfig::saveAcctInfoForUinFromOldVer(old);
  NRConfig::setUin(std::string("42"), "alice");

  const std::string text = defaultsFileText();
  ASSERT_NE(text.find("alice_uin"), std::string::npos);  // the file was written
  EXPECT_EQ(text.find("SECRET"), std::string::npos);
  for (const char* key : {"alice_sid", "alice_wsid", "KeyForKSidConfig"}) {
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  }
  // The secret store's file is for the user only.
  const auto perms = std::filesystem::status(secretsPath()).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST_F(ConfigIdentityTest, SharedInstanceIsCreatedOnceAndReplaceable) {
  auto mine = NRConfig::sharedInstance();
  EXPECT_EQ(mine, config_);
  std::vector<std::shared_ptr<NRConfig>> seen(4);
  auto previous = NRConfig::setSharedInstance(nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = NRConfig::sharedInstance(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
  EXPECT_NE(seen[0], config_);
  NRConfig::setSharedInstance(previous);
  EXPECT_EQ(NRConfig::sharedInstance(), config_);
}

}  // namespace

// The per-account profile: its file, the older setting, the account switch,
// and the "updateUserSetting" fetch and upload against the command server.

#include "PrefsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <limits>

#include "../../support/no_room.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/UserDefaults.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::core::Dictionary;
using pf::core::Value;

namespace {

class UserProfileTest : public prefs_test::PrefsTest {
 protected:
  std::shared_ptr<YLUserProfileManager> profile() { return YLUserProfileManager::sharedInstance(); }

  // Sends a fetch or upload and waits until the answer was handled.
  void sync(std::uint8_t type, AnswerPacket answer) {
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(std::move(answer)));
    profile()->synchUserProfileWithServer(type);
    ASSERT_TRUE(profile()->hasRunningRequest());
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    ASSERT_TRUE(waitFor([&] { return !profile()->hasRunningRequest(); }));
  }

  static AnswerPacket settingAnswer(std::int64_t timeStamp, const qor::StringMap& map) {
    AnswerPacket answer;
    answer.body().set("timeStamp", timeStamp).set("mapData", map);
    return answer;
  }
};

TEST_F(UserProfileTest, AccountWithoutFileTakesTheOlderSettingAndGetsAFile) {
  config_->defaults()->setInteger(1, "Alice_KeyForReceiveEmptyMsg");
  profile()->switchProfileWithAccount("Alice");

  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_EQ(profile()->timestamp(), -1);
  const Value file = profileFile("Alice");
  ASSERT_TRUE(file.dictionary());
  EXPECT_EQ(file[kYLKD_PAD_KEY_ShieldBlankRelay], Value("1"));
  EXPECT_EQ(file[kYLKD_PAD_KEY_Timestamp], Value("-1"));
  EXPECT_EQ(file[kYLKD_PAD_KEY_UserFlagSwitch], Value("0"));
  // The settings store reads the switch through the manager.
  EXPECT_TRUE(NRConfig::getReceiveEmptyMsg());
  profile()->setUserProfileValue(0, kYLKD_PAD_KEY_ShieldBlankRelay);
  EXPECT_FALSE(NRConfig::getReceiveEmptyMsg());
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("0"));
}

TEST_F(UserProfileTest, OnlyTheBlockingKeyHasAValue) {
  profile()->switchProfileWithAccount("Alice");
  profile()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay);
  for (const char* key : {kYLKD_PAD_KEY_Timestamp, kYLKD_PAD_KEY_WaterMark, kYLKD_PAD_KEY_UserFlagSwitch, "", "other"}) {
    EXPECT_EQ(profile()->getUserProfileValueForKey(key), -1) << key;
  }
  // Keys outside the profile change nothing and write nothing.
  std::filesystem::remove(*YLUserProfileManager::getUserProfilePath("Alice"));
  profile()->setUserProfileValue(0, "other");
  EXPECT_TRUE(profileFile("Alice").isNull());
  profile()->setUserProfileValue(0, kYLKD_PAD_KEY_WaterMark);  // saves, keeps the value
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("1"));
}

// A full disk refuses the profile file: each change says it was not kept (the
// full disk told apart), holds for the run, and goes out with the next write
// with room, or with the switch to another account, so that a new start reads it.
TEST_F(UserProfileTest, AChangeTheFullDiskRefusesHoldsForTheRunAndGoesOutWithTheNextWrite) {
  struct Case {
    const char* name;
    bool leaveAccount;  // room comes back and the account is left, no further change
  };
  for (const Case c : {Case{"next write", false}, Case{"account switch", true}}) {
    SCOPED_TRACE(c.name);
    profile()->switchProfileWithAccount("Alice");
    ASSERT_TRUE(profile()->setUserProfileValue(0, kYLKD_PAD_KEY_ShieldBlankRelay));
    ASSERT_TRUE(profile()->setUserProfileSwitchValue(0));
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      int error = 0;
      EXPECT_FALSE(profile()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay, &error));
      EXPECT_TRUE(pf::core::isNoRoomError(error)) << error;
      error = 0;
      EXPECT_FALSE(profile()->setUserProfileSwitchValue(6, &error));
      EXPECT_TRUE(pf::core::isNoRoomError(error)) << error;
    }
    EXPECT_TRUE(profile()->hasUnsavedChanges());
    EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
    EXPECT_EQ(profile()->userProfileSwitchValue(), 6);
    // The file still holds what was there before.
    EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("0"));

    if (c.leaveAccount) {
      profile()->switchProfileWithAccount("bob");
    } else {
      int error = -1;
      EXPECT_TRUE(profile()->setUserProfileValue(0, kYLKD_PAD_KEY_WaterMark, &error));  // keeps the values, writes
      EXPECT_EQ(error, 0);
      EXPECT_FALSE(profile()->hasUnsavedChanges());
    }
    // A new start reads what the run held.
    auto next = YLUserProfileManager::create();
    next->switchProfileWithAccount("Alice");
    EXPECT_EQ(next->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
    EXPECT_EQ(next->userProfileSwitchValue(), 6);
    profile()->switchProfileWithAccount("carol");
  }
}

// Still no room when the account is left (a log-out, another account): the
// held change stays with the account for the run, is its own again when it
// is current again (not another account's), and is written once there is room.
TEST_F(UserProfileTest, AChangeHeldWhenTheAccountIsLeftWithoutRoomIsTheAccountsAgainWhenItComesBack) {
  profile()->switchProfileWithAccount("Alice");
  ASSERT_TRUE(profile()->setUserProfileValue(0, kYLKD_PAD_KEY_ShieldBlankRelay));
  ASSERT_TRUE(profile()->setUserProfileSwitchValue(0));
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(profile()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay));
    EXPECT_FALSE(profile()->setUserProfileSwitchValue(6));
    profile()->switchProfileWithAccount("bob");
    EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 0);
    EXPECT_EQ(profile()->userProfileSwitchValue(), 0);
    profile()->switchProfileWithAccount("ALICE");
    EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
    EXPECT_EQ(profile()->userProfileSwitchValue(), 6);
    EXPECT_TRUE(profile()->hasUnsavedChanges());
    profile()->switchProfileWithAccount("bob");
  }
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("0"));
  profile()->switchProfileWithAccount("Alice");
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_FALSE(profile()->hasUnsavedChanges());
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("1"));
  auto next = YLUserProfileManager::create();
  next->switchProfileWithAccount("Alice");
  EXPECT_EQ(next->userProfileSwitchValue(), 6);
}

TEST_F(UserProfileTest, AccountsAreComparedWithoutCaseAndFilesStayInTheDocumentsFolder) {
  profile()->switchProfileWithAccount("Alice");
  profile()->setUserProfileSwitchValue(9);
  profile()->switchProfileWithAccount("alice");  // the same account: nothing reloads
  EXPECT_EQ(profile()->curAccountId(), "Alice");
  EXPECT_EQ(profile()->userProfileSwitchValue(), 9);
  EXPECT_EQ(YLUserProfileManager::getUserProfilePath("Alice"), YLUserProfileManager::getUserProfilePath("aLiCe"));

  const std::string documents = pf::core::Paths::documents();
  for (const char* id : {"../escape", "a/b", ".hidden", "x%2Fy"}) {
    auto path = YLUserProfileManager::getUserProfilePath(id);
    ASSERT_TRUE(path) << id;
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), std::filesystem::path(documents)) << id;
  }
  EXPECT_NE(YLUserProfileManager::getUserProfilePath("a/b"), YLUserProfileManager::getUserProfilePath("a%2Fb"));
  EXPECT_FALSE(YLUserProfileManager::getUserProfilePath(""));

  profile()->switchProfileWithAccount("../escape");
  profile()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(documents).parent_path() / "escape_PelToUserProfile"));
  EXPECT_EQ(profileFile("../escape")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("1"));
}

TEST_F(UserProfileTest, SwitchingAccountsLoadsEachAccountsOwnFile) {
  profile()->switchProfileWithAccount("Alice");
  profile()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay);
  profile()->setUserProfileSwitchValue(5);
  profile()->switchProfileWithAccount("bob");
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 0);
  EXPECT_EQ(profile()->userProfileSwitchValue(), 0);
  profile()->switchProfileWithAccount("ALICE");
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_EQ(profile()->userProfileSwitchValue(), 5);

  // An unreadable file counts as none: the older setting is taken again.
  const auto path = *YLUserProfileManager::getUserProfilePath("bob");
  std::filesystem::remove(path);
  { std::ofstream(path) << "not a property list"; }
  config_->defaults()->setInteger(1, "bob_KeyForReceiveEmptyMsg");
  profile()->switchProfileWithAccount("bob");
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_EQ(profileFile("bob")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("1"));
}

TEST_F(UserProfileTest, FetchTakesOnlyANewerProfileAndOnlyTheBlockingKey) {
  profile()->switchProfileWithAccount("Alice");
  sync(0, settingAnswer(100, {{kYLKD_PAD_KEY_ShieldBlankRelay, "1"},
                              {kYLKD_PAD_KEY_WaterMark, "1"},
                              {kYLKD_PAD_KEY_UserFlagSwitch, "77"},
                              {"unknown", "5"}}));
  const auto sent = server_.commands().back();
  EXPECT_EQ(sent.functionName, "updateUserSetting");
  EXPECT_EQ(sent.servantName, kNRServantName);
  ASSERT_TRUE(sent.body);
  EXPECT_EQ(sent.body->int8("type"), 0);
  EXPECT_EQ(profile()->timestamp(), 100);
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_EQ(profile()->userProfileSwitchValue(), 0);
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_Timestamp], Value("100"));
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_ShieldBlankRelay], Value("1"));

  // Not newer, or refused: nothing changes.
  sync(0, settingAnswer(100, {{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}}));
  sync(0, settingAnswer(99, {{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}}));
  sync(0, settingAnswer(200, {{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}}).ret(7));
  sync(0, settingAnswer(200, {{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}}).iRet(2));
  EXPECT_EQ(profile()->timestamp(), 100);
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);

  // A newer one with only keys the client does not take still moves the version.
  sync(0, settingAnswer(150, {{kYLKD_PAD_KEY_WaterMark, "0"}}));
  EXPECT_EQ(profile()->timestamp(), 150);
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_Timestamp], Value("150"));
}

// An upload reads the service's profile first. As this program read it, the
// local values go up over it (keys the program does not know stay) and the
// upload's version is kept; moved on since (another program of the account
// changed a preference), it is taken and nothing is uploaded over it.
TEST_F(UserProfileTest, AnUploadGoesOnlyOverTheProfileAsReadAndNeverOverANewerOne) {
  struct Case {
    const char* name;
    const char* account;
    std::int64_t serviceVersion;  // of the profile the upload's read finds
    bool uploaded;
    std::int64_t versionAfter;
    std::int32_t blockingAfter;
  };
  for (const Case& c : {Case{"as read: uploaded", "Alice", 300, true, 301, 1},
                      Case{"moved on: taken", "Carol", 350, false, 350, 0}}) {
    SCOPED_TRACE(c.name);
    profile()->switchProfileWithAccount(c.account);
    sync(0, settingAnswer(300, {{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}, {"otherKey", "x"}}));
    ASSERT_EQ(profile()->timestamp(), 300);
    profile()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay);
    profile()->setUserProfileSwitchValue(std::int64_t{1} << 40);
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(
        settingAnswer(c.serviceVersion, {{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}, {"otherKey", "x"}})));
    if (c.uploaded) server_.enqueue(CommandReply::answer(settingAnswer(301, {})));
    profile()->synchUserProfileWithServer(1);
    // The read's answer is handled on the main loop, which sends the upload.
    ASSERT_TRUE(waitFor([&] {
      return server_.commandCount() >= before + (c.uploaded ? 2 : 1) && !profile()->hasRunningRequest();
    }));
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
    const auto sent = server_.commands();
    ASSERT_EQ(sent.size(), before + (c.uploaded ? 2 : 1));
    ASSERT_TRUE(sent[before].body);
    EXPECT_EQ(sent[before].body->int8("type"), 0);
    if (c.uploaded) {
      ASSERT_TRUE(sent.back().body);
      EXPECT_EQ(sent.back().body->int8("type"), 1);
      const auto map = sent.back().body->stringMap("mapData");
      ASSERT_TRUE(map);
      EXPECT_EQ(*map, (qor::StringMap{{kYLKD_PAD_KEY_Timestamp, "300"},
                                      {kYLKD_PAD_KEY_ShieldBlankRelay, "1"},
                                      {kYLKD_PAD_KEY_UserFlagSwitch, "1099511627776"},
                                      {"otherKey", "x"}}));
    }
    EXPECT_EQ(profile()->timestamp(), c.versionAfter);
    EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), c.blockingAfter);
    EXPECT_EQ(profileFile(c.account)[kYLKD_PAD_KEY_Timestamp], Value(std::to_string(c.versionAfter)));
  }
}

TEST_F(UserProfileTest, ANewRequestCancelsTheOneStillRunning) {
  profile()->switchProfileWithAccount("Alice");
  server_.enqueue(CommandReply::stalled());
  profile()->synchUserProfileWithServer(0);
  ASSERT_TRUE(server_.waitForCommands(1));
  sync(0, settingAnswer(5, {{kYLKD_PAD_KEY_ShieldBlankRelay, "1"}}));
  EXPECT_EQ(profile()->timestamp(), 5);
  EXPECT_EQ(profile()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
}

TEST(ProfileValueTextTest, ReadsLeadingDecimalNumbers) {
  struct Case {
    const char* text;
    std::int64_t flag;  // read as the 64-bit flag word
    std::int32_t blocking;
  };
  const Case cases[] = {
      {"12", 12, 12},
      {"-1", -1, -1},
      {"  7xyz", 7, 7},
      {"abc", 0, 0},
      {"", 0, 0},
      {"9223372036854775807", 9223372036854775807LL, 2147483647},
      {"99999999999999999999", 9223372036854775807LL, 2147483647},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    auto path = YLUserProfileManager::getUserProfilePath("carol");
    ASSERT_TRUE(path);
    Dictionary dict{{kYLKD_PAD_KEY_UserFlagSwitch, Value(c.text)}, {kYLKD_PAD_KEY_ShieldBlankRelay, Value(c.text)}};
    ASSERT_EQ(pf::core::writePropertyListFile(*path, Value(dict)), pf::core::PlistError::None);
    auto manager = YLUserProfileManager::create();
    ASSERT_TRUE(manager->readProfileFromLocalWithAccountId("carol"));
    EXPECT_EQ(manager->userProfileSwitchValue(), c.flag) << c.text;
    EXPECT_EQ(manager->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), c.blocking) << c.text;
    EXPECT_EQ(manager->timestamp(), 0) << "a missing key reads as 0";
  }
}

}  // namespace

/*
 * Checks the stored settings: which key each one uses, what it reads as when nothing is stored,
 * and which ones need an account. Tests write through one side and read through the other, raw
 * keys in the store against the accessors, which pins the exact text of the keys. login() makes an
 * account current, and its id then prefixes the per-account keys. Time, disk space and the profile
 * lookup are replaced for single tests by objects that undo the change at the end of their scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "config_fixture.h"
#include "foundation/AccountRecords.h"
#include "no_room.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Clock.h"

using pf::core::Value;

namespace {

class ConfigSettingsTest : public ConfigTest {
 protected:
  // Adds the account first and then loads it by id, which makes it the current one. After
  // login("alice") the text size, for instance, is kept under alice_TextFontSize. A failed ASSERT
  // here leaves this helper but not the test that called it.
  void login(const std::string& id) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    ASSERT_EQ(NRConfig::addNewLoginUser(a), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
  }
};

TEST_F(ConfigSettingsTest, TextSizesByLevel) {
  // One stored level and all the sizes it must lead to.
  struct Row {
    std::optional<std::int64_t> stored;  // none: nothing stored
    std::int64_t level;
    float primary, primaryRef, detailed, detailedRef, comment, operation, lineHeight;
  };
  // A stored 0 reads as level 2, just like a missing value. A stored 7 is reported as 7 but gets
  // the sizes of level 2, so the level and its sizes have to be checked separately.
  const Row rows[] = {
      {std::nullopt, 2, 18, 17, 19, 19, 18, 18, 24},
      {0, 2, 18, 17, 19, 19, 18, 18, 24},
      {1, 1, 15, 15, 17, 17, 16, 18, 22},
      {2, 2, 18, 17, 19, 19, 18, 18, 24},
      {3, 3, 20, 19, 21, 21, 20, 18, 26},
      {7, 7, 18, 17, 19, 19, 18, 18, 24},  // other levels count as middle
  };
  login("alice");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stored ? std::to_string(*r.stored) : "none");
    if (r.stored) {
      store().setInteger(*r.stored, "alice_TextFontSize");
    } else {
      // Takes the key away so that a row without a value does not see that of an earlier row.
      store().removeObjectForKey("alice_TextFontSize");
    }
    EXPECT_EQ(config_->textFontSizeLevel(), r.level);
    EXPECT_EQ(config_->primaryTextFontSize(), r.primary);
    EXPECT_EQ(config_->primaryRefTextFontSize(), r.primaryRef);
    EXPECT_EQ(config_->detailedTextFontSize(), r.detailed);
    EXPECT_EQ(config_->detailedRefTextFontSize(), r.detailedRef);
    EXPECT_EQ(config_->commentTextFontSize(), r.comment);
    // Topic, private conversation and private contact texts share the comment size and have no
    // column of their own.
    EXPECT_EQ(config_->topicTextFontSize(), r.comment);
    EXPECT_EQ(config_->privateConversationTextFontSize(), r.comment);
    EXPECT_EQ(config_->privateContactTextFontSize(), r.comment);
    EXPECT_EQ(config_->operationTextFontSize(), r.operation);
    EXPECT_EQ(config_->minimumLineHeight(), r.lineHeight);
  }
  // The preview takes its level as an argument. Level 7 is still stored at this point, so 15 for
  // level 1 and 20 for level 3 cannot come from the store.
  for (auto [level, size] : {std::pair{0, 18.f}, {1, 15.f}, {2, 18.f}, {3, 20.f}, {7, 18.f}}) {
    EXPECT_EQ(config_->previewTextFontSizeAtLevel(level), size) << level;
  }
  // These two heights belong to a display mode and not to the stored level.
  EXPECT_EQ(config_->minimumLineHeightForImageMode(), 24);
  EXPECT_EQ(config_->minimumLineHeightForWaterfallMode(), 22);
  EXPECT_EQ(config_->viewWidth(), 320);
}

TEST_F(ConfigSettingsTest, TextSizeLevelNeedsAnAccountAndIsSaved) {
  config_->setTextFontSizeLevel(3);
  // The set without an account was dropped, so the middle level is read, and the empty store shows
  // that no substitute key was written either.
  EXPECT_EQ(config_->textFontSizeLevel(), 2);
  EXPECT_EQ(store().dictionaryRepresentation().size(), 0u);
  login("alice");
  config_->setTextFontSizeLevel(1);
  // Saved: on disk without a further write.
  pf::core::UserDefaults onDisk(defaultsPath());
  // A second store opened on the same file sees what has reached the disk, not what the first one
  // holds in memory.
  EXPECT_EQ(onDisk.integerForKey("alice_TextFontSize"), 1);
}

TEST_F(ConfigSettingsTest, ReadingDefaultsWithAndWithoutAnAccount) {
  // An account with nothing stored must read the same as no account, so both passes share one set
  // of expectations.
  for (bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn);
    if (loggedIn) login("alice");
    EXPECT_EQ(config_->msgFontSize(), 16);
    EXPECT_EQ(config_->refMsgFontSize(), 15);
    // Thumbnails and the sound are on by default, so these getters have to tell a missing key from
    // a stored false; the end of the test stores false to check that.
    EXPECT_TRUE(config_->thumbnailIsShow());
    EXPECT_TRUE(config_->soundToneFlag());
    EXPECT_FALSE(config_->hasShownForSettingNewTip());
    EXPECT_FALSE(config_->hasRemindedForVersionUpdate());
    EXPECT_TRUE(NRConfig::isLbsBannerNew());
    EXPECT_EQ(NRConfig::getPushBannerVersionId(), 0);
    EXPECT_EQ(NRConfig::getGenderFilter(), 0);
    EXPECT_FALSE(NRConfig::isLBSOpenedWhenBroadcast());
    EXPECT_EQ(NRConfig::lastUpdateTimeForFansOfCurrentUn(), 0);
    EXPECT_EQ(NRConfig::lastUpdateTimeForIdolsOfCurrentUn(), 0);
    EXPECT_FALSE(NRConfig::isCancelShareBackgroundImage());
    EXPECT_EQ(NRConfig::getLastHashCodeForChannelList(), 0);
    EXPECT_EQ(NRConfig::getSplashScreenId(), 0);
    EXPECT_FALSE(NRConfig::isNeedToLoadSplashScreenImage());
    EXPECT_EQ(NRConfig::curSourceVersion(), 1);
    EXPECT_TRUE(NRConfig::isNeedShowMapGuide());
    EXPECT_FALSE(NRConfig::getGuid());
    EXPECT_EQ(NRConfig::valueForSettingKey("KeyForPictureQualityOfSetting", true).toInt64(), 0);
    EXPECT_EQ(NRConfig::valueForSettingKey("AnyOtherKey", false).toInt64(), 0);
  }
  // The second pass left alice logged in, so her raw keys take effect at once, without a restart.
  store().setObject(Value(14), "alice_msgFontSize");
  store().setBool(false, "alice_isShowThumbnail");
  store().setBool(false, "alice_msgTone");
  EXPECT_EQ(config_->msgFontSize(), 14);
  EXPECT_FALSE(config_->thumbnailIsShow());
  EXPECT_FALSE(config_->soundToneFlag());
}

TEST_F(ConfigSettingsTest, SettersThatNeedAnAccountStoreNothingWithoutOne) {
  config_->setHasShownForSettingNewTip(true);
  config_->setHasRemindedForVersionUpdate(true);
  NRConfig::setLbsBannerStatus(false);
  NRConfig::savePushBannerVersionId(9);
  NRConfig::saveGenderFilter(1);
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  NRConfig::setThemeIndexOfCurrentUser(2);
  NRConfig::saveArrayData({Value("x")}, "pictureBlogChannelList", false);
  // Even an array marked as global needs an account before it is saved.
  NRConfig::saveArrayData({Value("x")}, "globalList", true);
  // The whole store is checked, so a value written under an unexpected key would show up as well.
  EXPECT_EQ(store().dictionaryRepresentation().size(), 0u);
}

TEST_F(ConfigSettingsTest, PerAccountSettersUseTheirKeys) {
  login("alice");
  config_->setHasShownForSettingNewTip(true);
  config_->setHasRemindedForVersionUpdate(true);
  NRConfig::setLbsBannerStatus(false);
  NRConfig::saveGenderFilter(1);
  NRConfig::setLBSOpenningStateWhenBroadcast(true);
  NRConfig::setCancelShareBackgroundImage(true);
  // A hash may be negative and has to come back with its sign.
  NRConfig::setLastHashCodeForChannelList(-42);
  // This value does not fit in 32 bits, so a narrower type on the way would change it.
  NRConfig::setLastUpdateTimeForChannelList(1'400'000'000'123);
  NRConfig::setCurUserNameListID(Value(6));
  config_->saveAmountOfKeptTopic(12);

  // Reads the raw keys, since a setter and getter that shared a wrong key would still agree with
  // each other. Changing the text of a key would leave values already stored under it unread.
  EXPECT_TRUE(store().boolForKey("alice_SettingNewVersionRemind"));
  EXPECT_TRUE(store().boolForKey("alice_VersionUpdateRemind"));
  EXPECT_FALSE(store().boolForKey("alice_KeyForLbsBannerNew"));
  EXPECT_EQ(store().integerForKey("alice_KeyForAroundUserGender"), 1);
  EXPECT_TRUE(store().boolForKey("alice_KeyForLBSOpenningStateWhenBroadcastFor3_3_0"));
  EXPECT_TRUE(store().boolForKey("alice_KeyForCacelShareBackgroundImaage"));
  EXPECT_EQ(store().integerForKey("alice_KeyForKeptTopicAmount"), 12);

  EXPECT_TRUE(config_->hasShownForSettingNewTip());
  EXPECT_FALSE(NRConfig::isLbsBannerNew());
  EXPECT_TRUE(NRConfig::isCancelShareBackgroundImage());
  EXPECT_EQ(NRConfig::getLastHashCodeForChannelList(), -42);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(), 1'400'000'000'123);
  EXPECT_EQ(NRConfig::getCurUserNameListID().toInt64(), 6);
  // Removing the values brings back the default of 0, not the last value set.
  NRConfig::removeLastHashCodeForChannelList();
  NRConfig::removeLastUpdateTimeForChannelList();
  EXPECT_EQ(NRConfig::getLastHashCodeForChannelList(), 0);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(), 0);
}

TEST_F(ConfigSettingsTest, GlobalValues) {
  // Larger than an unsigned 32-bit number can hold, to check the full width through the store. No
  // account is logged in during this test, so these settings work without one.
  NRConfig::setSplashScreenId(9'000'000'000);
  NRConfig::setNeedToLoadSplashScreenImage(true);
  NRConfig::setCurSourceVersion(4);
  NRConfig::setPushDelUin(Value("10001"));
  NRConfig::haveShownMapGuide();
  store().setObject(Value("device-guid"), "KeyForGuid");
  // The values must be read again by a config object that did not set them.
  restart();
  EXPECT_EQ(NRConfig::getSplashScreenId(), 9'000'000'000);
  EXPECT_TRUE(NRConfig::isNeedToLoadSplashScreenImage());
  EXPECT_EQ(NRConfig::curSourceVersion(), 4);
  EXPECT_EQ(*NRConfig::pushDelUin().string(), "10001");
  EXPECT_FALSE(NRConfig::isNeedShowMapGuide());
  EXPECT_EQ(NRConfig::getGuid(), "device-guid");
}

TEST_F(ConfigSettingsTest, SettingKeysBoundAndUnbound) {
  login("alice");
  // The flag binds the setting to the account: true uses the key alice_Setting_ plus the name,
  // false the same key without the account. Different values, 2 and 1, show that the two do not
  // overwrite each other.
  NRConfig::setValueForSettingKey("KeyForPictureQualityOfSetting", true, Value(2));
  NRConfig::setValueForSettingKey("KeyForPictureQualityOfSetting", false, Value(1));
  EXPECT_EQ(store().integerForKey("alice_Setting_KeyForPictureQualityOfSetting"), 2);
  EXPECT_EQ(store().integerForKey("Setting_KeyForPictureQualityOfSetting"), 1);
  EXPECT_EQ(NRConfig::valueForSettingKey("KeyForPictureQualityOfSetting", true).toInt64(), 2);
  EXPECT_EQ(NRConfig::valueForSettingKey("KeyForPictureQualityOfSetting", false).toInt64(), 1);
}

TEST_F(ConfigSettingsTest, SettingBits) {
  // Empty store: the default 11 has bit 2.
  EXPECT_TRUE(NRConfig::getSettingDataParameter(2, false));
  EXPECT_FALSE(NRConfig::getSettingDataParameter(4, true));
  // The default is 8 + 2 + 1, so bit 4 is the one missing among the lowest four.
  EXPECT_EQ(NRConfig::getDefaultSettingDataValue(), 11);

  // Neither 16 nor 0 is accepted as a bit. The call returns false and leaves the store untouched,
  // without even writing the default.
  EXPECT_FALSE(NRConfig::setSettingDataParameter(16, true, true));
  EXPECT_FALSE(NRConfig::setSettingDataParameter(0, true, true));
  EXPECT_TRUE(store().objectForKey("nil_stDataglobe").isNull());

  // The arguments are the bits, on or off, and whether the global value is meant. Clearing 2 in
  // the default 11 leaves 9, and setting 4 in that gives 13.
  EXPECT_TRUE(NRConfig::setSettingDataParameter(2, false, true));
  EXPECT_EQ(store().integerForKey("nil_stDataglobe"), 9);
  EXPECT_FALSE(NRConfig::getSettingDataParameter(2, true));
  EXPECT_TRUE(NRConfig::setSettingDataParameter(4, true, true));
  EXPECT_EQ(store().integerForKey("nil_stDataglobe"), 13);

  login("alice");
  // Several bits can change in one call. The account has no value yet and starts from 11, binary
  // 1011; clearing 9, binary 1001, leaves 2. The global 13 plays no part.
  EXPECT_TRUE(NRConfig::setSettingDataParameter(9, false, false));
  EXPECT_EQ(store().integerForKey("alice_stData"), 2);
  EXPECT_TRUE(NRConfig::getSettingDataParameter(2, false));
  EXPECT_FALSE(NRConfig::getSettingDataParameter(1, false));

  // A settings file that cannot be written (a folder stands in its place):
  // the bit holds for this run, and the caller hears it was not kept.
  const std::filesystem::path file = store().path();
  std::filesystem::remove(file);
  // The folder is given a subfolder so that it is not empty and cannot simply be replaced by a
  // file.
  std::filesystem::create_directories(file / "blocked");
  EXPECT_FALSE(NRConfig::setSettingDataParameter(2, false, false));
  // The bit was set before the failed write, so reading it as clear proves that memory took the
  // change.
  EXPECT_FALSE(NRConfig::getSettingDataParameter(2, false));
  std::filesystem::remove_all(file);
  // With the folder gone the same call can write again and reports success.
  EXPECT_TRUE(NRConfig::setSettingDataParameter(2, true, false));
}

// The reason a setting was not kept is that of the caller's own write: a
// write another thread makes before the caller asks (one that finds room)
// does not turn a full disk into "no reason", nor does a failure elsewhere
// reach a caller whose write succeeded.
TEST_F(ConfigSettingsTest, ASettingNotKeptTellsTheReasonOfItsOwnWrite) {
  login("alice");
  // Starts as true so that the later check for false can only pass on the result of the call.
  bool kept = true;
  {
    // While this object stands, writes find no room, until makeRoom() ends the shortage early.
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    kept = NRConfig::setSettingDataParameter(2, false, false);
    full.makeRoom();
    bool otherKept = false;
    // The other thread is joined at once, so its successful write is certain to lie between the
    // failed one and the question about its reason.
    std::thread([&] { otherKept = NRConfig::setSettingDataParameter(4, true, true); }).join();
    EXPECT_TRUE(otherKept);
  }
  EXPECT_FALSE(kept);
  // Still the failure of this thread's own write, although a later write elsewhere has succeeded.
  EXPECT_TRUE(pf::core::isNoRoomError(NRConfig::lastSaveError())) << NRConfig::lastSaveError();

  // The reverse: this thread's write succeeds while another's finds no room.
  ASSERT_TRUE(NRConfig::setSettingDataParameter(2, true, false));
  std::thread([] {
    // An ASSERT that fails in here ends just this lambda, and the join below still takes place.
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(NRConfig::setSettingDataParameter(1, false, true));
    EXPECT_TRUE(pf::core::isNoRoomError(NRConfig::lastSaveError()));
  }).join();
  // Zero means no reason: the last write of this thread was kept.
  EXPECT_EQ(NRConfig::lastSaveError(), 0);
}

TEST_F(ConfigSettingsTest, ArraysNeedAnAccountEvenWhenGlobal) {
  EXPECT_FALSE(NRConfig::getArrayDataForKey("pictureBlogChannelList", true));
  login("alice");
  NRConfig::saveArrayData({Value("a"), Value("b")}, "pictureBlogChannelList", false);
  // Global arrays are stored with the prefix nil_ in place of the account id, so one name can hold
  // both a personal and a global array.
  NRConfig::saveArrayData({Value("g")}, "pictureBlogChannelList", true);
  EXPECT_EQ(store().arrayForKey("alice_pictureBlogChannelList")->size(), 2u);
  EXPECT_EQ(store().arrayForKey("nil_pictureBlogChannelList")->size(), 1u);
  EXPECT_EQ(NRConfig::getArrayDataForKey("pictureBlogChannelList", false)->size(), 2u);
  // An array never saved gives no value, which is different from an empty one.
  EXPECT_FALSE(NRConfig::getArrayDataForKey("unknownList", false));
}

TEST_F(ConfigSettingsTest, GuidesFollowTheApplicationVersion) {
  EXPECT_TRUE(NRConfig::isNeedToShownGuide());
  EXPECT_TRUE(NRConfig::isNeedShowRawImageGuide());
  // Each guide remembers on its own that it was shown, so marking the first leaves the raw image
  // guide still due.
  NRConfig::saveHadShownGuideCurrentVersion();
  EXPECT_FALSE(NRConfig::isNeedToShownGuide());
  EXPECT_TRUE(NRConfig::isNeedShowRawImageGuide());
  NRConfig::saveHadShownRawImageGuide();
  EXPECT_FALSE(NRConfig::isNeedShowRawImageGuide());
  // The stored value is the application version for which the guide was shown, not a yes or no,
  // despite the name of the key.
  EXPECT_EQ(store().stringForKey("IsNeedShowGuide"), "5.1.0");

  // With a new version in the bundle the stored 5.1.0 no longer matches, so both guides are due
  // again.
  writeBundle("5.2.0", std::nullopt);
  restart();
  EXPECT_TRUE(NRConfig::isNeedToShownGuide());
  EXPECT_TRUE(NRConfig::isNeedShowRawImageGuide());
}

TEST_F(ConfigSettingsTest, LastUpdateDatesByListType) {
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'600'000'000});
  // Puts the virtual clock in place of the real one until the test ends, so the current time moves
  // only when advanced.
  pf::core::ScopedClock scoped(clock);
  login("alice");
  const pf::core::Date stored{1'500'000'000};
  struct Row {
    std::int32_t type;
    const char* keyWord;
  };
  // Types 0 and 7 share one key, so a date set for one is seen by the other.
  const Row rows[] = {{0, "KeyForHomepageLastUpdate"},       {7, "KeyForHomepageLastUpdate"},
                      {1, "KeyForSendtootherLastUpdate"},    {2, "KeyForRefermeLastUpdate"},
                      {3, "KeyForRecvprivatemsgLastUpdate"}, {4, "KeyForSendprivatemsgLastUpdate"},
                      {6, "KeyForOriginalmsgLastUpdate"},    {8, "KeyForRelaymsgLastUpdate"},
                      {12, "KeyForOriginMsgOfTimelineLastUpdate"}, {101, "KeyForKeptTopicLastUpdate"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    // Needed for type 7, which would otherwise find the date just stored for type 0.
    store().removeObjectForKey(std::string("alice_") + r.keyWord);
    EXPECT_FALSE(config_->getLastUpdate(r.type));
    config_->setLastUpdate(r.type, stored);
    EXPECT_EQ(*store().objectForKey(std::string("alice_") + r.keyWord).date(), stored);
    EXPECT_EQ(config_->getLastUpdate(r.type), stored);
  }
  // A type without a key reads as now and is never stored.
  config_->setLastUpdate(5, stored);
  EXPECT_EQ(config_->getLastUpdate(5), clock->now());
  // Moving the clock shows that the time is taken at each call and not remembered from the first.
  clock->advance(30);
  EXPECT_EQ(config_->getLastUpdate(5), clock->now());
  // No date: nothing changes.
  config_->setLastUpdate(101, std::nullopt);
  // The date left by the last row of the loop is still there, so a missing date does not erase it.
  EXPECT_EQ(config_->getLastUpdate(101), stored);
}

TEST_F(ConfigSettingsTest, RelationTimesStoreTheTimeOfTheCall) {
  // The half second checks that times are stored as fractions and not cut to whole seconds.
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'600'000'000.5});
  pf::core::ScopedClock scoped(clock);
  login("alice");
  NRConfig::setLastUpdateTimeForFansOfCurrentUn();
  // Sets the two relation times a minute apart, so a shared key would show as equal values.
  clock->advance(60);
  NRConfig::setLastUpdateTimeForIdolsOfCurrentUn();
  NRConfig::setLastUpdateRelationsForCurrentUn();
  EXPECT_EQ(NRConfig::lastUpdateTimeForFansOfCurrentUn(), 1'600'000'000.5);
  EXPECT_EQ(NRConfig::lastUpdateTimeForIdolsOfCurrentUn(), 1'600'000'060.5);
  EXPECT_EQ(store().doubleForKey("alice_relationsTime_UpdateTimeForFans"), 1'600'000'000.5);
  // The time for all relations has a key of its own, and writing it leaves the fans' time at its
  // earlier value.
  EXPECT_EQ(store().doubleForKey("alice_relationsTime"), 1'600'000'060.5);
}

TEST_F(ConfigSettingsTest, SubTypeFieldFlagKeysOnTimelineTypeAndGroup) {
  login("alice");
  EXPECT_FALSE(NRConfig::isValidOfSubTypeField(3, 77));
  NRConfig::setValidOfSubTypeField(true, 3, 77);
  // A group of -1 enters the key as an unsigned 64-bit number, 18446744073709551615.
  NRConfig::setValidOfSubTypeField(true, 4, -1);
  EXPECT_TRUE(store().boolForKey("alice_KeyForIsValidOfSubTypeField_3_77"));
  EXPECT_TRUE(store().boolForKey("alice_KeyForIsValidOfSubTypeField_4_18446744073709551615"));
  EXPECT_TRUE(NRConfig::isValidOfSubTypeField(3, 77));
  // The flag holds for the pair: with another group, or another type in the next check, nothing is
  // stored and the answer is false.
  EXPECT_FALSE(NRConfig::isValidOfSubTypeField(3, 78));
  EXPECT_FALSE(NRConfig::isValidOfSubTypeField(2, 77));
}

TEST_F(ConfigSettingsTest, ReceiveEmptyMessagesFollowsTheProfileSwitch) {
  // The provider is shared by the whole process and refers to locals of this test, so it is taken
  // out on every way out, a failed ASSERT in the test body included.
  struct Restore {
    ~Restore() { NRConfig::setProfileValueProvider(nullptr); }
  } restore;
  std::int32_t answer = 0;
  std::string askedKey;
  NRConfig::setProfileValueProvider([&](const std::string& key) {
    askedKey = key;
    return answer;
  });
  EXPECT_FALSE(NRConfig::getReceiveEmptyMsg());  // no account
  login("alice");
  EXPECT_FALSE(NRConfig::getReceiveEmptyMsg());
  // The key is passed to the provider without an account prefix.
  EXPECT_EQ(askedKey, "kYLKD_PAD_KEY_ShieldBlankRelay");
  // Any value but zero counts as on, negative ones included.
  for (std::int32_t v : {1, -1, 5}) {
    answer = v;
    EXPECT_TRUE(NRConfig::getReceiveEmptyMsg()) << v;
  }
  NRConfig::setProfileValueProvider(nullptr);
  EXPECT_TRUE(NRConfig::getReceiveEmptyMsg());  // unknown counts as on
}

TEST_F(ConfigSettingsTest, DocumentsPathIsTheCachesFolder) {
  EXPECT_FALSE(NRConfig::documentsPath().empty());
  // Asking twice must give the same path.
  EXPECT_EQ(NRConfig::documentsPath(), NRConfig::documentsPath());
  EXPECT_NE(NRConfig::documentsPath().find("Caches"), std::string::npos);
}

}  // namespace

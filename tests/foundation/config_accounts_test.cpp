/*
 * Checks how the settings keep several accounts: the login list, a summary dictionary for each
 * account, the current account, and what is carried over from an older version. Most calls are
 * static and reach the instance that the fixture installs; their values land in the defaults store
 * under keys that start with the account id, which the tests also read directly. Order matters: an
 * account must be added before loadConfigByUn accepts it, and calls for the current user find an
 * account only after that load. Tickets and password digests go to a separate secret store.
 */
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "foundation/AccountRecords.h"

using pf::core::Value;

namespace {

// isFollower is left unset, so reading it back as 0 beside an isFollowing of 1 shows that the two
// are not mixed up.
std::shared_ptr<NRDataSimpleAccount> account(const std::string& id, const std::string& nick) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  a->setFaceUrl("http://faces.example/" + id + ".jpg");
  a->setIsVIP(1);
  a->setGender(2);
  a->setIsFollowing(1);
  a->setFollowerAmount(120000);
  a->setFollowingAmount(35);
  return a;
}

std::vector<std::string> listedIds() {
  std::vector<std::string> ids;
  for (const auto& a : NRConfig::createAllLoginUsers()) ids.push_back(a->accountId().value_or("<none>"));
  return ids;
}

using ConfigAccountsTest = ConfigTest;

TEST_F(ConfigAccountsTest, LoginRecordsSummaryAndListsAccountsInLoginOrder) {
  ASSERT_EQ(NRConfig::addNewLoginUser(account("alice", "Alice")), kNRConfigOk);
  ASSERT_EQ(NRConfig::addNewLoginUser(account("bob", "Bob")), kNRConfigOk);

  auto info = store().dictionaryForKey("alice_userInfo");
  ASSERT_TRUE(info);
  EXPECT_EQ(*(*info)["nickname"].string(), "Alice");
  // The width of the stored number is checked as well as its value: the flag is kept as an 8-bit
  // integer.
  EXPECT_EQ((*info)["isVIP"].intWidth(), Value::IntWidth::I8);
  EXPECT_EQ((*info)["fAmount"].toInt64(), 120000);
  // The record carries no theme or tool bar index; login itself writes both as 0.
  EXPECT_EQ((*info)["themeIndex"].toInt64(), 0);
  EXPECT_EQ((*info)["toolBarIndex"].toInt64(), 0);

  auto all = NRConfig::createAllLoginUsers();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(*all[0]->accountId(), "alice");
  EXPECT_EQ(*all[0]->nickName(), "Alice");
  EXPECT_EQ(*all[0]->faceUrl(), "http://faces.example/alice.jpg");
  EXPECT_EQ(all[0]->isVIP(), 1);
  EXPECT_EQ(all[0]->gender(), 2);
  EXPECT_EQ(all[0]->isFollowing(), 1);
  EXPECT_EQ(all[0]->isFollower(), 0);
  EXPECT_EQ(all[0]->followerAmount(), 120000);
  EXPECT_EQ(all[0]->followingAmount(), 35);
  EXPECT_EQ(*all[1]->accountId(), "bob");
}

TEST_F(ConfigAccountsTest, LoggingInAgainMovesAccountToEndAndResetsTheme) {
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::addNewLoginUser(account("bob", "Bob"));
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  NRConfig::setThemeIndexOfCurrentUser(3);
  EXPECT_EQ(NRConfig::themeIndexOfCurrentUser(), 3);

  // Adding a listed id again moves it instead of listing it twice: alice, bob becomes bob, alice.
  // The summary is written anew, which takes the theme from 3 back to 0 and brings in the new
  // nickname.
  NRConfig::addNewLoginUser(account("alice", "Alice again"));
  EXPECT_EQ(listedIds(), (std::vector<std::string>{"bob", "alice"}));
  EXPECT_EQ(NRConfig::themeIndexOfCurrentUser(), 0);
  EXPECT_EQ(*NRConfig::createAllLoginUsers()[1]->nickName(), "Alice again");
}

TEST_F(ConfigAccountsTest, AccountWithoutIdIsRefused) {
  EXPECT_EQ(NRConfig::addNewLoginUser(nullptr), kNRConfigErrorBadAccount);
  auto noId = std::make_shared<NRDataSimpleAccount>();
  EXPECT_EQ(NRConfig::addNewLoginUser(noId), kNRConfigErrorBadAccount);
  // An empty id is refused like an absent one, although the record itself tells the two apart.
  noId->setAccountId(std::string());
  EXPECT_EQ(NRConfig::addNewLoginUser(noId), kNRConfigErrorBadAccount);
  EXPECT_TRUE(listedIds().empty());
}

TEST_F(ConfigAccountsTest, CurrentAccountFormsPerAccountKeys) {
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::addNewLoginUser(account("bob", "Bob"));
  ASSERT_EQ(NRConfig::loadConfigByUn("bob"), kNRConfigOk);
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "bob");

  config_->setTextFontSizeLevel(3);
  NRConfig::savePushBannerVersionId(77);
  // The key is the current account's id, an underscore and the setting's name, for the instance
  // setter and the static one alike.
  EXPECT_EQ(store().integerForKey("bob_TextFontSize"), 3);
  EXPECT_EQ(store().integerForKey("bob_KeyForPushBannerVersionId"), 77);

  // Switching accounts switches every per-account value.
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  // Nothing was stored for alice, so she reads the defaults, 2 and 0, while bob's 3 and 77 stay
  // under his own keys.
  EXPECT_EQ(config_->textFontSizeLevel(), 2);
  EXPECT_EQ(NRConfig::getPushBannerVersionId(), 0);
  NRConfig::savePushBannerVersionId(5);
  ASSERT_EQ(NRConfig::loadConfigByUn("bob"), kNRConfigOk);
  EXPECT_EQ(NRConfig::getPushBannerVersionId(), 77);
}

TEST_F(ConfigAccountsTest, LoadingAnUnknownAccountFailsAndKeepsTheCurrentOne) {
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  EXPECT_EQ(NRConfig::loadConfigByUn("mallory"), kNRConfigErrorUserNotLogin);
  // The lookup goes by exact spelling: "ALICE" is not found, though NRAccountIdEquals would match
  // it with "alice".
  EXPECT_EQ(NRConfig::loadConfigByUn("ALICE"), kNRConfigErrorUserNotLogin);
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");
}

TEST_F(ConfigAccountsTest, RemovingAnAccountForgetsItButKeepsItsOtherValues) {
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::addNewLoginUser(account("bob", "Bob"));
  NRConfig::setUin(std::string("10001"), "alice");
  NRConfig::setSid(std::string("sid-alice"), "alice");
  NRConfig::setPushParameter(Value("on"), "alice");
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  NRConfig::setLastUpdateTimeForChannelList(1234);
  // Written straight into the store, since the removal only needs the keys to exist.
  store().setObject(Value(1), "alice_luTimeline");
  store().setObject(Value(1), "alice_luMention");

  // Alice is the current account here, so the removal must also leave no account current. Removing
  // one that is not current leaves the current one alone, as the next test shows.
  NRConfig::removeUserByUn("alice");

  EXPECT_EQ(listedIds(), (std::vector<std::string>{"bob"}));
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
  for (const char* key : {"alice_userInfo", "alice_luTimeline", "alice_luMention", "alice_PushParameter",
                          "alice_KeyForLastUpdateTimeChannelList"}) {
    EXPECT_TRUE(store().objectForKey(key).isNull()) << key;
  }
  EXPECT_EQ(store().stringForKey("alice_uin"), "10001");
  // The values that stay behind do not count as a login: alice has to be added again before she
  // can be loaded.
  EXPECT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigErrorUserNotLogin);
  // The ticket stays for a later login.
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::loadConfigByUn("alice");
  EXPECT_EQ(NRConfig::sidOfCurrentUser(), "sid-alice");
}

TEST_F(ConfigAccountsTest, RemovingAnotherAccountKeepsTheCurrentOne) {
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::addNewLoginUser(account("bob", "Bob"));
  NRConfig::loadConfigByUn("alice");
  NRConfig::removeUserByUn("bob");
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");
}

TEST_F(ConfigAccountsTest, UinListSkipsAccountsWithoutUin) {
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::addNewLoginUser(account("bob", "Bob"));
  NRConfig::addNewLoginUser(account("carol", "Carol"));
  NRConfig::setUin(std::string("300"), "carol");
  NRConfig::setUin(std::string("100"), "alice");
  // The list follows login order, not the order in which the uins were set: alice's 100 comes
  // before carol's 300, and bob is left out.
  EXPECT_EQ(NRConfig::uinListForAllLoginedUsers(), (std::vector<std::string>{"100", "300"}));
  // Adding an account does not make it current. Carol was added last and has a uin, yet nothing is
  // returned until she is loaded.
  EXPECT_FALSE(NRConfig::uinOfCurrentUser());
  NRConfig::loadConfigByUn("carol");
  EXPECT_EQ(NRConfig::uinOfCurrentUser(), "300");
}

TEST_F(ConfigAccountsTest, FaceUrlAndThemeUpdateACopyOfTheSummary) {
  // Needs no login: dave was never added, and the call creates a summary for him that holds the
  // face url alone.
  NRConfig::setFaceUrl(std::string("http://faces.example/new.jpg"), "dave");
  auto info = store().dictionaryForKey("dave_userInfo");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size(), 1u);
  EXPECT_EQ(*(*info)["faceurl"].string(), "http://faces.example/new.jpg");

  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::setFaceUrl(std::string("http://faces.example/a2.jpg"), "alice");
  auto all = NRConfig::createAllLoginUsers();
  EXPECT_EQ(*all[0]->faceUrl(), "http://faces.example/a2.jpg");
  // The nickname is still there, so changing one entry carries the rest of the summary over.
  EXPECT_EQ(*all[0]->nickName(), "Alice");

  // Theme needs an account.
  NRConfig::setThemeIndexOfCurrentUser(4);
  // Alice is listed but not loaded, so no account is current and the 4 is dropped instead of
  // reaching her summary.
  EXPECT_EQ(NRConfig::themeIndexOfCurrentUser(), 0);
  EXPECT_EQ((*store().dictionaryForKey("alice_userInfo"))["themeIndex"].toInt64(), 0);
}

TEST_F(ConfigAccountsTest, AccountValuesSurviveARestart) {
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::setEmail(std::string("a@example.org"), "alice");
  NRConfig::setIsVip(1, "alice");
  NRConfig::loadConfigByUn("alice");
  restart();
  // The new instance finds the current account in the stored files; loadConfigByUn is not called
  // again.
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");
  EXPECT_EQ(listedIds(), (std::vector<std::string>{"alice"}));
  EXPECT_EQ(store().stringForKey("alice_email"), "a@example.org");
  EXPECT_EQ(store().integerForKey("alice_isVip"), 1);
}

TEST_F(ConfigAccountsTest, PushAndBackgroundParameters) {
  NRConfig::setPushParameter(Value("quiet"), "alice");
  pf::core::Dictionary bg{{"image", Value("sky.png")}};
  NRConfig::setBgImageParameter(Value(bg), "alice");
  EXPECT_TRUE(NRConfig::pushParameterOfCurrent().isNull());  // needs an account
  EXPECT_FALSE(NRConfig::getBgImageParameter(std::nullopt));
  // Asking by id works before alice is added or current, unlike the push parameter, which is read
  // for the current account.
  EXPECT_EQ(NRConfig::getBgImageParameter(std::string("alice")), bg);

  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::loadConfigByUn("alice");
  EXPECT_EQ(*NRConfig::pushParameterOfCurrent().string(), "quiet");
}

// ---- Migration from the previous version ----------------------------------

TEST_F(ConfigAccountsTest, MigrationFlags) {
  EXPECT_FALSE(NRConfig::isHaveMigrateAccount());
  NRConfig::setHaveMigrateAccountFlag();
  EXPECT_TRUE(NRConfig::isHaveMigrateAccount());

  EXPECT_FALSE(NRConfig::isHaveMigratedDataForCurUser());
  NRConfig::setHaveMigratedDataFlagForCurUser();  // needs an account
  NRConfig::addNewLoginUser(account("alice", "Alice"));
  NRConfig::loadConfigByUn("alice");
  // Still false: the call made while no account was current left no flag behind for alice to pick
  // up.
  EXPECT_FALSE(NRConfig::isHaveMigratedDataForCurUser());
  NRConfig::setHaveMigratedDataFlagForCurUser();
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());

  restart();
  EXPECT_TRUE(NRConfig::isHaveMigrateAccount());
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
}

TEST_F(ConfigAccountsTest, OldVersionAccountsKeepTheirDigestOutOfTheDefaults) {
  // The list is stored as given, with 111 in it twice; the removal below depends on that.
  NRConfig::saveUinListFromOldVer(std::vector<std::string>{"111", "222", "111"});
  auto old = std::make_shared<NRDataAccountFromOldVer>();
  old->setUin("111");
  old->setNickName("Old Friend");
  old->setMd5Password("0123456789abcdef0123456789abcdef");
  NRConfig::saveAcctInfoForUinFromOldVer(old);

  auto entry = store().dictionaryForKey("KeyForAcctInfoForUin_111");
  ASSERT_TRUE(entry);
  EXPECT_EQ(*(*entry)["KeyForAcctMigrateUinField"].string(), "111");
  EXPECT_EQ(*(*entry)["KeyForAcctMigrateNickField"].string(), "Old Friend");
  EXPECT_TRUE((*entry)["KeyForAcctMigratePwdField"].isNull());
  // defaultsFileText writes the store out before reading, so this searches the file on disk. It
  // looks for the first 16 of the digest's 32 characters.
  EXPECT_EQ(defaultsFileText().find("0123456789abcdef"), std::string::npos);

  // Reading puts the account together again from both places: the nickname from the defaults entry
  // and the digest from the secret store.
  auto back = NRConfig::acctInfoForUinFromOldVer("111");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->md5Password(), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(back->nickName(), "Old Friend");

  // Only the first listed entry goes, the account entry always.
  NRConfig::removeAccountForUinFromOldVer(std::string("111"));
  auto list = store().arrayForKey("KeyForAcctMigrateUinList");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(*(*list)[0].string(), "222");
  EXPECT_EQ(*(*list)[1].string(), "111");
  EXPECT_TRUE(store().objectForKey("KeyForAcctInfoForUin_111").isNull());
  EXPECT_FALSE(NRConfig::acctInfoForUinFromOldVer("111"));
  // The digest is kept under the entry's key joined to the field's name, and has to go together
  // with the entry, or it would outlive the account.
  EXPECT_FALSE(config_->secrets()->stringFor("NRConfig", "KeyForAcctInfoForUin_111_KeyForAcctMigratePwdField"));

  // No list given: nothing stored.
  NRConfig::saveUinListFromOldVer(std::nullopt);
  // An absent list leaves the stored one as it was, with 222 and 111, instead of clearing it.
  EXPECT_EQ(store().arrayForKey("KeyForAcctMigrateUinList")->size(), 2u);
}

}  // namespace

// Push settings against the loopback command server: fetched when the
// account has none stored, restored per account otherwise, edited by single
// values, sent with the device token after a read of the service's copy
// (what another program changed there and this one left alone is taken) and
// kept once the server took them; failures install the defaults for this run
// (keeping what the user changed since an earlier failure) or leave the
// stored settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "foundation/NRConfig.h"
#include "logic/NRPushManager.h"
#include "settings_diagnostics/UnsentSettings.h"
#include "pf/core/NotificationCenter.h"

namespace lists_test {
namespace {

AnswerPacket pushSettings(std::int8_t flag, std::int8_t begin, std::int8_t end, std::int32_t valid) {
  AnswerPacket answer;
  answer.body().set("pushMsgFlag", flag);
  answer.body().set("beginHour", begin);
  answer.body().set("endHour", end);
  answer.body().set("validTime", valid);
  return answer;
}

std::int64_t storedEntry(const char* key) {
  const auto stored = NRConfig::pushParameterOfCurrent();
  const auto* d = stored.dictionary();
  if (!d || !d->count(key)) return -1;
  return d->at(key).toInt64();
}

class PushTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    NRPushManager::setSharedManager(nullptr);
    NRConfig::setPushDelUin(pf::core::Value());
    NRConfig::setUin(std::string("1001"), account_);
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, kNotificationForPushMsg, [this](const pf::core::Notification&) { ++sendReplies_; });
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    ListsTest::TearDown();
    NRPushManager::setSharedManager(nullptr);
    NRConfig::setPushDelUin(pf::core::Value());
  }
  static std::shared_ptr<NRPushManager> manager() { return NRPushManager::shareManager(); }
  static std::int32_t get(const char* key) { return service()->getPushConfigValueWithKey(std::string(key)); }
  static void set(const char* key, std::int32_t v) { service()->setPushConfigValueWithKey(std::string(key), v); }

  // The service's copy, as the read before a send finds it.
  void serviceHas(std::int8_t flag, std::int8_t begin, std::int8_t end, std::int32_t valid) {
    server_.enqueue(CommandReply::answer(pushSettings(flag, begin, end, valid)));
  }
  void fetch(std::int8_t flag, std::int8_t begin, std::int8_t end, std::int32_t valid) {
    server_.enqueue(CommandReply::answer(pushSettings(flag, begin, end, valid)));
    service()->initOrRestorePushParameter();
    ASSERT_TRUE(protocol_test::pumpMainUntil([] { return manager()->pushDic().has_value(); }));
  }
  // Sends and waits for the server's answer to reach the manager.
  void send(const pf::core::Bytes& token, bool enabled) {
    const int before = sendReplies_;
    service()->setPushMsgToServer(token, enabled);
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return sendReplies_ > before; }));
  }
  void switchAccount(const std::string& id, const std::string& uin) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn(id);
    NRConfig::setUin(uin, id);
  }

  const pf::core::Bytes token_ = pf::core::Bytes(32, 0xA5);
  int sendReplies_ = 0;
};

TEST_F(PushTest, SettingsAreFetchedEditedSentWithTheTokenAndKeptPerAccount) {
  fetch(5, 8, 22, 360);
  EXPECT_EQ(commandName(0), "getPushMsg");
  EXPECT_EQ(get("pushValue"), 5);
  EXPECT_EQ(get("pushStrtTime"), 8);
  EXPECT_EQ(get("pushEndTime"), 22);
  EXPECT_EQ(get("pushValidateTime"), 1);
  EXPECT_EQ(storedEntry("pushValidateTime"), 360);
  EXPECT_EQ(*NRConfig::pushDelUin().string(), "1001");

  // The validity is read and written as a code.
  struct Case { std::int32_t code, stored, read; };
  for (const Case& c : {Case{2, 720, 2}, Case{7, 168, 0}, Case{0, 168, 0}, Case{1, 360, 1}}) {
    set("pushValidateTime", c.code);
    EXPECT_EQ(manager()->pushDic()->at("pushValidateTime").toInt64(), c.stored) << c.code;
    EXPECT_EQ(get("pushValidateTime"), c.read) << c.code;
  }
  set("pushValidateTime", 2);
  set("pushValue", 3);
  EXPECT_EQ(service()->getPushConfigValueWithKey(std::nullopt), -1);
  // Edits stay in memory until the server took them.
  EXPECT_EQ(storedEntry("pushValidateTime"), 360);

  serviceHas(5, 8, 22, 360);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  EXPECT_EQ(commandName(1), "getPushMsg");
  const auto body = commandBody(2);
  EXPECT_EQ(commandName(2), "setPushMsg");
  EXPECT_EQ(body.int8("pushMsgFlag"), 3);
  EXPECT_EQ(body.int8("beginHour"), 8);
  EXPECT_EQ(body.int8("endHour"), 22);
  EXPECT_EQ(body.int32("validTime"), 720);
  EXPECT_EQ(body.int8("deviceTokenLen"), 32);
  EXPECT_EQ(body.bytes("deviceToken"), qor::Bytes(token_.begin(), token_.end()));
  EXPECT_EQ(body.int8("lcLen"), 16);
  const std::string lc(16, '0');
  EXPECT_EQ(body.bytes("lc"), qor::Bytes(lc.begin(), lc.end()));
  EXPECT_EQ(body.int64("delUin"), 0);
  EXPECT_EQ(body.int32("cerVer"), 4);
  EXPECT_EQ(storedEntry("pushValidateTime"), 720);
  EXPECT_EQ(storedEntry("pushValue"), 3);

  // Switched off on the device: no kinds, the rest as stored.
  serviceHas(3, 8, 22, 720);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, false);
  EXPECT_EQ(commandBody(4).int8("pushMsgFlag"), 0);
  EXPECT_EQ(commandBody(4).int8("beginHour"), 8);

  // A later run restores the stored settings without asking the server.
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValidateTime"), 2);
  EXPECT_EQ(get("pushValue"), 3);
  EXPECT_EQ(server_.commandCount(), 5u);
}

TEST_F(PushTest, TheFirstSendAfterAnAccountChangeNamesThePreviousAccount) {
  fetch(13, 9, 21, 168);
  const std::string other = account_ + "-b";
  switchAccount(other, "2002");
  NRConfig::setPushParameter(pf::core::Value(pf::core::Dictionary{{"pushValue", pf::core::Value(std::int32_t{1})},
                                                                   {"pushStrtTime", pf::core::Value(std::int32_t{7})},
                                                                   {"pushEndTime", pf::core::Value(std::int32_t{20})},
                                                                   {"pushValidateTime", pf::core::Value(std::int32_t{720})}}),
                             other);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushStrtTime"), 7);
  EXPECT_EQ(server_.commandCount(), 1u);

  serviceHas(1, 7, 20, 720);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  EXPECT_EQ(commandBody(2).int64("delUin"), 1001);
  EXPECT_EQ(commandBody(2).int8("beginHour"), 7);
  serviceHas(1, 7, 20, 720);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  EXPECT_EQ(commandBody(4).int64("delUin"), 0);
  NRConfig::removeUserByUn(other);
}

TEST_F(PushTest, AFailedFetchInstallsTheDefaultsForThisRunOnly) {
  // Nothing restored or fetched: nothing is sent, every value reads 0.
  service()->setPushMsgToServer(token_, true);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(server_.commandCount(), 0u);
  EXPECT_EQ(get("pushValue"), 0);

  for (auto reply : {CommandReply::answer(AnswerPacket().ret(-7)), CommandReply::answer(AnswerPacket().iRet(-5)),
                     CommandReply::dropped()}) {
    NRPushManager::setSharedManager(nullptr);
    const std::size_t before = server_.commandCount();
    server_.enqueue(reply);
    service()->initOrRestorePushParameter();
    ASSERT_TRUE(protocol_test::pumpMainUntil([] { return manager()->pushDic().has_value(); }));
    EXPECT_GT(server_.commandCount(), before);
    EXPECT_EQ(get("pushValue"), 13);
    EXPECT_EQ(get("pushStrtTime"), 9);
    EXPECT_EQ(get("pushEndTime"), 21);
    EXPECT_EQ(get("pushValidateTime"), 0);
    EXPECT_TRUE(NRConfig::pushParameterOfCurrent().isNull());
  }
}

TEST_F(PushTest, AnotherFailedFetchKeepsWhatTheUserChanged) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  service()->initOrRestorePushParameter();
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return manager()->pushDic().has_value(); }));
  ASSERT_EQ(get("pushValue"), 13);
  EXPECT_TRUE(NRConfig::pushParameterOfCurrent().isNull());
  set("pushValue", 3);
  set("pushValidateTime", 2);
  // Kept at once (the service's copy not known): the page opened again, or
  // the next start, shows them without asking.
  NRPushManager::setSharedManager(nullptr);
  const std::size_t before = server_.commandCount();
  service()->initOrRestorePushParameter();
  EXPECT_EQ(server_.commandCount(), before);
  EXPECT_EQ(get("pushValue"), 3);
  EXPECT_EQ(get("pushValidateTime"), 2);
  EXPECT_EQ(get("pushStrtTime"), 9);
  // Sent: what the user changed from the defaults goes up, the rest is the
  // service's.
  serviceHas(5, 8, 22, 360);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  EXPECT_EQ(commandBody(before + 1).int8("pushMsgFlag"), 3);
  EXPECT_EQ(commandBody(before + 1).int8("beginHour"), 8);
  EXPECT_EQ(commandBody(before + 1).int32("validTime"), 720);

  // Another account whose fetch fails gets the defaults, not these changes.
  const std::string other = account_ + "-c";
  switchAccount(other, "3003");
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  service()->initOrRestorePushParameter();
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return manager()->pushDic() && manager()->pushDic()->at("pushValue").toInt64() == 13; }));
  EXPECT_EQ(get("pushValidateTime"), 0);
  NRConfig::removeUserByUn(other);
}

TEST_F(PushTest, SettingsSentAndNotYetAnsweredAreNotUndoneByRestoring) {
  fetch(5, 8, 22, 360);
  set("pushValidateTime", 2);
  set("pushValue", 3);
  // The page opened again while the send is under way (its answer is not
  // delivered before the main loop turns).
  serviceHas(5, 8, 22, 360);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  const int before = sendReplies_;
  service()->setPushMsgToServer(token_, true);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValidateTime"), 2);
  EXPECT_EQ(get("pushValue"), 3);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return sendReplies_ > before; }));
  EXPECT_EQ(storedEntry("pushValidateTime"), 720);
  EXPECT_EQ(storedEntry("pushValue"), 3);
  // Answered, the kept copy is what restoring gives.
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValidateTime"), 2);
  EXPECT_EQ(server_.commandCount(), 3u);
}

// A failed read of the service's copy writes nothing; a failed write
// leaves the stored settings.
TEST_F(PushTest, AFailedSendLeavesTheStoredSettings) {
  fetch(5, 8, 22, 360);
  struct Case {
    const char* name;
    bool readFails;
    CommandReply reply;
  };
  const Case cases[] = {
      {"read refused", true, CommandReply::answer(AnswerPacket().ret(-7))},
      {"read envelope failure", true, CommandReply::answer(AnswerPacket().iRet(-5))},
      {"read without connection", true, CommandReply::dropped()},
      {"write refused", false, CommandReply::answer(AnswerPacket().ret(-7))},
      {"write envelope failure", false, CommandReply::answer(AnswerPacket().iRet(-5))},
      {"write without connection", false, CommandReply::dropped()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set("pushValidateTime", 2);
    const std::size_t before = server_.commandCount();
    if (!c.readFails) serviceHas(5, 8, 22, 360);
    server_.enqueue(c.reply);
    send(token_, true);
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    // (A request the envelope refused is tried again by the queue.)
    std::size_t writes = 0;
    for (std::size_t i = before; i < server_.commandCount(); ++i) writes += commandName(i) == "setPushMsg" ? 1 : 0;
    EXPECT_EQ(commandName(before), "getPushMsg");
    EXPECT_EQ(writes > 0, !c.readFails);
    EXPECT_EQ(storedEntry("pushValidateTime"), 360);
    EXPECT_EQ(get("pushValidateTime"), 2);
  }
}

// The account's fetch answered after the user changed a switch and the
// period (on the defaults an earlier failed fetch left): the changes stay,
// what the user left alone takes the service's values, and the next send
// carries the changes.
TEST_F(PushTest, AFetchAnsweredAfterAChangeKeepsTheChange) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  service()->initOrRestorePushParameter();
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return manager()->pushDic().has_value(); }));
  // Nothing kept yet: asked again (the page opened), and changed before the
  // answer (not delivered before the main loop turns).
  server_.enqueue(CommandReply::answer(pushSettings(12, 8, 22, 360)));
  service()->initOrRestorePushParameter();
  ASSERT_TRUE(manager()->isReading());
  set("pushValue", 29);
  set("pushStrtTime", 7);
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return !manager()->isReading(); }));
  EXPECT_EQ(commandName(1), "getPushMsg");
  EXPECT_EQ(get("pushValue"), 28);  // 其他人@我 on here, 私信 off there
  EXPECT_EQ(get("pushStrtTime"), 7);
  EXPECT_EQ(get("pushEndTime"), 22);
  EXPECT_EQ(get("pushValidateTime"), 1);
  EXPECT_TRUE(manager()->hasUnsentChanges());
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValue"), 28);
  EXPECT_EQ(get("pushStrtTime"), 7);
  EXPECT_EQ(server_.commandCount(), 2u);
  serviceHas(12, 8, 22, 360);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  const auto body = commandBody(3);
  EXPECT_EQ(body.int8("pushMsgFlag"), 28);
  EXPECT_EQ(body.int8("beginHour"), 7);
  EXPECT_EQ(body.int8("endHour"), 22);
  EXPECT_EQ(body.int32("validTime"), 360);
  EXPECT_FALSE(manager()->hasUnsentChanges());
}

// Another program of the account changed the settings on the service since
// this one fetched them: the registration at the next login writes only
// what was changed here and takes the rest from the service, never the old
// copy over the newer one.
TEST_F(PushTest, ASendTakesWhatAnotherProgramChangedAndWritesOnlyWhatChangedHere) {
  fetch(5, 8, 22, 360);
  serviceHas(1, 7, 23, 720);  // saved by the other program
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  auto body = commandBody(2);
  EXPECT_EQ(body.int8("pushMsgFlag"), 1);
  EXPECT_EQ(body.int8("beginHour"), 7);
  EXPECT_EQ(body.int8("endHour"), 23);
  EXPECT_EQ(body.int32("validTime"), 720);
  EXPECT_EQ(get("pushStrtTime"), 7);
  EXPECT_EQ(storedEntry("pushStrtTime"), 7);

  // Changed here: the start hour goes up; the other program's later end
  // hour is taken.
  set("pushStrtTime", 10);
  service()->onSaveConfigure();
  serviceHas(1, 7, 18, 720);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  body = commandBody(4);
  EXPECT_EQ(body.int8("beginHour"), 10);
  EXPECT_EQ(body.int8("endHour"), 18);
  EXPECT_EQ(body.int8("pushMsgFlag"), 1);
  EXPECT_EQ(get("pushEndTime"), 18);
  EXPECT_EQ(storedEntry("pushEndTime"), 18);

  // Sent with the kinds off on this device, the service holds none; that
  // is this program's own write, not another's change, and a later run
  // restores and sends the kinds the page shows.
  serviceHas(1, 10, 18, 720);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, false);
  EXPECT_EQ(commandBody(6).int8("pushMsgFlag"), 0);
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  serviceHas(0, 10, 18, 720);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  EXPECT_EQ(commandBody(8).int8("pushMsgFlag"), 1);
  EXPECT_EQ(get("pushValue"), 1);
}

// Defaults of a failed fetch: what the user changed goes up, the rest is
// the service's.
TEST_F(PushTest, ASendAfterAFailedFetchKeepsTheServicesValuesTheUserLeftAlone) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  service()->initOrRestorePushParameter();
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return manager()->pushDic().has_value(); }));
  set("pushValue", 3);
  serviceHas(5, 8, 22, 360);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  const auto body = commandBody(2);
  EXPECT_EQ(body.int8("pushMsgFlag"), 3);
  EXPECT_EQ(body.int8("beginHour"), 8);
  EXPECT_EQ(body.int8("endHour"), 22);
  EXPECT_EQ(body.int32("validTime"), 360);
  EXPECT_EQ(storedEntry("pushValue"), 3);
  EXPECT_EQ(storedEntry("pushStrtTime"), 8);
}

// Settings the user saved that the service did not take are told as not
// kept; a send that did not follow a save (the one at each start) is not.
TEST_F(PushTest, ASaveTheServiceDidNotTakeIsTold) {
  int notSaved = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationServiceSettingNotSaved, [&notSaved](const pf::core::Notification& n) {
        notSaved += n.object.string() && *n.object.string() == kPushNotSavedTextKey ? 1 : 0;
      });
  fetch(5, 8, 22, 360);
  struct Case {
    const char* name;
    CommandReply reply;
    bool saved;  // the user saved before the send
    int told;
  };
  const Case cases[] = {
      {"refused", CommandReply::answer(AnswerPacket().ret(-7)), true, 1},
      {"envelope failure", CommandReply::answer(AnswerPacket().iRet(-5)), true, 1},
      {"no connection", CommandReply::dropped(), true, 1},
      {"taken", CommandReply::answer(AnswerPacket()), true, 0},
      {"failed without a save", CommandReply::dropped(), false, 0},
      {"read failed", CommandReply::dropped(), true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notSaved = 0;
    set("pushValue", 3);
    if (c.saved) service()->onSaveConfigure();
    if (std::string(c.name) != "read failed") serviceHas(5, 8, 22, 360);
    server_.enqueue(c.reply);
    send(token_, true);
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(notSaved, c.told);
  }
  // A save carried by a send that replaced another is told once, by the last.
  notSaved = 0;
  service()->onSaveConfigure();
  server_.enqueue(CommandReply::stalled());
  const std::size_t sent = server_.commandCount();
  service()->setPushMsgToServer(token_, true);
  ASSERT_TRUE(server_.waitForCommands(sent + 1));
  serviceHas(5, 8, 22, 360);
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  send(token_, true);
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(notSaved, 1);
}

// The switches are bits of one value: two programs of the account changing
// different switches both keep their change. A switch changed here goes up;
// every other takes the service's copy, where another program moved it.
TEST_F(PushTest, TheSwitchesAreMergedOneByOne) {
  struct Case {
    const char* name;
    std::int8_t fetched;   // agreed with the service
    std::int8_t service;   // the service's copy at the send (another program's change)
    std::int32_t here;     // the switches as changed here
    std::int8_t sent;
  };
  const Case cases[] = {
      {"私信 on there, 认证用户@我 on here", 0, 1, 4, 5},
      {"私信 off there, 其他人@我 on here", 13, 12, 29, 28},
      {"the same switch off in both", 13, 5, 5, 5},
      {"我关注的人@我 on here, 认证用户@我 off there", 1, 0, 9, 8},
      {"turned off and on again here, off there", 5, 4, 5, 4},
      {"nothing changed there", 13, 13, 12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NRPushManager::setSharedManager(nullptr);
    NRConfig::setPushParameter(pf::core::Value(), account_);
    fetch(c.fetched, 9, 21, 168);
    set("pushValue", c.here);
    service()->onSaveConfigure();
    const std::size_t before = server_.commandCount();
    serviceHas(c.service, 9, 21, 168);
    server_.enqueue(CommandReply::answer(AnswerPacket()));
    send(token_, true);
    ASSERT_EQ(commandName(before + 1), "setPushMsg");
    EXPECT_EQ(commandBody(before + 1).int8("pushMsgFlag"), c.sent);
    EXPECT_EQ(get("pushValue"), c.sent);
    EXPECT_EQ(storedEntry("pushValue"), c.sent);
  }
}

// A change is kept at once: a program killed (or ended) before its page
// went, or while its send waited, shows the change at the next start and
// sends it then; a send that cannot carry it says so.
TEST_F(PushTest, AChangeIsKeptAtOnceAndSentAtTheNextStart) {
  int notSaved = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationServiceSettingNotSaved, [&notSaved](const pf::core::Notification& n) {
        notSaved += n.object.string() && *n.object.string() == kPushNotSavedTextKey ? 1 : 0;
      });
  fetch(13, 9, 21, 168);
  set("pushValue", 29);
  set("pushStrtTime", 7);
  // Killed: no save, no send.
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValue"), 29);
  EXPECT_EQ(get("pushStrtTime"), 7);
  EXPECT_TRUE(manager()->hasUnsentChanges());
  // The next start's send finds the service away: said, and still kept.
  server_.enqueue(CommandReply::dropped());
  send(token_, true);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(notSaved, 1);
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValue"), 29);
  // The one after carries it, merged with what another program changed
  // meanwhile (私信 off).
  const std::size_t before = server_.commandCount();
  serviceHas(12, 9, 22, 168);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  const auto body = commandBody(before + 1);
  EXPECT_EQ(body.int8("pushMsgFlag"), 28);
  EXPECT_EQ(body.int8("beginHour"), 7);
  EXPECT_EQ(body.int8("endHour"), 22);
  EXPECT_FALSE(manager()->hasUnsentChanges());
  EXPECT_EQ(notSaved, 1);
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValue"), 28);
  EXPECT_FALSE(manager()->hasUnsentChanges());
}

// The page opened reads the service's copy: what another program changed is
// shown, what this one changed and has not sent stays; a failed read leaves
// what was shown.
TEST_F(PushTest, ThePagesReadTakesTheServicesCopyAndKeepsWhatIsUnsent) {
  int read = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationPushSettingsRead, [&read](const pf::core::Notification&) { ++read; });
  fetch(13, 9, 21, 168);
  set("pushValue", 29);
  serviceHas(12, 7, 21, 168);
  service()->readPushParameterFromService();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return read == 1; }));
  EXPECT_EQ(get("pushValue"), 28);
  EXPECT_EQ(get("pushStrtTime"), 7);
  EXPECT_TRUE(manager()->hasUnsentChanges());
  NRPushManager::setSharedManager(nullptr);
  service()->initOrRestorePushParameter();
  EXPECT_EQ(get("pushValue"), 28);
  EXPECT_EQ(get("pushStrtTime"), 7);
  // Failed: nothing changes.
  const std::size_t before = server_.commandCount();
  server_.enqueue(CommandReply::dropped());
  service()->readPushParameterFromService();
  ASSERT_TRUE(server_.waitForCommands(before + 1));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(get("pushValue"), 28);
  EXPECT_EQ(read, 1);
  // Sent: only 其他人@我 was changed here.
  serviceHas(8, 7, 21, 168);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  send(token_, true);
  EXPECT_EQ(commandBody(server_.commandCount() - 1).int8("pushMsgFlag"), 24);
}

}  // namespace
}  // namespace lists_test

// Login end to end: the login manager, reached through the facade, sends
// "login" through the handler queue and the HTTP transport to the loopback
// command server, which decodes the packet with the project's own coder.

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "LoginTestSupport.h"
#include "foundation/AccountRecords.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHelper.h"

namespace logic_test {
namespace {

// Each test queues what the command server shall answer, signs in through the facade and pumps the
// main loop until the recorder, the main delegate, has its outcome. Then three places are checked:
// the command as the server decoded it, the events of delegate and listener, and the account data
// kept by NRConfig. The answer has to be queued before the request. Failed and cancelled logins
// are compared with a snapshot of the settings taken beforehand.
constexpr std::int64_t kUnsetInt64 = std::numeric_limits<std::int64_t>::max();

// The cases fill this by position: uin, un, email, phone. An empty uin and a uin of 0 are
// different expectations: the phone login sends 0, the e-mail and name logins send no uin at all.
struct SentFields {
  std::optional<std::int64_t> uin;  // nullopt: not sent
  std::optional<std::string> un, email, phone;
};

// The fields are compared as optionals, so an absent field matches only std::nullopt; an identity
// sent in addition to the wanted one fails here too. Decoding is asserted first because the body
// is read afterwards.
void expectSent(const CommandRecord& command, const SentFields& want, const std::optional<std::string>& pwd,
                const std::string& label) {
  SCOPED_TRACE(label);
  ASSERT_TRUE(command.decoded) << command.error;
  EXPECT_EQ(command.functionName, "login");
  EXPECT_EQ(command.servantName, "DivezOderUzadez");
  ASSERT_TRUE(command.body);
  const auto& body = *command.body;
  EXPECT_EQ(body.int64("uin"), want.uin);
  EXPECT_EQ(body.string("un"), want.un);
  EXPECT_EQ(body.string("email"), want.email);
  EXPECT_EQ(body.string("phone"), want.phone);
  EXPECT_EQ(body.string("pwd"), pwd);
  EXPECT_EQ(body.int8("returnType"), 1);
  EXPECT_EQ(body.int32("uid"), 0);
  EXPECT_FALSE(body.has("imei"));
}

TEST_F(LoginTest, EveryKindOfAccountTextSignsIn) {
  auto listener = std::make_shared<LoginRecorder>();
  service()->LoginManagerAddDelegate(listener);
  std::atomic<int> logouts{0};
  // The address of the counter serves as the observer's key, and the same key removes it after the
  // loop, before the counter goes out of scope.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&logouts), kNotificationForLogout, [&](const pf::core::Notification& n) {
        EXPECT_TRUE(n.object.isNull());
        ++logouts;
      });

  // The previous version's account, for the automatic login.
  const pf::core::Bytes oldDigest = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                     0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
  config_->defaults()->setInteger(10001, "kDefaultUin");
  config_->defaults()->setObject(pf::core::Value(pf::core::Dictionary{{"10001", pf::core::Value(oldDigest)}}),
                                 "kUserList");

  // Expected as pwd wherever a plain password is typed. A digest handed over from the previous
  // version must arrive as it is, without being hashed again.
  const std::string digest = *NRHelper::md5String("secret");
  // accountId and grantedUin are what the server grants, and accountId is the name under which the
  // settings are stored, not the text that was typed: "bob" signs in and "Bob" is stored.
  struct Case {
    const char* label;
    std::function<void()> send;
    SentFields sent;
    std::optional<std::string> pwd;
    std::string accountId;
    std::int64_t grantedUin;
    std::string storedUin;
    std::optional<std::string> storedEmail;
  };
  // The typed text decides the one identity field with a value: twenty digits do not fit into 64
  // bits and go out as a name, and "0123" of the previous version is the number 123, not a phone
  // number. The granted uin is stored as unsigned text, so -2 becomes 2^64 - 2, that is
  // 18446744073709551614. The phone case stands behind the e-mail case to show that the earlier
  // address is not carried over.
  const std::vector<Case> cases = {
      {"account number above 32 bits", [] { service()->LoginManagerSendRequest("123456789012", "secret"); },
       {123456789012, {}, {}, {}}, digest, "Num", 123456789012, "123456789012", {}},
      {"e-mail", [] { service()->LoginManagerSendRequest("alice@example.com", "secret"); },
       {{}, {}, "alice@example.com", {}}, digest, "Alice", 555, "555", "alice@example.com"},
      // After an e-mail attempt, a phone login stores no e-mail.
      {"phone", [] { service()->LoginManagerSendRequest("013800000000", "secret"); },
       {0, {}, {}, "013800000000"}, digest, "Phone", 556, "556", {}},
      {"account name", [] { service()->LoginManagerSendRequest("bob", "secret"); },
       {{}, "bob", {}, {}}, digest, "Bob", -2, "18446744073709551614", {}},
      {"20 digits", [] { service()->LoginManagerSendRequest("12345678901234567890", "secret"); },
       {{}, "12345678901234567890", {}, {}}, digest, "Long", 557, "557", {}},
      {"previous version's account with its digest",
       [] { service()->LoginUsingAccountFromOldVersion("0123", std::string("00112233445566778899AABBCCDDEEFF")); },
       {123, {}, {}, {}}, "00112233445566778899AABBCCDDEEFF", "Old", 123, "123", {}},
      {"previous version's account without a digest",
       [] { service()->LoginUsingAccountFromOldVersion("31415", std::nullopt); },
       {31415, {}, {}, {}}, std::nullopt, "NoDigest", 31415, "31415", {}},
      {"previous version's default account", [] { service()->AutoLoginUsingAccountFromOldVer(); },
       {10001, {}, {}, {}}, "0123456789ABCDEF1032547698BADCFE", "Auto", 10001, "10001", {}},
  };

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    recorder_->events.clear();
    listener->events.clear();
    server_.enqueue(CommandReply::answer(grantAnswer(c.accountId, c.grantedUin)));
    c.send();
    ASSERT_TRUE(waitForEvents(recorder_->events, 1));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"success"});
    EXPECT_EQ(listener->events, std::vector<std::string>{"success"});
    // One logout notification goes with each successful sign-in, the first included, so the count
    // after case i is i + 1.
    EXPECT_EQ(logouts.load(), static_cast<int>(i + 1));

    const auto commands = server_.commands();
    // The server keeps the commands of earlier cases. The exact count shows that this login sent
    // one command, and the last one is its own.
    ASSERT_EQ(commands.size(), i + 1);
    expectSent(commands.back(), c.sent, c.pwd, c.label);

    EXPECT_EQ(NRConfig::unOfCurrentUser(), c.accountId);
    EXPECT_EQ(NRConfig::uinOfCurrentUser(), c.storedUin);
    EXPECT_EQ(NRConfig::sidOfCurrentUser(), "sid-" + c.accountId);
    EXPECT_EQ(NRConfig::wsidOfCurrentUser(), "wsid-" + c.accountId);
    EXPECT_EQ(NRConfig::getKSidWith(c.accountId), "ksid-" + c.accountId);
    EXPECT_EQ(config_->defaults()->stringForKey(c.accountId + "_email"), c.storedEmail);
    EXPECT_EQ(config_->defaults()->integerForKey(c.accountId + "_isVip"), 0);
    const std::string file = defaultsFileText();
    // The session ids must not stand in the defaults file as plain text. One search covers three
    // values, since "sid-Bob" is also the end of "wsid-Bob" and "ksid-Bob".
    EXPECT_EQ(file.find("sid-" + c.accountId), std::string::npos);
    EXPECT_EQ(file.find(digest), std::string::npos);
  }
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&logouts));

  // Every account joined the signed-in list, the last one at the end.
  const auto users = NRConfig::createAllLoginUsers();
  // The sizes agree because each case is granted a different account id.
  ASSERT_EQ(users.size(), cases.size());
  EXPECT_EQ(users.back()->accountId(), "Auto");
}

// The third argument of grantAnswer is the flag; the cases above leave it out and find 0 stored.
TEST_F(LoginTest, TheVipFlagOfTheAnswerIsStored) {
  server_.enqueue(CommandReply::answer(grantAnswer("Star", 42, 1)));
  service()->LoginManagerSendRequest("42", "pw");
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"success"});
  EXPECT_EQ(config_->defaults()->integerForKey("Star_isVip"), 1);
}

TEST_F(LoginTest, FailuresReachOnlyTheMainDelegateAndChangeNoSetting) {
  auto listener = std::make_shared<LoginRecorder>();
  service()->LoginManagerAddDelegate(listener);
  // A refusal with isHMT 1, which differs from the record's 5, so the expected text shows whether
  // the field was read from the answer.
  auto refused = [](std::int32_t ret) {
    AnswerPacket a;
    a.ret(ret).body().set("isHMT", std::int32_t{1});
    return CommandReply::answer(a);
  };
  // The server grants the login here, but an empty account id gives nothing to store the data
  // under, and the outcome is "invalid".
  AnswerPacket withoutId = grantAnswer("", 9);
  AnswerPacket envelopeError;
  envelopeError.iRet(-4);
  struct Case {
    const char* label;
    CommandReply reply;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"wrong password", refused(-100), "failed -100 1"},
      {"wrong password (203)", refused(203), "failed 203 1"},
      {"no such account", refused(-10), "failed -10 1"},
      // The coder reads no answer fields for -4: isHMT keeps the record's 5.
      {"server exception", refused(-4), "failed -4 5"},
      {"success without an account id", CommandReply::answer(withoutId), "invalid"},
      {"server error in the envelope", CommandReply::answer(envelopeError), "invalid"},
      {"HTTP error", CommandReply::httpError(500), "invalid"},
      // The network failed, not the server: the screens say so.
      {"connection dropped", CommandReply::dropped(), "common -10003"},
  };
  const Snapshot before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    recorder_->events.clear();
    // A handler, unlike a queued reply, gives the same answer however many requests arrive. It
    // holds a copy of the reply.
    server_.setHandler([reply = c.reply](const CommandRecord&) { return reply; });
    service()->LoginManagerSendRequest("alice", "wrong");
    ASSERT_TRUE(waitForEvents(recorder_->events, 1));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{c.expected});
    // Compared as text, so that a failure prints which settings changed. The snapshot dates from
    // before the first case.
    EXPECT_EQ(differences(before, snapshot()), "");
  }
  // Nothing listens where the command goes: the server is out of reach,
  // which the screens tell apart from a refusal.
  recorder_->events.clear();
  routeTo(1);
  service()->LoginManagerSendRequest("alice", "wrong");
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"common -10001"});
  // Checked once after all the failures: the listener has heard of none of them.
  EXPECT_TRUE(listener->events.empty());
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
}

TEST_F(LoginTest, CancellingAPendingLoginDeliversNothing) {
  // The server takes the command but holds back its answer, so the login is surely pending when it
  // is cancelled.
  server_.enqueue(CommandReply::answer(grantAnswer("Late", 1)).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  const Snapshot before = snapshot();
  service()->LoginManagerSendRequest("late", "pw");
  ASSERT_TRUE(server_.waitForCommands(1));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  // The answer is let go after the cancel, and the main loop runs on for 300 ms; if the late grant
  // were still accepted, an event or a changed setting would show.
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_TRUE(snapshot() == before);
}

// The first login is held at the server while the second is answered. Releasing the first answer
// afterwards must neither add a second "success" nor make First the current user, and First must
// not join the list of signed-in accounts.
TEST_F(LoginTest, ASecondLoginCancelsTheFirst) {
  server_.enqueue(CommandReply::answer(grantAnswer("First", 1)).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  server_.enqueue(CommandReply::answer(grantAnswer("Second", 2)));
  service()->LoginManagerSendRequest("first", "pw");
  // Makes sure that the first command has taken the held answer; the second then gets the one
  // queued behind it.
  ASSERT_TRUE(server_.waitForCommands(1));
  service()->LoginManagerSendRequest("second", "pw");
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"success"});
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "Second");
  EXPECT_EQ(NRConfig::createAllLoginUsers().size(), 1u);
}

}  // namespace
}  // namespace logic_test

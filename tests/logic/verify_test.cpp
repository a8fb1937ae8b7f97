// The picture verification code end to end: a login answered with ret 101,
// wrong and refreshed codes that bring new pictures, and the right code that
// completes the sign-in.

#include <gtest/gtest.h>

#include "LoginTestSupport.h"
#include "pf/gfx/Image.h"

namespace logic_test {
namespace {

// Sets two recorders on the verify manager: verify_ as its one delegate, listener_ as an added
// one. The delegate hears picture errors, failures and "finish"; the listener hears only
// "success".
class VerifyTest : public LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    verify_ = std::make_shared<VerifyRecorder>();
    listener_ = std::make_shared<VerifyRecorder>();
    service()->verifyManagerSetDelegate(verify_);
    service()->verifyManagerAddDelegate(listener_);
  }

  // A login refused with a picture code; returns the reply the screen got.
  std::shared_ptr<NRLoginResponse> refusedLogin(const std::string& account, std::int64_t uin) {
    AnswerPacket answer;
    // The picture is 2 pixels wide. Later answers use other widths, so a test can tell from the
    // width which picture it holds.
    answer.ret(101).body().set("verifyKey", "vk1").set("verifyByte", samplePicture(2)).set("uin", uin);
    server_.enqueue(CommandReply::answer(answer));
    service()->LoginManagerSendRequest(account, "pw");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns one.
    EXPECT_TRUE(waitForEvents(recorder_->events, 1));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"verify"});
    // Leaves the recorder empty, so the helper can be called again in one test and wait for a
    // single event each time.
    recorder_->events.clear();
    return recorder_->verifyResponse;
  }

  std::shared_ptr<VerifyRecorder> verify_;
  std::shared_ptr<VerifyRecorder> listener_;
};

// The answer to a code that was not accepted. It carries a different key on purpose, to show that
// the manager goes on sending the first one.
AnswerPacket pictureAnswer(std::int32_t ret, int pictureWidth) {
  AnswerPacket a;
  a.ret(ret).body().set("verifyByte", samplePicture(pictureWidth)).set("verifyKey", "other key");
  return a;
}

// Gives 0 both for a missing picture and for bytes that do not decode, so neither can match the
// widths of 3 and 4 expected below.
int widthOf(const NROptBytes& picture) {
  if (!picture) return 0;
  auto image = pf::gfx::decodeImage(*picture);
  return image ? image->pixelWidth() : 0;
}

// Four commands in a row: the refused login, a wrong code, a refresh and the right code. The
// account fields and the key of the refused login must accompany all three codes.
TEST_F(VerifyTest, APictureCodeRoundCompletesTheLogin) {
  auto loginListener = std::make_shared<LoginRecorder>();
  service()->LoginManagerAddDelegate(loginListener);
  auto reply = refusedLogin("bob", 777000000001);
  ASSERT_TRUE(reply);

  // Hands the refused login's reply to the verify manager, which takes the uin, account name, key
  // and first picture from it; the later codes are sent with these.
  service()->verifyManagerInitData(reply);
  auto manager = NRVerifyManager::shareManager();
  EXPECT_EQ(manager->loginUIN(), 777000000001);
  EXPECT_EQ(manager->loginUN(), "bob");
  EXPECT_EQ(manager->loginEmail(), std::nullopt);
  EXPECT_EQ(manager->verifyKey(), "vk1");
  ASSERT_TRUE(manager->verifyImage());
  EXPECT_EQ(manager->verifyImage()->pixelWidth(), 2);

  // Chooses the answer by the code sent: "wrong" gets ret 209 with a picture 3 wide, "refresh" ret
  // 101 with one 4 wide, and anything else, even a missing code, the grant.
  server_.setCommandHandler("verifyCode", [](const CommandRecord& command) {
    const auto code = command.body ? command.body->string("verifyCode") : std::nullopt;
    if (code == "wrong") return CommandReply::answer(pictureAnswer(209, 3));
    if (code == "refresh") return CommandReply::answer(pictureAnswer(101, 4));
    return CommandReply::answer(grantAnswer("Bob", 777000000001, 1));
  });

  service()->verifyManagerSendVerifyCode("wrong");
  ASSERT_TRUE(waitForEvents(verify_->events, 1));
  // A refresh goes out as a code of its own through the same command, and its new picture also
  // reaches the delegate as "code error".
  service()->verifyManagerSendVerifyCode(kNRVerifyCodeRefresh);
  ASSERT_TRUE(waitForEvents(verify_->events, 2));
  EXPECT_EQ(verify_->events, (std::vector<std::string>{"code error", "code error"}));
  ASSERT_EQ(verify_->pictures.size(), 2u);
  EXPECT_EQ(widthOf(verify_->pictures[0]), 3);
  EXPECT_EQ(widthOf(verify_->pictures[1]), 4);
  EXPECT_EQ(manager->verifyKey(), "vk1");  // kept for the next code
  // New pictures go to the delegate alone; the manager still holds the first one, 2 wide.
  EXPECT_EQ(manager->verifyImage()->pixelWidth(), 2);
  EXPECT_FALSE(NRConfig::unOfCurrentUser());

  // When the delegate hears that the login finished, everything is stored.
  bool storedAtFinish = false;
  // The settings are read inside the callback, because a check after the wait would also pass if
  // they were stored later than the report.
  verify_->onFinish = [&] {
    storedAtFinish = NRConfig::unOfCurrentUser() == "Bob" && NRConfig::getKSidWith("Bob") == "ksid-Bob" &&
                     NRConfig::sidOfCurrentUser() == "sid-Bob" && NRConfig::wsidOfCurrentUser() == "wsid-Bob" &&
                     config_->defaults()->integerForKey("Bob_isVip") == 1 &&
                     NRConfig::uinOfCurrentUser() == "777000000001";
  };
  service()->verifyManagerSendVerifyCode("right");
  ASSERT_TRUE(waitForEvents(verify_->events, 3));
  EXPECT_EQ(verify_->events, (std::vector<std::string>{"code error", "code error", "finish"}));
  EXPECT_EQ(listener_->events, std::vector<std::string>{"success"});
  EXPECT_TRUE(storedAtFinish);
  EXPECT_FALSE(config_->defaults()->stringForKey("Bob_email"));  // a name login stores no e-mail

  const auto commands = server_.commands();
  // The login and three codes. The loop reads commands[i + 1] to step over the login.
  ASSERT_EQ(commands.size(), 4u);
  const std::vector<std::string> codes = {"wrong", "refresh", "right"};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const auto& c = commands[i + 1];
    ASSERT_TRUE(c.body) << c.error;
    EXPECT_EQ(c.functionName, "verifyCode");
    EXPECT_EQ(c.body->int64("uin"), 777000000001);
    EXPECT_EQ(c.body->string("un"), "bob");
    // For a name login the e-mail field is left out altogether, not sent empty.
    EXPECT_FALSE(c.body->has("email"));
    EXPECT_EQ(c.body->string("verifyKey"), "vk1");
    EXPECT_EQ(c.body->string("verifyCode"), codes[i]);
    EXPECT_EQ(c.body->int8("returnType"), 1);
    EXPECT_FALSE(c.body->has("imei"));
  }

  // The screen tells the login manager, which tells its listeners only.
  service()->LoginManagerVerifyDidSuccess();
  EXPECT_EQ(loginListener->events, std::vector<std::string>{"success"});
  EXPECT_TRUE(recorder_->events.empty());
}

// The form of the login decides the fields: an e-mail address goes as "email" alone, while for the
// number neither field is sent and the uin has to identify the account.
TEST_F(VerifyTest, TheRefusedLoginsAccountFieldsGoWithTheCode) {
  struct Case {
    const char* account;
    // Expected values; nullopt means that the field must be absent.
    std::optional<std::string> un, email;
  };
  const std::vector<Case> cases = {
      {"carol@example.com", std::nullopt, "carol@example.com"},
      {"013900000000", std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.account);
    // The uin differs per round, 900 and then 901, so data left from the previous refused login
    // would be noticed.
    service()->verifyManagerInitData(refusedLogin(c.account, 900 + static_cast<std::int64_t>(i)));
    const std::string id = "Acct" + std::to_string(i);
    server_.enqueue(CommandReply::answer(grantAnswer(id, 900 + static_cast<std::int64_t>(i))));
    verify_->events.clear();
    service()->verifyManagerSendVerifyCode("abcd");
    ASSERT_TRUE(waitForEvents(verify_->events, 1));
    EXPECT_EQ(verify_->events, std::vector<std::string>{"finish"});

    const auto sent = server_.commands().back();
    ASSERT_TRUE(sent.body);
    EXPECT_EQ(sent.body->int64("uin"), 900 + static_cast<std::int64_t>(i));
    EXPECT_EQ(sent.body->string("un"), c.un);
    EXPECT_EQ(sent.body->string("email"), c.email);
    // For the first case "Acct0_email" holds the address; for the second "Acct1_email" must not
    // exist.
    EXPECT_EQ(config_->defaults()->stringForKey(id + "_email"), c.email);
    EXPECT_EQ(NRConfig::unOfCurrentUser(), id);
  }
}

TEST_F(VerifyTest, FailuresReachOnlyTheDelegateAndChangeNoSetting) {
  service()->verifyManagerInitData(refusedLogin("dave", 31));
  AnswerPacket envelopeError;
  envelopeError.iRet(-4);
  AnswerPacket refused;
  refused.ret(-100);
  // No ret and no account are set, so the answer carries no refusal but nothing to sign in with
  // either; it is reported as "invalid".
  AnswerPacket withoutAccount;
  struct Case {
    const char* label;
    CommandReply reply;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"wrong password", CommandReply::answer(refused), "failed -100"},
      {"success without an account", CommandReply::answer(withoutAccount), "invalid"},
      {"server error in the envelope", CommandReply::answer(envelopeError), "invalid"},
      // The network failed, not the server: the overlay says so.
      {"connection dropped", CommandReply::dropped(), "common -10003"},
  };
  // Taken after the refused login and before the first code, so each comparison covers only what
  // the failed codes did.
  const Snapshot before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    verify_->events.clear();
    // The reply is copied into the handler, which stays installed on the server after this round.
    server_.setCommandHandler("verifyCode", [reply = c.reply](const CommandRecord&) { return reply; });
    service()->verifyManagerSendVerifyCode("abcd");
    ASSERT_TRUE(waitForEvents(verify_->events, 1));
    EXPECT_EQ(verify_->events, std::vector<std::string>{c.expected});
    EXPECT_TRUE(snapshot() == before);
  }
  EXPECT_TRUE(listener_->events.empty());
}

// The held reply would sign in "Early". If the first request were not cancelled, its release would
// bring a "finish" event and a current user.
TEST_F(VerifyTest, ANewCodeCancelsTheOutstandingOne) {
  service()->verifyManagerInitData(refusedLogin("erin", 55));
  server_.enqueue(CommandReply::answer(grantAnswer("Early", 55)).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  server_.enqueue(CommandReply::answer(pictureAnswer(209, 5)));
  service()->verifyManagerSendVerifyCode("first");
  // Login and first code. Waiting here ensures that the held reply goes to "first" and the picture
  // answer to "second".
  ASSERT_TRUE(server_.waitForCommands(2));
  service()->verifyManagerSendVerifyCode("second");
  ASSERT_TRUE(waitForEvents(verify_->events, 1));
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(verify_->events, std::vector<std::string>{"code error"});
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
}

}  // namespace
}  // namespace logic_test

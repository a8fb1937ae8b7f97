// How the login manager reads account texts and judges replies, without the
// network: the classification table and the order of the reply tests.

#include <gtest/gtest.h>

#include <limits>

#include "LoginTestSupport.h"
#include "foundation/AccountRecords.h"
#include "protocol/ProtocolRecords.h"

namespace logic_test {
namespace {

using Kind = NRLoginManager::AccountKind;

// Texts go straight into classifyAccount and handmade responses straight into loginNotify, so no
// command is sent and each rule can be tested alone. The reply tests take the recorder of the
// login fixture as the main delegate; it turns an outcome into a text such as "failed -100 3",
// which is compared as a whole. Snapshots of the settings around the refused replies show that
// judging them stores nothing.
TEST(LoginClassificationTest, AccountTexts) {
  struct Case {
    const char* text;
    bool phoneKind;
    Kind kind;
    std::int64_t uin;
  };
  const std::vector<Case> cases = {
      {"123456", true, Kind::Number, 123456},
      {"123456789012", true, Kind::Number, 123456789012},
      {"0123456", true, Kind::Phone, 0},  // a leading 0 makes a phone number
      {"+8613800000000", true, Kind::Phone, 0},
      {"+86 alice@example.com", true, Kind::Email, 0},
      {"alice@example.com", true, Kind::Email, 0},
      {"12@34", true, Kind::Email, 0},
      {"123 ", true, Kind::Number, 123},   // blanks around the digits
      {" 0123", true, Kind::Number, 123},  // a blank in front of the 0: no phone number
      {"12 34", true, Kind::Name, 0},
      {"abc123", true, Kind::Name, 0},
      {"123abc", true, Kind::Name, 0},
      {"-42", true, Kind::Number, -42},
      {"-", true, Kind::Name, 0},
      {"", true, Kind::Name, 0},
      {"alice", true, Kind::Name, 0},
      // Numbers beyond 64 bits, and the value that means "not sent", are names.
      {"12345678901234567890", true, Kind::Name, 0},
      {"9223372036854775807", true, Kind::Name, 0},
      {"9223372036854775806", true, Kind::Number, 9223372036854775806},
      {"-9223372036854775808", true, Kind::Number, std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", true, Kind::Name, 0},
      // The previous version's accounts know no phone numbers.
      {"0123", false, Kind::Number, 123},
      {"+8613800000000", false, Kind::Name, 0},
      {"old@example.com", false, Kind::Email, 0},
      {"10001", false, Kind::Number, 10001},
  };
  for (const auto& c : cases) {
    const auto got = NRLoginManager::classifyAccount(c.text, c.phoneKind);
    EXPECT_EQ(got.kind, c.kind) << '"' << c.text << '"';
    EXPECT_EQ(got.uin, c.uin) << '"' << c.text << '"';
  }
}

// The optional id lets a case tell an account without an id (std::nullopt) from one with an empty
// id.
std::shared_ptr<NRDataSimpleAccount> account(NROptString id) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(std::move(id));
  return a;
}

class LoginReplyTest : public LoginTest {};

TEST_F(LoginReplyTest, RepliesAreJudgedInOrder) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<NRBaseResponse>()> make;
    std::string expected;
  };
  // The arguments stand in the order envelope result, common error, answer result, account. isHMT
  // is set to 3, unlike the 5 of an untouched record, so "failed -100 3" proves that the reply's
  // own value is passed on.
  auto login = [](std::int32_t iRet, std::int32_t commom, std::int32_t ret, std::shared_ptr<NRDataSimpleAccount> a) {
    auto r = std::make_shared<NRLoginResponse>();
    r->setIRet(iRet);
    r->setCommomErrorType(commom);
    r->setRet(ret);
    r->setIsHMT(3);
    r->setAccount(std::move(a));
    return r;
  };
  // Several cases carry two causes at once, and the expected text shows which is looked at first.
  // Codes -10001 to -10003 win over a failed envelope, while -10005 does not. With a good envelope
  // the common error wins over ret 101, and ret 101 asks for the picture code although there is no
  // account. The account is examined last, once ret is 0.
  const std::vector<Case> cases = {
      {"no reply", [] { return nullptr; }, "invalid"},
      // A failure of the network is told as such, before the envelope
      // result: the server out of reach, no answer in time, an answer
      // broken off.
      {"no network before the envelope result", [&] { return login(-10086, -10001, 0, account("a")); },
       "common -10001"},
      {"envelope failure without a cause", [&] { return login(-4, 0, 0, account("a")); }, "invalid"},
      {"time-out before the envelope result", [&] { return login(-10086, -10002, 0, account("a")); },
       "common -10002"},
      {"other network failure before the envelope result", [&] { return login(-10086, -10003, 0, account("a")); },
       "common -10003"},
      {"server failure after the envelope result", [&] { return login(-3, -10005, 0, account("a")); }, "invalid"},
      {"common error", [&] { return login(0, -10002, 101, account("a")); }, "common -10002"},
      {"picture code", [&] { return login(0, 0, 101, nullptr); }, "verify"},
      {"refused", [&] { return login(0, 0, -100, account("a")); }, "failed -100 3"},
      {"no account", [&] { return login(0, 0, 0, nullptr); }, "invalid"},
      {"no account id", [&] { return login(0, 0, 0, account(std::nullopt)); }, "invalid"},
      {"empty account id", [&] { return login(0, 0, 0, account("")); }, "invalid"},
      {"a reply of another kind", [] { return std::make_shared<NRBaseResponse>(); }, "invalid"},
  };
  // One snapshot covers the whole table, so a setting changed by any of the cases shows in the
  // comparison after the loop.
  const Snapshot before = snapshot();
  for (const auto& c : cases) {
    recorder_->events.clear();
    NRLoginManager::shareManager()->loginNotify(c.make());
    EXPECT_EQ(recorder_->events, std::vector<std::string>{c.expected}) << c.name;
  }
  EXPECT_TRUE(snapshot() == before);
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
}

TEST_F(LoginReplyTest, ListenersHearOfSuccessOnlyAndOnce) {
  auto listener = std::make_shared<LoginRecorder>();
  auto gone = std::make_shared<LoginRecorder>();
  service()->LoginManagerAddDelegate(listener);
  // Added twice on purpose of the check below: one success must arrive once.
  service()->LoginManagerAddDelegate(listener);
  service()->LoginManagerAddDelegate(gone);
  // The recorder's owner lets go of it while it is still registered, so the notifications below
  // meet a listener that was never removed.
  gone.reset();

  auto refused = std::make_shared<NRLoginResponse>();
  refused->setRet(-100);
  NRLoginManager::shareManager()->loginNotify(refused);
  // isHMT was not set on this response, so the text shows the record's initial 5.
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"failed -100 5"});
  EXPECT_TRUE(listener->events.empty());

  recorder_->events.clear();
  service()->LoginManagerVerifyDidSuccess();  // the listeners, not the main delegate
  EXPECT_TRUE(recorder_->events.empty());
  EXPECT_EQ(listener->events, std::vector<std::string>{"success"});

  // One removal is enough although the listener was added twice; the next success leaves its list
  // at one event.
  service()->LoginManagerRemoveDelegate(listener);
  service()->LoginManagerVerifyDidSuccess();
  EXPECT_EQ(listener->events.size(), 1u);

  // Without a main delegate nothing breaks.
  service()->LoginManagerSetLoginDelegate(nullptr);
  NRLoginManager::shareManager()->loginNotify(refused);
  EXPECT_TRUE(recorder_->events.empty());
}

}  // namespace
}  // namespace logic_test

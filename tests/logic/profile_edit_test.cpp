// Editing the own profile end to end against the loopback command server:
// the self-introduction sent with the birth date and gender of the account
// handed in, the head picture uploaded to the picture-upload server and
// then set as the head address, and every way a change fails.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"
#include "logic/NRUpdateUserInfoManager.h"

namespace lists_test {
namespace {

// Drives a profile change through the service against the loopback server and checks both the
// commands received and the outcome reported to the delegate. EditScreen turns each callback into
// one line of text, so a test compares the whole history at once. A summary change takes one
// command; a picture change takes an uploadPic, whose picURL then goes into an updateUserInfo.
// Replies are consumed in the order queued, so each test queues them before the command that needs
// them.
class EditScreen : public pf::core::Object, public NRUpdateUserInfoDelegate {
 public:
  void updateUserInfoSystemError(std::int32_t code) override { events.push_back("system " + std::to_string(code)); }
  void updateUserInfoFailed(std::int32_t ret) override { events.push_back("failed " + std::to_string(ret)); }
  void updateUserInfoSucceed(const std::shared_ptr<NRDataAccount>& account) override {
    events.push_back("succeed " + (account ? account->summary().value_or("") + "|" + account->faceUrl().value_or("")
                                           : std::string("<none>")));
  }
  std::vector<std::string> events;
};

AnswerPacket accountAnswer(const std::string& summary, const std::string& face) {
  brisel::Account a;
  a.accountId = "me";
  a.summary = summary;
  a.faceUrl = face;
  AnswerPacket packet;
  // This is a copy of the body's attributes, so the account added to it reaches the packet only
  // when the body is replaced below.
  qor::AttrMap map = packet.body().map();
  map["account"][brisel::Account::className()] =
      wiretest::AnyWriter().structure(brisel::Account::info(), &a, 0).bytes();
  packet.body() = nrtest::CommandAttrs(std::move(map));
  return packet;
}

AnswerPacket uploadAnswer(const std::optional<std::string>& url) {
  AnswerPacket packet;
  // Without a url the picURL attribute is absent altogether, not present and empty.
  if (url) packet.body().set("picURL", *url);
  return packet;
}

class ProfileEditTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // The manager in place is kept for TearDown to put back, so delegate and account set here do
    // not carry over to other tests.
    previous_ = NRUpdateUserInfoManager::setSharedManager(nullptr);
    // Commands and picture uploads both go to the loopback server.
    const auto port = server_.port();
    // The port goes high byte first: 8080 is 0x1F90, giving 0x1F and 0x90.
    const auto hi = static_cast<std::uint8_t>(port >> 8), lo = static_cast<std::uint8_t>(port & 0xff);
    config_->setIpList(pf::core::Bytes{2, 0, 1, 1, 127, 0, 0, 1, 0, 0, hi, lo, 0, 4, 1, 127, 0, 0, 1, 0, 0, hi, lo});
    screen_ = std::make_shared<EditScreen>();
    service()->updateUserInfoSetDelegate(screen_);
  }
  void TearDown() override {
    NRUpdateUserInfoManager::setSharedManager(previous_);
    ListsTest::TearDown();
  }
  std::shared_ptr<EditScreen> screen_;
  std::shared_ptr<NRUpdateUserInfoManager> previous_;
};

TEST_F(ProfileEditTest, ASummaryIsSentWithTheBirthDateAndGenderOfTheAccount) {
  struct Case {
    const char* name;
    std::shared_ptr<NRDataAccount> account;
    std::int32_t year, month, day, gender;
  };
  auto account = std::make_shared<NRDataAccount>();
  account->setBirthYear(1990);
  account->setBirthMonth(5);
  account->setBirthDay(17);
  account->setGender(2);
  // Without an account the date and gender are still sent, as zeros.
  const std::vector<Case> cases = {{"with an account", account, 1990, 5, 17, 2}, {"without one", nullptr, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen serves both cases; an event left from the first would end the second's wait at
    // once.
    screen_->events.clear();
    service()->updateUserInfoSetAccount(c.account);
    server_.enqueue(CommandReply::answer(accountAnswer("hello", "")));
    // Commands accumulate over the loop, so the count before sending is the index of the command
    // about to arrive.
    const std::size_t n = server_.commandCount();
    service()->modifyUserSummary("hello");
    ASSERT_TRUE(waitForEvents(screen_->events, 1));
    EXPECT_EQ(screen_->events, (std::vector<std::string>{"succeed hello|"}));
    const auto body = commandBody(n);
    EXPECT_EQ(commandName(n), "updateUserInfo");
    EXPECT_EQ(body.string("summary"), "hello");
    EXPECT_EQ(body.int8("opType"), 0);
    EXPECT_EQ(body.int32("year"), c.year);
    EXPECT_EQ(body.int8("month"), c.month);
    EXPECT_EQ(body.int8("day"), c.day);
    EXPECT_EQ(body.int8("gender"), c.gender);
  }
}

TEST_F(ProfileEditTest, AHeadPictureIsUploadedThenSetAndOnlyTheLatestCounts) {
  server_.enqueue(CommandReply::stalled());
  server_.enqueue(CommandReply::answer(uploadAnswer("http://pic.example/2")));
  server_.enqueue(CommandReply::answer(accountAnswer("", "http://pic.example/2")));
  service()->modifyUserAvatar({1, 2, 3});
  // The first upload must have reached the server before the second starts, so that it is the one
  // that takes the stalled reply.
  ASSERT_TRUE(server_.waitForCommands(1));
  service()->modifyUserAvatar({4, 5});
  ASSERT_TRUE(waitForEvents(screen_->events, 1));
  server_.release();
  // The condition is never true, so this pumps the full 100 ms, giving the late answer to the
  // first upload time to cause a second event.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"succeed |http://pic.example/2"}));
  // Two uploads and one updateUserInfo: the replaced upload sets no head address.
  ASSERT_EQ(server_.commandCount(), 3u);
  EXPECT_EQ(commandName(1), "uploadPic");
  EXPECT_EQ(text(commandBody(1).bytes("picData")), std::string("\x04\x05"));
  EXPECT_EQ(commandBody(1).int8("opType"), 1);
  EXPECT_EQ(commandBody(1).int32("contentType"), 1);
  EXPECT_EQ(commandName(2), "updateUserInfo");
  EXPECT_EQ(commandBody(2).int8("opType"), 1);
  EXPECT_EQ(commandBody(2).string("headUrl"), "http://pic.example/2");
}

TEST_F(ProfileEditTest, AnUploadWithoutAnAddressEndsThePictureChange) {
  server_.enqueue(CommandReply::answer(uploadAnswer(std::nullopt)));
  service()->modifyUserAvatar({1});
  ASSERT_TRUE(waitForEvents(screen_->events, 1));
  // The server did answer, yet the missing address ends as a failure with the client's own code,
  // and no updateUserInfo follows.
  EXPECT_EQ(screen_->events, (std::vector<std::string>{"failed -10005"}));
  EXPECT_EQ(server_.commandCount(), 1u);
}

TEST_F(ProfileEditTest, EveryFailureIsToldWithItsCode) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"summary", [] { service()->modifyUserSummary("x"); }},
      {"upload", [] { service()->modifyUserAvatar({9}); }},
      {"head address",
       [this] {
         // The upload succeeds here, so that the failure falls on the updateUserInfo after it.
         server_.enqueue(CommandReply::answer(uploadAnswer("http://pic.example/9")));
         service()->modifyUserAvatar({9});
       }},
  };
  for (const auto& [name, send] : changes) {
    for (const auto& c : failureCases(-10005, -10003)) {
      SCOPED_TRACE(std::string(name) + ": " + c.name);
      screen_->events.clear();
      failNext(c, send);
      ASSERT_TRUE(waitForEvents(screen_->events, 1));
      // Only a result code from the server arrives through updateUserInfoFailed; the other cases
      // come as system errors.
      const std::string kind = std::string(c.name) == "server result" ? "failed " : "system ";
      EXPECT_EQ(screen_->events, (std::vector<std::string>{kind + std::to_string(c.code)}));
      answerFromQueue();
    }
  }
}

}  // namespace
}  // namespace lists_test

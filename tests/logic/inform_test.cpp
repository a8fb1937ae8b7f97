// Reports: the text and kind as the server receives them, and every way a
// report ends (taken, refused, failed on the way, cancelled, replaced)
// reaching the delegate exactly once.

#include <gtest/gtest.h>

#include "ManagerTestSupport.h"

namespace manager_test {
namespace {

// The code is written into the event, so "failed 7" and "failed 4" tell a server refusal from a
// cancelled report in one comparison.
class InformRecorder : public pf::core::Object, public NRInformManagerDelegate {
 public:
  void informManagerDidInformFailed(std::int32_t ret) override { events.push_back("failed " + std::to_string(ret)); }
  void informManagerDidInformSuccess() override { events.push_back("success"); }
  std::vector<std::string> events;
};

class InformTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    screen_ = std::make_shared<InformRecorder>();
    service()->informManagerSetDelegate(screen_);
  }

  // Settling after the wait lets a surplus event arrive before the caller compares, which is how a
  // report that ends twice would be caught. The result tells only whether n events came.
  bool waitForEvents(const InformRecorder& r, std::size_t n) {
    const bool got = protocol_test::pumpMainUntil([&] { return r.events.size() >= n; });
    settle();
    return got;
  }

  // The classified code of the last failure report the transport posted.
  std::int32_t lastClassifiedCode() const {
    const auto all = reports();
    // 0 means that no failure was reported. Callers assert that the result is not 0 before they
    // build the expected event from it.
    if (all.empty()) return 0;
    // The expected code is worked out from the transport's own report, so the tests do not fix a
    // number for each kind of failure.
    return NRHelper::getCommomErrorType(NRHelper::makeFailureReport(all.back().type, all.back().code, nullptr));
  }

  // This reference keeps the recorder alive during the test. The manager does not: a delegate
  // nobody else holds simply goes away and is not called.
  std::shared_ptr<InformRecorder> screen_;
};

TEST_F(InformTest, EachKindOfReportReachesTheServerAsBuilt) {
  struct Case {
    std::string text;
    std::uint8_t type;
  };
  const Case cases[] = {
      {"8070605040302010|bob", kNRInformMessage},
      {"-17|bob|8070605040302011|carol", kNRInformQuotingMessage},
      {"dave", kNRInformAccount},
      {"举报|用户", kNRInformAccount},  // UTF-8 bytes pass unchanged
  };
  std::size_t n = 0;
  for (const auto& c : cases) {
    server_.enqueue(CommandReply::answer());
    service()->informManagerInformSomething(c.text, c.type);
    // The events are not cleared between cases, so n is both the number of events and the number
    // of "informSomething" commands expected so far.
    ASSERT_TRUE(waitForEvents(*screen_, ++n)) << c.text;
    EXPECT_EQ(screen_->events.back(), "success") << c.text;

    const auto sent = commandsNamed("informSomething");
    ASSERT_EQ(sent.size(), n);
    ASSERT_TRUE(sent.back().body) << c.text;
    // The text is sent as a bytes field, so it is compared byte for byte; that is what shows the
    // UTF-8 case passing unchanged.
    const auto bytes = sent.back().body->bytes("informText");
    ASSERT_TRUE(bytes) << c.text;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.text);
    // The kind is unsigned in the call but a signed byte in the command, hence the cast.
    EXPECT_EQ(sent.back().body->int8("type"), static_cast<std::int8_t>(c.type)) << c.text;
  }
  EXPECT_EQ(NRInformManager::sharedInstance()->netWorkRequest(), nullptr);
}

TEST_F(InformTest, RefusalsAndFailuresReachTheDelegateWithTheirCode) {
  // The server refuses the report.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(7)));
  service()->informManagerInformSomething(std::string("dave"), kNRInformAccount);
  ASSERT_TRUE(waitForEvents(*screen_, 1));
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed 7"});

  // The envelope says the command failed (every resend too).
  screen_->events.clear();
  // Old reports are cleared so that the last one, from which the expected code is taken, belongs
  // to this failure.
  clearReports();
  // The handler gives every resend the same answer; a queued one would serve the first try only.
  server_.setCommandHandler("informSomething", [](const CommandRecord&) {
    return CommandReply::answer(AnswerPacket().iRet(-2));
  });
  service()->informManagerInformSomething(std::string("dave"), kNRInformAccount);
  ASSERT_TRUE(waitForEvents(*screen_, 1));
  ASSERT_NE(lastClassifiedCode(), 0);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed " + std::to_string(lastClassifiedCode())});

  // The connection drops (every resend too).
  screen_->events.clear();
  clearReports();
  server_.setCommandHandler("informSomething", [](const CommandRecord&) { return CommandReply::dropped(); });
  service()->informManagerInformSomething(std::string("dave"), kNRInformAccount);
  ASSERT_TRUE(waitForEvents(*screen_, 1));
  ASSERT_NE(lastClassifiedCode(), 0);
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed " + std::to_string(lastClassifiedCode())});
}

TEST_F(InformTest, CancellingEverythingEndsTheOutstandingReport) {
  server_.enqueue(CommandReply::stalled());
  service()->informManagerInformSomething(std::string("dave"), kNRInformAccount);
  ASSERT_TRUE(server_.waitForCommands(1));
  // The delegate is told inside this call: the event is checked right after it, without pumping
  // main.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed 4"});
  EXPECT_EQ(NRInformManager::sharedInstance()->netWorkRequest(), nullptr);

  // Nothing more comes for it, and a cancel with nothing outstanding tells no one.
  server_.release();
  settle();
  // The outstanding report has already ended, so a second cancel finds nothing and the single
  // "failed 4" stays alone.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed 4"});
}

TEST_F(InformTest, AReplacedReportEndsAtTheScreenThatSentIt) {
  // The replies are used in order: the first report stalls and the second is answered. The wait
  // for the first command below makes sure the stalled one goes to the first report.
  server_.enqueue(CommandReply::stalled());
  server_.enqueue(CommandReply::answer());
  service()->informManagerInformSomething(std::string("1|bob"), kNRInformMessage);
  ASSERT_TRUE(server_.waitForCommands(1));

  auto profile = std::make_shared<InformRecorder>();
  service()->informManagerSetDelegate(profile);
  service()->informManagerInformSomething(std::string("dave"), kNRInformAccount);
  // The replaced report ends during the second call, and at the screen that was the delegate when
  // it was sent, although profile is registered by now.
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed 4"});
  ASSERT_TRUE(waitForEvents(*profile, 1));
  EXPECT_EQ(profile->events, std::vector<std::string>{"success"});
  server_.release();
  settle();
  // Releasing the stalled reply must not give the first report a second ending.
  EXPECT_EQ(screen_->events, std::vector<std::string>{"failed 4"});
}

TEST_F(InformTest, AScreenLeavingCannotClearAnotherScreensRegistration) {
  auto profile = std::make_shared<InformRecorder>();
  service()->informManagerSetDelegate(profile);
  // Removal takes effect only for the delegate registered now, so screen_, replaced by profile,
  // leaves the registration as it is.
  service()->informManagerRemoveDelegate(screen_);
  EXPECT_EQ(NRInformManager::sharedInstance()->delegate(), profile);
  service()->informManagerRemoveDelegate(profile);
  EXPECT_EQ(NRInformManager::sharedInstance()->delegate(), nullptr);

  // A screen that went away is not called.
  service()->informManagerSetDelegate(profile);
  server_.enqueue(CommandReply::answer());
  service()->informManagerInformSomething(std::string("dave"), kNRInformAccount);
  std::weak_ptr<InformRecorder> gone = profile;
  // This drops the test's own reference while the report is on its way. The expired weak pointer
  // below proves that neither the manager nor the request kept the screen alive.
  profile.reset();
  ASSERT_TRUE(server_.waitForCommands(1));
  settle();
  EXPECT_TRUE(gone.expired());
  // The request is finished and let go even though there is no one left to tell.
  EXPECT_EQ(NRInformManager::sharedInstance()->netWorkRequest(), nullptr);
}

}  // namespace
}  // namespace manager_test

/*
 * Checks how the error centre turns failure reports into address feedback, tips, alerts and the
 * offline notice. The recording UI, the address feedback and the cancel-all notification write
 * into one list of lines, so a test compares the order of the reactions as well as their content.
 * Time stands on a virtual clock that the tests advance by hand, which lets minimum intervals and
 * offline probes be checked without waiting. The usual round is to advance the clock, hand in a
 * report, flush the main loop and take the recorded lines; without the flush a reaction may still
 * be pending.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "HandlerTestSupport.h"
#include "MainLoopPump.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRErrorCenter.h"
#include "protocol/NRErrorCenterUI.h"
#include "protocol/NRHelper.h"

using namespace protocol_test;

namespace {

// Records every call as one line of text.
class RecordingUI : public NRErrorCenterUI {
 public:
  void hideTip() override { add("hideTip"); }
  void showFailedTip(const std::string& text, double seconds, bool modal) override {
    add("failTip " + text + " " + std::to_string(static_cast<int>(seconds)) + (modal ? " modal" : ""));
  }
  void showFinishTip(const std::string& text, double seconds, bool modal) override {
    add("finishTip " + text + " " + std::to_string(static_cast<int>(seconds)) + (modal ? " modal" : ""));
  }
  // The button's action is kept, not run: the alert counts as up until a test calls tap, which
  // stands for the user's press. A later alert overwrites an action that was not taken out.
  void showAlert(const std::string& title, const std::string& message, const std::string& button, int tag,
                 std::function<void()> onButton) override {
    add("alert " + title + " " + message + " " + button + " " + std::to_string(tag));
    tap = std::move(onButton);
  }
  void showOverlayMessage(const std::string& text) override { add("overlay " + text); }
  void hideOverlay() override { add("hideOverlay"); }
  bool showsResultTip() const override { return resultTip; }
  void verifyFailureAndReLogin() override { add("relogin"); }
  void stopUnreadPoll() override { add("stopPoll"); }
  // The offline notice and its probes, apart from the tips and alerts.
  void showOfflineNotice(const std::string& text) override { offline.push_back("show " + text); }
  void hideOfflineNotice() override { offline.push_back("hide"); }
  // Only noted: no request goes out, so a test has to report the probe's outcome itself.
  void probeServer() override { offline.push_back("probe"); }
  std::vector<std::string> takeOffline() { return std::exchange(offline, {}); }

  // The lock covers lines that come from other threads. The address feedback and the cancel-all
  // observer also write through here, which keeps their place among the UI calls.
  void add(std::string line) {
    std::lock_guard<std::mutex> g(m);
    lines.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(m);
    return std::exchange(lines, {});
  }

  std::mutex m;
  std::vector<std::string> lines;
  std::vector<std::string> offline;  // main thread only
  std::function<void()> tap;
  // A page's own failure or success tip is up.
  bool resultTip = false;
};

// A bundle without string tables: every text is its key.
std::shared_ptr<pf::core::Bundle> keyBundle() {
  auto dir = std::filesystem::current_path() / "empty-bundle";
  // Does nothing when the directory is already there, so each SetUp can come this way again. The
  // directory has to stay empty: the expected lines hold keys such as str_net_error_retry, not
  // texts.
  std::filesystem::create_directories(dir);
  return std::make_shared<pf::core::Bundle>(dir.string());
}

// What a report says of its request: none at all, one with its retries used up, one with a resend
// still to come, or one with its retries used up and error dealing switched off.
enum class Req { None, Final, Retrying, Background };

std::shared_ptr<NRBaseRequest> requestOf(Req kind, std::int32_t requestType) {
  if (kind == Req::None) return nullptr;
  auto r = std::make_shared<TestRequest>("getHotMsg");
  r->setRequestType(requestType);
  r->setMaxRetryCount(1);
  // With a maximum of 1, a count of 1 makes the failure final and 0 leaves one resend. Background
  // is final too, so a missing tip there comes from the flag set next and not from the count.
  r->setRetryCount(kind == Req::Retrying ? 0 : 1);
  r->setNeedErrorDeal(kind != Req::Background);
  return r;
}

class ErrorPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An account is signed in: its session is what a re-login renews.
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string("alice"));
    // Adding the user and then loading the configuration by the same name signs alice in; without
    // an account an authentication failure raises no alert.
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn("alice");
    ui = std::make_shared<RecordingUI>();
    clock = std::make_shared<pf::core::VirtualClock>();
    // Installed before the centre is made, so that its interval marks and its probe timer run on
    // virtual time from the start.
    scoped = std::make_unique<pf::core::ScopedClock>(clock);
    NRErrorCenter::Options options;
    options.bundle = keyBundle();
    options.addressFeedback = [this](std::int32_t type, bool ok) {
      ui->add("feedback " + std::to_string(type) + (ok ? " ok" : " fail"));
    };
    center = NRErrorCenter::create(options);
    center->setUI(ui);
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, kAllRequestCancelled, [this](const pf::core::Notification&) { ui->add("cancelAll"); });
  }
  void TearDown() override {
    // The observer goes first, as its lambda uses the fixture. The centre is dropped before the
    // flush, so main-loop work it left behind runs while the virtual clock is still in place.
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    center.reset();
    flushMain();
    scoped.reset();
  }

  std::shared_ptr<pf::core::VirtualClock> clock;
  std::unique_ptr<pf::core::ScopedClock> scoped;
  std::shared_ptr<RecordingUI> ui = std::make_shared<RecordingUI>();
  std::shared_ptr<NRErrorCenter> center;
};

const std::vector<std::string> kNoNetTip = {"hideTip", "failTip str_net_error_retry 1"};
const std::vector<std::string> kLoadTip = {"hideTip", "failTip str_data_load_error 1"};
// The number at the end is the alert's tag: 1 for code 1, 2 for code 20, 0 for the illegal-client
// alert. Polling is stopped and requests are cancelled before the alert comes up.
const std::vector<std::string> kReLoginAlert1 = {"stopPoll", "cancelAll",
                                                 "alert str_error str_authencation_failed_retry str_comfirm 1"};
const std::vector<std::string> kReLoginAlert2 = {"stopPoll", "cancelAll",
                                                 "alert str_error str_authencation_failed_retry str_comfirm 2"};
const std::vector<std::string> kIllegalAlert = {"stopPoll", "cancelAll",
                                                "alert str_error str_illegal_client str_comfirm 0"};

// Keeps the order of the parts: the feedback line joined with kNoNetTip gives three lines,
// feedback first.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace

// For type 2, codes -1009, -1004, -1003 and -1 give -10001, -1001 gives -10002, 4 and -999 give 4,
// and the remaining codes here give -10003. Type 1 gives -10004 for codes 1 and 3 and -10005 for
// the others listed. Another type or a missing field gives -10086.
TEST(HelperTest, ClassifiesFailureReports) {
  // Code 20 falls into the general class -10005 although the centre answers it with a re-login
  // alert, so the class alone does not decide the reaction.
  struct Case {
    std::optional<std::int32_t> type, code;
    std::int32_t expected;
  } cases[] = {
      {1, 1, -10004},      {1, 3, -10004},      {1, 20, -10005},     {1, 6, -10005},      {1, 10, -10005},
      {1, -3, -10005},     {1, -5, -10005},     {1, 0, -10005},      {2, 4, 4},           {2, -999, 4},
      {2, -1009, -10001},  {2, -1004, -10001},  {2, -1003, -10001},  {2, -1, -10001},     {2, -1001, -10002},
      {2, -10002, -10003}, {2, -10086, -10003}, {2, -1005, -10003},  {2, 0, -10003},      {3, 1, -10086},
      {0, -1009, -10086},  {std::nullopt, 1, -10086},                {1, std::nullopt, -10086},
  };
  for (const auto& c : cases) {
    pf::core::Dictionary report;
    // A missing value leaves its key out of the report altogether, which is what the rows with
    // nullopt test.
    if (c.type) report[kCommonKeyForResponseErrorType] = pf::core::Value(*c.type);
    if (c.code) report[kCommonKeyForResponseReturnCode] = pf::core::Value(*c.code);
    EXPECT_EQ(NRHelper::getCommomErrorType(pf::core::Value(report)), c.expected)
        << (c.type ? *c.type : 99) << "/" << (c.code ? *c.code : 99);
  }
  // A report built by the helper classifies the same way and carries its request.
  auto request = std::make_shared<TestRequest>("getHotMsg");
  auto report = NRHelper::makeFailureReport(2, -1001, request);
  EXPECT_EQ(NRHelper::getCommomErrorType(report), -10002);
  EXPECT_EQ(report[kCommonKeyForRequest].objectAs<NRBaseRequest>(), request);
  EXPECT_TRUE(NRHelper::makeFailureReport(1, 3, nullptr)[kCommonKeyForRequest].isNull());
  EXPECT_EQ(NRHelper::getCommomErrorType(pf::core::Value()), -10086);
}

TEST(HelperTest, Md5StringIsUpperCaseHexOfTheTextUpToItsFirstZero) {
  EXPECT_EQ(NRHelper::md5String(std::nullopt), std::nullopt);
  EXPECT_EQ(NRHelper::md5String(std::string()), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(NRHelper::md5String(std::string("abc")), "900150983CD24FB0D6963F7D28E17F72");
  // The length 7 keeps the zero and the text after it inside the string. Built without it, the
  // string itself would end at abc and the check would prove nothing.
  EXPECT_EQ(NRHelper::md5String(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(NRHelper::md5String(std::string("\xe4\xb8\xad")), "AED1DFBC31703955E64806B799B67645");
}

TEST(HelperTest, SystemInfoIsTheMachineName) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(NRHelper::getSystemInfo(), std::string(u.machine));
}

// Each case is a run of reports on one fresh centre, with the exact lines each report must cause.
// In the second no-network case the reports come at 0, 2, 4 and 7 s: the first shows, the one at 2
// is held back, the one at 4 shows, and the one at 7 is held back, being 3 s after the last tip.
// The interval thus runs from the last tip shown, not from the last report.
TEST_F(ErrorPolicyTest, ReactionsAndMinimumIntervals) {
  // Fields left out of a row keep their defaults, no tap and request type 0. With Req::None no
  // request is built, so a requestType of 4 has no effect and the feedback names type 0.
  struct Step {
    double advance;  // seconds before the report
    std::optional<std::int32_t> type, code;
    Req request;
    std::vector<std::string> expected;
    bool tapAfter = false;  // tap the alert's button afterwards
    std::int32_t requestType = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Re-login reports at 0, 5, 9 and 11 s show, wait, wait and show again, so codes 1, 3 and 20
  // share one mark. For the server mark, code -5 shows at 0 and at 2 s, 99 shows at 2 s and sets
  // the mark, -5 at 4 s is held back by it, and 99 at 13 s shows again. Code 10 sets the
  // illegal-client mark without an alert: code 6 is held back 5 s later and shows at 11 s.
  const std::vector<Case> cases = {
      {"first no-network tip shows at once (unset mark is 30 s old)",
       {{0, 2, -1009, Req::Final, join({{"feedback 0 fail"}, kNoNetTip})}}},
      {"no-network held back for 3 s, shown again after 4 s",
       {{0, 2, -1009, Req::Final, join({{"feedback 0 fail"}, kNoNetTip})},
        {2, 2, -1004, Req::Final, {"feedback 0 fail"}},
        {2, 2, -1003, Req::Final, join({{"feedback 0 fail"}, kNoNetTip})},
        {3, 2, -1, Req::Final, {"feedback 0 fail"}}}},
      {"only the final report of a run shows its tip",
       {{0, 2, -1009, Req::Retrying, {"feedback 0 fail"}},
        {0, 2, -1009, Req::Final, join({{"feedback 0 fail"}, kNoNetTip})}}},
      {"time-outs and other network failures show a tip every time",
       {{0, 2, -1001, Req::Final, join({{"feedback 0 fail"}, kLoadTip})},
        {0, 2, -1001, Req::Final, join({{"feedback 0 fail"}, kLoadTip})},
        {0, 2, -10086, Req::Final, join({{"feedback 0 fail"}, kLoadTip})},
        {0, 2, -10002, Req::Retrying, {"feedback 0 fail"}}}},
      {"cancelled requests show nothing and give no feedback",
       {{0, 2, 4, Req::Final, {}}, {0, 2, -999, Req::Final, {}}}},
      {"re-login alert at once, then held back 10 s; codes 1 and 3 still confirm the address",
       {{0, 1, 1, Req::Retrying, join({{"feedback 0 ok"}, kReLoginAlert1}), true},
        {5, 1, 3, Req::Final, {"feedback 0 ok"}},
        {4, 1, 20, Req::Final, {}},
        {2, 1, 20, Req::Final, kReLoginAlert2}}},
      {"code 20 alone: the second re-login alert, no feedback", {{0, 1, 20, Req::Retrying, kReLoginAlert2}}},
      {"code 10 shows nothing but holds back the illegal-client alert",
       {{0, 1, 10, Req::Final, {"feedback 0 fail"}},
        {5, 1, 6, Req::Final, {"feedback 0 fail"}},
        {6, 1, 6, Req::Final, join({{"feedback 0 fail"}, kIllegalAlert})}}},
      {"illegal-client alert only for final reports", {{0, 1, 6, Req::Retrying, {"feedback 0 fail"}}}},
      {"code -5 does not move the server mark; other codes do",
       {{0, 1, -5, Req::Final, join({{"feedback 0 fail"}, kLoadTip})},
        {2, 1, -5, Req::Final, join({{"feedback 0 fail"}, kLoadTip})},
        {0, 1, 99, Req::Final, join({{"feedback 0 fail"}, kLoadTip})},
        {2, 1, -5, Req::Final, {"feedback 0 fail"}},
        {9, 1, 99, Req::Final, join({{"feedback 0 fail"}, kLoadTip})}}},
      {"code -3 shows nothing", {{0, 1, -3, Req::Final, {"feedback 0 fail"}}}},
      {"background requests raise no tip and no illegal-client alert, but the re-login alert",
       {{0, 1, 99, Req::Background, {"feedback 0 fail"}},
        {0, 1, 6, Req::Background, {"feedback 0 fail"}},
        {0, 2, -1009, Req::Background, {"feedback 0 fail"}},
        {0, 1, 1, Req::Background, join({{"feedback 0 ok"}, kReLoginAlert1})}}},
      {"a report without request is final; feedback goes to the request's type",
       {{0, 1, 99, Req::None, join({{"feedback 0 fail"}, kLoadTip}), false, 4},
        {0, 2, -1001, Req::Final, join({{"feedback 6 fail"}, kLoadTip}), false, 6}}},
      {"incomplete reports and unknown types change nothing",
       {{0, std::nullopt, -1009, Req::Final, {}},
        {0, 2, std::nullopt, Req::Final, {}},
        {0, 3, -1009, Req::Final, {}},
        {0, 2, -1009, Req::Final, join({{"feedback 0 fail"}, kNoNetTip})}}},
      {"no second alert while one is up",
       {{0, 1, 6, Req::Final, join({{"feedback 0 fail"}, kIllegalAlert})},
        {11, 1, 1, Req::Final, {"feedback 0 ok"}}}},
      {"the illegal-client alert lets later alerts through once dismissed",
       {{0, 1, 6, Req::Final, join({{"feedback 0 fail"}, kIllegalAlert}), true},
        {0, 1, 1, Req::Final, join({{"feedback 0 ok"}, kReLoginAlert1})}}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already run SetUp once, so the loop tears down first. A fresh centre carries
    // no marks and no open alert over from the case before; the last TearDown is left to the
    // fixture.
    TearDown();
    SetUp();
    int index = 0;
    for (const auto& step : c.steps) {
      SCOPED_TRACE(index++);
      clock->advance(step.advance);
      pf::core::Dictionary report;
      if (step.type) report[kCommonKeyForResponseErrorType] = pf::core::Value(*step.type);
      if (step.code) report[kCommonKeyForResponseReturnCode] = pf::core::Value(*step.code);
      if (auto r = requestOf(step.request, step.requestType)) report[kCommonKeyForRequest] = pf::core::Value(r);
      center->dealWithCommomError(pf::core::Value(report));
      flushMain();
      EXPECT_EQ(ui->take(), step.expected);
      // Dismissing the alert matters for the steps that follow: while one is up no other shows,
      // whatever time has passed, as the case with a report after 11 s proves.
      if (step.tapAfter) {
        ASSERT_TRUE(ui->tap);
        EXPECT_TRUE(center->isAlertViewShowing());
        // Taken out before it is called, so that a later tap in the same case needs an alert of
        // its own.
        std::exchange(ui->tap, nullptr)();
        EXPECT_FALSE(center->isAlertViewShowing());
        auto tapped = ui->take();
        const bool relogin = tapped == std::vector<std::string>{"relogin"};
        EXPECT_TRUE(relogin || tapped.empty());
      }
    }
  }
}

// After the last account logged out, its push switch-off goes out without a
// session and is refused as unauthenticated: no account is there to log in
// again, so nothing is asked (the address is still confirmed).
TEST_F(ErrorPolicyTest, AnAuthenticationFailureWithNoAccountSignedInAsksNothing) {
  // The centre was made while alice was signed in, so the silence below shows that it looks at the
  // account when the report comes.
  NRConfig::removeUserByUn("alice");
  for (const std::int32_t code : {1, 3, 20}) {
    SCOPED_TRACE(code);
    // 30 s is longer than the minimum intervals, so an earlier mark cannot be the reason for the
    // silence.
    clock->advance(30);
    center->dealWithCommomError(NRHelper::makeFailureReport(1, code, requestOf(Req::Final, 0)));
    flushMain();
    const auto shown = ui->take();
    EXPECT_EQ(shown, code == 20 ? std::vector<std::string>{} : std::vector<std::string>{"feedback 0 ok"});
    EXPECT_FALSE(center->isAlertViewShowing());
  }
  // Signed in again, the same failure asks for a new login.
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("alice"));
  NRConfig::addNewLoginUser(account);
  NRConfig::loadConfigByUn("alice");
  // No time has passed since code 20 was reported, so the alert can show only if the failures
  // without an account set no re-login mark.
  center->dealWithCommomError(NRHelper::makeFailureReport(1, 1, requestOf(Req::Final, 0)));
  flushMain();
  EXPECT_EQ(ui->take(), join({{"feedback 0 ok"}, kReLoginAlert1}));
}

TEST_F(ErrorPolicyTest, ReLoginButtonLogsOutButTheIllegalClientButtonDoesNot) {
  center->showAlertViewOnMainTread("t", "m", NRErrorCenter::kAlertReLogin);
  ui->take();
  ui->tap();
  EXPECT_EQ(ui->take(), std::vector<std::string>{"relogin"});
  center->showAlertViewOnMainTread("t", "m", NRErrorCenter::kAlertIllegalClient);
  ui->take();
  // tap would still hold the re-login action if the second alert had not come up, and the next
  // check would then find a relogin line.
  ui->tap();
  EXPECT_TRUE(ui->take().empty());
  EXPECT_FALSE(center->isAlertViewShowing());
}

TEST_F(ErrorPolicyTest, ReportsArriveThroughTheNotification) {
  auto request = requestOf(Req::Final, 0);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfErrorCenter,
                                                     NRHelper::makeFailureReport(2, -1001, request));
  flushMain();
  EXPECT_EQ(ui->take(), join({{"feedback 0 fail"}, kLoadTip}));

  // Once the centre is gone, reports reach nobody.
  center.reset();
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfErrorCenter,
                                                     NRHelper::makeFailureReport(2, -1001, request));
  flushMain();
  EXPECT_TRUE(ui->take().empty());
}

TEST_F(ErrorPolicyTest, StatusBarMessages) {
  // The text decides whether anything shows, the kind decides how: no kind gives an overlay, 1 and
  // 4 a failure tip, 2 and 7 a finish tip. Kind 1 also adds the draft notice on a new line. An
  // empty text shows nothing, even with a kind.
  struct Case {
    pf::core::Value text;
    pf::core::Value kind;
    std::vector<std::string> expected;
  } cases[] = {
      {"sending", pf::core::Value(), {"overlay sending"}},
      {"sent", pf::core::Value(2), {"finishTip sent 2 modal", "hideOverlay"}},
      {"failed", pf::core::Value(1), {"failTip failed\nedit_sendData_msgSavedToDraft 2 modal", "hideOverlay"}},
      {"failed", pf::core::Value(4), {"failTip failed 2 modal", "hideOverlay"}},
      {"other", pf::core::Value(7), {"finishTip other 2 modal", "hideOverlay"}},
      {"", pf::core::Value(7), {}},
  };
  for (const auto& c : cases) {
    // The text travels as the notification's object and the kind as its userInfo. No flush
    // follows, so the lines must be there as soon as post returns.
    pf::core::NotificationCenter::defaultCenter().post(kNotificationOfStatusBarMsg, c.text, c.kind);
    EXPECT_EQ(ui->take(), c.expected) << *c.text.string();
  }
  // Text and kind 2 would make a valid finish tip; the unknown notification name alone makes the
  // centre ignore them.
  center->sendDataCallBack({"SomethingElse", pf::core::Value("x"), pf::core::Value(2)});
  EXPECT_TRUE(ui->take().empty());
}

TEST_F(ErrorPolicyTest, OnlyAnExhaustedNoNetworkFailurePutsUpTheOfflineNotice) {
  // Going offline takes a code of the no-network class and no resend to come. A missing request
  // counts as final, so 2/-1004 goes offline with Req::None but not with Req::Retrying.
  struct Case {
    std::int32_t type, code;
    Req request;
    bool offline;
  } cases[] = {
      {2, -1009, Req::Final, true},       {2, -1004, Req::Final, true},     {2, -1003, Req::Final, true},
      {2, -1, Req::Final, true},          {2, -1004, Req::None, true},
      // A background request says so too, though it raises no tip.
      {2, -1004, Req::Background, true},
      // A resend is still to come.
      {2, -1004, Req::Retrying, false},
      // The service was reached, or the failure says nothing of it.
      {2, -1001, Req::Final, false},      {2, -10086, Req::Final, false},   {2, 4, Req::Final, false},
      {1, 99, Req::Final, false},         {1, -3, Req::Final, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.code));
    TearDown();
    SetUp();
    center->dealWithCommomError(NRHelper::makeFailureReport(c.type, c.code, requestOf(c.request, 0)));
    flushMain();
    EXPECT_EQ(center->isOffline(), c.offline);
    EXPECT_EQ(ui->takeOffline(), c.offline ? std::vector<std::string>{"show str_offline_notice"}
                                           : std::vector<std::string>{});
  }
}

// The probes come every three seconds: each failed one also moves the
// address lists on, and after a long outage they reach the service's own
// address again only after a few of them, so at ten seconds apart the
// notice outlived the outage by ten to twenty seconds.
TEST_F(ErrorPolicyTest, WhileOfflineTheServiceIsProbedEveryThreeSeconds) {
  center->dealWithCommomError(NRHelper::makeFailureReport(2, -1004, requestOf(Req::Final, 0)));
  flushMain();
  ASSERT_EQ(ui->takeOffline(), std::vector<std::string>{"show str_offline_notice"});
  // Written in plain seconds and not through the centre's constant, so a change of the interval
  // fails here: nothing at 2.9 s, then probes at 3, 6 and 9 s.
  clock->advance(2.9);
  flushMain();
  EXPECT_TRUE(ui->takeOffline().empty());
  for (int i = 0; i < 3; ++i) {
    clock->advance(i == 0 ? 0.1 : 3.0);
    flushMain();
    EXPECT_EQ(ui->takeOffline(), std::vector<std::string>{"probe"}) << i;
  }
}

TEST_F(ErrorPolicyTest, TheOfflineNoticeLastsAndProbesTheServiceUntilAGoodAnswerTakesItDown) {
  const double interval = NRErrorCenter::kOfflineProbeInterval;
  center->dealWithCommomError(NRHelper::makeFailureReport(2, -1004, requestOf(Req::Final, 0)));
  flushMain();
  ASSERT_EQ(ui->takeOffline(), std::vector<std::string>{"show str_offline_notice"});

  // Nothing else is asked: the centre probes every interval, and each failed
  // probe (a background poll) puts the notice up again without a tip.
  clock->advance(interval - 0.5);
  flushMain();
  EXPECT_TRUE(ui->takeOffline().empty());
  for (int i = 0; i < 3; ++i) {
    // The first round adds the half second still missing from the first interval; the later rounds
    // wait a full one.
    clock->advance(i == 0 ? 0.5 : interval);
    flushMain();
    // One probe and not two: the failures reported below must not start a second timer beside the
    // first.
    EXPECT_EQ(ui->takeOffline(), std::vector<std::string>{"probe"}) << i;
    center->dealWithCommomError(NRHelper::makeFailureReport(2, -1004, requestOf(Req::Background, 0)));
    flushMain();
    EXPECT_EQ(ui->takeOffline(), std::vector<std::string>{"show str_offline_notice"});
    EXPECT_TRUE(center->isOffline());
  }
  ui->take();

  // A good answer takes it down; the probing stops with it.
  NRErrorCenter::serverReached();
  flushMain();
  EXPECT_FALSE(center->isOffline());
  EXPECT_EQ(ui->takeOffline(), std::vector<std::string>{"hide"});
  // Three intervals in one step would bring at least one probe if the timer were still running.
  clock->advance(interval * 3);
  flushMain();
  EXPECT_TRUE(ui->takeOffline().empty());
  // A good answer while already online must not send another hide.
  NRErrorCenter::serverReached();
  flushMain();
  EXPECT_TRUE(ui->takeOffline().empty());

  // Out of reach again: the notice and its probe come back.
  center->dealWithCommomError(NRHelper::makeFailureReport(2, -1009, requestOf(Req::Final, 0)));
  flushMain();
  clock->advance(interval);
  flushMain();
  EXPECT_EQ(ui->takeOffline(), (std::vector<std::string>{"show str_offline_notice", "probe"}));
}

// A page that told how the user's action ended (保存失败, 删除失败) keeps its
// text up: the general tip of another request failing meanwhile does not
// take it down. Once it has gone the general tips show again.
TEST_F(ErrorPolicyTest, APagesOwnResultTipIsNotReplacedByAGeneralOne) {
  struct Case {
    const char* name;
    std::int32_t type, code;
    std::vector<std::string> tip;
  } cases[] = {
      {"no network", 2, -1004, kNoNetTip},
      {"time-out", 2, -1001, kLoadTip},
      {"server refusal", 1, 99, kLoadTip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ui->resultTip = true;
    center->dealWithCommomError(NRHelper::makeFailureReport(c.type, c.code, requestOf(Req::Final, 0)));
    flushMain();
    // The feedback still goes out. Even hideTip is missing, as it would take the page's text down.
    EXPECT_EQ(ui->take(), std::vector<std::string>{"feedback 0 fail"});

    ui->resultTip = false;
    // 11 s is beyond the intervals of both kinds of tip, so the tip below must show whether or not
    // the suppressed one set a mark.
    clock->advance(11);
    center->dealWithCommomError(NRHelper::makeFailureReport(c.type, c.code, requestOf(Req::Final, 0)));
    flushMain();
    EXPECT_EQ(ui->take(), join({{"feedback 0 fail"}, c.tip}));
  }
}

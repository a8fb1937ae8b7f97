// The login screen against the loopback command server: the form and its
// slide-in, the checks before sending, input limits, every failure shown by
// its message key with nothing stored, the picture verification code, the
// automatic login of a stored account behind the splash, and the register
// page; pictures of the form and the overlay in both orientations.
#include <gtest/gtest.h>

#include "LoginUiTestSupport.h"
#include "app_shell/NRShellSettings.h"
#include "app_shell_ui/NRLoginViewController.h"
#include "app_shell_ui/NRSplashView.h"
#include "http_server.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/net/URLRequest.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/web/WebView.h"

namespace {

using login_ui_test::LoginUiFixture;
using logic_test::AnswerPacket;
using logic_test::grantAnswer;
using nrtest::CommandReply;
using pf::gfx::Rect;

// Holds the login controller that the tests drive. A test usually calls open(), lets the slide-in
// finish with advance(), queues the server's reply, then send() and waitForAnswer(). The reply has
// to be queued before the tap, since the tap is what sets the command off.
class LoginScreenTest : public LoginUiFixture {
 protected:
  // The splash test registers an observer under `this` whose lambda refers to a local counter, so
  // it is removed here before another notification can reach it. The controller goes next, before
  // the base class takes down its own parts.
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    login_.reset();
    LoginUiFixture::TearDown();
  }
  // Each call makes a new controller, so a test that loops over orientations starts every round
  // with an unused form.
  void open(int orientation) {
    login_ = NRLoginViewController::create();
    start(orientation, login_);
  }
  // Types into the form and taps the login button.
  void send(const std::string& account, const std::string& password) {
    login_->accountField()->setText(account);
    login_->passwordField()->setText(password);
    tap(login_->loginButton());
  }
  void tap(const std::shared_ptr<pf::ui::View>& view) {
    // The middle of the view's own bounds is converted out of its coordinates and touched there.
    // The view must therefore already stand where it can be hit: a form still at the bottom edge
    // would be missed, which is why tests advance the clock before tapping.
    const auto centre = view->convertPointToView(
        {view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
    touches_->tap(centre);
    settle();
  }
  // Waits for the server to have `commands` commands and for the screen to
  // have acted on the answer (`done`), then a little longer.
  void waitForAnswer(std::size_t commands, const std::function<bool()>& done) {
    // `commands` is the total since the server started, not the number for this step, so
    // successive calls pass 1, 2, 3. A failed ASSERT leaves only this helper and the test body
    // runs on, so callers still assert a pointer before they use it.
    ASSERT_TRUE(server_.waitForCommands(commands));
    ASSERT_TRUE(pumpUntil(done));
    nrtest::spinFor(std::chrono::milliseconds(50));
  }
  // Static, so that it can be passed by name as the `done` condition of waitForAnswer().
  static bool alertShown() { return pf::ui::AlertView::visibleAlert() != nullptr; }
  std::shared_ptr<NRLoginViewController> login_;
};

TEST_F(LoginScreenTest, WithoutAnyAccountTheFormSlidesInFromTheBottomEdge) {
  struct Case {
    int orientation;
    // `start` is where the form stands before the slide and `panel` where it ends. The start y
    // equals the height left under the 20 point status bar: 1024 - 20 = 1004 in portrait and 768 -
    // 20 = 748 in landscape, so the form begins just out of sight. In portrait it also moves 5
    // points to the right, from 188 to 193.
    Rect start, panel, logo;
    const char* picture;
  };
  for (const Case& c : {Case{1, Rect(188, 1004, 393, 200), Rect(193, 379, 393, 200), Rect(139, 260, 490, 152),
                             "login_form_portrait.png"},
                        Case{3, Rect(328, 748, 393, 200), Rect(328, 270, 393, 200), Rect(267, 150, 490, 152),
                             "login_form_landscape.png"}}) {
    SCOPED_TRACE(c.picture);
    open(c.orientation);
    EXPECT_TRUE(login_->isLogin());
    EXPECT_FALSE(login_->splashView());
    EXPECT_EQ(login_->loginView()->frame(), c.start);
    // The small extra step puts the clock past the end of the slide, so the frames below are the
    // resting ones.
    advance(0.1);
    advance(NRLoginViewController::kFormSlideDuration);
    EXPECT_EQ(login_->loginView()->frame(), c.panel);
    EXPECT_EQ(login_->logoView()->frame(), c.logo);
    EXPECT_DOUBLE_EQ(login_->logoView()->alpha(), 1.0);
    login_->accountField()->setText("alice");
    login_->passwordField()->setText("secret");
    writeWindow(c.picture);
    // Opening the screen and filling in both fields must not send a command; only the login button
    // does.
    EXPECT_EQ(server_.commandCount(), 0u);
  }
}

TEST_F(LoginScreenTest, EmptyFieldsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* account;
    const char* password;
    const char* message;
  };
  open(1);
  advance(1.2);
  // With both fields empty the account is asked for, which shows that it is checked before the
  // password.
  for (const Case& c : {Case{"", "", "Login_Please enter your account"},
                        Case{"", "pw", "Login_Please enter your account"},
                        Case{"alice", "", "Login_Please enter your password"}}) {
    SCOPED_TRACE(c.message);
    send(c.account, c.password);
    EXPECT_EQ(alertMessage(), localized(c.message));
    // The first two rows expect the same text, so an alert left over from one would let the next
    // pass without having raised its own.
    dismissAlerts();
  }
  EXPECT_EQ(server_.commandCount(), 0u);
  // The tip is shown while a login runs, so its absence confirms that none was started.
  EXPECT_FALSE(NRTipsView::shareInstance()->isShown());
}

TEST_F(LoginScreenTest, InputLimitsCountTheWholeTextAndTheReplacement) {
  open(1);
  struct Case {
    bool password;
    int existing;
    pf::ui::TextRange16 range;
    const char* replacement;
    bool allowed;
  };
  // The expected limits are 50 for the account and 16 for the password, compared with existing
  // length plus replacement length; the characters the range would remove are not subtracted. In
  // the last row 40 + 11 = 51 is refused, although replacing 5 characters would leave only 46. The
  // fourth row would pass on length, 10 + 0, and is refused for its position alone.
  const std::vector<Case> cases = {
      {true, 15, {15, 0}, "x", true},      // the sixteenth character
      {true, 16, {16, 0}, "x", false},     // a seventeenth
      {true, 16, {0, 16}, "x", false},     // a full field refuses even a replacing paste
      {true, 10, {16, 0}, "", false},      // a range past position 15
      {false, 49, {49, 0}, "x", true},
      {false, 50, {50, 0}, "x", false},
      {false, 40, {0, 5}, "12345678901", false},
  };
  for (const auto& c : cases) {
    auto field = c.password ? login_->passwordField() : login_->accountField();
    field->setText(std::string(static_cast<std::size_t>(c.existing), 'a'));
    // The check is asked directly for its verdict, so ranges can be tried that do not fit the
    // text, such as position 16 in a text of 10.
    EXPECT_EQ(login_->shouldChangeCharactersInRange(*field, c.range, c.replacement), c.allowed)
        << (c.password ? "password " : "account ") << c.existing << " + " << c.replacement;
  }
}

TEST_F(LoginScreenTest, FailuresAreShownByMessageKeyAndNothingIsStored) {
  // Builds an answer that carries just a result code, with no body set, which is enough for the
  // screen to choose its message.
  auto refused = [](std::int32_t ret) {
    AnswerPacket a;
    a.ret(ret);
    return CommandReply::answer(a);
  };
  struct Case {
    const char* label;
    CommandReply reply;
    const char* alertKey;  // null: a failed tip instead
  };
  // Three result codes share the password message, and 201 stands for a code without a message of
  // its own. The broken answer has to stay last: its resends add commands, so the server's total
  // would run ahead of `sent` for any row after it.
  const std::vector<Case> cases = {
      {"wrong password", refused(203), "Login_Password error"},
      {"wrong password (-100)", refused(-100), "Login_Password error"},
      {"wrong password (-101)", refused(-101), "Login_Password error"},
      {"no such account", refused(-10), "Login_Account is not exist"},
      {"illegal account", refused(-3), "Login_Illegal account"},
      {"log in again", refused(-1), "Login_Please login again"},
      {"other result", refused(201), "Login_Login failed, please try again"},
      {"broken answer", CommandReply::httpError(500), "Login_Login failed, please try again"},
  };
  open(1);
  advance(1.2);
  // Taken once, before the first attempt, and compared after every row, so something stored by any
  // of the failures shows up.
  const Snapshot before = snapshot();
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    server_.enqueue(c.reply);
    send("alice", "wrong");
    EXPECT_TRUE(NRTipsView::shareInstance()->isShown());  // the busy tip while it runs
    // A broken answer is resent, and the last resend may go to another
    // address that nothing serves: then the screen says so with its tip.
    auto tips = NRTipsView::shareInstance();
    // The busy tip and the failure tip are the same shared view, so being shown is not enough to
    // tell them apart; the text decides.
    auto outOfReach = [&] { return tips->isShown() && tips->labelInfo()->text() == localized("str_net_error_retry"); };
    waitForAnswer(++sent, [&] { return alertShown() || outOfReach(); });
    // The alert is required for every row except a broken answer that ended in the out-of-reach
    // tip, where no alert is expected.
    if (std::string(c.label) != "broken answer" || !outOfReach()) { EXPECT_EQ(alertMessage(), localized(c.alertKey)); }
    dismissAlerts();
    EXPECT_EQ(differences(before, snapshot()), "");
    // The form stays filled in for another try.
    EXPECT_EQ(login_->accountField()->text(), "alice");
  }
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
}

TEST_F(LoginScreenTest, WithTheServerOutOfReachTheTipSaysItCannotBeReachedAndNothingIsStored) {
  open(1);
  advance(1.2);
  // Taken after the screen has opened, so that changes made by opening it are not counted against
  // the login.
  const Snapshot before = snapshot();
  // Nothing listens where the commands go: the transport classifies the
  // refused connection as no network, which the screen words as such.
  routeTo(1);
  send("alice", "secret");
  auto tips = NRTipsView::shareInstance();
  bool shown = false;
  // Two clocks run here. spinFor() gives the connection real time to fail, up to 100 times 30 ms,
  // or about three seconds, while advance() moves the interface clock. The latter moves only while
  // the tip has not been found, because a failed tip goes away after two seconds and could
  // otherwise expire before the checks below.
  for (int i = 0; i < 100 && !shown; ++i) {
    nrtest::spinFor(std::chrono::milliseconds(30));
    shown = tips->isShown() && tips->labelInfo()->text() == localized("str_net_error_retry");
    if (!shown) advance(0.2);
  }
  ASSERT_TRUE(shown) << tips->labelInfo()->text() << " / alert " << alertMessage();
  // The loop compares one localized text with another, which would also match if the lookup gave
  // the wrong words on both sides. This pins part of the actual wording.
  EXPECT_NE(tips->labelInfo()->text().find("无法连接服务器"), std::string::npos) << tips->labelInfo()->text();
  EXPECT_EQ(alertMessage(), "<none>");
  // Only the transport's record of the ports that failed changed.
  EXPECT_EQ(differences(before, snapshot()), "drunPorts ");
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
}

// No network and a time-out are two-second failed tips; another failure of
// the network (no answer in time from a server that took the request, an
// answer broken off) an alert that says it was the connection; any other
// classified failure the generic alert.
TEST_F(LoginScreenTest, ClassifiedTransportErrorsAreTwoSecondFailedTips) {
  struct Case {
    std::int32_t type;
    const char* tipKey;  // null: the alert
    // Used only by rows without a tip key. The row for -10005 leaves it out and so gets this
    // generic message, while -10003 names its own.
    const char* alertKey = "Login_Login failed, please try again";
  };
  open(1);
  advance(1.2);
  for (const Case& c : {Case{-10001, "str_net_error_retry"}, Case{-10002, "str_data_load_error"},
                        Case{-10003, nullptr, "str_net_error_retry"}, Case{-10005, nullptr}}) {
    SCOPED_TRACE(c.type);
    // Calls the screen's callback directly, without the server, so that the class of error is
    // exactly the one in the row.
    login_->loginManagerLoginDidCommonError(c.type);
    settle();
    auto tips = NRTipsView::shareInstance();
    if (c.tipKey) {
      EXPECT_TRUE(tips->isShown());
      EXPECT_EQ(tips->labelInfo()->text(), localized(c.tipKey));
      EXPECT_EQ(alertMessage(), "<none>");
      if (c.type == -10001) writeWindow("login_network_error_tip.png");
      // The two steps close in on the two seconds from both sides: at 1.9 the tip must still be
      // there, at 1.9 + 0.2 = 2.1 it must be gone.
      advance(1.9);
      settle();
      EXPECT_TRUE(tips->isShown());
      advance(0.2);
      settle();
      EXPECT_FALSE(tips->isShown());
    } else {
      EXPECT_FALSE(tips->isShown());
      EXPECT_EQ(alertMessage(), localized(c.alertKey));
      dismissAlerts();
    }
  }
}

TEST_F(LoginScreenTest, APictureCodeIsAskedRefreshedRefusedAndAccepted) {
  // Records what the login service reports to its listeners. It is added before the screen opens
  // and compared as a whole at the end, so an event raised while the code was being asked for,
  // refreshed or refused would fail the test.
  auto listener = std::make_shared<logic_test::LoginRecorder>();
  service()->LoginManagerAddDelegate(listener);
  open(3);
  advance(1.2);
  const Snapshot before = snapshot();
  AnswerPacket ask;
  // Result 101 makes the screen ask for the picture code. The sample pictures in this test differ
  // in width, 6, 9 and then 11 pixels, so the width alone tells which one is showing.
  ask.ret(101).body().set("verifyKey", "vk1").set("verifyByte", logic_test::samplePicture(6)).set("uin",
                                                                                                  std::int64_t{77});
  server_.enqueue(CommandReply::answer(ask));
  send("alice", "secret");
  waitForAnswer(1, [&] { return login_->verifyView() != nullptr; });
  auto overlay = login_->verifyView();
  ASSERT_TRUE(overlay);
  // The overlay hangs in the window, not in the login view, and so covers the full 1024 by 768,
  // including the status bar strip.
  EXPECT_EQ(overlay->superview(), window_);
  ASSERT_TRUE(overlay->codePictureView()->image());
  EXPECT_EQ(overlay->codePictureView()->image()->pixelWidth(), 6);
  EXPECT_EQ(overlay->panel()->center(), (pf::gfx::Point{512, 248}));
  EXPECT_EQ(overlay->frame(), Rect(0, 0, 1024, 768));
  EXPECT_EQ(alertMessage(), "<none>");
  EXPECT_EQ(differences(before, snapshot()), "");
  advance(NRVerifyView::kShowDuration);
  writeWindow("login_verify_landscape.png");

  // A tap on the picture asks for another one, with no alert.
  auto newPicture = [](int width) {
    AnswerPacket a;
    // The same answer, 209 with a picture, serves both a refresh and a wrong code. Only what was
    // sent tells them apart: after "refresh" the picture changes quietly, after a typed code the
    // alert comes up too.
    a.ret(209).body().set("verifyByte", logic_test::samplePicture(width)).set("verifyKey", "vk1");
    return CommandReply::answer(a);
  };
  server_.enqueue(newPicture(9));
  tap(overlay->codePictureView());
  waitForAnswer(2, [&] { return overlay->codePictureView()->image()->pixelWidth() == 9; });
  // Commands are indexed from 0, so [1] is the second one, after the login itself.
  EXPECT_EQ(server_.commands()[1].body->string("verifyCode"), "refresh");
  EXPECT_EQ(alertMessage(), "<none>");
  EXPECT_EQ(overlay->codePictureView()->image()->pixelWidth(), 9);

  // A wrong code: the alert, a new picture and an empty input.
  server_.enqueue(newPicture(11));
  overlay->codeField()->setText("1234");
  tap(overlay->confirmButton());
  waitForAnswer(3, alertShown);
  EXPECT_EQ(server_.commands()[2].body->string("verifyCode"), "1234");
  EXPECT_EQ(alertMessage(), localized("Login_verify_error"));
  dismissAlerts();
  EXPECT_EQ(overlay->codePictureView()->image()->pixelWidth(), 11);
  EXPECT_EQ(overlay->codeField()->text(), "");
  EXPECT_EQ(differences(before, snapshot()), "");

  // No answer in time, or one broken off: the alert says it was the
  // connection, and the overlay stays for another try.
  overlay->verifyManagerVerifyDidCommonError(-10003);
  EXPECT_EQ(alertMessage(), localized("str_net_error_retry"));
  dismissAlerts();
  EXPECT_EQ(login_->verifyView(), overlay);

  // The right code finishes the login for the listeners and closes the overlay.
  server_.enqueue(CommandReply::answer(grantAnswer("alice", 77)));
  overlay->codeField()->setText("5678");
  tap(overlay->confirmButton());
  // The local `overlay` pointer keeps the view alive after the screen lets go of it, so its
  // missing superview can still be checked below.
  waitForAnswer(4, [&] { return !login_->verifyView(); });
  EXPECT_EQ(listener->events, std::vector<std::string>{"success"});
  EXPECT_FALSE(login_->verifyView());
  EXPECT_FALSE(overlay->superview());
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "alice");
}

TEST_F(LoginScreenTest, CancellingTheCodeClosesTheOverlayAndKeepsTheForm) {
  open(1);
  advance(1.2);
  AnswerPacket ask;
  ask.ret(101).body().set("verifyKey", "vk1").set("verifyByte", logic_test::samplePicture(6));
  server_.enqueue(CommandReply::answer(ask));
  send("alice", "secret");
  waitForAnswer(1, [&] { return login_->verifyView() != nullptr; });
  auto overlay = login_->verifyView();
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->panel()->center(), (pf::gfx::Point{399, 459}));
  advance(NRVerifyView::kShowDuration);
  writeWindow("login_verify_portrait.png");
  // Rotating turns the panel with the status bar, to the animated centres.
  pf::core::NotificationCenter::defaultCenter().post(
      pf::ui::kApplicationWillChangeStatusBarOrientationNotification, {},
      pf::core::Value(pf::core::Dictionary{{pf::ui::kApplicationStatusBarOrientationUserInfoKey, pf::core::Value(4)}}));
  advance(1);
  // Turning into landscape puts the centre at y 266, while an overlay opened in landscape, as in
  // the test above, has it at 248. The two values are separate expectations and not
  // interchangeable.
  EXPECT_EQ(overlay->panel()->center(), (pf::gfx::Point{512, 266}));
  EXPECT_EQ(overlay->frame(), Rect(0, 0, 1024, 768));
  tap(overlay->cancelButton());
  EXPECT_FALSE(login_->verifyView());
  EXPECT_FALSE(overlay->superview());
  // Still the one login command: cancelling is purely local and tells the server nothing.
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(login_->accountField()->text(), "alice");
}

TEST_F(LoginScreenTest, AStoredAccountLogsInBehindTheSplashWithoutTheFormOrTheNetwork) {
  // A first login stores the account.
  open(1);
  advance(1.2);
  server_.enqueue(CommandReply::answer(grantAnswer("alice", 42)));
  send("alice", "secret");
  waitForAnswer(1, [] { return NRConfig::unOfCurrentUser().has_value(); });
  ASSERT_EQ(NRConfig::unOfCurrentUser(), "alice");
  // Takes the first screen apart, from the controller to the shared application object, to imitate
  // a new launch. The server and the stored account stay, and the login below depends on that
  // account.
  login_.reset();
  nav_.reset();
  window_.reset();
  pf::ui::Application::resetShared();

  int timeOuts = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationSplashTimeOut, [&](const pf::core::Notification&) { ++timeOuts; });
  login_ = NRLoginViewController::create();
  // The flag has to be set between creating and starting the controller, which is why open() is
  // not used here.
  login_->setIsSplashNeedAnimated(true);
  start(1, login_);
  ASSERT_TRUE(login_->splashView());
  EXPECT_EQ(login_->splashView()->frame(), Rect(0, 20, 768, 1004));
  EXPECT_FALSE(login_->isLogin());
  // With a stored account the form is not merely hidden but not built at all, so tests must not
  // reach through loginView() in this state.
  EXPECT_FALSE(login_->loginView());
  advance(NRSplashView::kSplashDuration);
  EXPECT_EQ(timeOuts, 1);
  writeWindow("login_auto_splash.png");
  // Real time, so that a command sent by mistake could still arrive before the count is read. The
  // one command counted is the first login's.
  nrtest::spinFor(std::chrono::milliseconds(200));
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_FALSE(login_->loginView());
}

TEST_F(LoginScreenTest, TheRegisterPageOpensTheConfiguredAddressAndGivesTheFocusBack) {
  // A web server of its own for the page, apart from the command server, so page loads do not
  // disturb the command count.
  nrtest::HttpServer site;
  site.setHandler([](const nrtest::HttpRequestRecord&) {
    return nrtest::HttpReply::ok("<html><head><title>Join</title></head><body><h1>Join us</h1></body></html>")
        .header("Content-Type", "text/html; charset=utf-8");
  });
  // The address is configured before the screen opens, and must be in place when the register
  // button is tapped.
  config_->defaults()->setObject(pf::core::Value(site.url("/register")), NRShellSettings::kRegisterUrlKey);
  open(1);
  advance(1.2);
  // Gives the password field the focus on purpose: opening the page has to take it away and going
  // back has to return it to the same field.
  login_->passwordField()->becomeFirstResponder();
  tap(login_->registerButton());
  ASSERT_TRUE(login_->registerPage());
  EXPECT_TRUE(login_->isRegist());
  EXPECT_EQ(login_->registerPage()->frame(), Rect(0, 20, 768, 1004));
  ASSERT_TRUE(pumpUntil([&] { return login_->registerWebView()->request().has_value(); }));
  EXPECT_EQ(login_->registerWebView()->request()->url(), site.url("/register"));
  EXPECT_EQ(login_->registerWebView()->title(), "Join");
  EXPECT_TRUE(login_->registerFailure()->isHidden());
  EXPECT_FALSE(login_->passwordField()->isFirstResponder());
  advance(NRLoginViewController::kFormSlideDuration);
  EXPECT_DOUBLE_EQ(login_->mainView()->alpha(), 0.0);
  login_->backButtonAction();
  advance(NRLoginViewController::kFormSlideDuration);
  EXPECT_FALSE(login_->isRegist());
  EXPECT_DOUBLE_EQ(login_->mainView()->alpha(), 1.0);
  EXPECT_TRUE(login_->passwordField()->isFirstResponder());
}

// A register page that cannot load is not a blank page: what failed, the
// address and the reason stand in its place, in both orientations.
TEST_F(LoginScreenTest, ARegisterPageThatCannotLoadSaysWhatFailedAndWhy) {
  // Nothing is expected to listen on this loopback port, so the load fails without depending on an
  // outside network.
  const std::string address = "http://127.0.0.1:1/register";
  config_->defaults()->setObject(pf::core::Value(address), NRShellSettings::kRegisterUrlKey);
  open(1);
  advance(1.2);
  tap(login_->registerButton());
  ASSERT_TRUE(login_->registerPage());
  ASSERT_TRUE(login_->registerFailure());
  EXPECT_TRUE(login_->registerFailure()->isHidden()) << "nothing failed yet";
  ASSERT_TRUE(pumpUntil([&] { return !login_->registerFailure()->isHidden(); }));
  // The labels are gathered in subview order, so the checks below fix the order too: heading,
  // address, reason. The reason is only required not to be empty, because its wording is not set
  // by the test.
  std::vector<std::string> texts;
  for (const auto& v : login_->registerFailure()->subviews())
    if (auto l = std::dynamic_pointer_cast<pf::ui::Label>(v)) texts.push_back(l->text());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], localized("webview_page_load_fail"));
  EXPECT_EQ(texts[1], address);
  EXPECT_FALSE(texts[2].empty());
  EXPECT_EQ(login_->registerFailure()->superview(), login_->registerPage());
  // Being the last subview puts the failure view on top of the page's other content.
  EXPECT_EQ(login_->registerPage()->subviews().back(), login_->registerFailure());
  // The view starts 44 points down and fills the rest: 1004 - 44 = 960 here, and 748 - 44 = 704
  // after the turn below.
  EXPECT_EQ(login_->registerFailure()->frame(), Rect(0, 44, 768, 960));

  // The status bar orientation is set before the rotation callback, the order in which the screen
  // would meet them in a real turn.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  login_->willAnimateRotationToInterfaceOrientation(3, 0.4);
  EXPECT_EQ(login_->registerFailure()->frame(), Rect(0, 44, 1024, 704));
  EXPECT_FALSE(login_->registerFailure()->isHidden());
}

}  // namespace

namespace {

TEST_F(LoginScreenTest, APreviousVersionAccountLogsInBehindTheSplashAndFallsBackToTheForm) {
  const pf::core::Bytes oldDigest = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                     0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
  // The number here and the key in the dictionary below must name the same account, 10001, once as
  // an integer and once as text.
  config_->defaults()->setInteger(10001, "kDefaultUin");
  config_->defaults()->setObject(pf::core::Value(pf::core::Dictionary{{"10001", pf::core::Value(oldDigest)}}),
                                 "kUserList");
  AnswerPacket refused;
  refused.ret(203);
  // Queued before open(), because this login starts by itself when the screen opens and no tap
  // follows.
  server_.enqueue(CommandReply::answer(refused));
  open(3);
  // isLogin() turning true marks the change from the automatic login to the form, so it serves as
  // the sign that the refusal was handled.
  waitForAnswer(1, [&] { return login_->isLogin(); });
  EXPECT_EQ(server_.commands()[0].functionName, "login");
  EXPECT_EQ(server_.commands()[0].functionName, "login");
  // The refusal is shown, the splash goes and the form slides in.
  EXPECT_EQ(alertMessage(), localized("Login_Password error"));
  dismissAlerts();
  EXPECT_TRUE(login_->isLogin());
  EXPECT_FALSE(login_->splashView());
  advance(0.01);
  advance(NRLoginViewController::kFormSlideDuration);
  EXPECT_EQ(login_->loginView()->frame(), Rect(328, 270, 393, 200));
  EXPECT_DOUBLE_EQ(login_->logoView()->alpha(), 1.0);
  // The refused old account must not have become the current user.
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
}

TEST_F(LoginScreenTest, TheKeyboardShiftsTheFormOnlyInLandscape) {
  for (int orientation : {3, 1}) {
    SCOPED_TRACE(orientation);
    open(orientation);
    advance(1.2);
    const Rect panel = login_->loginView()->frame();
    // Posted without any keyboard size, so the shifts expected below are fixed distances.
    pf::core::NotificationCenter::defaultCenter().post(pf::ui::kKeyboardWillShowNotification);
    advance(NRLoginViewController::kKeyboardShiftDuration);
    if (orientation == 3) {
      // The panel rises by 270 - 108 = 162 and the logo by 150 + 168 = 318. The logo's lower edge
      // then lies at -168 + 152 = -16, so it leaves the screen completely.
      EXPECT_EQ(login_->loginView()->frame(), Rect(328, 108, 393, 200));
      EXPECT_EQ(login_->logoView()->frame(), Rect(267, -168, 490, 152));
    } else {
      EXPECT_EQ(login_->loginView()->frame(), panel);
    }
    pf::core::NotificationCenter::defaultCenter().post(pf::ui::kKeyboardWillHideNotification);
    advance(NRLoginViewController::kKeyboardShiftDuration);
    // Checked in both orientations: hiding the keyboard must undo the landscape shift and must not
    // move a portrait form that never shifted.
    EXPECT_EQ(login_->loginView()->frame(), panel);
  }
}

TEST_F(LoginScreenTest, RotationPlacesTheFormForTheNewOrientation) {
  open(1);
  advance(1.2);
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  login_->willAnimateRotationToInterfaceOrientation(3, 0.4);
  // Read without advancing the clock: the frames already hold their final values when the callback
  // returns. They equal those of a form opened in landscape.
  EXPECT_EQ(login_->loginView()->frame(), Rect(328, 270, 393, 200));
  EXPECT_EQ(login_->logoView()->frame(), Rect(267, 150, 490, 152));
  // The main view starts 20 points above its parent, so its 768 points cover the 748 below the
  // status bar plus the bar's own strip.
  EXPECT_EQ(login_->mainView()->frame(), Rect(0, -20, 1024, 768));
}

}  // namespace

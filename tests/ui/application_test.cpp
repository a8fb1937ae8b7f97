// Application life cycle, orientation, keyboard, badge, push registration
// stand-in and web links.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Keyboard.h"

namespace pf::ui::testing {
namespace {

using pf::core::NotificationCenter;
using pf::gfx::Rect;

// Writes the application's delegate calls into a log owned by the test. The "delegate." prefix
// tells them from the notifications, which go into the same list, so one comparison checks the
// order of both. The pointer is not owned: the log must outlive the delegate.
struct LifeDelegate : ApplicationDelegate {
  explicit LifeDelegate(std::vector<std::string>* log) : log(log) {}
  bool applicationDidFinishLaunching(Application&, const pf::core::Value&) override {
    log->push_back("delegate.launch");
    return true;
  }
  void applicationDidBecomeActive(Application&) override { log->push_back("delegate.active"); }
  void applicationWillResignActive(Application&) override { log->push_back("delegate.resign"); }
  void applicationDidEnterBackground(Application&) override { log->push_back("delegate.background"); }
  void applicationWillEnterForeground(Application&) override { log->push_back("delegate.foreground"); }
  void applicationWillTerminate(Application&) override { log->push_back("delegate.terminate"); }
  void didRegisterForRemoteNotifications(Application&, const pf::core::Bytes& t) override {
    // Notes the length of the token, not its bytes.
    log->push_back("delegate.token:" + std::to_string(t.size()));
  }
  std::vector<std::string>* log;
};

// Fixture that collects notifications. Names go into log and user infos into infos, in step, so
// infos[i] belongs to log[i] as long as no delegate writes to the same log.
class ApplicationTest : public UiTest {
 protected:
  // Records every notification of the given names (shortened to the part after "UI").
  void observe(const std::vector<std::string>& names) {
    // All observers are registered under the fixture's address, so a single removeObserver call
    // drops them together.
    for (auto& n : names)
      NotificationCenter::defaultCenter().addObserver(this, n, [this](const pf::core::Notification& note) {
        // Needs a name of at least two characters; substr throws when the start lies past the end.
        log.push_back(note.name.substr(2));
        infos.push_back(note.userInfo);
      });
  }
  void TearDown() override {
    // Comes before the base tear-down, which moves the clock by 30 s and resets the application:
    // the observers hold a pointer to this fixture and must not be reached from there or later.
    NotificationCenter::defaultCenter().removeObserver(this);
    UiTest::TearDown();
  }
  std::vector<std::string> log;
  std::vector<pf::core::Value> infos;
};

// For each step the delegate is called first and the notification follows. Going to the background
// takes two steps, resign and background; coming back takes foreground and active.
TEST_F(ApplicationTest, LifeCycleCallsTheDelegateThenPostsInOrder) {
  observe({kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
           kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
           kApplicationWillEnterForegroundNotification, kApplicationWillTerminateNotification});
  auto& app = Application::sharedApplication();
  app.setDelegate(std::make_shared<LifeDelegate>(&log));
  EXPECT_TRUE(app.launch());
  // The refused second launch must also leave no entry in the log compared below.
  EXPECT_FALSE(app.launch());  // only once
  EXPECT_EQ(app.applicationState(), ApplicationState::Active);
  app.enterBackground();
  EXPECT_EQ(app.applicationState(), ApplicationState::Background);
  app.enterBackground();  // already there: nothing
  app.enterForeground();
  app.terminate();
  // Seven steps give fourteen entries. The repeated enterBackground adds none, and terminate from
  // the active state does not resign first.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "delegate.launch", "ApplicationDidFinishLaunchingNotification", "delegate.active",
                     "ApplicationDidBecomeActiveNotification", "delegate.resign",
                     "ApplicationWillResignActiveNotification", "delegate.background",
                     "ApplicationDidEnterBackgroundNotification", "delegate.foreground",
                     "ApplicationWillEnterForegroundNotification", "delegate.active",
                     "ApplicationDidBecomeActiveNotification", "delegate.terminate",
                     "ApplicationWillTerminateNotification"}));
}

// A turn posts a will and a did notification, and swaps the width and height of the screen, the
// status bar and the window with it.
TEST_F(ApplicationTest, OrientationChangesPostTheirUserInfoAndKeepTheScreenSizes) {
  observe({kApplicationWillChangeStatusBarOrientationNotification,
           kApplicationDidChangeStatusBarOrientationNotification});
  auto& app = Application::sharedApplication();
  auto window = makeWindow();
  EXPECT_EQ(app.statusBarOrientation(), kOrientationPortrait);
  EXPECT_EQ(app.statusBarFrame(), R(0, 0, 768, 20));
  app.setStatusBarOrientation(kOrientationLandscapeRight);
  // Neither this call nor the repeated one after it may post, so the one real change accounts for
  // exactly two entries.
  app.setStatusBarOrientation(7);  // not an orientation: ignored
  app.setStatusBarOrientation(kOrientationLandscapeRight);  // unchanged: nothing posted
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(infos[0][kApplicationStatusBarOrientationUserInfoKey].toInt64(), 3);  // the new one
  EXPECT_EQ(infos[1][kApplicationStatusBarOrientationUserInfoKey].toInt64(), 1);  // the old one
  EXPECT_EQ(app.statusBarFrame(), R(0, 0, 1024, 20));
  // The application frame is the screen less the 20 points of the status bar: 768 - 20 = 748 here,
  // and 1024 - 20 = 1004 upright.
  EXPECT_EQ(Application::applicationFrame(kOrientationLandscapeRight), R(0, 20, 1024, 748));
  EXPECT_EQ(Application::applicationFrame(kOrientationPortraitUpsideDown), R(0, 20, 768, 1004));
  // The window was made at the portrait size; the turn has resized it without a call on the
  // window.
  EXPECT_EQ(window->frame(), R(0, 0, 1024, 768));
  EXPECT_EQ(app.keyWindow(), window);
  EXPECT_TRUE(window->isKeyWindow());
}

// Follows the keyboard through showing, turning and hiding. Will notifications are posted inside
// the call; after an animated show the did notification comes when the slide ends. Frames travel
// in the user info as strings and are parsed back here.
TEST_F(ApplicationTest, KeyboardPostsWillAndDidWithFramesAndDuration) {
  observe({kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardWillHideNotification,
           kKeyboardDidHideNotification});
  auto& app = Application::sharedApplication();
  auto& kb = app.keyboard();
  auto window = makeWindow();
  kb.show();
  EXPECT_TRUE(kb.isVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"KeyboardWillShowNotification"}));
  Rect begin, end;
  ASSERT_TRUE(rectFromString(*infos[0][kKeyboardFrameBeginUserInfoKey].string(), &begin));
  ASSERT_TRUE(rectFromString(*infos[0][kKeyboardFrameEndUserInfoKey].string(), &end));
  // The slide starts right below the 1024 high screen and ends with the keyboard on its lower
  // edge: 1024 - 264 = 760.
  EXPECT_EQ(begin, R(0, 1024, 768, 264));
  EXPECT_EQ(end, R(0, 760, 768, 264));
  EXPECT_DOUBLE_EQ(infos[0][kKeyboardAnimationDurationUserInfoKey].toDouble(), 0.25);
  kb.show();  // already shown
  // Still inside the 0.25 s slide, and the second show has added nothing. The next step of 0.06 s
  // passes its end.
  advance(0.2);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_GT(kb.keyboardView()->presentationFrame().origin.y, 760);  // still sliding
  advance(0.06);
  EXPECT_EQ(log.back(), "KeyboardDidShowNotification");
  EXPECT_EQ(kb.keyboardView()->presentationFrame(), R(0, 760, 768, 264));
  ASSERT_TRUE(kb.window());
  // The keyboard has a window of its own, above the key window and last in the list. It does not
  // become the key window.
  EXPECT_GT(kb.window()->windowLevel(), app.keyWindow()->windowLevel());
  EXPECT_EQ(app.windows().back(), kb.window());

  // Rotated while up: the keyboard follows. It says so: hide notifications
  // with the portrait frame at once, show notifications with the landscape
  // frame once the turn's own layout has run.
  log.clear();
  infos.clear();
  app.setStatusBarOrientation(kOrientationLandscapeLeft);
  // Landscape has its own keyboard height: 768 - 352 = 416.
  EXPECT_EQ(kb.keyboardView()->frame(), R(0, 416, 1024, 352));
  EXPECT_TRUE(kb.isVisible());
  // The hide pair is posted although the keyboard stays up, so listeners must not take it as proof
  // that isVisible is false.
  EXPECT_EQ(log, (std::vector<std::string>{"KeyboardWillHideNotification", "KeyboardDidHideNotification"}));
  ASSERT_TRUE(rectFromString(*infos[0][kKeyboardFrameBeginUserInfoKey].string(), &begin));
  EXPECT_EQ(begin, R(0, 760, 768, 264));
  // A small step of time lets the postponed show pair of the turn run.
  advance(0.01);
  ASSERT_EQ(log, (std::vector<std::string>{"KeyboardWillHideNotification", "KeyboardDidHideNotification",
                                           "KeyboardWillShowNotification", "KeyboardDidShowNotification"}));
  ASSERT_TRUE(rectFromString(*infos[2][kKeyboardFrameEndUserInfoKey].string(), &end));
  EXPECT_EQ(end, R(0, 416, 1024, 352));
  // Hidden right after a turn: the turn's show notifications never come.
  log.clear();
  app.setStatusBarOrientation(kOrientationPortrait);
  // Hiding cancels the show pair that the turn has left waiting. Six entries remain: the turn's
  // hide pair, then one pair from each of these two unanimated calls. With the stale pair there
  // would be eight.
  kb.hide(false);
  kb.show(false);
  advance(0.01);
  EXPECT_EQ(log, (std::vector<std::string>{"KeyboardWillHideNotification", "KeyboardDidHideNotification",
                                           "KeyboardWillHideNotification", "KeyboardDidHideNotification",
                                           "KeyboardWillShowNotification", "KeyboardDidShowNotification"}));
  app.setStatusBarOrientation(kOrientationLandscapeLeft);
  advance(0.01);
  // The turn's show pair has been posted by now, so the cleared logs start with the hide that
  // follows.
  log.clear();
  infos.clear();
  kb.hide();
  // The keyboard counts as hidden and gives up its window as soon as hide is called, without
  // waiting for time to pass.
  EXPECT_FALSE(kb.isVisible());
  EXPECT_EQ(kb.window(), nullptr);
  ASSERT_TRUE(rectFromString(*infos[0][kKeyboardFrameBeginUserInfoKey].string(), &begin));
  ASSERT_TRUE(rectFromString(*infos[0][kKeyboardFrameEndUserInfoKey].string(), &end));
  EXPECT_EQ(begin, R(0, 416, 1024, 352));
  // Below the landscape screen, whose height is 768.
  EXPECT_EQ(end, R(0, 768, 1024, 352));
  advance(0.3);
  EXPECT_EQ(log, (std::vector<std::string>{"KeyboardWillHideNotification", "KeyboardDidHideNotification"}));
  // The window of the test is the one left; the keyboard's is gone from the list.
  EXPECT_EQ(app.windows().size(), 1u);

  // Shown and hidden again before the slide ends: no stale did-show.
  log.clear();
  kb.show();
  kb.hide();
  // Longer than the slide, so a did-show timer that had survived the hide would have fired by now.
  advance(0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"KeyboardWillShowNotification", "KeyboardWillHideNotification",
                                           "KeyboardDidHideNotification"}));
}

TEST_F(ApplicationTest, RectangleStringsRoundTripAndRejectJunk) {
  Rect r;
  // Whole numbers are written without a fraction, and the half is kept.
  EXPECT_EQ(stringFromRect(R(0, 760.5, 768, 264)), "{{0, 760.5}, {768, 264}}");
  EXPECT_TRUE(rectFromString("{{0, 760.5}, {768, 264}}", &r));
  EXPECT_EQ(r, R(0, 760.5, 768, 264));
  // Parsing is strict: a missing number fails, and so does text after the closing brace in the
  // next check.
  EXPECT_FALSE(rectFromString("{{0, 1}, {2}}", &r));
  EXPECT_FALSE(rectFromString("{{0, 1}, {2, 3}} extra", &r));
  pf::gfx::Point p;
  EXPECT_TRUE(pointFromString("{384, 892}", &p));
  EXPECT_EQ(p, (pf::gfx::Point{384, 892}));
}

// Registering records what was asked for and calls nobody; a token reaches the delegate when
// deliverDeviceToken is called by hand.
TEST_F(ApplicationTest, BadgeAndRemoteNotificationStandIn) {
  auto& app = Application::sharedApplication();
  app.setDelegate(std::make_shared<LifeDelegate>(&log));
  app.setApplicationIconBadgeNumber(5);
  EXPECT_EQ(app.applicationIconBadgeNumber(), 5);
  app.registerForRemoteNotificationTypes(kRemoteNotificationTypeBadge | kRemoteNotificationTypeSound |
                                         kRemoteNotificationTypeAlert);
  // The types are bit flags, and the three together make 7.
  EXPECT_EQ(app.requestedRemoteNotificationTypes(), 7u);
  EXPECT_EQ(app.remoteNotificationRegistrationCount(), 1);
  EXPECT_TRUE(log.empty());  // nothing answers on its own
  EXPECT_EQ(app.enabledRemoteNotificationTypes(), 7u);
  app.setUserAllowedRemoteNotificationTypes(kRemoteNotificationTypeNone);
  // The user's choice limits what is enabled and leaves the request as it was.
  EXPECT_EQ(app.enabledRemoteNotificationTypes(), 0u);
  app.deliverDeviceToken(pf::core::Bytes(32, 0xab));
  EXPECT_EQ(log, (std::vector<std::string>{"delegate.token:32"}));
}

// An address goes through two checks before the opener sees it: first its scheme, then its form.
// Each has its own error code.
TEST_F(ApplicationTest, OpenURLHandsOnlyWebAndMailAddressesToTheOpener) {
  auto& app = Application::sharedApplication();
  std::vector<std::string> opened;
  // The opener returns 0 when the launch worked; another value is reported as a launch error, as
  // shown at the end.
  app.setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return 0;
  });
  struct Case {
    const char* url;
    int error;
  };
  const Case cases[] = {
      {"http://example.com/a?b=c", kOpenURLOK},
      {"HTTPS://example.com", kOpenURLOK},
      {"file:///etc/passwd", kOpenURLErrorScheme},
      {"javascript:alert(1)", kOpenURLErrorScheme},
      {"CorvanePelto://user?id=1", kOpenURLErrorScheme},
      {"--help", kOpenURLErrorScheme},
      {"mailto:someone@example.com", kOpenURLOK},
      {"MAILTO:?subject=a%20b&body=c%0D%0Ad%26e", kOpenURLOK},
      {"mailto:?body=a b", kOpenURLErrorInvalid},
      {"mailto:?body=a\n--x", kOpenURLErrorInvalid},
      {"mailto:?body=%zz", kOpenURLErrorInvalid},
      {"mailto:?body=50%", kOpenURLErrorInvalid},
      {"mailto:?body=\xe4\xbd\xa0", kOpenURLErrorInvalid},
      {"mail:someone@example.com", kOpenURLErrorScheme},
      {"http://", kOpenURLErrorInvalid},
      {"http://exa mple.com", kOpenURLErrorInvalid},
      {"http://example.com/\n--x", kOpenURLErrorInvalid},
  };
  for (const auto& c : cases) {
    // Set again for each case, so a code left from the case before cannot pass for a new one.
    int error = -1;
    EXPECT_EQ(app.openURL(c.url, &error), c.error == kOpenURLOK) << c.url;
    EXPECT_EQ(error, c.error) << c.url;
    EXPECT_EQ(app.canOpenURL(c.url), c.error == kOpenURLOK) << c.url;
  }
  // One entry for each accepted address: canOpenURL gave the same answers without launching
  // anything.
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.com/a?b=c", "HTTPS://example.com",
                                              "mailto:someone@example.com",
                                              "MAILTO:?subject=a%20b&body=c%0D%0Ad%26e"}));
  // The address itself is fine here, so the failure can only come from the opener's return value.
  app.setURLOpener([](const std::string&) { return 1; });
  int error = 0;
  EXPECT_FALSE(app.openURL("https://example.com", &error));
  EXPECT_EQ(error, kOpenURLErrorLaunch);
}

// Mail is off in a fresh application and follows the setting both ways.
TEST_F(ApplicationTest, MailCanBeSentOnlyWhenConfigured) {
  auto& app = Application::sharedApplication();
  EXPECT_FALSE(app.canSendMail());
  app.setCanSendMail(true);
  EXPECT_TRUE(app.canSendMail());
  app.setCanSendMail(false);
  EXPECT_FALSE(app.canSendMail());
}

// openMailURL is narrower than openURL: it takes mailto addresses alone and wants a recipient.
// "mailto:?subject=hi" is refused here, while openURL accepts a mailto address without one.
TEST_F(ApplicationTest, MailLinksGoToTheOpenerOnlyWithARecipient) {
  auto& app = Application::sharedApplication();
  std::vector<std::string> opened;
  app.setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return 0;
  });
  struct Case {
    const char* url;
    int error;
  };
  // A web address is well formed but has the wrong scheme, so it gets the scheme error; a missing
  // or malformed recipient gets the invalid error.
  const Case cases[] = {
      {"mailto:team@pelto.example", kOpenURLOK},
      {"MAILTO:team@pelto.example?subject=hi", kOpenURLOK},
      {"mailto:", kOpenURLErrorInvalid},
      {"mailto:?subject=hi", kOpenURLErrorInvalid},
      {"mailto:--help", kOpenURLErrorInvalid},
      {"mailto:a b@pelto.example", kOpenURLErrorInvalid},
      {"http://pelto.example", kOpenURLErrorScheme},
      {"mail:team@pelto.example", kOpenURLErrorScheme},
  };
  for (const auto& c : cases) {
    int error = -1;
    EXPECT_EQ(app.openMailURL(c.url, &error), c.error == kOpenURLOK) << c.url;
    EXPECT_EQ(error, c.error) << c.url;
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"mailto:team@pelto.example", "MAILTO:team@pelto.example?subject=hi"}));
}


// The desktop's opener starts with SIGPIPE at its default although the
// program ignores it: an ignored disposition would be inherited through exec.
TEST_F(ApplicationTest, TheOpenerStartsWithSigpipeAtItsDefault) {
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("nr-opener-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path out = dir / "ignored";
  {
    std::ofstream script(dir / "xdg-open");
    script << "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '" << out.string() << ".tmp'\n"
           << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  }
  // The script must be executable to be found through PATH, where its directory is put in front.
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Makes this process ignore SIGPIPE, the state a child would inherit, and keeps the old action
  // to put back.
  sigaction(SIGPIPE, &ignore, &old);
  auto& app = Application::sharedApplication();
  // With no opener set, openURL uses the built-in one, which starts xdg-open. The opener that was
  // set before is returned, so it can be put back.
  const auto previous = app.setURLOpener(nullptr);
  const bool opened = app.openURL("http://example.com/a");
  app.setURLOpener(previous);
  // Signal action and PATH are restored before the first ASSERT, because a failing ASSERT leaves
  // the test at once.
  sigaction(SIGPIPE, &old, nullptr);
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(opened);
  // Real time, not the virtual clock: the script runs in another process. The wait ends as soon as
  // the file exists, and after 30 s at the latest.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string mask;
  ASSERT_TRUE(std::getline(in, mask)) << "the opener did not run";
  // The kernel prints the mask in hexadecimal, with signal n at bit n - 1. SIGPIPE is 13 on Linux,
  // so its bit is 0x1000, and it must be clear.
  const unsigned long long ignored = std::stoull(mask, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << mask;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pf::ui::testing

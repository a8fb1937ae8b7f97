// The tablet client as a program: the start-up of the application delegate,
// the server settings from the command line or the environment, the window
// on the desktop where a display exists, otherwise the headless run that
// logs in and writes the pages as pictures. See AppOptions.h for the options.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "AppOptions.h"
#include "AppShutdown.h"
#include "HeadlessRun.h"
#include "HomePage.h"
#include "PlantedCrash.h"
#include "StartupPictures.h"
#include "StartupTiming.h"
#include "app_shell_ui/NRLoginViewController.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "compose/NREditViewController.h"
#include "compose/NRFaceKeyBoardController.h"
#include "discovery_search/NRDiscoveryServices.h"
#include "discovery_ui/NRDiscoveryUi.h"
#include "app_shell_ui/PelToAppMain.h"
#include "location_sdk/SdkLog.h"
#include "location_sdk/ZLBSSettings.h"
#include "logic/NRLocationManager.h"
#include "logic_facade/NRLogicService.h"
#include "map_ui/NRiPadMapViewController.h"
#include "microgroups_ui/NRMicroGroupsUi.h"
#include "music/MusicRegistration.h"
#include "music_ui/MusicUiRegistration.h"
#include "pf/core/Paths.h"
#include "pf/core/Timer.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/ImageCache.h"
#include "pf/net/Transport.h"
#include "pf/ui/Application.h"
#include "pf/ui/WindowHost.h"
#include "pictures_ui/PicturesUi.h"
#include "private_messages_ui/NRPrivateMessagesUi.h"
#include "profiles_accounts/NRProfilesUi.h"
#include "settings_ui/SettingsUiRegistration.h"
#include "timeline_ui/TimelinePages.h"

#include <signal.h>

// GCC names an AddressSanitizer build with __SANITIZE_ADDRESS__, clang with
// __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define NR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NR_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(NR_ADDRESS_SANITIZER)
// The program's leak-check list (it takes the place of the graphics
// library's weak one, so it repeats fontconfig, see pf_gfx's FontMap.cpp).
// libdbus loses the read buffer of the desktop connection SDL's video opens
// for the window: no pointer to it is left anywhere, SDL_Quit and
// dbus_shutdown do not free it, and nothing of this program allocates there.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace {

constexpr const char* kCommandHostKey = "NRCommandServerHost";
constexpr const char* kUploadHostKey = "NRUploadServerHost";
constexpr const char* kWindowTitle = "Microblog Pad";

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The screens of other libraries, plugged in after the shell's own.
void registerScreens() {
  registerMusicLibrary();
  // The music panel also answers the delegate's remote-control hook.
  registerMusicPanel();
  registerTimelinePages();
  NREditViewController::registerWithPageFactory();
  NRFaceKeyBoardController::registerWithPageFactory();
  // The full-size and middle-size picture viewers.
  registerPicturesUi();
  NRiPadMapViewController::registerWithPageFactory();
  // Skin backgrounds and the skin chooser; the delegate's skin release.
  registerSettingsUi();
  // The picture-blog channel keeper asked on account change and foreground.
  registerDiscoveryServices();
  // The conversation list (left side page 4), the conversation page and the
  // editor's receiver picker.
  registerPrivateMessagesUi();
  // The discovery hall as the left side's page of type 6.
  registerDiscoveryUi();
  // The micro-group screen behind the root page's micro-group button.
  registerMicroGroupsUi();
  // The own profile page as the left side's page of type 1.
  registerProfilesUi();
}

// Leaving: the memory caches reach the disk before the process ends.
void leave(bool terminated) {
  auto& app = pf::ui::Application::sharedApplication();
  if (app.applicationState() != pf::ui::ApplicationState::Background) app.enterBackground();
  NRLogicService::shareService()->saveMsgDataToLocalSync();
  if (!terminated) app.terminate();
  pf::core::UserDefaults::standardUserDefaults()->synchronize();
}

// Everything is on disk now: the screens and the managers are taken down in
// order (some reach each other from their destructors, in an order that the
// destruction of statics at exit does not keep), then main returns.
int endProgram(int status) {
  shutDownApplication();
  std::cout << "shut down" << std::endl;
  std::cerr.flush();
  return status;
}

// --timing in a windowed run: the marks of the start as the headless run
// records them, taken at the window's looks at the tree (the screen shows
// what the marks say), printed once the home page with its rows is on
// screen.
class FirstHomeMarks {
 public:
  FirstHomeMarks(std::weak_ptr<PelToAppDelegate> delegate, double start)
      : delegate_(std::move(delegate)), start_(start) {}

  // After a look at the tree; true once the marks are printed (later looks
  // do nothing).
  bool look() {
    if (printed_) return true;
    auto delegate = delegate_.lock();
    if (!delegate) return false;
    if (!loggedIn_) {
      if (delegate->loginFinishCount() > 0) {
        loggedIn_ = true;
        startup_timing::mark("logged-in");
      } else if (!loginForm_ && delegate->loginViewController() && delegate->loginViewController()->loginView()) {
        loginForm_ = true;
        startup_timing::mark("login-form");
      }
      if (!loggedIn_) return false;
    }
    if (!homePage_) {
      if (!home_page::timelineView(*delegate)) return false;
      homePage_ = true;
      startup_timing::mark("home-page");
    }
    if (!home_page::rowsShown(*delegate)) return false;
    startup_timing::mark("home-rows");
    startup_timing::mark("first-home-drawn");
    std::printf("first-home-drawn %.3f s (%zu messages)\n", startup_timing::monotonicSeconds() - start_,
                home_page::messages().size());
    startup_timing::print();
    printed_ = true;
    return true;
  }

 private:
  std::weak_ptr<PelToAppDelegate> delegate_;
  double start_;
  bool loginForm_ = false;
  bool loggedIn_ = false;
  bool homePage_ = false;
  bool printed_ = false;
};

// SIGTERM and SIGINT end a run the ordinary way, at any point of it: a
// headless run at its next turn of the main loop, a windowed one by closing
// its window (as soon as it is open). The handler only sets the stop flag;
// with it in place SDL installs no handler of its own.
void onStopSignal(int) { HeadlessRun::requestStop(); }

void stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  // A write to a socket whose other end has gone (the X server that ended
  // under the window, a peer that hung up) fails with EPIPE and is handled
  // where it was made; the default SIGPIPE would end the run on the spot,
  // before the lost display is said and the run taken down in order.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const double start = startup_timing::monotonicSeconds();
  std::string error;
  const auto options = AppOptions::parse(argc, argv, &error);
  if (!options) {
    std::cerr << "microblog_pad: " << error << "\n" << AppOptions::usage();
    return 2;
  }
  if (options->help) {
    std::cout << AppOptions::usage();
    return 0;
  }
  if (!pf::core::Paths::locateHome()) {
    std::cerr << pf::core::Paths::kNoHomeMessage << "\n";
    return pf::core::Paths::kNoHomeExitCode;
  }
  // Nothing can be kept in a data folder that cannot be written: one message
  // and an error status, before any window or page.
  if (const auto problem = pf::core::Paths::prepareHome()) {
    std::cerr << "microblog_pad: cannot write the data folder " << *problem
              << ". Set NR_HOME to a folder this user can write.\n";
    return pf::core::Paths::kUnwritableHomeExitCode;
  }
  // Two programs on one data folder would each keep their own copy of the
  // settings, drafts and caches and overwrite the other's: the second is
  // refused before it reads anything.
  if (const auto lock = pf::core::Paths::lockHome(); lock.state != pf::core::Paths::HomeLock::State::Taken) {
    if (lock.state == pf::core::Paths::HomeLock::State::InUse) {
      std::cerr << "microblog_pad: the data folder " << pf::core::Paths::home()
                << " is in use by another running microblog_pad";
      if (lock.holder > 0) std::cerr << " (process " << lock.holder << ")";
      std::cerr << ". Close that one first, or set NR_HOME to another folder.\n";
      return pf::core::Paths::kHomeInUseExitCode;
    }
    std::cerr << "microblog_pad: cannot lock the data folder " << lock.problem
              << ". Set NR_HOME to a folder this user can write.\n";
    return pf::core::Paths::kUnwritableHomeExitCode;
  }
  // The settings are read once, when the configuration is first made. The
  // file is written (and flushed to the disk) only when they change.
  if (options->server) {
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    const pf::core::Value server(*options->server);
    if (defaults->objectForKey(kCommandHostKey) != server || defaults->objectForKey(kUploadHostKey) != server) {
      defaults->setObject(server, kCommandHostKey);
      defaults->setObject(server, kUploadHostKey);
      defaults->synchronize();
    }
  }
  stopOnSignals();
  // The location library's log (a position that is not known among it) is
  // for debugging only.
  if (!options->debug) zlbs::setLogSink([](std::string_view) {});
  startup_timing::begin(start, options->timing);
  const bool windowed = !options->headless && hasDisplay();
  if (windowed) pf::ui::WindowHost::prepareProcess();
  pf::ui::Application::sharedApplication().setStatusBarOrientation(1);

  startup_timing::mark("settings");
  // The pictures the last start's root page needed, decoded in the time the
  // start waits once launched, after the HTTP library is opened there; this
  // start's pictures are recorded once its root page is built.
  StartupPictures pictures(pf::gfx::NamedImageCache::shared(), StartupPictures::defaultListPath(),
                           [] { pf::net::loadTransport(); }, StartupPictures::bundleListPath());
  auto delegate = PelToAppLaunch();
  if (!delegate) {
    std::cerr << "microblog_pad: the application did not launch\n";
    return 1;
  }
  startup_timing::mark("launched");
  std::weak_ptr<PelToAppDelegate> weakDelegate = delegate;
  auto recorder = pf::core::Timer::scheduled(0.05, true, [weakDelegate, &pictures](pf::core::Timer& timer) {
    auto d = weakDelegate.lock();
    if (d && d->loginFinishCount() == 0) return;
    timer.invalidate();
    if (d) pictures.record();
  });
  registerScreens();
  startup_timing::mark("screens-registered");
  // From here the start mostly waits (the splash, the login form).
  pictures.start();
  if (options->plantedCrash) plantCrash(*options->plantedCrash);
  // The same server answers the location protocol.
  if (options->server) {
    ZLBSSettings location = ZLBSSettings::defaults();
    location.serverURL = "http://" + *options->server + "/drunbin";
    NRLocationManager::setSharedInstance(std::make_shared<NRLocationManager>(nullptr, location));
  }

  if (windowed) {
    auto failure = pf::ui::WindowHost::OpenFailure::kOther;
    auto host = pf::ui::WindowHost::open(delegate->window(), kWindowTitle, &error, &failure);
    if (host) {
      std::cout << "window open" << std::endl;
      if (options->inspect) host->inspectInto(*options->inspect);
      if (options->timing) {
        host->observeLooks([marks = std::make_shared<FirstHomeMarks>(delegate, start)] { marks->look(); });
      }
      std::shared_ptr<pf::core::Timer> closer;
      if (options->closeWindowAfter)
        closer = pf::core::Timer::scheduled(*options->closeWindowAfter, false,
                                            [&host](pf::core::Timer&) { host->requestClose(); });
      auto stopper = pf::core::Timer::scheduled(0.1, true, [&host](pf::core::Timer& timer) {
        if (!HeadlessRun::stopRequested()) return;
        timer.invalidate();
        host->requestClose();
      });
      host->run();
      // The display went away under the window (its X server ended): the
      // run ends the same orderly way, with a status that says so.
      const bool displayLost = host->displayLost();
      if (displayLost) std::cerr << "microblog_pad: the connection to the display was lost; ending the run\n";
      if (closer) closer->invalidate();
      stopper->invalidate();
      recorder->invalidate();
      pictures.stop();
      leave(host->closed());
      host.reset();
      delegate.reset();
      return endProgram(displayLost ? kDisplayLostExitCode : 0);
    }
    // A display named but out of reach: no window is shown, and nothing
    // runs unseen in its place.
    if (failure == pf::ui::WindowHost::OpenFailure::kDisplayUnreachable) {
      std::cerr << "microblog_pad: " << error << "; ending the run\n";
      recorder->invalidate();
      pictures.stop();
      leave(false);
      delegate.reset();
      return endProgram(kDisplayUnreachableExitCode);
    }
    std::cerr << "microblog_pad: no window (" << error << "); running headless\n";
  }
  int status = 0;
  {
    HeadlessRun headless(*options, delegate, start);
    status = headless.run();
  }
  recorder->invalidate();
  pictures.stop();
  leave(false);
  delegate.reset();
  return endProgram(status);
}

#pragma once
// The application delegate: builds the window's navigation stack (the root
// page at the bottom, the login screen pushed over it), decides when a login
// is finished (the login gate), and carries log-out, account switch, forced
// re-login, push registration, the background and foreground fan-out and
// the remote-control play/pause events.
//
// The login gate: an automatic login (no network) finishes when both the
// splash time-out ("kNotificationSplashTimeOut") and the cache system's
// local-data report have arrived, in either order; a network login finishes
// 0.001 s after the login manager's success report, whatever the gate
// flags say. Finishing tells the facade that the account changed, sends the
// client description, starts the log uploads, registers for push, rebuilds
// the root page and removes the login screen, then shows the first-run
// guide once per version.
//
// Push: the platform has no push service. registerForAPNs records the
// request with the application; a registered token source (hooks) stands in
// for the service and hands its token back on the next main-loop turn. The
// token goes to the push manager with "on" only when the user allows some
// notification type and the last account is not being removed.
//
// Operations of other subsystems that do not exist yet are hooks:
// the skin background's release and the music panel's play/pause.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_shell_ui/YLAccountControlProtocol.h"
#include "logic/NRLoginManagerProtocol.h"
#include "pf/core/Value.h"
#include "pf/ui/Application.h"
#include "storage/NRUnityCacheLogicManagerProtocol.h"

namespace pf::core {
class Timer;
}
namespace pf::ui {
class NavigationController;
class Window;
}  // namespace pf::ui
class NRLoginViewController;
class NRMajorViewController;
class PelToErrorCenterUI;

class PelToAppDelegate : public pf::ui::ApplicationDelegate,
                         public NRLoginManagerDelegate,
                         public NRLoadLocalDataFinishReportDelegate,
                         public YLAccountControlProtocol {
 public:
  // Seconds between a network login's success report and loginDidFinish.
  static constexpr double kLoginFinishDelay = 0.001;
  // Badge, sound and alert.
  static constexpr unsigned kRemoteNotificationTypes = 7;
  static constexpr const char* kClientDescriptionFormat = "%@|%@|%@_%@|%@|NA|NA|N|NA";

  // What other subsystems and the platform supply; each may be empty.
  struct Hooks {
    // The push service stand-in: the device token for a registration, or none
    // (a failed registration, ignored).
    std::function<std::optional<pf::core::Bytes>()> pushDeviceToken;
    // NRMiniMusic sharedInstance playorPauseMusic.
    std::function<void()> musicPlayOrPause;
    // NRSkinBgImageMan releaseSharedInstance.
    std::function<void()> skinBgImageRelease;
  };
  static void setHooks(Hooks hooks);
  static const Hooks& hooks();

  // Registrations every process makes before the first screen: handler and
  // record classes, the storage library's handler services over the cache
  // facade's caches, media classes, the message-origin lookup, the web panel,
  // the shell's providers over the unread counters and the update check, and
  // the unread poll's latest-configuration request. Repeating them is harmless.
  static void registerStartupServices();

  static std::shared_ptr<PelToAppDelegate> create();
  PelToAppDelegate();  // use create
  ~PelToAppDelegate() override;
  PelToAppDelegate(const PelToAppDelegate&) = delete;
  PelToAppDelegate& operator=(const PelToAppDelegate&) = delete;

  // Application.
  bool applicationDidFinishLaunching(pf::ui::Application& app, const pf::core::Value& options) override;
  void applicationDidBecomeActive(pf::ui::Application& app) override;
  void applicationWillResignActive(pf::ui::Application& app) override;
  void applicationDidEnterBackground(pf::ui::Application& app) override;
  void applicationWillEnterForeground(pf::ui::Application& app) override;
  void applicationWillTerminate(pf::ui::Application& app) override;
  void didRegisterForRemoteNotifications(pf::ui::Application& app, const pf::core::Bytes& deviceToken) override;
  void didFailToRegisterForRemoteNotifications(pf::ui::Application&, int) override {}
  void didReceiveRemoteNotification(pf::ui::Application&, const pf::core::Value&) override {}
  std::shared_ptr<pf::ui::Window> window() const override { return window_; }
  bool canBecomeFirstResponder() const override { return true; }
  void remoteControlReceived(const pf::ui::Event& event) override;

  void initLogic();
  void showLoginViewController(bool splashAnimated);
  void closeAndReleaseLoginView();
  void loginDidFinish();
  void showUserGuide();
  void registerForAPNs();
  void removeFinalAccount();
  void logoutDidFinish();
  void verifyFailureAndReLogin();
  // The text sent with the init-info request after every login.
  static std::string clientDescription();

  // Login manager (only the success report is answered).
  void loginManagerLoginDidSuccess() override;
  // Cache system: the stored messages are in memory (gate event).
  void unityCacheLoadLocalDataFinish() override;
  // "kNotificationSplashTimeOut" (gate event).
  void splashViewTimeout();

  // Account control.
  void accountControlShouldLogOutAccount() override;
  void accountControlShouldChangeToAccount(long index) override;

  const std::shared_ptr<NRMajorViewController>& majorViewController() const { return majorViewController_; }
  const std::shared_ptr<pf::ui::NavigationController>& winRootViewController() const { return winRootViewController_; }
  const std::shared_ptr<NRLoginViewController>& loginViewController() const { return loginViewController_; }
  bool isLoadLocalDataFinish() const { return isLoadLocalDataFinish_; }
  bool isSplashTimeout() const { return isSplashTimeout_; }
  bool isDelFinalAcc() const { return isDelFinalAcc_; }
  // How many times loginDidFinish ran (diagnostics, tests).
  int loginFinishCount() const { return loginFinishCount_; }

 private:
  std::shared_ptr<PelToAppDelegate> self();
  void onSetPushInfoFinish();
  void serverResponsePushInfoResult();
  static void releaseSkin();

  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRMajorViewController> majorViewController_;
  std::shared_ptr<pf::ui::NavigationController> winRootViewController_;
  std::shared_ptr<NRLoginViewController> loginViewController_;
  std::shared_ptr<PelToErrorCenterUI> errorUI_;
  std::shared_ptr<pf::core::Timer> finishTimer_;
  bool isLoadLocalDataFinish_ = false;
  bool isSplashTimeout_ = false;
  bool isDelFinalAcc_ = false;
  bool observing_ = false;
  int loginFinishCount_ = 0;
};

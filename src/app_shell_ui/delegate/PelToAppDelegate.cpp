/*
 * Drives the application from launch to log-out: it builds the window, puts the login screen over
 * the main page, and passes on foreground, push and remote-control events. Login ends in
 * loginDidFinish by one of two ways: the splash has timed out and the local data has loaded, in
 * either order, or the login manager reports success and a short timer fires. Log-out, account
 * change and failed verification go the other way: the service closes the session, another saved
 * account is loaded if there is one, and showLoginViewController resets the two flags and shows
 * the login screen again.
 */
#include "app_shell_ui/PelToAppDelegate.h"

#include "app_shell/NRTipsView.h"
#include "app_shell/UIDeviceCustomUDID.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRLoginViewController.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRSplashView.h"
#include "app_shell_ui/NRStatusBarOverlay.h"
#include "app_shell_ui/NRUserGuideViewController.h"
#include "app_shell_ui/PelToErrorCenterUI.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/Device.h"
#include "pf/core/Format.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Touch.h"
#include "pf/ui/Window.h"
#include "protocol/NRErrorCenter.h"
#include "settings_diagnostics/NRLogManager.h"
#include "settings_diagnostics/NRUpdatingLog.h"
#include "storage/NRImagesManagerV2.h"

namespace {

// Posted by the push manager: the user's push settings were saved; the
// answer of the push request arrived.
constexpr const char* kNotificationForSavePushConfig = "NotificationForSavePushConfig";
constexpr const char* kNotificationForPushMsg = "NotificationForPushMsg";

// A static inside the function is built on first use, so hooks can be set before the other globals
// of the program are ready.
PelToAppDelegate::Hooks& hookSlot() {
  static PelToAppDelegate::Hooks hooks;
  return hooks;
}

using nrfacade::facade;

}  // namespace

// Replaces the whole set at once. A hook left empty is skipped where it would be called.
void PelToAppDelegate::setHooks(Hooks hooks) { hookSlot() = std::move(hooks); }
const PelToAppDelegate::Hooks& PelToAppDelegate::hooks() { return hookSlot(); }

// self() needs a shared owner, and the launch code relies on it, so the delegate has to be held by
// a shared_ptr from the start.
std::shared_ptr<PelToAppDelegate> PelToAppDelegate::create() { return std::make_shared<PelToAppDelegate>(); }

PelToAppDelegate::PelToAppDelegate() = default;

PelToAppDelegate::~PelToAppDelegate() {
  if (finishTimer_) finishTimer_->invalidate();
  if (observing_) pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<PelToAppDelegate> PelToAppDelegate::self() {
  return std::static_pointer_cast<PelToAppDelegate>(shared_from_this());
}

void PelToAppDelegate::releaseSkin() {
  if (const auto& release = hooks().skinBgImageRelease) release();
}

// --- Launch ---

bool PelToAppDelegate::applicationDidFinishLaunching(pf::ui::Application& app, const pf::core::Value&) {
  // One full-screen window made here (there is no interface file).
  window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(app.statusBarOrientation()));
  majorViewController_ = NRBaseUIViewController::create<NRMajorViewController>();
  winRootViewController_ = pf::ui::NavigationController::create(majorViewController_);
  winRootViewController_->setNavigationBarHidden(true);
  winRootViewController_->view()->setBackgroundColor(pf::gfx::Color::clear());
  pf::ui::ViewController::setRootViewController(window_, winRootViewController_);
  // The observers must be in place before the login screen is made, or its splash timeout could be
  // missed. The navigation controller has to exist by then too, as the login screen is pushed on
  // it.
  initLogic();
  showLoginViewController(true);
  window_->setBackgroundColor(pf::gfx::Color::black());
  window_->makeKeyAndVisible();
  becomeFirstResponder();
  app.beginReceivingRemoteControlEvents();
  return true;
}

void PelToAppDelegate::initLogic() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The observers are added once per delegate; a second registration would handle each event
  // twice. What follows this block is set anew on each call.
  if (!observing_) {
    observing_ = true;
    std::weak_ptr<PelToAppDelegate> weak = self();
    const void* owner = this;
    center.addObserver(owner, kNotificationSplashTimeOut, [weak](const pf::core::Notification&) {
      if (auto d = weak.lock()) d->splashViewTimeout();
    });
    center.addObserver(owner, kNotificationForSavePushConfig, [weak](const pf::core::Notification&) {
      if (auto d = weak.lock()) d->onSetPushInfoFinish();
    });
    center.addObserver(owner, kNotificationForPushMsg, [weak](const pf::core::Notification&) {
      if (auto d = weak.lock()) d->serverResponsePushInfoResult();
    });
  }
  isLoadLocalDataFinish_ = false;
  isSplashTimeout_ = false;
  // The delegate owns errorUI_, which keeps the callback. A strong capture would form a cycle and
  // neither object would be freed.
  std::weak_ptr<PelToAppDelegate> weak = self();
  errorUI_ = std::make_shared<PelToErrorCenterUI>([weak] {
    if (auto d = weak.lock()) d->verifyFailureAndReLogin();
  });
  NRErrorCenter::sharedInstance()->setUI(errorUI_);
  facade()->LoginManagerAddDelegate(self());
}

// --- The login screen and the gate ---

void PelToAppDelegate::showLoginViewController(bool splashAnimated) {
  if (loginViewController_) closeAndReleaseLoginView();
  // Has to come after the close above, which clears this same delegate.
  facade()->setLoadLocalDataFinishDelegate(self());
  loginViewController_ = NRLoginViewController::create();
  loginViewController_->setIsSplashNeedAnimated(splashAnimated);
  winRootViewController_->pushViewController(loginViewController_, false);
  // Both gate events arrive later on the main loop, so clearing after the
  // push loses neither.
  isLoadLocalDataFinish_ = false;
  isSplashTimeout_ = false;
}

void PelToAppDelegate::closeAndReleaseLoginView() {
  facade()->setLoadLocalDataFinishDelegate({});
  if (!loginViewController_) return;
  // The member is emptied before the stack changes, while the local pointer keeps the screen alive
  // until the method returns.
  auto login = std::move(loginViewController_);
  loginViewController_.reset();
  if (winRootViewController_->topViewController() == login) {
    winRootViewController_->popViewControllerAnimated(false);
  } else {
    // Another screen lies on top, so a pop would remove the wrong one. The login screen is cut out
    // of the stack and the others keep their order.
    auto stack = winRootViewController_->viewControllers();
    std::erase(stack, std::static_pointer_cast<pf::ui::ViewController>(login));
    winRootViewController_->setViewControllers(std::move(stack), false);
  }
}

// One half of the gate; unityCacheLoadLocalDataFinish is the other. Whichever comes second
// finishes the login: a timeout after 2 seconds and data after 3 means the data call does it. Both
// flags stay set until the next login screen is shown.
void PelToAppDelegate::splashViewTimeout() {
  isSplashTimeout_ = true;
  if (isLoadLocalDataFinish_) loginDidFinish();
}

void PelToAppDelegate::unityCacheLoadLocalDataFinish() {
  isLoadLocalDataFinish_ = true;
  if (isSplashTimeout_) loginDidFinish();
}

void PelToAppDelegate::loginManagerLoginDidSuccess() {
  auto s = facade();
  // The cache is set up for the new account before its local messages are loaded.
  s->initUnityCacheSystemForCurAccount(NRConfig::unOfCurrentUser());
  // What the account keeps on this device (failed and unsent private
  // messages among it) is in memory before the first answer of the service
  // fills a page; a page saved without it would write it away.
  s->loadLocalMsgDataNow();
  s->serviceDataMigrate();
  NRConfig::removeAccountForUinFromOldVer(NRConfig::uinOfCurrentUser());
  releaseSkin();
  // After the login manager has told every delegate.
  if (finishTimer_) finishTimer_->invalidate();
  std::weak_ptr<PelToAppDelegate> weak = self();
  finishTimer_ = pf::core::Timer::scheduled(kLoginFinishDelay, false, [weak](pf::core::Timer&) {
    if (auto d = weak.lock()) {
      // Dropped before the login is finished, so that the member does not hold a timer that has
      // already fired.
      d->finishTimer_.reset();
      d->loginDidFinish();
    }
  });
}

std::string PelToAppDelegate::clientDescription() {
  // The values fill the format by position: app version, device model, system name, system
  // version, device id. Their order has to follow kClientDescriptionFormat.
  return pf::core::formatString(
      kClientDescriptionFormat,
      {pf::core::Value(pf::core::Bundle::mainBundle()->shortVersionString()), pf::core::Value(pf::core::Device::model()),
       pf::core::Value(pf::core::Device::systemName()), pf::core::Value(pf::core::Device::systemVersion()),
       pf::core::Value(UIDeviceCustomUDID::udidWithinKeychain())});
}

void PelToAppDelegate::loginDidFinish() {
  ++loginFinishCount_;
  const std::string description = clientDescription();
  auto s = facade();
  // From here on, local data that arrives late must not finish the login a second time.
  s->setLoadLocalDataFinishDelegate({});
  s->serviceDidChangeAccount();
  s->initInfoManagerGetInitInfo(description);
  NRLogManager::shareManager();
  // The log-report check only. The user log is one file of the device that
  // holds lines of whichever account was signed in when they were written;
  // sending it here would send them under the session of the account that
  // has just signed in, so it is not sent at login.
  NRUpdatingLog::shareInstance()->uploadingCrashLog();
  registerForAPNs();
  // Released first, so that the panels and observers of the previous session are gone before new
  // observers are added. The login screen is removed only afterwards, so this happens while it is
  // still on the stack.
  majorViewController_->releaseMembers();
  majorViewController_->initMembers();
  closeAndReleaseLoginView();
  // Comes after the login screen has left the stack, so the guide is presented over the main page.
  showUserGuide();
  // The login stands, but its tickets were not written to the home (a full
  // disk): said now, as the next start will ask for the password again.
  if (const int notKept = NRConfig::takeLoginTicketsError()) {
    NRTipsView::shareInstance()->showFailedTips(
        pf::core::localized(NRConfig::notKeptKey("str_login_not_kept", notKept)), 3.0, false);
    NRConfig::noteLoginToldNotKept();
  }
}

void PelToAppDelegate::showUserGuide() {
  if (!NRConfig::isNeedToShownGuide()) return;
  auto guide = NRUserGuideViewController::create();
  // The guide shows only in landscape. Its presentation turns the interface
  // (and the window) to landscape and remembers the orientation it had, so
  // that the guide's going turns everything back.
  winRootViewController_->presentViewController(guide, false);
  // Noted as soon as the guide is presented, not when the user closes it.
  NRConfig::saveHadShownGuideCurrentVersion();
}

// --- Push ---

void PelToAppDelegate::registerForAPNs() {
  auto& app = pf::ui::Application::sharedApplication();
  app.registerForRemoteNotificationTypes(kRemoteNotificationTypes);
  const auto& source = hooks().pushDeviceToken;
  // Without a token source the registration is still requested, but no answer is delivered from
  // here.
  if (!source) return;
  // The service answers later, on the main loop.
  pf::core::RunLoop::main()->perform([] {
    // Fetched again because the hooks may have been replaced between the request and this pass of
    // the main loop.
    const auto& tokenSource = hooks().pushDeviceToken;
    if (!tokenSource) return;
    auto& application = pf::ui::Application::sharedApplication();
    if (auto token = tokenSource()) {
      application.deliverDeviceToken(*token);
    } else {
      application.deliverRemoteNotificationRegistrationError(-1);
    }
  });
}

void PelToAppDelegate::didRegisterForRemoteNotifications(pf::ui::Application& app, const pf::core::Bytes& deviceToken) {
  // Push is reported as on only if the user allows at least one type and the last account is not
  // being removed. After removeFinalAccount the token is sent with off, and the flag holds until
  // serverResponsePushInfoResult clears it.
  const bool on = app.enabledRemoteNotificationTypes() != 0 && !isDelFinalAcc_;
  facade()->setPushMsgToServer(deviceToken, on);
}

// Registering again is how changed settings reach the server: the token comes back and is sent
// with the present on or off state.
void PelToAppDelegate::onSetPushInfoFinish() { registerForAPNs(); }

void PelToAppDelegate::serverResponsePushInfoResult() { isDelFinalAcc_ = false; }

void PelToAppDelegate::removeFinalAccount() {
  // Must be set before registering, as the flag is read when the token arrives.
  isDelFinalAcc_ = true;
  registerForAPNs();
}

// --- Log-out, switch, forced re-login ---

void PelToAppDelegate::accountControlShouldLogOutAccount() {
  // Copied first, because the account is removed from the configuration before the service is told
  // which one is logging out.
  const std::string account = NRConfig::unOfCurrentUser().value_or("");
  releaseSkin();
  NRConfig::removeUserByUn(account);
  facade()->serviceWillBeginLogOut(account);
  majorViewController_->releaseMembers();
  NRStatusBarOverlay::sharedInstance()->hide();
  logoutDidFinish();
}

void PelToAppDelegate::logoutDidFinish() {
  const auto users = NRConfig::createAllLoginUsers();
  // The first saved account becomes the current one. If none is left, or the first has no id, push
  // is switched off through removeFinalAccount. The login screen follows in both cases.
  if (!users.empty() && users.front()->accountId()) {
    NRConfig::loadConfigByUn(*users.front()->accountId());
  } else {
    removeFinalAccount();
  }
  showLoginViewController(false);
}

void PelToAppDelegate::accountControlShouldChangeToAccount(long index) {
  const auto users = NRConfig::createAllLoginUsers();
  // A row the list does not have changes nothing.
  if (!users.empty() && (index < 0 || static_cast<std::size_t>(index) >= users.size())) return;
  facade()->serviceWillBeginLogOut(NRConfig::unOfCurrentUser().value_or(""));
  // With an empty list any index gets this far: no account is loaded, but the session is still
  // closed and the login screen shown.
  if (!users.empty()) {
    releaseSkin();
    if (const auto& id = users[static_cast<std::size_t>(index)]->accountId()) NRConfig::loadConfigByUn(*id);
  }
  NRStatusBarOverlay::sharedInstance()->hide();
  showLoginViewController(false);
}

void PelToAppDelegate::verifyFailureAndReLogin() {
  const std::string account = NRConfig::unOfCurrentUser().value_or("");
  releaseSkin();
  auto s = facade();
  s->serviceWillBeginLogOut(account);
  NRConfig::removeUserByUn(account);
  const auto users = NRConfig::createAllLoginUsers();
  if (!users.empty() && users.front()->accountId()) {
    NRConfig::loadConfigByUn(*users.front()->accountId());
  } else {
    removeFinalAccount();
  }
  s->setLoadLocalDataFinishDelegate(self());
  // Both controllers are asked because either may be presenting: the guide is presented by the
  // navigation controller, the mail composer by a page. A screen left up would cover the login
  // screen.
  if (majorViewController_->presentedViewController()) majorViewController_->dismissViewControllerAnimated(false);
  if (winRootViewController_->presentedViewController()) winRootViewController_->dismissViewControllerAnimated(false);
  closeAndReleaseLoginView();
  showLoginViewController(true);
}

// --- Foreground and background ---

void PelToAppDelegate::applicationDidBecomeActive(pf::ui::Application&) { facade()->serviceDidBecomeActive(); }

void PelToAppDelegate::applicationWillResignActive(pf::ui::Application&) { facade()->serviceWillResignActive(); }

void PelToAppDelegate::applicationDidEnterBackground(pf::ui::Application& app) {
  // A copy: a page may change the stack.
  const auto stack = winRootViewController_ ? winRootViewController_->viewControllers()
                                             : std::vector<std::shared_ptr<pf::ui::ViewController>>{};
  for (const auto& vc : stack) {
    if (auto page = std::dynamic_pointer_cast<NRBaseUIViewController>(vc)) page->serviceDidEnterBackGround();
  }
  // Image requests are cancelled after the pages have been told, and the service hears last.
  NRImagesManagerV2::sharedInstance()->cancelAllRequest();
  facade()->serviceDidEnterBackGround();
  app.setApplicationIconBadgeNumber(0);
}

void PelToAppDelegate::applicationWillEnterForeground(pf::ui::Application&) {
  // The reverse of the order used for the background: the service resumes first, so a page that
  // turns to it finds it already told.
  facade()->serviceWillEnterForeground();
  const auto stack = winRootViewController_ ? winRootViewController_->viewControllers()
                                             : std::vector<std::shared_ptr<pf::ui::ViewController>>{};
  for (const auto& vc : stack) {
    if (auto page = std::dynamic_pointer_cast<NRBaseUIViewController>(vc)) page->serviceWillEnterForeground();
  }
}

// Termination uses serviceWillEnterBackGround, not the serviceDidEnterBackGround call made when
// the application goes to the background.
void PelToAppDelegate::applicationWillTerminate(pf::ui::Application&) { facade()->serviceWillEnterBackGround(); }

// --- Remote control ---

void PelToAppDelegate::remoteControlReceived(const pf::ui::Event& event) {
  if (event.type() != pf::ui::EventType::RemoteControl) return;
  // Pause and toggle both end in the same hook; other remote-control subtypes are ignored here.
  const int subtype = event.subtype();
  if (subtype != pf::ui::kEventSubtypeRemoteControlPause && subtype != pf::ui::kEventSubtypeRemoteControlTogglePlayPause)
    return;
  if (const auto& toggle = hooks().musicPlayOrPause) toggle();
}

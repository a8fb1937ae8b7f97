#pragma once
// The application object: life cycle with its delegate and notifications,
// windows and the key window, status-bar orientation with the pad's screen
// sizes, icon badge, remote-notification registration (recorded only),
// remote-control events for the first responder, and opening web links.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Value.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/Responder.h"
#include "pf/ui/UiTypes.h"

namespace pf::ui {

class Application;
class Keyboard;
class Window;

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";
inline constexpr const char* kApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";
inline constexpr const char* kApplicationStatusBarOrientationUserInfoKey = "UIApplicationStatusBarOrientationUserInfoKey";

// Remote-notification types (a mask).
enum RemoteNotificationType : unsigned {
  kRemoteNotificationTypeNone = 0,
  kRemoteNotificationTypeBadge = 1u << 0,
  kRemoteNotificationTypeSound = 1u << 1,
  kRemoteNotificationTypeAlert = 1u << 2,
};

enum class ApplicationState { Active, Inactive, Background };

// Error codes of openURL.
enum OpenURLError : int {
  kOpenURLOK = 0,
  kOpenURLErrorScheme = 1,  // not an http, https or mailto address
  kOpenURLErrorInvalid = 2, // malformed: no host, spaces or control characters
  kOpenURLErrorLaunch = 3,  // the opener could not be started
};

// The application delegate: a responder (it may become first responder to
// receive remote-control events). Every operation has a default.
class ApplicationDelegate : public Responder {
 public:
  virtual bool applicationDidFinishLaunching(Application& app, const pf::core::Value& options) { return true; }
  virtual void applicationDidBecomeActive(Application& app) {}
  virtual void applicationWillResignActive(Application& app) {}
  virtual void applicationDidEnterBackground(Application& app) {}
  virtual void applicationWillEnterForeground(Application& app) {}
  virtual void applicationWillTerminate(Application& app) {}
  virtual void applicationDidReceiveMemoryWarning(Application& app) {}
  virtual void didRegisterForRemoteNotifications(Application& app, const pf::core::Bytes& deviceToken) {}
  virtual void didFailToRegisterForRemoteNotifications(Application& app, int errorCode) {}
  virtual void didReceiveRemoteNotification(Application& app, const pf::core::Value& userInfo) {}
  virtual void willChangeStatusBarOrientation(Application& app, int newOrientation, double duration) {}
  virtual void didChangeStatusBarOrientation(Application& app, int oldOrientation) {}
  // The main window, when the delegate has one.
  virtual std::shared_ptr<Window> window() const { return nullptr; }
};

class Application : public Responder {
 public:
  static Application& sharedApplication();
  static std::shared_ptr<Application> shared();
  // Replaces the shared application with a new one (tests, a restarted host).
  static void resetShared();

  Application();
  ~Application() override;

  // The delegate is retained.
  std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  // Life cycle: each step calls the delegate and then posts its notification.
  // launch: did finish launching, then did become active.
  bool launch(const pf::core::Value& options = {});
  void resignActive();      // will resign active
  void becomeActive();      // did become active
  void enterBackground();   // will resign active (when active), did enter background
  void enterForeground();   // will enter foreground, did become active
  void terminate();         // will terminate
  void simulateMemoryWarning();
  ApplicationState applicationState() const { return state_; }

  // Windows that were made visible, bottom to top by level, and the key window.
  std::vector<std::shared_ptr<Window>> windows() const;
  std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
  void registerWindow(const std::shared_ptr<Window>& window);
  void unregisterWindow(const Window* window);
  void setKeyWindow(const std::shared_ptr<Window>& window);

  // Status bar: orientation 1 to 4. Changing it posts the will-change
  // notification (user info: the new orientation), resizes every full-screen
  // window with its root view, and posts the did-change notification (user
  // info: the old orientation). Values outside 1 to 4 are ignored.
  int statusBarOrientation() const { return orientation_; }
  void setStatusBarOrientation(int orientation, bool animated = false);
  pf::gfx::Rect statusBarFrame() const;
  // A turn of the device the interface has not made (its controllers
  // refused it), kOrientationUnknown when there is none
  // (ViewController::deviceDidTurnToOrientation).
  int pendingDeviceOrientation() const { return pendingDeviceOrientation_; }
  void setPendingDeviceOrientation(int orientation) { pendingDeviceOrientation_ = orientation; }
  // The screen and the part below the status bar for an orientation.
  static pf::gfx::Rect screenBounds(int orientation);
  static pf::gfx::Rect applicationFrame(int orientation);

  Keyboard& keyboard();

  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long n) { badge_ = n; }

  // Remote notifications: the requested types are recorded and nothing is
  // sent anywhere. enabledRemoteNotificationTypes answers the recorded types
  // masked by what the user allows (all unless set for a test).
  void registerForRemoteNotificationTypes(unsigned types);
  unsigned requestedRemoteNotificationTypes() const { return requestedTypes_; }
  int remoteNotificationRegistrationCount() const { return registrations_; }
  unsigned enabledRemoteNotificationTypes() const { return requestedTypes_ & allowedTypes_; }
  void setUserAllowedRemoteNotificationTypes(unsigned types) { allowedTypes_ = types; }
  // Stand-ins for the push service's answers, for tests and tools.
  void deliverDeviceToken(const pf::core::Bytes& token);
  void deliverRemoteNotificationRegistrationError(int errorCode);
  void deliverRemoteNotification(const pf::core::Value& userInfo);

  // Remote control: while receiving, an event goes to the first responder
  // (or, without one, the key window), which passes it up its chain.
  void beginReceivingRemoteControlEvents() { receivingRemote_ = true; }
  void endReceivingRemoteControlEvents() { receivingRemote_ = false; }
  bool isReceivingRemoteControlEvents() const { return receivingRemote_; }
  // False when not receiving.
  bool sendRemoteControlEvent(int subtype);

  // Links: http and https addresses and "mailto:" addresses (RFC 6068) are
  // opened by the desktop's opener (xdg-open, started with an argument list,
  // never a shell). A test installs its own opener, which returns 0 on success.
  using URLOpener = std::function<int(const std::string& url)>;
  URLOpener setURLOpener(URLOpener opener);
  static int checkWebURL(const std::string& url);   // an OpenURLError
  static int checkMailURL(const std::string& url);  // an OpenURLError
  bool canOpenURL(const std::string& url) const {
    return checkWebURL(url) == kOpenURLOK || checkMailURL(url) == kOpenURLOK;
  }
  bool openURL(const std::string& url, int* error = nullptr);
  // Mail links only: a "mailto:" address with a recipient goes to the same
  // opener; anything else is refused.
  bool openMailURL(const std::string& url, int* error = nullptr);

  // Whether a mail composer can send mail here (a setting; there is no mail
  // account on this platform unless one is configured, so NO by default).
  bool canSendMail() const { return canSendMail_; }
  void setCanSendMail(bool can) { canSendMail_ = can; }

  // The application's next responder is its delegate.
  std::shared_ptr<Responder> nextResponder() const override;


 private:
  void post(const char* name, pf::core::Value userInfo = {});
  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::Inactive;
  bool launched_ = false;
  std::vector<std::weak_ptr<Window>> windows_;
  std::weak_ptr<Window> keyWindow_;
  int orientation_ = kOrientationPortrait;
  int pendingDeviceOrientation_ = kOrientationUnknown;
  std::unique_ptr<Keyboard> keyboard_;
  long badge_ = 0;
  unsigned requestedTypes_ = 0;
  unsigned allowedTypes_ = kRemoteNotificationTypeBadge | kRemoteNotificationTypeSound | kRemoteNotificationTypeAlert;
  int registrations_ = 0;
  bool receivingRemote_ = false;
  URLOpener opener_;
  bool canSendMail_ = false;
};

}  // namespace pf::ui

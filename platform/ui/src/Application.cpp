// The application object: life cycle, windows, orientation, remote events.
#include "pf/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "pf/core/NotificationCenter.h"
#include "pf/ui/AlertView.h"
#include "Focus.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Touch.h"
#include "pf/ui/Window.h"

namespace pf::ui {

// Keeps the state of the one application object: its life cycle, its windows, its orientation and
// the links it opens. State changes go to the delegate first and then out as notifications, and
// the state is updated before both, except in a turn, where the first round still sees the old
// orientation. Windows are held weakly and sorted by level when asked for, so their owners decide
// how long they live. Links pass a check of their text before they reach the opener that was set
// or, without one, spawnURLOpener().
void clearFirstResponderSlot();
// The callers take 0 as success and anything else as a failed launch.
int spawnURLOpener(const std::string& url);  // UrlOpener.cpp

namespace {
std::shared_ptr<Application>& sharedApplicationSlot() {
  static std::shared_ptr<Application> app;
  return app;
}
}  // namespace

Application& Application::sharedApplication() { return *shared(); }

// Made on first use. resetShared() replaces the object, so a reference from sharedApplication()
// shouldn't be kept across a reset.
std::shared_ptr<Application> Application::shared() {
  auto& s = sharedApplicationSlot();
  if (!s) s = std::make_shared<Application>();
  return s;
}

void Application::resetShared() {
  // First, because forgetAll() unregisters the alert's window from the shared application, which
  // must still be the old one.
  AlertView::forgetAll();
  focus::forgetModals();
  clearFirstResponderSlot();
  sharedApplicationSlot() = std::make_shared<Application>();
}

Application::Application() = default;
Application::~Application() = default;

void Application::post(const char* name, pf::core::Value userInfo) {
  pf::core::NotificationCenter::defaultCenter().post(name, pf::core::Value(), std::move(userInfo));
}

// --- Life cycle ---

bool Application::launch(const pf::core::Value& options) {
  if (launched_) return false;
  launched_ = true;
  bool ok = true;
  if (delegate_) ok = delegate_->applicationDidFinishLaunching(*this, options);
  post(kApplicationDidFinishLaunchingNotification);
  becomeActive();
  return ok;
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
  post(kApplicationDidBecomeActiveNotification);
}

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  post(kApplicationWillResignActiveNotification);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Background) return;
  // An active application passes through Inactive, so resigning is reported before the background.
  // One already inactive skips that part, as resignActive() returns early.
  resignActive();
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
  post(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  // The way back also goes through Inactive, and becomeActive() then makes the last step with its
  // own messages.
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  post(kApplicationWillEnterForegroundNotification);
  becomeActive();
}

void Application::terminate() {
  if (delegate_) delegate_->applicationWillTerminate(*this);
  post(kApplicationWillTerminateNotification);
}

void Application::simulateMemoryWarning() {
  if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
  post(kApplicationDidReceiveMemoryWarningNotification);
}

// --- Windows ---

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::vector<std::shared_ptr<Window>> out;
  for (auto& w : windows_)
    if (auto win = w.lock()) out.push_back(win);
  // A stable sort keeps windows of equal level in the order they were registered: levels 0, 2, 0
  // come out as first, third, second.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
  return out;
}

// Drops entries of destroyed windows on the way. Registering a window again keeps its old place in
// the order.
void Application::registerWindow(const std::shared_ptr<Window>& window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](auto& w) { return w.expired(); }),
                 windows_.end());
  for (auto& w : windows_)
    if (w.lock() == window) return;
  windows_.push_back(window);
}

void Application::unregisterWindow(const Window* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](auto& w) { return w.expired() || w.lock().get() == window; }),
                 windows_.end());
  // No other window is chosen here; a caller that wants one must call setKeyWindow() afterwards,
  // as an alert does when it goes.
  if (keyWindow_.lock().get() == window) keyWindow_.reset();
}

// A null window leaves no key window. Any other is registered first, so the key window is also in
// windows_.
void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
  if (window) registerWindow(window);
  keyWindow_ = window;
}

// --- Orientation ---

pf::gfx::Rect Application::screenBounds(int o) {
  return isLandscape(o) ? pf::gfx::Rect(0, 0, kScreenLongSide, kScreenShortSide)
                        : pf::gfx::Rect(0, 0, kScreenShortSide, kScreenLongSide);
}

pf::gfx::Rect Application::applicationFrame(int o) {
  pf::gfx::Rect s = screenBounds(o);
  // The screen without the strip of the status bar at its top: on a screen 1024 high with a bar of
  // 20, y is 20 and the height 1004.
  return pf::gfx::Rect(0, kStatusBarHeight, s.size.width, s.size.height - kStatusBarHeight);
}

pf::gfx::Rect Application::statusBarFrame() const {
  return pf::gfx::Rect(0, 0, screenBounds(orientation_).size.width, kStatusBarHeight);
}

// Ignores values out of range and the current orientation. The order is fixed: announcement, new
// value, windows, keyboard, final report.
void Application::setStatusBarOrientation(int o, bool animated) {
  if (o < kOrientationPortrait || o > kOrientationLandscapeLeft || o == orientation_) return;
  const int old = orientation_;
  const double duration = animated ? 0.4 : 0;
  if (delegate_) delegate_->willChangeStatusBarOrientation(*this, o, duration);
  // This notification carries the new orientation, the one after the turn carries the old one.
  pf::core::Dictionary willInfo{{kApplicationStatusBarOrientationUserInfoKey, pf::core::Value(o)}};
  post(kApplicationWillChangeStatusBarOrientationNotification, pf::core::Value(willInfo));
  orientation_ = o;
  const pf::gfx::Rect oldScreen = screenBounds(old);
  for (auto& w : windows()) {
    pf::gfx::Rect f = w->frame();
    // Only windows as large as the old screen are turned; smaller ones, such as panels, keep their
    // frame.
    if (f.size == oldScreen.size) w->applyOrientation(o);
  }
  // Tests the pointer instead of calling keyboard(), which would create a keyboard just for the
  // turn.
  if (keyboard_) keyboard_->orientationChanged();
  if (delegate_) delegate_->didChangeStatusBarOrientation(*this, old);
  pf::core::Dictionary didInfo{{kApplicationStatusBarOrientationUserInfoKey, pf::core::Value(old)}};
  post(kApplicationDidChangeStatusBarOrientationNotification, pf::core::Value(didInfo));
}

Keyboard& Application::keyboard() {
  if (!keyboard_) keyboard_ = std::make_unique<Keyboard>();
  return *keyboard_;
}

// --- Remote notifications and remote control ---

void Application::registerForRemoteNotificationTypes(unsigned types) {
  requestedTypes_ = types;
  ++registrations_;
}

void Application::deliverDeviceToken(const pf::core::Bytes& token) {
  if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, token);
}

void Application::deliverRemoteNotificationRegistrationError(int errorCode) {
  if (delegate_) delegate_->didFailToRegisterForRemoteNotifications(*this, errorCode);
}

void Application::deliverRemoteNotification(const pf::core::Value& userInfo) {
  if (delegate_) delegate_->didReceiveRemoteNotification(*this, userInfo);
}

// Tries the first responder, then the key window, then the application itself. True means that
// remote events are being received, not that somebody handled this one.
bool Application::sendRemoteControlEvent(int subtype) {
  if (!receivingRemote_) return false;
  Event event(EventType::RemoteControl, subtype, 0);
  std::shared_ptr<Responder> target = Responder::currentFirstResponder();
  if (!target) target = keyWindow();
  if (!target) target = shared_from_this() ? std::static_pointer_cast<Responder>(shared_from_this()) : nullptr;
  if (target) target->remoteControlReceived(event);
  return true;
}

std::shared_ptr<Responder> Application::nextResponder() const { return delegate_; }

// --- Links ---

Application::URLOpener Application::setURLOpener(URLOpener opener) {
  auto old = std::move(opener_);
  opener_ = std::move(opener);
  return old;
}

int Application::checkWebURL(const std::string& url) {
  auto sep = url.find("://");
  if (sep == std::string::npos) return kOpenURLErrorScheme;
  std::string scheme = url.substr(0, sep);
  // Lowercases a copy for the comparison; the opener gets the link as it was written.
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return kOpenURLErrorScheme;
  // Spaces and control characters are refused, but bytes above ASCII pass, unlike in
  // checkMailURL().
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return kOpenURLErrorInvalid;
  std::size_t hostStart = sep + 3;
  std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  if (hostEnd == hostStart) return kOpenURLErrorInvalid;
  return kOpenURLOK;
}

int Application::checkMailURL(const std::string& url) {
  static constexpr std::string_view kScheme = "mailto:";
  if (url.size() < kScheme.size()) return kOpenURLErrorScheme;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return kOpenURLErrorScheme;
  }
  // Everything outside the characters a mailto address may carry as they are
  // must come percent-encoded: no spaces, controls or bytes above ASCII.
  for (std::size_t i = kScheme.size(); i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}')
      return kOpenURLErrorInvalid;
    // An escape needs two hex digits after the sign. In "mailto:%4" the sign is at 7 and the size
    // is 9, so 7 + 2 >= 9 refuses it before url[i + 2] is read.
    if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                     !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
      return kOpenURLErrorInvalid;
  }
  // No address that a mail program could take for an option.
  if (url.size() > kScheme.size() && url[kScheme.size()] == '-') return kOpenURLErrorInvalid;
  // A bare "mailto:" passes here; openMailURL() is the one that asks for a recipient.
  return kOpenURLOK;
}

bool Application::openURL(const std::string& url, int* error) {
  int e = checkWebURL(url);
  // The mail check runs just when the scheme was the trouble, so a malformed web link keeps its
  // own error.
  if (e == kOpenURLErrorScheme) e = checkMailURL(url);
  if (e == kOpenURLOK) {
    int rc = opener_ ? opener_(url) : spawnURLOpener(url);
    if (rc != 0) e = kOpenURLErrorLaunch;
  }
  // Written on success too, so the caller's variable then holds kOpenURLOK.
  if (error) *error = e;
  return e == kOpenURLOK;
}

bool Application::openMailURL(const std::string& url, int* error) {
  int e = checkMailURL(url);
  if (e == kOpenURLOK) {
    // A recipient before any header fields.
    const std::size_t start = std::string_view("mailto:").size();
    const std::size_t end = url.find('?', start);
    // With start = 7, "mailto:?subject=x" has its question mark at 7 and a bare "mailto:" has size
    // 7; both lack a recipient. Without a question mark, end is npos and the first test doesn't
    // match.
    if (end == start || start == url.size()) e = kOpenURLErrorInvalid;
  }
  if (e == kOpenURLOK) {
    int rc = opener_ ? opener_(url) : spawnURLOpener(url);
    if (rc != 0) e = kOpenURLErrorLaunch;
  }
  if (error) *error = e;
  return e == kOpenURLOK;
}

}  // namespace pf::ui

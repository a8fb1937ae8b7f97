/*
 * Turns failure reports and status messages from the notification centre into alerts, tips and a
 * lasting offline notice on the attached UI. A failure report is sorted by type and code under a
 * named lock, throttled by time marks and handed to the main thread for display; many also feed
 * the address list. Being offline is a flag in each centre plus a global list, through which
 * serverReached brings the listed centres back online. Centres must be made through create,
 * because registering needs a shared pointer to the finished object.
 */
#include "protocol/NRErrorCenter.h"

#include <optional>
#include <string>
#include <vector>

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/Lock.h"
#include "pf/core/MainThread.h"
#include "pf/core/Timer.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRErrorCenterUI.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"

namespace {

// Minimum intervals, in seconds.
constexpr double kReLoginInterval = 10;
constexpr double kServerInterval = 10;
constexpr double kNoNetworkInterval = 3;
// An unset mark counts as this far in the past.
constexpr double kUnsetMarkAge = 30;
constexpr double kErrorTipSeconds = 1;
constexpr double kStatusTipSeconds = 2;

// Lookup keys for `text`, not display texts; their spelling has to match the bundle's.
constexpr const char* kStrError = "str_error";
constexpr const char* kStrAuthFailed = "str_authencation_failed_retry";
constexpr const char* kStrIllegalClient = "str_illegal_client";
constexpr const char* kStrConfirm = "str_comfirm";
constexpr const char* kStrNetError = "str_net_error_retry";
constexpr const char* kStrDataLoadError = "str_data_load_error";
constexpr const char* kStrSavedToDraft = "edit_sendData_msgSavedToDraft";
constexpr const char* kStrOffline = "str_offline_notice";

// The centres whose offline notice is up; the transport's good answers take
// them down. The flag spares the good answers the lock.
std::atomic<bool> gAnyOffline{false};
// Guards the list below, and gAnyOffline is changed under it too, so flag and list stay in step.
std::mutex gOfflineMutex;
// Callers hold gOfflineMutex. The weak pointers keep no centre alive.
std::vector<std::weak_ptr<NRErrorCenter>>& offlineCentres() {
  static std::vector<std::weak_ptr<NRErrorCenter>> centres;
  return centres;
}

// An unset mark counts as 30 seconds, more than each interval, so a first report passes. Four
// seconds after a mark, the 3-second network test passes and the 10-second server test does not.
double elapsedSince(const std::optional<double>& mark, double now) {
  return mark ? now - *mark : kUnsetMarkAge;
}

// Anything but a number gives nullopt, which keeps a missing code apart from a real 0.
std::optional<std::int64_t> numberAt(const pf::core::Value& report, const char* key) {
  const pf::core::Value& v = report[key];
  if (!v.isNumber()) return std::nullopt;
  return v.toInt64();
}

}  // namespace

std::shared_ptr<NRErrorCenter> NRErrorCenter::sharedInstance() {
  static const std::shared_ptr<NRErrorCenter> shared = create();
  return shared;
}

std::shared_ptr<NRErrorCenter> NRErrorCenter::create(Options options) {
  auto center = std::make_shared<NRErrorCenter>(std::move(options));
  // Cannot move into the constructor: shared_from_this works only once make_shared has returned.
  center->observe();
  return center;
}

NRErrorCenter::NRErrorCenter(Options options) : options_(std::move(options)) {}

NRErrorCenter::~NRErrorCenter() {
  // Removed by raw address, since no shared pointer to this object can be obtained during
  // destruction.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (probeTimer_) probeTimer_->invalidate();
}

void NRErrorCenter::observe() {
  auto self = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  std::weak_ptr<NRErrorCenter> weak = self;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The handlers hold a weak pointer, so they do not keep the centre alive and do nothing once it
  // is gone.
  center.addObserver(self, kNotificationOfErrorCenter, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->dealWithCommomError(n.object);
  });
  center.addObserver(self, kNotificationOfStatusBarMsg, [weak](const pf::core::Notification& n) {
    if (auto c = weak.lock()) c->sendDataCallBack(n);
  });
}

void NRErrorCenter::setUI(const std::shared_ptr<NRErrorCenterUI>& ui) {
  std::lock_guard<std::mutex> g(uiMutex_);
  ui_ = ui;
}

// Returns a strong pointer, so the UI stays alive while the caller uses it; null when none is set
// or it has been destroyed.
std::shared_ptr<NRErrorCenterUI> NRErrorCenter::ui() const {
  std::lock_guard<std::mutex> g(uiMutex_);
  return ui_.lock();
}

std::string NRErrorCenter::text(const char* key) const {
  auto bundle = options_.bundle ? options_.bundle : pf::core::Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

void NRErrorCenter::feedback(std::int32_t requestType, bool status) {
  if (options_.addressFeedback)
    options_.addressFeedback(requestType, status);
  else
    NRConfig::sharedInstance()->updateIpList(requestType, status);
}

void NRErrorCenter::postAlert(const char* messageKey, int tag) {
  std::weak_ptr<NRErrorCenter> weak = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  // The texts are looked up before the hand-over; the block itself carries finished strings and a
  // weak pointer.
  pf::core::performOnMainThread([weak, title = text(kStrError), message = text(messageKey), tag] {
    if (auto c = weak.lock()) c->showAlertViewOnMainTread(title, message, tag);
  });
}

void NRErrorCenter::postTip(const char* key) {
  std::weak_ptr<NRErrorCenter> weak = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  pf::core::performOnMainThread([weak, message = text(key)] {
    auto c = weak.lock();
    auto ui = c ? c->ui() : nullptr;
    // A page that told how the user's action ended (保存失败, 删除失败, a
    // post kept in the drafts) already said why: the general tip of some
    // request failing at the same time would take that text down unread.
    if (!ui || ui->showsResultTip()) return;
    ui->hideTip();
    ui->showFailedTip(message, kErrorTipSeconds, false);
  });
}

void NRErrorCenter::goOffline() {
  // The exchange lets only the change from online to offline add the centre, so repeated failures
  // do not list it again.
  if (!offline_.exchange(true)) {
    std::lock_guard<std::mutex> g(gOfflineMutex);
    offlineCentres().push_back(std::static_pointer_cast<NRErrorCenter>(shared_from_this()));
    gAnyOffline.store(true);
  }
  // Shown again on every such failure: something may have taken it down.
  std::weak_ptr<NRErrorCenter> weak = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  pf::core::performOnMainThread([weak, message = text(kStrOffline)] {
    auto c = weak.lock();
    // The centre may have come back online while this block waited; without this test a stale
    // notice would go up.
    if (!c || !c->isOffline()) return;
    c->startProbing();
    if (auto ui = c->ui()) ui->showOfflineNotice(message);
  });
}

void NRErrorCenter::goOnline() {
  if (!offline_.exchange(false)) return;
  std::weak_ptr<NRErrorCenter> weak = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  pf::core::performOnMainThread([weak] {
    auto c = weak.lock();
    // The reverse case of the test in goOffline: a new failure may have come in since, and then
    // notice and probing must stay.
    if (!c || c->isOffline()) return;
    c->stopProbing();
    if (auto ui = c->ui()) ui->hideOfflineNotice();
  });
}

void NRErrorCenter::startProbing() {
  // Each further failure calls this again; the running timer is kept, so its interval does not
  // start over.
  if (probeTimer_) return;
  std::weak_ptr<NRErrorCenter> weak = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  probeTimer_ = pf::core::Timer::scheduled(kOfflineProbeInterval, true, [weak](pf::core::Timer&) {
    auto c = weak.lock();
    if (!c || !c->isOffline()) return;
    if (auto ui = c->ui()) ui->probeServer();
  });
}

void NRErrorCenter::stopProbing() {
  if (!probeTimer_) return;
  probeTimer_->invalidate();
  probeTimer_.reset();
}

void NRErrorCenter::serverReached() {
  if (!gAnyOffline.load()) return;
  std::vector<std::weak_ptr<NRErrorCenter>> centres;
  {
    // The list is taken over under the lock and walked after its release, so goOnline does not run
    // with the mutex held.
    std::lock_guard<std::mutex> g(gOfflineMutex);
    centres.swap(offlineCentres());
    gAnyOffline.store(false);
  }
  for (const auto& weak : centres)
    if (auto c = weak.lock()) c->goOnline();
}

void NRErrorCenter::dealWithCommomError(const pf::core::Value& report) {
  // Held for the whole method, so testing a mark and setting it are one step and two simultaneous
  // reports cannot both pass.
  pf::core::Synchronized guard(kErrorLockName);

  const auto type = numberAt(report, kCommonKeyForResponseErrorType);
  const auto code = numberAt(report, kCommonKeyForResponseReturnCode);
  const auto request = report[kCommonKeyForRequest].objectAs<NRBaseRequest>();
  const double now = pf::core::monotonicNow();

  // Tips wait for the last attempt: with a maxRetryCount of 3, counts 0 to 2 stay quiet and 3 may
  // show one. A report without a request counts as final.
  const bool final =
      !request || (request->needErrorDeal() && request->retryCount() >= request->maxRetryCount());
  if (!type || !code) return;
  const std::int32_t requestType = request ? request->requestType() : 0;

  // With no account signed in (after a log-out: the push switch-off of the
  // last account goes out without a session) there is no session to renew and
  // the login form is already up: an authentication failure asks nothing.
  const std::optional<std::string> account = NRConfig::unOfCurrentUser();
  const bool signedIn = account && !account->empty();

  if (*type == kNRFailureTypeServer) {
    switch (*code) {
      case 1:
      case 3:
        // Does not wait for the last retry. The mark is shared with code 20, so an alert for code
        // 1 at second 100 silences a code 20 at second 105.
        if (signedIn && elapsedSince(reLoginMark_, now) > kReLoginInterval) {
          reLoginMark_ = now;
          postAlert(kStrAuthFailed, kAlertReLogin);
        }
        // Reported as true even when the alert was held back; the return skips the false report
        // below.
        feedback(requestType, true);
        return;
      case 20:
        if (signedIn && elapsedSince(reLoginMark_, now) > kReLoginInterval) {
          reLoginMark_ = now;
          postAlert(kStrAuthFailed, kAlertReLoginOther);
        }
        return;
      case 6:
        if (final && elapsedSince(serverMark_, now) > kServerInterval) {
          serverMark_ = now;
          postAlert(kStrIllegalClient, kAlertIllegalClient);
        }
        break;
      case 10:
        // Shows nothing but moves the shared mark: after a code 10 at second 50, a default code at
        // 55 gives no tip, and one at 61 does.
        if (final && elapsedSince(serverMark_, now) > kServerInterval) serverMark_ = now;
        break;
      case -3:
        break;
      case -5:
        // Respects the mark without setting it, so several of these in a row can each show a tip.
        if (final && elapsedSince(serverMark_, now) > kServerInterval) postTip(kStrDataLoadError);
        break;
      default:
        if (final && elapsedSince(serverMark_, now) > kServerInterval) {
          serverMark_ = now;
          postTip(kStrDataLoadError);
        }
        break;
    }
    feedback(requestType, false);
    return;
  }

  if (*type == kNRFailureTypeNetwork) {
    switch (*code) {
      // A cancelled request counts neither as a failure to show nor against the address.
      case kNRCommonErrorCancelled:
      case kNRURLErrorCancelled:
        return;
      case kNRURLErrorNotConnectedToInternet:
      case kNRURLErrorCannotConnectToHost:
      case kNRURLErrorCannotFindHost:
      case kNRURLErrorUnknown:
        // Out of reach after every resend, whether or not the request may
        // raise tips (the polls after a login may not): a lasting notice
        // says so until a command gets through.
        if (!request || request->retryCount() >= request->maxRetryCount()) goOffline();
        // Uses its own mark, so a recent server tip does not hold this one back.
        if (final && elapsedSince(noNetworkMark_, now) > kNoNetworkInterval) {
          noNetworkMark_ = now;
          postTip(kStrNetError);
        }
        break;
      default:
        // No interval applies here: each final failure asks for a tip.
        if (final) postTip(kStrDataLoadError);
        break;
    }
    feedback(requestType, false);
  }
}

void NRErrorCenter::showAlertViewOnMainTread(const std::string& title, const std::string& message, int tag) {
  if (alertShowing_.load()) return;
  auto ui = this->ui();
  if (ui) ui->stopUnreadPoll();
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  // Polling and queued work have been stopped even without a UI. Leaving before the flag is set
  // matters, because no click would come to clear it and later alerts would be blocked.
  if (!ui) return;
  std::weak_ptr<NRErrorCenter> weak = std::static_pointer_cast<NRErrorCenter>(shared_from_this());
  // Set before the alert is shown, so that a click handled at once clears it and is not
  // overwritten.
  alertShowing_.store(true);
  ui->showAlert(title, message, text(kStrConfirm), tag, [weak, tag] {
    if (auto c = weak.lock()) c->alertViewClicked(tag);
  });
}

void NRErrorCenter::alertViewClicked(int tag) {
  // Cleared for every tag, so the next alert can show; an illegal-client alert then just closes,
  // while both re-login tags start the login again.
  alertShowing_.store(false);
  if (tag != kAlertReLogin && tag != kAlertReLoginOther) return;
  if (auto ui = this->ui()) ui->verifyFailureAndReLogin();
}

void NRErrorCenter::sendDataCallBack(const pf::core::Notification& notification) {
  if (notification.name != kNotificationOfStatusBarMsg) return;
  auto ui = this->ui();
  if (!ui) return;
  const std::string* textPtr = notification.object.string();
  const std::string message = textPtr ? *textPtr : std::string();
  // Without a numeric kind the message goes to the overlay, which stays up; the numbered kinds
  // show a tip and then hide the overlay.
  if (!notification.userInfo.isNumber()) {
    ui->showOverlayMessage(message);
    return;
  }
  switch (notification.userInfo.toInt64()) {
    case 1:
      ui->showFailedTip(message + "\n" + text(kStrSavedToDraft), kStatusTipSeconds, true);
      break;
    case 4:
      ui->showFailedTip(message, kStatusTipSeconds, true);
      break;
    case 2:
      ui->showFinishTip(message, kStatusTipSeconds, true);
      break;
    default:
      // An empty message of another kind returns here, so the overlay is left as it is.
      if (message.empty()) return;
      ui->showFinishTip(message, kStatusTipSeconds, true);
      break;
  }
  ui->hideOverlay();
}

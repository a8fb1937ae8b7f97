#pragma once
// The error policy: the one observer of kNotificationOfErrorCenter. For each
// failure report it decides which tip or alert the user sees, holds each
// kind back for a minimum interval, reports the outcome to the server
// address lists, and on a failed login ticket stops all traffic and offers
// the way back to the login screen. It also shows the status-bar messages
// that background senders post (kNotificationOfStatusBarMsg).
//
// Reaction by report (final: no request, or the request may raise tips and
// has used up its resends; elapsed times are strictly greater):
//
//   server 1, 3   re-login mark > 10 s: alert tag 1      feedback success
//   server 20     re-login mark > 10 s: alert tag 2      no feedback
//   server 6      final, server mark > 10 s: alert tag 0 feedback failure
//   server 10     final, server mark > 10 s: nothing     feedback failure
//   server -3     nothing                                feedback failure
//   server -5     final, server mark > 10 s: tip, mark kept  feedback failure
//   server other  final, server mark > 10 s: tip         feedback failure
//   network 4, -999                    nothing           no feedback
//   network -1009, -1004, -1003, -1    final, no-network mark > 3 s:
//                                      no-network tip    feedback failure
//   network other                      final: tip        feedback failure
//
// Offline: a no-network report (-1009, -1004, -1003, -1) of a request that
// has used up its resends, whatever its tip policy and held back by no
// interval, puts up a lasting offline notice; the next command that gets
// through takes it down (serverReached(), called by the transport on every
// good answer). While the notice is up the centre asks its UI to probe the
// service every kOfflineProbeInterval seconds (NRErrorCenterUI::probeServer,
// with a request that raises no tip), so that the notice goes soon after the
// service is back even when nothing else is asked meanwhile; the probing
// stops with the notice.
//
// Showing an alert stops the unread poll and cancels every handler of the
// shared queue; while an alert is up no other alert is shown. Tapping the
// button of any alert lets the next one through; tags 1 and 2 also log out.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pf/core/NotificationCenter.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::core {
class Bundle;
class Timer;
}  // namespace pf::core
class NRErrorCenterUI;

inline constexpr const char* kNotificationOfStatusBarMsg = "NotificationOfStatusBarMsg";

class NRErrorCenter : public pf::core::Object {
 public:
  // The process-wide lock around the whole reaction (and the transport's
  // address feedback on success).
  static constexpr const char* kErrorLockName = "DEALWITHERROR";

  enum AlertTag : int { kAlertIllegalClient = 0, kAlertReLogin = 1, kAlertReLoginOther = 2 };

  // Seconds between two probes of the service while the offline notice is up.
  // Short, because a probe that fails also moves the address lists on: after
  // a long outage the current address may be a fall-back one where nothing
  // serves, and the lists come back round to the service only after a few
  // failed probes (at 10 s apart the notice outlived the outage by 10-20 s).
  static constexpr double kOfflineProbeInterval = 3;

  struct Options {
    // Address feedback (request type, reached); empty: the shared settings
    // object's updateIpList.
    std::function<void(std::int32_t requestType, bool status)> addressFeedback;
    // Where the texts come from; null: the main bundle.
    std::shared_ptr<pf::core::Bundle> bundle;
  };

  // The one instance, observing both notifications from its creation on.
  static std::shared_ptr<NRErrorCenter> sharedInstance();
  // A separate instance that observes both notifications (tests, tools).
  static std::shared_ptr<NRErrorCenter> create(Options options = {});

  explicit NRErrorCenter(Options options);
  ~NRErrorCenter() override;
  NRErrorCenter(const NRErrorCenter&) = delete;
  NRErrorCenter& operator=(const NRErrorCenter&) = delete;

  // The app shell's side; not retained.
  void setUI(const std::shared_ptr<NRErrorCenterUI>& ui);

  // The reaction to one failure report (a dictionary value), on the
  // reporting thread.
  void dealWithCommomError(const pf::core::Value& report);
  // Status-bar messages: a text as object, an optional kind number as user
  // info. Notifications of other names are ignored.
  void sendDataCallBack(const pf::core::Notification& notification);

  // Main thread: shows an alert unless one is up.
  void showAlertViewOnMainTread(const std::string& title, const std::string& message, int tag);
  // Main thread: the button of an alert with this tag was tapped.
  void alertViewClicked(int tag);
  bool isAlertViewShowing() const { return alertShowing_.load(); }
  // Whether the offline notice is up (or about to be, on the main thread).
  bool isOffline() const { return offline_.load(); }

  // The transport's word that a command got an answer: takes the offline
  // notice of whichever centre put one up down. Cheap when none is up.
  static void serverReached();

 private:
  void observe();
  std::shared_ptr<NRErrorCenterUI> ui() const;
  std::string text(const char* key) const;
  void feedback(std::int32_t requestType, bool status);
  void postAlert(const char* messageKey, int tag);
  void postTip(const char* key);
  void goOffline();
  void goOnline();
  // Main thread: the repeating probe while offline.
  void startProbing();
  void stopProbing();

  Options options_;
  mutable std::mutex uiMutex_;
  std::weak_ptr<NRErrorCenterUI> ui_;
  std::atomic<bool> alertShowing_{false};
  std::atomic<bool> offline_{false};
  // The probe timer while offline; main thread only.
  std::shared_ptr<pf::core::Timer> probeTimer_;
  // Marks on the monotonic clock; unset until the first event of their kind.
  // Read and written only under the error lock.
  std::optional<double> noNetworkMark_;
  std::optional<double> reLoginMark_;
  std::optional<double> serverMark_;
};

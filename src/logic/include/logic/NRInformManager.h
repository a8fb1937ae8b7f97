#pragma once
// NRInformManager: sends a user's report of a message or an account
// ("informSomething") and tells its one delegate whether the server took it.
// The caller builds the text (see NRInformType); the manager sends its UTF-8
// bytes unchanged.
//
// At most one report is outstanding. Every report ends in exactly one call:
// success when the reply's "ret", "iRet" and classified error are all 0,
// otherwise informManagerDidInformFailed with the code of what failed (see
// nr_logic::failureCode); a report that a new one replaced ends with
// failure 4 (cancelled) at the screen that sent it, and so does one that
// the handler queue cancelled with everything else.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>

#include "logic/NRInformManagerPtotocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;

// The reply notification of a report.
inline constexpr const char* kNotificationForInformSomething = "NotificationForInformSomething";

class NRInformManager : public pf::core::Object, public NRInformManagerPtotocol {
 public:
  // The shared manager, created on first use.
  static std::shared_ptr<NRInformManager> sharedInstance();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next sharedInstance create a new one.
  static std::shared_ptr<NRInformManager> setSharedInstance(std::shared_ptr<NRInformManager> manager);

  NRInformManager();
  ~NRInformManager() override;
  NRInformManager(const NRInformManager&) = delete;
  NRInformManager& operator=(const NRInformManager&) = delete;

  NR_INFORM_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  NRInformDelegateRef delegate() const { return delegate_.lock(); }
  const std::shared_ptr<NRHandlerBase>& netWorkRequest() const { return netWorkRequest_; }

 private:
  void informNotify(const pf::core::Notification& notification);
  void allRequestsCancelled();

  std::weak_ptr<NRInformManagerDelegate> delegate_;
  // The screen that sent the outstanding report.
  std::weak_ptr<NRInformManagerDelegate> sender_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
};

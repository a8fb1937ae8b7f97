#pragma once
// NRShieldRemindManager: mutes (type 2) or unmutes (type 1) the reminders of
// one message on the server ("shieldRemind") and tells the page that asked.
//
// Pages join the delegate list (not retained; each at most once) and pass
// their request context (shieldRequestContext(), a serial number each page
// is given when it is made, never its address) with the request: the answer
// reaches only the delegate with that number, so a page made later, even at
// a freed page's address, does not take the freed page's answer, and a
// request never keeps its page alive. A newer request cancels the one still
// running, so only the later page hears of its result.

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/core/Object.h"

class NRHandlerBase;
namespace pf::core {
struct Notification;
}

class NRShieldRemindManagerDelegate {
 public:
  NRShieldRemindManagerDelegate();
  NRShieldRemindManagerDelegate(const NRShieldRemindManagerDelegate&);
  NRShieldRemindManagerDelegate& operator=(const NRShieldRemindManagerDelegate&) { return *this; }
  virtual ~NRShieldRemindManagerDelegate() = default;
  virtual void shieldRemindManagerDidShieldSuccess() {}
  // `ret` is the answer's command result.
  virtual void shieldRemindManagerDidShieldFailed(std::int32_t ret) {}
  // The number this page's requests carry: its own serial, greater than 0.
  std::int64_t shieldRequestContext() const { return shieldRequestContext_; }

 private:
  std::int64_t shieldRequestContext_;
};

class NRShieldRemindManager : public pf::core::Object {
 public:
  static std::shared_ptr<NRShieldRemindManager> sharedInstance();
  static std::shared_ptr<NRShieldRemindManager> setSharedInstance(std::shared_ptr<NRShieldRemindManager> instance);
  static std::shared_ptr<NRShieldRemindManager> create();

  // `requestContext` is the asking delegate's shieldRequestContext() (it
  // travels with the request).
  void shieldRemindManagerShieldRemind(std::int64_t msgId, std::uint8_t type, std::int64_t requestContext);
  // Null and delegates already in the list are ignored.
  void shieldRemindManagerAddDelegate(const std::shared_ptr<NRShieldRemindManagerDelegate>& delegate);
  void shieldRemindManagerRemoveDelegate(const std::shared_ptr<NRShieldRemindManagerDelegate>& delegate);

  std::size_t delegateCount() const;
  bool hasRunningRequest() const { return netWorkRequest_ != nullptr; }

 private:
  void processShieldRemindNotification(const pf::core::Notification& n);

  std::vector<std::weak_ptr<NRShieldRemindManagerDelegate>> delegateArray_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
};

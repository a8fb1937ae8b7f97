/*
 * Sends a shield command for one message and reports the result to the page that asked for it.
 * Each delegate gets a number on construction; the caller passes it along, it travels as the
 * request's context, and processShieldRemindNotification reads it back from the answered request
 * to find the delegates to tell. Delegates are held weakly, so a page that is gone is passed over.
 * One request slot is shared by the pages, so a new command replaces the one running.
 */
#include "settings_diagnostics/NRShieldRemindManager.h"

#include <algorithm>
#include <atomic>

#include "pf/core/NotificationCenter.h"
#include "prefs/PreferenceRequests.h"
#include "prefs/SharedSlot.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/PreferenceNames.h"

namespace {

prefs_detail::SharedSlot<NRShieldRemindManager>& sharedShieldRemindManagerSlot() {
  static prefs_detail::SharedSlot<NRShieldRemindManager> s;
  return s;
}

// The number a request carries to name the page that asked.
class ShieldRequestContext : public pf::core::Object {
 public:
  explicit ShieldRequestContext(std::int64_t value) : value(value) {}
  const std::int64_t value;
};

std::int64_t nextShieldRequestContext() {
  static std::atomic<std::int64_t> next{1};
  // fetch_add hands out 1, 2, 3 and so on, without repeats even when pages are made on several
  // threads.
  return next.fetch_add(1);
}

}  // namespace

NRShieldRemindManagerDelegate::NRShieldRemindManagerDelegate() : shieldRequestContext_(nextShieldRequestContext()) {}

// A copy is another page: it gets a number of its own.
NRShieldRemindManagerDelegate::NRShieldRemindManagerDelegate(const NRShieldRemindManagerDelegate&)
    : shieldRequestContext_(nextShieldRequestContext()) {}

std::shared_ptr<NRShieldRemindManager> NRShieldRemindManager::sharedInstance() { return sharedShieldRemindManagerSlot().get(); }

std::shared_ptr<NRShieldRemindManager> NRShieldRemindManager::setSharedInstance(
    std::shared_ptr<NRShieldRemindManager> instance) {
  return sharedShieldRemindManagerSlot().replace(std::move(instance));
}

std::shared_ptr<NRShieldRemindManager> NRShieldRemindManager::create() {
  auto manager = std::make_shared<NRShieldRemindManager>();
  // A weak capture, so the handler does not keep the manager alive.
  std::weak_ptr<NRShieldRemindManager> weak = manager;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      manager, kNotificationForShieldRemind, [weak](const pf::core::Notification& n) {
        if (auto self = weak.lock()) self->processShieldRemindNotification(n);
      });
  return manager;
}

void NRShieldRemindManager::shieldRemindManagerShieldRemind(std::int64_t msgId, std::uint8_t type,
                                                            std::int64_t requestContext) {
  auto request = std::make_shared<NRShieldRemindRequest>();
  request->setMsgIdList({msgId});
  request->setType(type);
  // The number rides on the request itself, so an answer can be matched without a table of pending
  // requests here.
  request->setContext(std::make_shared<ShieldRequestContext>(requestContext));
  prefs_detail::sendReplacing(netWorkRequest_, request, kNotificationForShieldRemind);
}

void NRShieldRemindManager::shieldRemindManagerAddDelegate(
    const std::shared_ptr<NRShieldRemindManagerDelegate>& delegate) {
  if (!delegate) return;
  // Expired entries are swept on each addition, so pages that went without removing themselves do
  // not pile up.
  std::erase_if(delegateArray_, [](const auto& w) { return w.expired(); });
  for (const auto& w : delegateArray_) {
    // Adding a delegate twice keeps one entry, so it is told once for each answer.
    if (w.lock() == delegate) return;
  }
  delegateArray_.push_back(delegate);
}

void NRShieldRemindManager::shieldRemindManagerRemoveDelegate(
    const std::shared_ptr<NRShieldRemindManagerDelegate>& delegate) {
  // Expired entries go as well. A null delegate therefore only sweeps, since a live entry never
  // equals it.
  std::erase_if(delegateArray_, [&](const auto& w) {
    auto d = w.lock();
    return !d || d == delegate;
  });
}

std::size_t NRShieldRemindManager::delegateCount() const {
  return static_cast<std::size_t>(
      std::count_if(delegateArray_.begin(), delegateArray_.end(), [](const auto& w) { return !w.expired(); }));
}

void NRShieldRemindManager::processShieldRemindNotification(const pf::core::Notification& n) {
  netWorkRequest_.reset();
  auto response = n.object.objectAs<NRBaseResponse>();
  if (!response) return;
  const auto request = response->request();
  const auto context =
      request ? std::dynamic_pointer_cast<const ShieldRequestContext>(request->context()) : nullptr;
  // Without the number there is no telling which page asked, so nobody is told.
  if (!context) return;
  // A snapshot: a delegate may leave the list from its callback.
  std::vector<std::shared_ptr<NRShieldRemindManagerDelegate>> told;
  for (const auto& w : delegateArray_) {
    // For context 3, only live delegates numbered 3 are taken. The strong pointers keep them alive
    // until the callbacks below are done.
    if (auto d = w.lock(); d && d->shieldRequestContext() == context->value) told.push_back(std::move(d));
  }
  const bool good = prefs_detail::isGoodAnswer(response);
  for (const auto& d : told) {
    if (good) {
      d->shieldRemindManagerDidShieldSuccess();
    } else {
      // ret can be 0 here: a transport failure shows in the response's other error fields, so a
      // delegate cannot take 0 as success.
      d->shieldRemindManagerDidShieldFailed(response->ret());
    }
  }
}

/*
 * Holds the process-wide registrations of three service interfaces, through which the handlers
 * reach caches, rich media and group messages without owning them. Each interface has its own slot
 * and lock; a getter returns null until something is registered, so callers check the result.
 */
#include "protocol/NRHandlerServices.h"

#include <mutex>
#include <utility>

NRHandlerCacheServices::~NRHandlerCacheServices() = default;

// By default no account is named; NRGetMsgListHandler then skips its check for an account change.
NROptString NRHandlerCacheServices::pageCacheAccount() { return std::nullopt; }

NRRichMediaServices::~NRRichMediaServices() = default;
NRGroupMsgServices::~NRGroupMsgServices() = default;

namespace {

// One registration slot: read and replaced under its own lock.
template <class T>
class Slot {
 public:
  // Returns a shared copy, so a caller's services stay alive even if the slot is replaced
  // meanwhile.
  std::shared_ptr<T> get() const {
    std::lock_guard<std::mutex> g(mutex_);
    return value_;
  }
  std::shared_ptr<T> exchange(std::shared_ptr<T> value) {
    std::lock_guard<std::mutex> g(mutex_);
    // After the swap the parameter holds the previous services, which go back to the caller and
    // are therefore not destroyed under the lock.
    std::swap(value_, value);
    return value;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<T> value_;
};

Slot<NRHandlerCacheServices>& cacheSlot() {
  // Built on first use, so registration works even during static initialisation.
  static Slot<NRHandlerCacheServices> slot;
  return slot;
}
Slot<NRRichMediaServices>& richMediaSlot() {
  static Slot<NRRichMediaServices> slot;
  return slot;
}
Slot<NRGroupMsgServices>& groupSlot() {
  static Slot<NRGroupMsgServices> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRHandlerCacheServices> handlerCacheServices() { return cacheSlot().get(); }
std::shared_ptr<NRHandlerCacheServices> setHandlerCacheServices(std::shared_ptr<NRHandlerCacheServices> services) {
  return cacheSlot().exchange(std::move(services));
}

std::shared_ptr<NRRichMediaServices> richMediaServices() { return richMediaSlot().get(); }
std::shared_ptr<NRRichMediaServices> setRichMediaServices(std::shared_ptr<NRRichMediaServices> services) {
  return richMediaSlot().exchange(std::move(services));
}

std::shared_ptr<NRGroupMsgServices> groupMsgServices() { return groupSlot().get(); }
std::shared_ptr<NRGroupMsgServices> setGroupMsgServices(std::shared_ptr<NRGroupMsgServices> services) {
  return groupSlot().exchange(std::move(services));
}

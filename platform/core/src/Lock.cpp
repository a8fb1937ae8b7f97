#include "pf/core/Lock.h"

#include <algorithm>
#include <map>
#include <string>

#include "pf/core/Object.h"

namespace pf::core {

namespace {

struct NamedLocks {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<RecursiveLock>, std::less<>> locks;
};

NamedLocks& namedLocks() {
  static auto* t = new NamedLocks;
  return *t;
}

// Locks by object address. An entry made for a shared object is watched
// weakly: once the object is gone the entry is dropped, and a new object at
// the same address gets a lock of its own.
struct ObjectLocks {
  struct Entry {
    std::weak_ptr<const void> object;
    bool watched;
    std::shared_ptr<RecursiveLock> lock;
  };
  std::mutex mutex;
  std::map<const void*, Entry> locks;
  std::size_t purgeAt = 64;

  std::shared_ptr<RecursiveLock> lockFor(const void* key, std::weak_ptr<const void> object, bool watched) {
    std::lock_guard<std::mutex> g(mutex);
    auto it = locks.find(key);
    if (it != locks.end() && !(it->second.watched && it->second.object.expired()) && it->second.watched == watched)
      return it->second.lock;
    if (locks.size() >= purgeAt) {
      std::erase_if(locks, [](auto& kv) { return kv.second.watched && kv.second.object.expired(); });
      purgeAt = std::max<std::size_t>(64, locks.size() * 2);
    }
    auto lock = std::make_shared<RecursiveLock>();
    locks[key] = Entry{std::move(object), watched, lock};
    return lock;
  }
};

ObjectLocks& objectLocks() {
  static auto* t = new ObjectLocks;
  return *t;
}

}  // namespace

std::shared_ptr<RecursiveLock> namedLock(std::string_view name) {
  auto& t = namedLocks();
  std::lock_guard<std::mutex> g(t.mutex);
  auto it = t.locks.find(name);
  if (it != t.locks.end()) return it->second;
  auto lock = std::make_shared<RecursiveLock>();
  t.locks.emplace(std::string(name), lock);
  return lock;
}

std::shared_ptr<RecursiveLock> objectLock(const std::shared_ptr<const void>& object) {
  return objectLocks().lockFor(object.get(), object, true);
}

std::shared_ptr<RecursiveLock> objectLock(const Object& object) {
  auto weak = object.weak_from_this();
  if (!weak.expired()) return objectLocks().lockFor(&object, std::weak_ptr<const void>(weak.lock()), true);
  // Not (yet) owned by a shared_ptr, as in a constructor: keyed by address alone.
  return objectLocks().lockFor(&object, {}, false);
}

Synchronized::Synchronized(std::string_view name) : lock_(namedLock(name)) { lock_->lock(); }
Synchronized::Synchronized(const std::shared_ptr<const void>& object) : lock_(objectLock(object)) { lock_->lock(); }
Synchronized::Synchronized(const Object& object) : lock_(objectLock(object)) { lock_->lock(); }
Synchronized::Synchronized(std::shared_ptr<RecursiveLock> lock) : lock_(std::move(lock)) {
  if (lock_) lock_->lock();
}
Synchronized::~Synchronized() {
  if (lock_) lock_->unlock();
}

}  // namespace pf::core

/*
 * Delivers named notifications to registered callbacks on the thread that posts them. A post picks
 * the matching entries under the mutex, then releases it before running the hook and the
 * callbacks, so these may themselves add, remove or post. An entry lasts until it is removed or a
 * post finds its owner gone.
 */
#include "pf/core/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "pf/core/MainThread.h"

namespace pf::core {

// One observation. An object sender is kept as identity plus a weak
// reference, so the observation never keeps the sender alive.
struct NotificationCenter::Entry {
  ObserverOwner owner;
  std::string name;
  Callback callback;
  bool anySender = true;
  bool senderIsObject = false;
  const void* senderKey = nullptr;
  std::weak_ptr<Object> senderWeak;
  Value senderValue;
  // Set when the entry leaves the list, so that a post which has already copied the entry skips
  // it.
  std::atomic<bool> removed{false};

  explicit Entry(ObserverOwner o) : owner(o) {}

  void setSender(const Value& sender) {
    if (sender.isNull()) return;
    anySender = false;
    if (auto obj = sender.object()) {
      senderIsObject = true;
      senderKey = obj->get();
      senderWeak = *obj;
    } else {
      senderValue = sender;
    }
  }

  bool sameSender(const Value& sender) const {
    // A notification without a sender reaches only observers that accept any sender.
    if (sender.isNull()) return false;
    if (senderIsObject) {
      auto obj = sender.object();
      // The address alone is not enough, since a new object may occupy the place of a sender that
      // has died.
      return obj && obj->get() == senderKey && !senderWeak.expired();
    }
    return sender == senderValue;
  }

  bool matches(const Notification& n) const { return name == n.name && (anySender || sameSender(n.object)); }
};

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter;
  return *center;
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(ObserverOwner owner, std::string name, Callback callback, const Value& sender) {
  auto e = std::make_shared<Entry>(owner);
  e->name = std::move(name);
  e->callback = std::move(callback);
  e->setSender(sender);
  std::lock_guard<std::mutex> g(mutex_);
  entries_.push_back(std::move(e));
}

// Does not wait for a callback that is already running on another thread.
void NotificationCenter::removeObserver(ObserverOwner owner) {
  std::lock_guard<std::mutex> g(mutex_);
  std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
    if (e->owner.key() != owner.key()) return false;
    e->removed.store(true);
    return true;
  });
}

void NotificationCenter::removeObserver(ObserverOwner owner, std::string_view name, const Value& sender) {
  std::lock_guard<std::mutex> g(mutex_);
  std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
    if (e->owner.key() != owner.key() || e->name != name) return false;
    // A null sender removes all of the owner's entries for the name; otherwise only those tied to
    // that sender go.
    if (!sender.isNull() && !e->sameSender(sender)) return false;
    e->removed.store(true);
    return true;
  });
}

void NotificationCenter::post(const Notification& n) {
  std::shared_ptr<PostHook> hook;
  std::vector<std::shared_ptr<Entry>> targets;
  {
    std::lock_guard<std::mutex> g(mutex_);
    hook = hook_;
    // Observations whose owner is gone are dropped on the way.
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) {
      if (e->owner.alive()) return false;
      e->removed.store(true);
      return true;
    });
    for (auto& e : entries_)
      if (e->matches(n)) targets.push_back(e);
  }
  // The hook sees every notification, even one without observers, and runs before the callbacks.
  if (hook && *hook) (*hook)(n);
  for (auto& e : targets) {
    // Tested again for each target because an earlier callback may have removed it or let its
    // owner die.
    if (e->removed.load() || !e->owner.alive()) continue;
    e->callback(n);
  }
}

void NotificationCenter::post(std::string name, Value object, Value userInfo) {
  post(Notification{std::move(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::postOnMainThread(std::string name, Value object, Value userInfo) {
  auto n = std::make_shared<Notification>(Notification{std::move(name), std::move(object), std::move(userInfo)});
  // The block holds a plain pointer, so the center has to outlive the queued post.
  performOnMainThread([this, n] { post(*n); });
}

NotificationCenter::PostHook NotificationCenter::setPostHook(PostHook hook) {
  std::lock_guard<std::mutex> g(mutex_);
  PostHook previous = hook_ ? *hook_ : PostHook();
  // Held by shared_ptr so that a post can go on using its copy after the hook has been replaced.
  hook_ = hook ? std::make_shared<PostHook>(std::move(hook)) : nullptr;
  return previous;
}

}  // namespace pf::core

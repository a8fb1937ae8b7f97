#pragma once
// Named notifications, delivered synchronously on the posting thread.
// Observers are registered under an owner that the centre does not retain:
// an owner given as a shared_ptr is watched through a weak reference (a dead
// owner's callbacks are never called); an owner given as an address must
// remove itself before it goes away.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Value.h"

namespace pf::core {

struct Notification {
  std::string name;
  Value object;    // the sender or result; null when none
  Value userInfo;  // a dictionary, or null
};

// Who registered an observation: an object watched weakly, or a plain key.
class ObserverOwner {
 public:
  template <class T>
  ObserverOwner(const std::shared_ptr<T>& owner) : key_(owner.get()), weak_(owner), watched_(true) {}
  ObserverOwner(const void* key) : key_(key) {}
  const void* key() const { return key_; }
  bool alive() const { return !watched_ || !weak_.expired(); }

 private:
  const void* key_ = nullptr;
  std::weak_ptr<const void> weak_;
  bool watched_ = false;
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;
  using PostHook = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // Observes `name` from any sender (a null `sender`) or from one sender.
  // An object sender is matched by identity and is not retained; other
  // values are matched by equality.
  void addObserver(ObserverOwner owner, std::string name, Callback callback, const Value& sender = Value());

  // Removes every observation of the owner, or those of one name (and, when
  // `sender` is not null, of that sender only). Effective at once, also for
  // a delivery in progress on another stack frame or thread.
  void removeObserver(ObserverOwner owner);
  void removeObserver(ObserverOwner owner, std::string_view name, const Value& sender = Value());

  // Delivers to the matching observers in the order they were added.
  void post(const Notification& n);
  void post(std::string name, Value object = Value(), Value userInfo = Value());
  // Posts on the main thread's run loop and returns at once.
  void postOnMainThread(std::string name, Value object = Value(), Value userInfo = Value());

  // A hook that sees every post before it is delivered (null: none).
  // Returns the hook it replaced.
  PostHook setPostHook(PostHook hook);

  struct Entry;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::shared_ptr<PostHook> hook_;
};

}  // namespace pf::core

#pragma once
// The shared instance of a manager: created by T::create() on first use,
// replaceable (tests) under the same lock.

#include <memory>
#include <mutex>

namespace prefs_detail {

template <class T>
class SharedSlot {
 public:
  std::shared_ptr<T> get() {
    std::lock_guard guard(mutex_);
    if (!instance_) instance_ = T::create();
    return instance_;
  }
  std::shared_ptr<T> replace(std::shared_ptr<T> instance) {
    std::lock_guard guard(mutex_);
    std::swap(instance_, instance);
    return instance;
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<T> instance_;
};

}  // namespace prefs_detail

#pragma once
// Delayed calls on the calling thread's run loop, grouped by target so that
// a target can cancel everything it scheduled. A target given as an object is
// not retained: when it is gone by the time the call is due, the call is
// skipped. A target may also be an opaque key (any address the caller owns).

#include <functional>
#include <memory>

namespace pf::core {

class Object;

// Runs `fn` on the calling thread's run loop `delay` seconds from now.
void performAfterDelay(const std::shared_ptr<Object>& target, std::function<void()> fn, double delay);
void performAfterDelay(const void* key, std::function<void()> fn, double delay);

// Cancels every pending delayed call of the target (or key) on the calling
// thread's run loop; calls scheduled on other threads' loops are not touched.
void cancelPreviousPerformRequests(const std::shared_ptr<Object>& target);
void cancelPreviousPerformRequests(const void* key);

}  // namespace pf::core

#pragma once
// Transactions group layer changes. Their settings (actions disabled,
// duration and curve of implicit animations, a completion) hold until the
// matching commit; nested transactions inherit what they do not set.
// Main thread only.

#include <functional>
#include <memory>

namespace pf::ui {

class MediaTimingFunction;

class Transaction {
 public:
  static void begin();
  // Ends the innermost transaction; ignored when none is open.
  static void commit();

  // Whether property changes of layers of their own animate implicitly.
  static bool disableActions();
  static void setDisableActions(bool disable);
  static double animationDuration();  // 0.25 unless set
  static void setAnimationDuration(double seconds);
  static std::shared_ptr<MediaTimingFunction> animationTimingFunction();
  static void setAnimationTimingFunction(std::shared_ptr<MediaTimingFunction> f);
  // Called once every animation added inside the transaction has stopped
  // (at once after the commit when there were none).
  static void setCompletionBlock(std::function<void()> completion);
};

}  // namespace pf::ui

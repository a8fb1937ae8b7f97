// Transactions: nested settings for implicit animations and completions.
#include "pf/ui/Transaction.h"

#include <optional>
#include <vector>

#include "AnimationDriver.h"
#include "LayerInternal.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/MediaTimingFunction.h"

namespace pf::ui {

namespace {

// Counts the animations of a transaction that have not stopped yet.
struct CompletionTracker {
  int pending = 0;
  // Holds the completion back while the transaction is open, even if its animations have all
  // stopped by then.
  bool committed = false;
  bool fired = false;
  std::function<void()> completion;
  void check() {
    if (committed && pending == 0 && !fired) {
      // Set before the call, so a completion that leads back into check() cannot run twice.
      fired = true;
      if (completion) completion();
    }
  }
};

struct Frame {
  // An empty setting means "not set here", and the getters then look in the next transaction
  // outwards.
  std::optional<bool> disableActions;
  std::optional<double> duration;
  std::shared_ptr<MediaTimingFunction> timing;
  std::shared_ptr<CompletionTracker> tracker = std::make_shared<CompletionTracker>();
  bool implicit = false;
};

// The open transactions, outermost first and innermost at the back.
std::vector<Frame>& stack() {
  static std::vector<Frame> frames;
  return frames;
}

void commitFrame(Frame frame) {
  auto tracker = frame.tracker;
  tracker->committed = true;
  // With animations pending, the last one to stop runs the check. With none, nothing else would,
  // so the check is handed to the animation driver to run later.
  if (tracker->completion && tracker->pending == 0)
    AnimationDriver::shared().defer([tracker] { tracker->check(); });
}

// Settings made with no transaction open belong to an implicit one that ends
// on the next turn of the main run loop.
Frame& currentFrame() {
  auto& s = stack();
  if (s.empty()) {
    Frame f;
    f.implicit = true;
    s.push_back(std::move(f));
    auto timer = pf::core::Timer::create(0, false, [](pf::core::Timer&) {
      auto& st = stack();
      // The implicit transaction is taken from the front, not the back, because explicit ones may
      // have been opened on top of it before the timer fires.
      if (!st.empty() && st.front().implicit) {
        Frame f = std::move(st.front());
        st.erase(st.begin());
        commitFrame(std::move(f));
      }
    });
    pf::core::RunLoop::main()->addTimer(timer);
  }
  return s.back();
}

}  // namespace

void Transaction::begin() { stack().push_back(Frame{}); }

void Transaction::commit() {
  auto& s = stack();
  // An implicit transaction is ended by its timer only; an unmatched commit() leaves it alone.
  if (s.empty() || s.back().implicit) return;
  Frame f = std::move(s.back());
  s.pop_back();
  commitFrame(std::move(f));
}

bool Transaction::disableActions() {
  auto& s = stack();
  // Searches from the innermost transaction outwards, so the nearest setting wins.
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (it->disableActions) return *it->disableActions;
  return false;
}

void Transaction::setDisableActions(bool disable) { currentFrame().disableActions = disable; }

double Transaction::animationDuration() {
  auto& s = stack();
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (it->duration) return *it->duration;
  return 0.25;
}

void Transaction::setAnimationDuration(double seconds) { currentFrame().duration = seconds; }

std::shared_ptr<MediaTimingFunction> Transaction::animationTimingFunction() {
  auto& s = stack();
  for (auto it = s.rbegin(); it != s.rend(); ++it)
    if (it->timing) return it->timing;
  return nullptr;
}

void Transaction::setAnimationTimingFunction(std::shared_ptr<MediaTimingFunction> f) {
  currentFrame().timing = std::move(f);
}

void Transaction::setCompletionBlock(std::function<void()> completion) {
  // Must be set before the animations are added, since registerWithTransactions() passes over
  // transactions that have no completion yet.
  currentFrame().tracker->completion = std::move(completion);
}

void registerWithTransactions(Layer::Running& running) {
  // An animation counts for every open transaction with a completion, so an outer one also waits
  // for animations started in an inner one.
  for (auto& f : stack()) {
    auto tracker = f.tracker;
    if (!tracker->completion) continue;
    ++tracker->pending;
    running.onStop.push_back([tracker](bool) {
      --tracker->pending;
      tracker->check();
    });
  }
}

}  // namespace pf::ui

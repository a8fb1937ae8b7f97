#pragma once
// Gesture recognisers: attached to a view, they see the touches of that view
// and of its subviews before the views do. Discrete recognisers (tap, swipe)
// go from possible to recognised or failed; continuous ones (pan, long
// press) go through began, changed and ended or cancelled. When one
// recognises, the others sharing its touches fail unless a delegate allows
// simultaneous recognition, and with cancelsTouchesInView its touches are
// cancelled in the view. Targets are called on recognition and on every
// change of a continuous gesture. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"
#include "pf/ui/Responder.h"

namespace pf::ui {

class GestureRecognizer;
class Touch;
class View;
class Event;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
inline constexpr GestureState kGestureRecognized = GestureState::Ended;

// Every operation has a default: begin, receive every touch, recognise alone.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate();
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) { return true; }
  virtual bool shouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) { return true; }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer& other) {
    return false;
  }
};

class GestureRecognizer : public pf::core::Object {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  GestureRecognizer();
  ~GestureRecognizer() override;

  // An action called for as long as the owner lives (the owner is not retained).
  void addTarget(std::weak_ptr<const void> owner, Action action);
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
    std::weak_ptr<T> weak = target;
    addTarget(std::weak_ptr<const void>(target), [weak, method](GestureRecognizer& g) {
      if (auto t = weak.lock()) ((*t).*method)(g);
    });
  }
  // An action without an owner.
  void addAction(Action action);
  void removeTargets(const void* owner);

  GestureState state() const { return state_; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  // Disabling a recogniser in the middle of a gesture cancels (or fails) it.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView() const { return cancelsTouches_; }
  void setCancelsTouchesInView(bool v) { cancelsTouches_ = v; }
  // Not retained.
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  // This recogniser recognises only once `other` has failed.
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

  // The centroid of the touches (the last place they were) in the view's
  // coordinates (null: window).
  pf::gfx::Point locationInView(const View* view) const;
  std::size_t numberOfTouches() const;
  pf::gfx::Point locationOfTouch(std::size_t index, const View* view) const;

  // Called by the event dispatch and by subclasses.
  virtual void touchesBegan(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {}
  virtual void touchesMoved(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {}
  virtual void touchesEnded(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event) {}
  virtual void touchesCancelled(const std::vector<std::shared_ptr<Touch>>& touches, const Event& event);
  // Back to possible with no touches; subclasses clear their own state and call the base.
  virtual void reset();
  virtual bool isContinuous() const { return false; }

  struct Access;

 protected:
  // Moves the state machine; recognition (began, or ended from possible)
  // asks the delegate, waits for required failures and excludes rivals.
  void setState(GestureState state);
  // Touches this recogniser is tracking (those of the current event included).
  const std::vector<std::shared_ptr<Touch>>& trackedTouches() const { return touches_; }
  // The centroid of the tracked touches in window coordinates.
  pf::gfx::Point centroid() const;
  // Whether this recogniser waits for another to fail before it recognises.
  bool isWaiting() const { return pending_ != GestureState::Possible; }

 private:
  friend struct Access;
  void performActions();
  void commitRecognition(GestureState state);

  GestureState state_ = GestureState::Possible;
  GestureState pending_ = GestureState::Possible;
  std::weak_ptr<View> view_;
  bool enabled_ = true;
  bool cancelsTouches_ = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  struct Target {
    bool owned;
    std::weak_ptr<const void> owner;
    Action action;
  };
  std::vector<Target> targets_;
  std::vector<std::weak_ptr<GestureRecognizer>> required_;
  std::vector<std::shared_ptr<Touch>> touches_;
  pf::gfx::Point lastCentroid_;  // window coordinates
};

}  // namespace pf::ui

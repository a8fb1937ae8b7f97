#pragma once
// The base of controls: enabled, selected and highlighted states, touch
// tracking that turns touches into control events, and targets called for
// the events they registered. Targets are held weakly: an action whose owner
// is gone is skipped. A disabled control takes no touches (the hit test
// passes over it).

#include <functional>
#include <memory>
#include <vector>

#include "pf/ui/View.h"

namespace pf::ui {

// Control states (a mask; Normal is 0).
enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1u << 0,
  kControlStateDisabled = 1u << 1,
  kControlStateSelected = 1u << 2,
};

// Control events (a mask).
enum ControlEvents : unsigned {
  kControlEventTouchDown = 1u << 0,
  kControlEventTouchDownRepeat = 1u << 1,
  kControlEventTouchDragInside = 1u << 2,
  kControlEventTouchDragOutside = 1u << 3,
  kControlEventTouchDragEnter = 1u << 4,
  kControlEventTouchDragExit = 1u << 5,
  kControlEventTouchUpInside = 1u << 6,
  kControlEventTouchUpOutside = 1u << 7,
  kControlEventTouchCancel = 1u << 8,
  kControlEventValueChanged = 1u << 12,
  kControlEventEditingDidBegin = 1u << 16,
  kControlEventEditingChanged = 1u << 17,
  kControlEventEditingDidEnd = 1u << 18,
  kControlEventEditingDidEndOnExit = 1u << 19,
  kControlEventAllTouchEvents = 0x0FFFu,
  kControlEventAllEditingEvents = 0x000F0000u,
  kControlEventAllEvents = 0xFFFFFFFFu,
};

enum class ControlContentHorizontalAlignment : int { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class ControlContentVerticalAlignment : int { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

class Control : public View {
 public:
  // Touches that move further than this outside the bounds count as outside.
  static constexpr double kTouchTrackingSlop = 70;

  using Action = std::function<void(Control& sender, const Event* event)>;

  Control();
  explicit Control(const pf::gfx::Rect& frame);
  ~Control() override;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // The current state mask.
  unsigned state() const;
  bool isTracking() const { return tracking_; }
  bool isTouchInside() const { return touchInside_; }

  ControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ControlContentHorizontalAlignment a);
  ControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ControlContentVerticalAlignment a);

  // An action called for the events while the owner lives (not retained).
  void addTarget(std::weak_ptr<const void> owner, Action action, unsigned events);
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), unsigned events) {
    std::weak_ptr<T> weak = target;
    addTarget(std::weak_ptr<const void>(target),
              [weak, method](Control& c, const Event*) {
                if (auto t = weak.lock()) ((*t).*method)(c);
              },
              events);
  }
  // An action without an owner (kept as long as the control).
  void addAction(Action action, unsigned events);
  // Removes the owner's actions for the events (a null owner: every action).
  void removeTarget(const void* owner, unsigned events);
  // The events some live action listens to.
  unsigned allControlEvents() const;
  // Calls the actions registered for any of the events, in the order added.
  void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);

  // Tracking hooks (touch down, every move, lift, cancel).
  virtual bool beginTrackingWithTouch(const Touch& touch, const Event* event) { return true; }
  virtual bool continueTrackingWithTouch(const Touch& touch, const Event* event) { return true; }
  virtual void endTrackingWithTouch(const Touch* touch, const Event* event) {}
  virtual void cancelTrackingWithEvent(const Event* event) {}

  std::shared_ptr<View> hitTest(pf::gfx::Point point, const Event* event) override;
  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 protected:
  // Called after enabled, selected or highlighted changed.
  virtual void stateDidChange() { setNeedsDisplay(); }
  bool touchIsInside(const Touch& touch) const;

 private:
  struct Target {
    bool owned;
    std::weak_ptr<const void> owner;
    const void* key;
    Action action;
    unsigned events;
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool touchInside_ = false;
  std::shared_ptr<Touch> trackedTouch_;
  ControlContentHorizontalAlignment hAlign_ = ControlContentHorizontalAlignment::Center;
  ControlContentVerticalAlignment vAlign_ = ControlContentVerticalAlignment::Center;
};

}  // namespace pf::ui

#pragma once
// Where typed keys may go: the focus of inputs on screen, and the focus that
// a modal (an alert, an action sheet, a popover) takes from the input under
// it while it shows and gives back when it goes.

#include <memory>

namespace pf::ui {

class View;

namespace focus {

// Whether the view is shown on screen: in a window that is not hidden,
// neither it nor a view holding it hidden or faded out (alpha below 0.01),
// and some of it inside its window. A page closing by an animation fails
// this at once: the animation gives the model its end value at once (a
// page slid out of the window, a panel faded out).
bool isShownOnScreen(const View& view);

// A modal shows: the input that has the focus outside `root` (the modal's
// own view) gives it up, and is remembered. Shown again with
// the same key (a popover placed anew): nothing changes.
void modalShown(const void* key, const std::shared_ptr<View>& root);
// The modal went: the input it took the focus from takes it back (its cursor
// where it was, or where the page put it meanwhile), unless another input has the focus meanwhile, another modal
// still covers it, or it is no longer on screen.
void modalGone(const void* key);
// Whether a modal shown now covers the input: the input is not inside the
// modal's own view. Such an input cannot take the focus.
bool coveredByModal(const View& input);
// Forgets every modal (a new application).
void forgetModals();

// While an event is handled (a touch delivered): an input that gives up the
// focus during it (the page taking the keyboard down before it opens a
// chooser) is what a modal shown during the same event takes the focus
// from, and gives it back to when it goes.
class EventScope {
 public:
  EventScope();
  ~EventScope();
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
};
// An input gave up the focus (not to another input).
void inputResigned(const std::shared_ptr<View>& input);

}  // namespace focus
}  // namespace pf::ui

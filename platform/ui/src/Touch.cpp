// Touches and events.
#include "pf/ui/Touch.h"

#include "GestureInternal.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui {

// Answers where a touch lies in a given view and which touches of an event belong to a view, a
// window or a gesture recognizer. Locations are stored in root coordinates and converted on
// request; a null view gets them as stored. The filters compare by identity and keep the event's
// order.
pf::gfx::Point Touch::locationInView(const View* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

pf::gfx::Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

std::vector<std::shared_ptr<GestureRecognizer>> Touch::gestureRecognizers() const {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  // Recognizers are held weakly, so those already destroyed drop out of the result.
  for (auto& w : recognizers_)
    if (auto g = w.lock()) out.push_back(g);
  return out;
}

TouchSet Event::touchesForView(const View* view) const {
  TouchSet out;
  for (auto& t : touches_)
    if (t->view().get() == view) out.push_back(t);
  return out;
}

TouchSet Event::touchesForWindow(const Window* window) const {
  TouchSet out;
  for (auto& t : touches_)
    if (t->window().get() == window) out.push_back(t);
  return out;
}

TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer* recognizer) const {
  TouchSet out;
  for (auto& t : touches_)
    if (Touch::Internal::hasRecognizer(*t, recognizer)) out.push_back(t);
  return out;
}

}  // namespace pf::ui

#pragma once
// What the owner of a zoomable picture view hears: the close request, and
// optionally every tap on the picture view (it then takes the place of the
// view's own tap handling) or a report of a single tap.

#include "pf/ui/Responder.h"

namespace pf::ui {
class Event;
}

class ImageScrollViewDelegate {
 public:
  virtual ~ImageScrollViewDelegate() = default;
  virtual void scrollViewClose() = 0;
  // Whether the owner answers the optional operations below.
  virtual bool respondsToTouchesOnImageViewEnded() const { return false; }
  virtual bool respondsToScrollViewClicked() const { return false; }
  virtual void touchesOnImageViewEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {}
  virtual void scrollViewClicked() {}
};

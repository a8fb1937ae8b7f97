#include "app_shell/YLScrollView.h"

#include <cmath>

#include "pf/ui/Touch.h"

std::shared_ptr<YLScrollView> YLScrollView::initWithFrame(const pf::gfx::Rect& frame) {
  return std::make_shared<YLScrollView>(frame);
}

YLScrollView::YLScrollView(const pf::gfx::Rect& frame) : pf::ui::ScrollView(frame) {}
YLScrollView::~YLScrollView() = default;

bool YLScrollView::isOnFace(pf::gfx::Point point) const {
  const double pageWidth = bounds().size.width;
  if (pageWidth <= 0) return false;
  // The page is the whole part of the quotient; the offset in the page keeps
  // its fraction, so the right margin begins exactly 8 points from the edge.
  const long page = static_cast<long>(point.x / pageWidth);
  const double offset = std::fmod(point.x, pageWidth);
  const double bottom = pageWidth <= 768 ? kFaceBottomNarrow : kFaceBottomWide;
  return offset <= pageWidth - kFaceRightMargin && point.y <= bottom && page != kPageWithoutFaces;
}

// The scroll view's own dragging runs through its pan recogniser, so its
// touch handlers only pass touches on; the keyboard hears each one once.
void YLScrollView::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  setScrollEnabled(true);
  isFace_ = false;
  if (!touches.empty()) {
    const pf::gfx::Point p = touches.front()->locationInView(this);
    if (isOnFace(p)) {
      const long pageWidth = static_cast<long>(bounds().size.width);
      faceOriginalPoint_ = {static_cast<double>(static_cast<long>(p.x) % pageWidth), p.y};
      if (auto next = nextResponder()) next->touchesBegan(touches, event);
      return;
    }
  }
  pf::ui::ScrollView::touchesBegan(touches, event);
}

void YLScrollView::touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::ScrollView::touchesMoved(touches, event);
  isDraged_ = true;
}

void YLScrollView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::ScrollView::touchesEnded(touches, event);
  isDraged_ = false;
}

void YLScrollView::touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::ScrollView::touchesCancelled(touches, event);
  isDraged_ = false;
}

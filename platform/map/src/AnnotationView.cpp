/*
 * Gives annotation views their shared state and draws the default pin. A base view starts with an
 * empty frame and only stores what it is told; changes of placement reach the map through its
 * layout pass, changes of look through a redraw.
 */
#include "pf/map/AnnotationView.h"

#include "pf/map/Annotation.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/gfx/BitmapContext.h"

namespace pf::map {

Annotation::~Annotation() = default;

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : pf::ui::View(pf::gfx::Rect(0, 0, 0, 0)),
      annotation_(std::move(annotation)),
      reuseIdentifier_(std::move(reuseIdentifier)) {
  // The pin covers only part of its bounds, so the map behind must show through.
  setOpaque(false);
}
AnnotationView::~AnnotationView() = default;

void AnnotationView::setCenterOffset(pf::gfx::Point offset) {
  centerOffset_ = offset;
  if (auto map = superview()) map->setNeedsLayout();
}

void AnnotationView::setSelected(bool selected, bool) { selected_ = selected; }

PinAnnotationView::PinAnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
  // The offset puts the centre 16 points above the annotation's point, so the bottom edge of the
  // 32-point view, where the needle ends, falls on it.
  setFrame(pf::gfx::Rect(0, 0, kWidth, kHeight));
  // The needle's tip, not the view's centre, marks the point.
  setCenterOffset({0, -kHeight / 2});
}
PinAnnotationView::~PinAnnotationView() = default;

void PinAnnotationView::setPinColor(PinColor color) {
  pinColor_ = color;
  setNeedsDisplay();
}

void PinAnnotationView::drawRect(pf::gfx::BitmapContext& c, const pf::gfx::Rect&) {
  using pf::gfx::Color;
  const Color head = pinColor_ == PinColor::Green    ? Color::rgba(0.2, 0.7, 0.25, 1)
                     : pinColor_ == PinColor::Purple ? Color::rgba(0.55, 0.3, 0.75, 1)
                                                     : Color::rgba(0.85, 0.15, 0.12, 1);
  c.setStrokeColor(Color::rgba(0.35, 0.35, 0.38, 1));
  c.setLineWidth(2);
  // Needle before head: it starts at y 12, inside the head's 1 to 15, which then hides its top.
  c.beginPath();
  c.moveTo(kWidth / 2, 12);
  c.lineTo(kWidth / 2, kHeight);
  c.strokePath();
  c.setFillColor(head);
  c.fillEllipseInRect({1, 1, kWidth - 2, kWidth - 2});
  c.setFillColor(Color::rgba(1, 1, 1, 0.7));
  c.fillEllipseInRect({4, 4, 4, 4});
}

}  // namespace pf::map

/*
 * Turns touches on the aircraft into a press or a leftward swipe and reports them to a delegate. A
 * first touch takes the view from kReady to kPressed and tilts it; moves count while the mode is
 * kArmed, and a swipe or the end of the touch leads to kDone. The previous point and time are
 * shared by the touch handlers and cleared when the gesture ends.
 */
#include "map_ui/NRMapAircraftView.h"

#include <cmath>

#include "map_ui/NRMapAircraftTouchDelegate.h"
#include "pf/ui/Touch.h"

NRMapAircraftTouchDelegate::~NRMapAircraftTouchDelegate() = default;

std::shared_ptr<NRMapAircraftView> NRMapAircraftView::initWithImage(pf::ui::ImageRef image) {
  return std::make_shared<NRMapAircraftView>(std::move(image));
}

NRMapAircraftView::NRMapAircraftView(pf::ui::ImageRef image) : pf::ui::ImageView(std::move(image)) {
  setUserInteractionEnabled(true);
}

NRMapAircraftView::~NRMapAircraftView() = default;

void NRMapAircraftView::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (touches.empty()) return;
  if (mode_ == kReady) {
    mode_ = kPressed;
    touchDown();
  }
  prevTouchPoint_ = touches.front()->locationInView(this);
  prevTime_ = event.timestamp();
}

void NRMapAircraftView::touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (mode_ != kArmed || touches.empty()) return;
  const pf::gfx::Point p = touches.front()->locationInView(this);
  // A point of (0, 0) stands for no previous point, as finishGesture leaves it; this move then
  // becomes the start.
  if (prevTouchPoint_.x == 0 && prevTouchPoint_.y == 0) {
    prevTouchPoint_ = p;
    prevTime_ = event.timestamp();
    return;
  }
  const double dx = prevTouchPoint_.x - p.x;
  const double d = std::hypot(prevTouchPoint_.x - p.x, prevTouchPoint_.y - p.y);
  // The finger must go left by more than a one-point diagonal step. From (100, 50) to (97, 46), dx
  // is 3 and d is 5, so the strength is 5.
  if (dx > 0 && d > 1.4142135623730951) {
    const int duration = static_cast<int>((event.timestamp() - prevTime_) * 1000);
    const int strength = static_cast<int>(d);
    mode_ = kDone;
    if (auto d = delegate()) d->aircraftSwipeRecognized(duration, strength);
    return;
  }
  // The time stays that of the touch that began the gesture.
  prevTouchPoint_ = p;
}

void NRMapAircraftView::touchesEnded(const pf::ui::TouchSet&, const pf::ui::Event&) { finishGesture(); }

void NRMapAircraftView::touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) { finishGesture(); }

void NRMapAircraftView::finishGesture() {
  // After a recognized swipe the mode is already kDone, so the tilt stays and no touch end is
  // reported.
  if (mode_ == kPressed || mode_ == kArmed) {
    touchUp();
    mode_ = kDone;
  }
  prevTouchPoint_ = {0, 0};
  prevTime_ = 0;
}

void NRMapAircraftView::touchDown() {
  auto self = std::static_pointer_cast<NRMapAircraftView>(shared_from_this());
  pf::ui::View::animateWithDuration(kTiltDuration,
                                    [&] { self->setTransform(pf::gfx::AffineTransform::rotation(kTilt)); });
  if (auto d = delegate()) d->aircraftTouchBegin();
}

void NRMapAircraftView::touchUp() {
  auto self = std::static_pointer_cast<NRMapAircraftView>(shared_from_this());
  pf::ui::View::animateWithDuration(kTiltDuration, [&] { self->setTransform(pf::gfx::AffineTransform::identity()); });
  if (auto d = delegate()) d->aircraftTouchEnd();
}

// Activity indicators: twelve spokes turned step by step by a layer animation.
#include "pf/ui/ActivityIndicatorView.h"

#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

// Draws a still ring of spokes once and spins it by rotating the layer, so the animation steps
// need no redraw. Starting and stopping add and remove that rotation under one key and set the
// view's visibility, while style and colour changes mark the picture for redrawing. This
// constructor passes a square frame at the origin, sized by the style, to the one below.
ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : ActivityIndicatorView(Rect(0, 0, sizeForStyle(style), sizeForStyle(style)), style) {}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame, ActivityIndicatorViewStyle style)
    : View(frame), style_(style) {
  // Hit testing skips the view, so touches reach what lies beneath it.
  setUserInteractionEnabled(false);
  setOpaque(false);
  setHidden(true);  // stopped, and hidden when stopped
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

double ActivityIndicatorView::sizeForStyle(ActivityIndicatorViewStyle style) {
  return style == ActivityIndicatorViewStyle::WhiteLarge ? kLargeSize : kSmallSize;
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
  style_ = style;
  const double side = sizeForStyle(style);
  // Read before the resize and set again after it, so the indicator grows or shrinks about its
  // middle.
  const pf::gfx::Point c = center();
  setBounds(Rect(bounds().origin, Size{side, side}));
  setCenter(c);
  setNeedsDisplay();
}

void ActivityIndicatorView::setColor(std::optional<Color> c) {
  color_ = c;
  setNeedsDisplay();
}

void ActivityIndicatorView::setHidesWhenStopped(bool v) {
  hidesWhenStopped_ = v;
  // While spinning, only the flag changes; stopAnimating applies it later.
  if (!animating_) setHidden(v);
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  setHidden(false);
  auto spin = KeyframeAnimation::animationWithKeyPath("transform.rotation.z");
  std::vector<LayerValue> values;
  std::vector<double> times;
  for (int i = 0; i < kSpokes; ++i) {
    // Each step turns by one spoke: with 12 spokes, step 3 is a quarter turn at time 0.25.
    values.emplace_back(2 * M_PI * i / kSpokes);
    times.push_back(static_cast<double>(i) / kSpokes);
  }
  spin->setValues(std::move(values));
  spin->setKeyTimes(std::move(times));
  spin->setCalculationMode(kCalculationDiscrete);
  spin->setDuration(kTurnDuration);
  spin->setRepeatCount(kRepeatForever);
  layer()->addAnimation(spin, kSpinAnimationKey);
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  layer()->removeAnimationForKey(kSpinAnimationKey);
  if (hidesWhenStopped_) setHidden(true);
}

Size ActivityIndicatorView::sizeThatFits(Size) const {
  const double side = sizeForStyle(style_);
  return Size{side, side};
}

void ActivityIndicatorView::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds();
  // The shorter side sets the radius, keeping the ring round in an oblong frame.
  const double side = std::min(b.size.width, b.size.height);
  const double outer = side / 2, inner = outer * 0.45;
  const Color base = color_.value_or(style_ == ActivityIndicatorViewStyle::Gray ? Color::whiteLevel(0.45)
                                                                                 : Color::white());
  ctx.saveGState();
  ctx.translate(b.midX(), b.midY());
  ctx.setLineWidth(std::max(2.0, side / 10));
  ctx.setLineCap(pf::gfx::LineCap::Round);
  for (int i = 0; i < kSpokes; ++i) {
    // The spoke at the top is the head; the others fade behind it.
    const double a = -M_PI / 2 - 2 * M_PI * i / kSpokes;
    // Scales the colour's own alpha, so a translucent colour stays so; of 12 spokes, the seventh
    // gets 0.625 of it.
    ctx.setStrokeColor(base.withAlpha(base.a * (1.0 - 0.75 * i / kSpokes)));
    ctx.beginPath();
    ctx.moveTo(std::cos(a) * inner, std::sin(a) * inner);
    // Round caps add half the line width: at side 20 the line ends at 9 and its cap at 10.
    ctx.lineTo(std::cos(a) * (outer - 1), std::sin(a) * (outer - 1));
    ctx.strokePath();
  }
  ctx.restoreGState();
}

}  // namespace pf::ui

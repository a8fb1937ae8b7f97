// Progress bars: a track and a filled part that follows the progress.
#include "pf/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/ui/Layer.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {
const Color kDefaultFill = Color::rgb255(0, 122, 255);
const Color kDefaultTrack = Color::rgb255(200, 200, 200);
const Color kBarTrack = Color::rgb255(240, 240, 240);

// NaN is tested first because std::clamp would return it unchanged, and it would then reach the
// fill's width; a progress of 0.0 / 0.0 counts as 0.
double clamp01(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}
}  // namespace

ProgressView::ProgressView(ProgressViewStyle style)
    : ProgressView(Rect(0, 0, 150, style == ProgressViewStyle::Bar ? kBarHeight : kDefaultHeight), style) {}

ProgressView::ProgressView(const Rect& frame, ProgressViewStyle style) : View(frame), style_(style) {
  setOpaque(false);
  // The fill is only created here. No shared_ptr owns this view while its constructor runs, so
  // attachFill() adds the fill to the tree later.
  fill_ = std::make_shared<View>(fillFrame());
  fill_->setUserInteractionEnabled(false);
  applyColors();
  setNeedsLayout();
}

// Called wherever the fill must be in the tree; repeated calls do nothing once it is. Index 0
// keeps it beneath any other subviews.
void ProgressView::attachFill() const {
  if (fill_->superview().get() == this || weak_from_this().expired()) return;
  const_cast<ProgressView*>(this)->insertSubviewAt(fill_, 0);
}

std::shared_ptr<View> ProgressView::progressBarView() const {
  attachFill();
  return fill_;
}

void ProgressView::didMoveToSuperview() { attachFill(); }

ProgressView::~ProgressView() = default;

void ProgressView::applyColors() {
  fill_->setBackgroundColor(progressTint_.value_or(kDefaultFill));
  // The same radius as the track's in drawRect, so the two outlines match at the ends.
  fill_->layer()->setCornerRadius(style_ == ProgressViewStyle::Default ? 3 : 0);
  setNeedsDisplay();
}

// The frame keeps its height; sizeThatFits gives the height of the new style.
void ProgressView::setProgressViewStyle(ProgressViewStyle style) {
  style_ = style;
  applyColors();
}

// Rounded to whole units: 150 wide at 0.25 gives 37.5, so the fill is 38 wide.
Rect ProgressView::fillFrame() const {
  const Rect b = bounds();
  return Rect(0, 0, std::round(b.size.width * progress_), b.size.height);
}

void ProgressView::setProgress(double progress, bool animated) {
  // Holds the final value at once, even when animated: only the fill's frame moves gradually, and
  // a layout pass meanwhile sets the final frame.
  progress_ = clamp01(progress);
  attachFill();
  const Rect to = fillFrame();
  // The block captures this copy rather than the view, so it keeps the fill alive and never
  // touches a destroyed ProgressView.
  auto fill = fill_;
  if (animated && View::areAnimationsEnabled())
    View::animateWithDuration(kAnimationDuration, 0, kAnimationOptionBeginFromCurrentState | kAnimationOptionCurveEaseInOut,
                              [fill, to] { fill->setFrame(to); });
  else
    fill->setFrame(to);
}

void ProgressView::setProgressTintColor(std::optional<Color> c) {
  progressTint_ = c;
  applyColors();
}

void ProgressView::setTrackTintColor(std::optional<Color> c) {
  trackTint_ = c;
  setNeedsDisplay();
}

Size ProgressView::sizeThatFits(Size size) const {
  // The height follows from the style alone; a width of zero or less falls back to the current
  // one.
  return Size{size.width > 0 ? size.width : bounds().size.width,
              style_ == ProgressViewStyle::Bar ? kBarHeight : kDefaultHeight};
}

void ProgressView::layoutSubviews() {
  attachFill();
  fill_->setFrame(fillFrame());
}

void ProgressView::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  const Rect b = bounds();
  ctx.setFillColor(trackTint_.value_or(style_ == ProgressViewStyle::Bar ? kBarTrack : kDefaultTrack));
  ctx.beginPath();
  ctx.addRoundedRect(b, style_ == ProgressViewStyle::Default ? 3 : 0);
  ctx.fillPath();
}

}  // namespace pf::ui

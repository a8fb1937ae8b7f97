/*
 * Draws a two-colour progress bar: each setter stores its value and asks for a redraw, and
 * drawRect works out the filled part.
 */
#include "music_ui/MusicUIProgressBar.h"

#include "pf/gfx/BitmapContext.h"

MusicUIProgressBar::MusicUIProgressBar(const pf::gfx::Rect& frame) : pf::ui::View(frame) {
  setBackgroundColor(pf::gfx::Color::clear());
  setOpaque(false);
}

void MusicUIProgressBar::setMinValue(double v) {
  minValue_ = v;
  setNeedsDisplay();
}

void MusicUIProgressBar::setMaxValue(double v) {
  maxValue_ = v;
  setNeedsDisplay();
}

void MusicUIProgressBar::setCurrentValue(double v) {
  currentValue_ = v;
  setNeedsDisplay();
}

void MusicUIProgressBar::drawRect(pf::gfx::BitmapContext& c, const pf::gfx::Rect&) {
  const pf::gfx::Rect b = bounds();
  const double w = b.size.width, h = b.size.height;
  c.setFillColor(progressRemainingColor);
  c.fillRect(pf::gfx::Rect(1, 1, w - 2, h - 2));
  const double range = maxValue_ - minValue_;
  // Equal limits would divide by zero, so only the track is drawn.
  if (range == 0) return;
  const double done = w * currentValue_ / range;
  // The fill starts at x 2, so done must exceed 2 for a positive width.
  if (done > 2) {
    c.setFillColor(progressColor);
    c.fillRect(pf::gfx::Rect(2, 2, done - 2, h - 4));
  }
}

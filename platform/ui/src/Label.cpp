// Labels: measuring and drawing text through pf::gfx.
#include "pf/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pf/gfx/BitmapContext.h"

namespace pf::ui {

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {
// Stands for "no limit" where the bounds give no width or height.
constexpr double kHuge = 1e7;
constexpr double kDefaultMinimumFontSize = 6;
}  // namespace

Label::Label() : Label(Rect()) {}

Label::Label(const Rect& frame) : View(frame), font_(pf::gfx::Font::systemFont(17)) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

Label::~Label() = default;

void Label::setText(std::string text) {
  // Setting the same text again asks for no redraw.
  if (text == text_) return;
  text_ = std::move(text);
  setNeedsDisplay();
}

void Label::setFont(pf::gfx::FontRef font) {
  // A null font falls back to the default, because the measuring code dereferences font_ without a
  // check.
  font_ = font ? std::move(font) : pf::gfx::Font::systemFont(17);
  setNeedsDisplay();
}

void Label::setTextColor(pf::gfx::Color c) {
  textColor_ = c;
  setNeedsDisplay();
}
void Label::setHighlightedTextColor(std::optional<pf::gfx::Color> c) {
  highlightedTextColor_ = c;
  setNeedsDisplay();
}
void Label::setHighlighted(bool h) {
  highlighted_ = h;
  setNeedsDisplay();
}
void Label::setEnabled(bool e) {
  enabled_ = e;
  setNeedsDisplay();
}
void Label::setTextAlignment(pf::gfx::TextAlignment a) {
  alignment_ = a;
  setNeedsDisplay();
}
void Label::setLineBreakMode(pf::gfx::LineBreakMode m) {
  lineBreak_ = m;
  setNeedsDisplay();
}
void Label::setNumberOfLines(int n) {
  // Negative counts become 0, which means any number of lines: textRectForBounds limits the height
  // just for counts above 0.
  lines_ = std::max(0, n);
  setNeedsDisplay();
}
void Label::setShadowColor(std::optional<pf::gfx::Color> c) {
  shadowColor_ = c;
  setNeedsDisplay();
}
void Label::setShadowOffset(Size s) {
  shadowOffset_ = s;
  setNeedsDisplay();
}
void Label::setAdjustsFontSizeToFitWidth(bool v) {
  adjustsFontSize_ = v;
  setNeedsDisplay();
}
void Label::setMinimumFontSize(double size) {
  minimumFontSize_ = std::max(0.0, size);
  setNeedsDisplay();
}

// Shrinks the font one point at a time until the text fits or the floor is reached, and only for
// one-line labels with the option on. From 8.5 with a floor of 6 it tries 7.5, 6.5 and then 6. At
// the floor the text may still be too wide, and drawing has to cut it.
pf::gfx::FontRef Label::fontForWidth(double width) const {
  if (!adjustsFontSize_ || lines_ != 1 || text_.empty() || width <= 0) return font_;
  const double floor = minimumFontSize_ > 0 ? minimumFontSize_ : kDefaultMinimumFontSize;
  auto font = font_;
  double size = font_->pointSize();
  while (pf::gfx::sizeWithFont(text_, *font).width > width && size > floor) {
    size = std::max(floor, size - 1);
    font = font_->withSize(size);
  }
  return font;
}

pf::gfx::FontRef Label::displayFont() const { return fontForWidth(bounds().size.width); }

Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const {
  if (text_.empty()) return Rect(bounds.origin, Size{0, 0});
  auto font = fontForWidth(bounds.size.width);
  const double lineHeight = font->lineHeight();
  Size s;
  if (numberOfLines == 1) {
    s = pf::gfx::sizeWithFont(text_, *font);
    // A text with line breaks still shows one line.
    s.height = lineHeight;
  } else {
    double maxHeight = bounds.size.height > 0 ? bounds.size.height : kHuge;
    // The small extra keeps rounding from losing the last line: two lines of height 20 allow
    // 40.01.
    if (numberOfLines > 0) maxHeight = std::min(maxHeight, numberOfLines * lineHeight + 0.01);
    const double width = bounds.size.width > 0 ? bounds.size.width : kHuge;
    const auto mode = lineBreak_ == pf::gfx::LineBreakMode::CharacterWrap ? lineBreak_
                                                                          : pf::gfx::LineBreakMode::WordWrap;
    s = pf::gfx::sizeWithFont(text_, *font, Size{width, maxHeight}, mode);
  }
  if (bounds.size.width > 0) s.width = std::min(s.width, bounds.size.width);
  // Rounded up so that a label sized from this has room for fractional text: 50.2 becomes 51.
  return Rect(bounds.origin, Size{std::ceil(s.width), std::ceil(s.height)});
}

Size Label::sizeThatFits(Size size) const {
  // The height of 0 lifts the height limit, so the width and the line count alone constrain the
  // result.
  Rect r = textRectForBounds(Rect(0, 0, size.width > 0 ? size.width : 0, 0), lines_);
  // An unconstrained one-line label measures its whole text.
  if (lines_ == 1 && size.width <= 0) r = textRectForBounds(Rect(0, 0, 0, 0), 1);
  return r.size;
}

void Label::drawTextInRect(pf::gfx::BitmapContext& ctx, const Rect& rect) {
  if (text_.empty()) return;
  auto font = fontForWidth(rect.size.width);
  const double lineHeight = font->lineHeight();
  Rect textRect = textRectForBounds(rect, lines_);
  // Text is centred vertically in the label; the width is the label's own.
  double height = std::max(lineHeight, textRect.size.height);
  if (lines_ == 1) height = lineHeight;
  // Cuts the text block to the label but not below one line. With a label height of 44 and one
  // line of 20, drawing starts (44 - 20) / 2 = 12 below the top. In a label of height 16 the
  // offset is -2, so the line stays centred and is clipped at both edges.
  height = std::min(height, std::max(rect.size.height, lineHeight));
  Rect drawRect(rect.origin.x, rect.origin.y + std::round((rect.size.height - height) / 2), rect.size.width,
                height + 0.01);
  pf::gfx::Color color = textColor_;
  if (highlighted_ && highlightedTextColor_) color = *highlightedTextColor_;
  // Applied after the highlight colour is chosen, so it dims either one: an alpha of 0.5 becomes
  // 0.22. The shadow colour is not dimmed.
  if (!enabled_) color = color.withAlpha(color.a * 0.44);
  auto mode = lineBreak_;
  // The wrapping modes would move words to a second line that a one-line label has no room for, so
  // they clip instead.
  if (lines_ == 1 && (mode == pf::gfx::LineBreakMode::WordWrap || mode == pf::gfx::LineBreakMode::CharacterWrap))
    mode = pf::gfx::LineBreakMode::Clip;
  ctx.saveGState();
  ctx.clipToRect(rect);
  // Drawn before the text so that the text covers it. The clip above holds for both, so a shadow
  // offset past the label's edge is cut off.
  if (shadowColor_) {
    Rect shadowRect = drawRect.offsetBy(shadowOffset_.width, shadowOffset_.height);
    pf::gfx::drawText(ctx, text_, shadowRect, *font, mode, alignment_, *shadowColor_);
  }
  pf::gfx::drawText(ctx, text_, drawRect, *font, mode, alignment_, color);
  ctx.restoreGState();
}

void Label::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) { drawTextInRect(ctx, bounds()); }

}  // namespace pf::ui

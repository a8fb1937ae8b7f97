#pragma once
// A label: read-only text in one font and colour, on one or more lines, with
// alignment, line-break and truncation modes, an optional shadow and
// shrinking to fit the width. Sizes come from pf::gfx text measuring. A
// label takes no touches by default.

#include <memory>
#include <optional>
#include <string>

#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/View.h"

namespace pf::ui {

class Label : public View {
 public:
  Label();
  explicit Label(const pf::gfx::Rect& frame);
  ~Label() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Never null: setting null restores the system font of 17 points.
  const pf::gfx::FontRef& font() const { return font_; }
  void setFont(pf::gfx::FontRef font);
  pf::gfx::Color textColor() const { return textColor_; }
  void setTextColor(pf::gfx::Color c);
  std::optional<pf::gfx::Color> highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<pf::gfx::Color> c);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  pf::gfx::TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(pf::gfx::TextAlignment a);
  pf::gfx::LineBreakMode lineBreakMode() const { return lineBreak_; }
  void setLineBreakMode(pf::gfx::LineBreakMode m);
  // 0: as many lines as needed.
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n);
  // Absent: no shadow.
  std::optional<pf::gfx::Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<pf::gfx::Color> c);
  pf::gfx::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(pf::gfx::Size s);
  // On one-line labels: the font shrinks, down to the minimum size, until the text fits the width.
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool v);
  double minimumFontSize() const { return minimumFontSize_; }
  void setMinimumFontSize(double size);

  // The font the text is drawn with in the current bounds (after shrinking).
  pf::gfx::FontRef displayFont() const;
  // The rectangle the text takes in the bounds for a number of lines (0: no limit).
  virtual pf::gfx::Rect textRectForBounds(const pf::gfx::Rect& bounds, int numberOfLines) const;
  virtual void drawTextInRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect);

  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  pf::gfx::FontRef fontForWidth(double width) const;
  std::string text_;
  pf::gfx::FontRef font_;
  pf::gfx::Color textColor_ = pf::gfx::Color::black();
  std::optional<pf::gfx::Color> highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  pf::gfx::TextAlignment alignment_ = pf::gfx::TextAlignment::Left;
  pf::gfx::LineBreakMode lineBreak_ = pf::gfx::LineBreakMode::TruncateTail;
  int lines_ = 1;
  std::optional<pf::gfx::Color> shadowColor_;
  pf::gfx::Size shadowOffset_{0, -1};
  bool adjustsFontSize_ = false;
  double minimumFontSize_ = 0;
};

}  // namespace pf::ui

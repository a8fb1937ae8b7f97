#pragma once
// The paragraph style of a styled run, turned into the text layouter's
// paragraph style by createCTParagraphStyle(). Alignment and line-break mode
// use the layouter's numbering (pf::gfx::TextAlignment, LineBreakMode).

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/core/Object.h"

namespace pf::gfx {
struct ParagraphStyle;
}

class NRCoreTextParagraphStyle : public pf::core::Object {
 public:
  // The defaults: everything 0, the minimum line height of the current text
  // size, natural alignment (4), natural writing direction (-1), lines broken
  // between any two characters (1), no tab stops.
  NRCoreTextParagraphStyle();
  static std::shared_ptr<NRCoreTextParagraphStyle> defaultParagraphStyle();

  double firstLineIndent() const { return firstLineIndent_; }
  void setFirstLineIndent(double v) { firstLineIndent_ = v; }
  double defaultTabInterval() const { return defaultTabInterval_; }
  void setDefaultTabInterval(double v) { defaultTabInterval_ = v; }
  double paragraphSpacingBefore() const { return paragraphSpacingBefore_; }
  void setParagraphSpacingBefore(double v) { paragraphSpacingBefore_ = v; }
  double paragraphSpacing() const { return paragraphSpacing_; }
  void setParagraphSpacing(double v) { paragraphSpacing_ = v; }
  double headIndent() const { return headIndent_; }
  void setHeadIndent(double v) { headIndent_ = v; }
  double lineHeightMultiple() const { return lineHeightMultiple_; }
  void setLineHeightMultiple(double v) { lineHeightMultiple_ = v; }
  double minimumLineHeight() const { return minimumLineHeight_; }
  void setMinimumLineHeight(double v) { minimumLineHeight_ = v; }
  double maximumLineHeight() const { return maximumLineHeight_; }
  void setMaximumLineHeight(double v) { maximumLineHeight_ = v; }
  double lineLeading() const { return lineLeading_; }
  void setLineLeading(double v) { lineLeading_ = v; }
  std::uint8_t textAlignment() const { return textAlignment_; }
  void setTextAlignment(std::uint8_t v) { textAlignment_ = v; }
  std::int8_t writingDirection() const { return writingDirection_; }
  void setWritingDirection(std::int8_t v) { writingDirection_ = v; }
  std::uint8_t lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(std::uint8_t v) { lineBreakMode_ = v; }
  // Tab stop positions in points; the style keeps its own copy.
  const std::vector<double>& tabStops() const { return tabStops_; }
  void setTabStops(std::vector<double> stops) { tabStops_ = std::move(stops); }

  // A new style with every field, tab stops included.
  std::shared_ptr<NRCoreTextParagraphStyle> copy() const;

  // The layouter's paragraph style with all thirteen settings. Paragraph
  // spacing and spacing before are multiplied by the line-height multiple
  // when that is neither 0 nor 1.
  std::shared_ptr<const pf::gfx::ParagraphStyle> createCTParagraphStyle() const;

 private:
  double firstLineIndent_ = 0;
  double defaultTabInterval_ = 0;
  double paragraphSpacingBefore_ = 0;
  double paragraphSpacing_ = 0;
  double headIndent_ = 0;
  double lineHeightMultiple_ = 0;
  double minimumLineHeight_ = 0;
  double maximumLineHeight_ = 0;
  double lineLeading_ = 0;
  std::uint8_t textAlignment_ = 4;
  std::int8_t writingDirection_ = -1;
  std::uint8_t lineBreakMode_ = 1;
  std::vector<double> tabStops_;
};

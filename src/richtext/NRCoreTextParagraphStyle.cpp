/*
 * Holds the settings of a paragraph and converts them into the pf::gfx::ParagraphStyle that text
 * attributes carry. The minimum line height starts from NRRichTextConfig, read when the object is
 * constructed.
 */
#include "richtext/NRCoreTextParagraphStyle.h"

#include "pf/gfx/AttributedString.h"
#include "richtext/NRRichTextConfig.h"

NRCoreTextParagraphStyle::NRCoreTextParagraphStyle()
    : minimumLineHeight_(NRRichTextConfig::minimumLineHeight()) {}

std::shared_ptr<NRCoreTextParagraphStyle> NRCoreTextParagraphStyle::defaultParagraphStyle() {
  return std::make_shared<NRCoreTextParagraphStyle>();
}

std::shared_ptr<NRCoreTextParagraphStyle> NRCoreTextParagraphStyle::copy() const {
  return std::make_shared<NRCoreTextParagraphStyle>(*this);
}

std::shared_ptr<const pf::gfx::ParagraphStyle> NRCoreTextParagraphStyle::createCTParagraphStyle() const {
  auto s = std::make_shared<pf::gfx::ParagraphStyle>();
  double spacing = paragraphSpacing_;
  double spacingBefore = paragraphSpacingBefore_;
  // Paragraph spacing grows with the line height multiple: 10 at a multiple of 1.5 becomes 15. A
  // multiple of 0 is left out, as it would wipe out the spacing.
  if (lineHeightMultiple_ != 0 && lineHeightMultiple_ != 1) {
    spacing *= lineHeightMultiple_;
    spacingBefore *= lineHeightMultiple_;
  }
  // Alignments above 4 become 4, and line break modes above 5 become 1 below, so the casts get no
  // larger number.
  s->alignment = static_cast<pf::gfx::TextAlignment>(textAlignment_ <= 4 ? textAlignment_ : 4);
  s->firstLineHeadIndent = firstLineIndent_;
  s->defaultTabInterval = defaultTabInterval_;
  s->tabStops = tabStops_;
  s->paragraphSpacing = spacing;
  s->paragraphSpacingBefore = spacingBefore;
  s->headIndent = headIndent_;
  s->baseWritingDirection = writingDirection_;
  s->lineHeightMultiple = lineHeightMultiple_;
  s->minimumLineHeight = minimumLineHeight_;
  s->maximumLineHeight = maximumLineHeight_;
  s->lineSpacing = lineLeading_;
  s->lineBreakMode = static_cast<pf::gfx::LineBreakMode>(lineBreakMode_ <= 5 ? lineBreakMode_ : 1);
  return s;
}

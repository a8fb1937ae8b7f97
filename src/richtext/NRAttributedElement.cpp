/*
 * Builds the attributed string of one run, which is either styled text or an attachment.
 * attributedString() picks the characters and attributesDictionary() gathers what goes with them:
 * font, tap targets, colours and paragraph style. An attachment wins over both text and font.
 * Fonts go through a map that an element shares with its copies, so a key found once is not
 * matched again.
 */
#include "richtext/NRAttributedElement.h"

#include "pf/core/Identifiers.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "richtext/NRCoreTextFontDescriptor.h"
#include "richtext/NRCoreTextParagraphStyle.h"
#include "richtext/NRTextAttachment.h"

namespace {
constexpr const char* kObjectReplacementCharacter = "\xEF\xBF\xBC";  // U+FFFC
}

NRAttributedElement::NRAttributedElement() = default;
NRAttributedElement::~NRAttributedElement() = default;

// Keeps a private copy, so later changes to the caller's descriptor do not reach this run.
void NRAttributedElement::setFontDescriptor(const std::shared_ptr<const NRCoreTextFontDescriptor>& descriptor) {
  fontDescriptor_ = descriptor ? descriptor->copy() : nullptr;
}

void NRAttributedElement::setParagraphStyle(const std::shared_ptr<const NRCoreTextParagraphStyle>& style) {
  paragraphStyle_ = style ? style->copy() : nullptr;
}

const std::shared_ptr<NRRunFontCache>& NRAttributedElement::fontCache() const {
  if (!fontCache_) fontCache_ = std::make_shared<NRRunFontCache>();
  return fontCache_;
}

// Carries over the style only: text, attachment and the link, topic and user targets are left
// behind.
std::shared_ptr<NRAttributedElement> NRAttributedElement::copy() const {
  auto c = std::make_shared<NRAttributedElement>();
  c->setFontDescriptor(fontDescriptor_);
  c->setParagraphStyle(paragraphStyle_);
  c->underlineStyle_ = underlineStyle_;
  c->textColor_ = textColor_;
  c->backgroundColor_ = backgroundColor_;
  // Calling fontCache() makes the map if there is none yet. Copying a null member would let the
  // two elements each make their own later.
  c->fontCache_ = fontCache();
  return c;
}

pf::gfx::TextAttributes NRAttributedElement::attributesDictionary() const {
  pf::gfx::TextAttributes a;
  if (textAttachment_) {
    a.attachment = textAttachment_->runMetrics();
    a.custom[kNRTextAttachmentAttribute] = pf::core::Value(textAttachment_);
    a.custom[kNRAttachmentParagraphSpacingAttribute] = paragraphStyle_ ? paragraphStyle_->paragraphSpacing() : 0.0;
  } else if (fontDescriptor_) {
    NRRunFontCache& fonts = *fontCache();
    const std::string& key = fontDescriptor_->cacheKey();
    auto it = fonts.find(key);
    if (it != fonts.end()) {
      a.font = it->second;
    } else if (auto font = fontDescriptor_->newMatchingFont()) {
      // A null font is not stored, so the next call tries again. emplace copies the pointer, hence
      // the move only afterwards.
      fonts.emplace(key, font);
      a.font = std::move(font);
    }
  }

  bool tapTarget = false;
  if (link_) {
    a.custom[kNRLinkAttribute] = *link_;
    tapTarget = true;
  }
  if (topic_) {
    a.custom[kNRTopicAttribute] = *topic_;
    tapTarget = true;
  }
  if (peltoId_) {
    a.custom[kNRUserAttribute] = *peltoId_;
    tapTarget = true;
  }
  // One identifier per run: every glyph run of a wrapped link, topic or
  // mention carries the same one, and no two runs share one.
  if (tapTarget) a.custom[kNRGUIDAttribute] = pf::core::makeUuidString();

  a.underlineStyle = underlineStyle_;
  a.foregroundColor = textColor_;
  a.backgroundColor = backgroundColor_;
  if (paragraphStyle_) a.paragraphStyle = paragraphStyle_->createCTParagraphStyle();
  return a;
}

pf::gfx::AttributedString NRAttributedElement::attributedString() const {
  // The attachment needs one character to carry its attributes; a text set as well is ignored.
  if (textAttachment_) return pf::gfx::AttributedString(kObjectReplacementCharacter, attributesDictionary());
  return pf::gfx::AttributedString(text_.value_or(std::string()), attributesDictionary());
}

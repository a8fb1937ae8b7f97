#pragma once
// One styled run of message text: its font, paragraph style, colours, text,
// tap target (link, topic or account id) or inline picture, turned into text
// attributes for the layouter.
//
// Tap targets and attachments are written as custom attributes under the keys
// below; font, colours, underline, paragraph style and the attachment's box
// use the layouter's own attributes (the background colour is the layouter's
// background colour).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/gfx/Color.h"

namespace pf::gfx {
class AttributedString;
class Font;
struct TextAttributes;
}  // namespace pf::gfx
class NRCoreTextFontDescriptor;
class NRCoreTextParagraphStyle;
class NRTextAttachment;

inline constexpr const char* kNRLinkAttribute = "DTLink";             // string: the link URL
inline constexpr const char* kNRTopicAttribute = "DTTopic";           // string: the topic text
inline constexpr const char* kNRUserAttribute = "DTUser";             // string: the account id
inline constexpr const char* kNRGUIDAttribute = "DTGUID";             // string: one per run with a tap target
inline constexpr const char* kNRTextAttachmentAttribute = "DTTextAttachment";  // object: NRTextAttachment
inline constexpr const char* kNRAttachmentParagraphSpacingAttribute = "DTAttachmentParagraphSpacing";  // number

// Fonts already made during one build, keyed by the descriptor's cache key.
using NRRunFontCache = std::map<std::string, std::shared_ptr<const pf::gfx::Font>, std::less<>>;

class NRAttributedElement : public pf::core::Object {
 public:
  NRAttributedElement();
  ~NRAttributedElement() override;

  // Setters of the descriptor and the paragraph style keep copies.
  const std::shared_ptr<NRCoreTextFontDescriptor>& fontDescriptor() const { return fontDescriptor_; }
  void setFontDescriptor(const std::shared_ptr<const NRCoreTextFontDescriptor>& descriptor);
  const std::shared_ptr<NRCoreTextParagraphStyle>& paragraphStyle() const { return paragraphStyle_; }
  void setParagraphStyle(const std::shared_ptr<const NRCoreTextParagraphStyle>& style);

  const std::optional<pf::gfx::Color>& textColor() const { return textColor_; }
  void setTextColor(std::optional<pf::gfx::Color> color) { textColor_ = color; }
  const std::optional<pf::gfx::Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<pf::gfx::Color> color) { backgroundColor_ = color; }
  int underlineStyle() const { return underlineStyle_; }
  void setUnderlineStyle(int style) { underlineStyle_ = style; }

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text) { text_ = std::move(text); }
  const std::optional<std::string>& link() const { return link_; }
  void setLink(std::optional<std::string> url) { link_ = std::move(url); }
  const std::optional<std::string>& topic() const { return topic_; }
  void setTopic(std::optional<std::string> topic) { topic_ = std::move(topic); }
  const std::optional<std::string>& peltoId() const { return peltoId_; }
  void setPeltoId(std::optional<std::string> id) { peltoId_ = std::move(id); }
  const std::shared_ptr<NRTextAttachment>& textAttachment() const { return textAttachment_; }
  void setTextAttachment(std::shared_ptr<NRTextAttachment> attachment) { textAttachment_ = std::move(attachment); }

  // Made on first read; shared by this run and all its copies.
  const std::shared_ptr<NRRunFontCache>& fontCache() const;
  void setFontCache(std::shared_ptr<NRRunFontCache> cache) { fontCache_ = std::move(cache); }

  // A new run with the font, paragraph style, underline style, colours and
  // font cache of this one, but no text, tap target or attachment.
  std::shared_ptr<NRAttributedElement> copy() const;

  // The attributes of the run. An attachment run reserves the attachment's
  // box and carries the attachment and the paragraph spacing; a text run
  // carries its font (made once per distinct descriptor, left out when none
  // can be made). Each tap target is written with a fresh GUID; then the
  // underline when not 0, the colours when set and the paragraph style.
  pf::gfx::TextAttributes attributesDictionary() const;

  // U+FFFC with the run's attributes when it has an attachment, else its
  // text (empty when absent) with them.
  pf::gfx::AttributedString attributedString() const;

 private:
  std::shared_ptr<NRCoreTextFontDescriptor> fontDescriptor_;
  std::shared_ptr<NRCoreTextParagraphStyle> paragraphStyle_;
  std::optional<pf::gfx::Color> textColor_;
  std::optional<pf::gfx::Color> backgroundColor_;
  int underlineStyle_ = 0;
  std::optional<std::string> text_;
  std::optional<std::string> link_;
  std::optional<std::string> topic_;
  std::optional<std::string> peltoId_;
  std::shared_ptr<NRTextAttachment> textAttachment_;
  mutable std::shared_ptr<NRRunFontCache> fontCache_;
};

#include "richtext/NRAttributedString.h"

#include <optional>
#include <string>
#include <string_view>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/core/Identifiers.h"
#include "pf/gfx/Font.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRCoreTextFontDescriptor.h"
#include "richtext/NRCoreTextParagraphStyle.h"
#include "richtext/NRFaceIconManager.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRTextAttachment.h"

namespace {

bool isNewline(char16_t c) {
  return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Whether the text is a well-formed URL reference: printable ASCII from the
// URL character set only, every '%' followed by two hex digits, at most one
// '#'.
bool isValidURL(std::string_view s) {
  if (s.empty()) return false;
  constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
  auto isHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  int hashes = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
      i += 2;
      continue;
    }
    if (kAllowed.find(c) == std::string_view::npos) return false;
    if (c == '#' && ++hashes > 1) return false;
  }
  return true;
}

std::shared_ptr<NRTextAttachment> makeAttachment(std::shared_ptr<const pf::gfx::Image> picture, double side) {
  auto a = std::make_shared<NRTextAttachment>();
  a->setContentType(NRTextAttachment::kContentTypeImage);
  a->setOriginalSize(picture ? picture->size() : pf::gfx::Size{side, side});
  a->setDisplaySize({side, side});
  a->setContents(std::move(picture));
  return a;
}

std::shared_ptr<const pf::gfx::Image> emoticonPicture(const std::optional<std::string>& key) {
  if (!key) return nullptr;
  auto name = NRFaceIconManager::sharedInstance().getImageNameByKey(*key);
  return name ? pf::gfx::imageNamed(*name) : nullptr;
}

// The element's text with every line break turned into a blank, in UTF-16:
// the run's text (UTF-8 decoding never leaves a lone surrogate, so this is
// also what its UTF-8 form turns back into). False for an
// absent or empty text.
bool joinedUtf16(const std::optional<std::string>& text, std::u16string& out) {
  if (!text || text->empty()) return false;
  out = pf::gfx::toUTF16(*text);
  for (char16_t& c : out)
    if (isNewline(c)) c = u' ';
  return true;
}

// What every run of one build shares: the fonts by size, the one paragraph
// style and the style of the text type.
struct RunStyles {
  explicit RunStyles(const NRMsgTextStyle& s) : style(s) {
    NRCoreTextParagraphStyle base;
    if (style.paragraphMinimumLineHeight) base.setMinimumLineHeight(*style.paragraphMinimumLineHeight);
    paragraph = base.createCTParagraphStyle();
    paragraphSpacing = base.paragraphSpacing();
    baseFont = fontOfSize(style.baseSize);
  }

  // The base font at another size, as a run's copied and resized descriptor
  // makes it (none when the size is not positive).
  static std::shared_ptr<const pf::gfx::Font> fontOfSize(double size) {
    NRCoreTextFontDescriptor d;
    d.setPointSize(size);
    d.setFontFamily(NRTag::kFontFamily);
    d.setBoldTrait(false);
    return d.newMatchingFont();
  }

  const NRMsgTextStyle& style;
  std::shared_ptr<const pf::gfx::ParagraphStyle> paragraph;
  double paragraphSpacing = 0;
  std::shared_ptr<const pf::gfx::Font> baseFont;
};

// The attributes NRAttributedElement::attributesDictionary gives a text run
// in the base style with this font and colours and no tap target.
pf::gfx::TextAttributes textAttributes(const RunStyles& styles, std::shared_ptr<const pf::gfx::Font> font,
                                       const std::optional<pf::gfx::Color>& color,
                                       const std::optional<pf::gfx::Color>& background = std::nullopt) {
  pf::gfx::TextAttributes a;
  a.font = std::move(font);
  a.foregroundColor = color;
  a.backgroundColor = background;
  a.paragraphStyle = styles.paragraph;
  return a;
}

void setTapTarget(pf::gfx::TextAttributes& a, const char* key, std::string value) {
  a.custom[key] = std::move(value);
  a.custom[kNRGUIDAttribute] = pf::core::makeUuidString();
}

}  // namespace

// Each element gives one run in the base style (base font, paragraph style
// and plain colour) changed as its type asks; the runs take their attributes
// as NRAttributedElement::attributesDictionary writes them, but are built
// directly, with the fonts and the paragraph style made once per build.
std::shared_ptr<pf::gfx::AttributedString> NRTag::initWithElementArray(const NRElementList* elements, int textType) {
  if (!elements) return nullptr;

  const NRMsgTextStyle style = NRMsgTextStyle::forTextType(textType);
  const RunStyles styles(style);
  std::shared_ptr<const pf::gfx::Font> timeFont, tagFont;

  pf::gfx::AttributedString result;
  std::u16string text;
  auto appendText = [&](const pf::gfx::TextAttributes& a) {
    result.append(pf::gfx::AttributedString(std::move(text), a));
    text.clear();
  };
  auto appendAttachment = [&](std::shared_ptr<const pf::gfx::Image> picture) {
    auto attachment = makeAttachment(std::move(picture), style.attachmentSide);
    pf::gfx::TextAttributes a;
    a.attachment = attachment->runMetrics();
    a.custom[kNRTextAttachmentAttribute] = pf::core::Value(attachment);
    a.custom[kNRAttachmentParagraphSpacingAttribute] = styles.paragraphSpacing;
    a.foregroundColor = style.plainColor;
    a.paragraphStyle = styles.paragraph;
    result.append(pf::gfx::AttributedString(std::u16string(1, u'\uFFFC'), a));
  };

  for (const auto& element : *elements) {
    if (!element) continue;
    switch (element->type()) {
      case NRElementTypeText:
        if (joinedUtf16(element->text(), text)) appendText(textAttributes(styles, styles.baseFont, style.plainColor));
        break;
      case NRElementTypeLink:
        if (joinedUtf16(element->text(), text)) {
          auto a = textAttributes(styles, styles.baseFont, style.linkColor);
          std::string url = pf::gfx::toUTF8(text);
          if (isValidURL(url)) setTapTarget(a, kNRLinkAttribute, std::move(url));
          appendText(a);
        }
        break;
      case NRElementTypeMention:
      case kElementAuthor:
        if (joinedUtf16(element->text(), text)) {
          auto a = textAttributes(styles, styles.baseFont, style.linkColor);
          if (const auto& id = element->pelToId()) setTapTarget(a, kNRUserAttribute, *id);
          appendText(a);
        }
        break;
      case NRElementTypeTopic:
      case NRElementTypeWallTopic:
        if (joinedUtf16(element->text(), text)) {
          auto a = textAttributes(styles, styles.baseFont, style.topicColor);
          setTapTarget(a, kNRTopicAttribute, pf::gfx::toUTF8(text));
          appendText(a);
        }
        break;
      case NRElementTypeEmoticon: {
        std::u16string key;
        appendAttachment(joinedUtf16(element->text(), key) ? emoticonPicture(pf::gfx::toUTF8(key)) : nullptr);
        break;
      }
      case NRElementTypeImage: {
        std::u16string name;
        appendAttachment(joinedUtf16(element->text(), name) ? pf::gfx::imageNamed(pf::gfx::toUTF8(name)) : nullptr);
        break;
      }
      case kElementLineBreak:
        text = u"\n";
        appendText(textAttributes(styles, styles.baseFont, style.plainColor));
        break;
      case kElementPostTime:
        if (joinedUtf16(element->text(), text)) {
          if (!timeFont) timeFont = RunStyles::fontOfSize(style.timeSize);
          appendText(textAttributes(styles, timeFont, style.timeColor));
        }
        break;
      case kElementKindTag:
        if (joinedUtf16(element->text(), text)) {
          if (!tagFont) tagFont = RunStyles::fontOfSize(style.tagSize);
          appendText(textAttributes(styles, tagFont, style.tagColor, pf::gfx::Color::darkGray()));
        }
        break;
      default:
        break;  // an empty run
    }
  }
  return std::make_shared<pf::gfx::AttributedString>(std::move(result));
}

#include "richtext/NRAttributedString.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/core/Identifiers.h"
#include "pf/core/Unicode.h"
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

// The element's text with every line break turned into a blank, in UTF-16
// (into `out`, whose room is reused): the run's text (UTF-8 decoding never
// leaves a lone surrogate, so this is also what its UTF-8 form turns back
// into). False for an absent or empty text.
bool joinedUtf16(const std::optional<std::string>& text, std::u16string& out) {
  out.clear();
  if (!text || text->empty()) return false;
  const std::string_view s = *text;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = pf::core::decodeUtf8(s, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(isNewline(static_cast<char16_t>(cp)) ? u' ' : static_cast<char16_t>(cp));
    }
  }
  return true;
}

// The base font at another size, as a run's copied and resized descriptor
// makes it.
NRCoreTextFontDescriptor descriptorOfSize(double size) {
  NRCoreTextFontDescriptor d;
  d.setPointSize(size);
  d.setFontFamily(NRTag::kFontFamily);
  d.setBoldTrait(false);
  return d;
}

// The attributes NRAttributedElement::attributesDictionary gives a text run
// in the base style with this font and colours and no tap target.
pf::gfx::TextAttributes textAttributes(const std::shared_ptr<const pf::gfx::ParagraphStyle>& paragraph,
                                       std::shared_ptr<const pf::gfx::Font> font,
                                       const std::optional<pf::gfx::Color>& color,
                                       const std::optional<pf::gfx::Color>& background = std::nullopt) {
  pf::gfx::TextAttributes a;
  a.font = std::move(font);
  a.foregroundColor = color;
  a.backgroundColor = background;
  a.paragraphStyle = paragraph;
  return a;
}

// What every build of one text style shares: the base font (its descriptor's
// key made once), the one paragraph style, and the attributes of the runs
// without a tap target in the plain and in the link colour. Immutable once
// made, so builds on any thread share it (attributes are never changed in
// place: a string's edits copy them).
struct SharedRunStyles {
  NRMsgTextStyle style;
  NRCoreTextFontDescriptor baseDescriptor;
  std::shared_ptr<const pf::gfx::Font> baseFont;
  std::shared_ptr<const pf::gfx::ParagraphStyle> paragraph;
  double paragraphSpacing = 0;
  pf::gfx::TextAttributesRef plain;
  pf::gfx::TextAttributesRef linkWithoutTarget;
};

std::shared_ptr<const SharedRunStyles> makeSharedRunStyles(const NRMsgTextStyle& style,
                                                           std::shared_ptr<const pf::gfx::Font> baseFont) {
  auto s = std::make_shared<SharedRunStyles>();
  s->style = style;
  s->baseDescriptor = descriptorOfSize(style.baseSize);
  s->baseDescriptor.cacheKey();  // made now: later builds only read it
  s->baseFont = std::move(baseFont);
  NRCoreTextParagraphStyle base;
  if (style.paragraphMinimumLineHeight) base.setMinimumLineHeight(*style.paragraphMinimumLineHeight);
  s->paragraph = base.createCTParagraphStyle();
  s->paragraphSpacing = base.paragraphSpacing();
  s->plain = std::make_shared<const pf::gfx::TextAttributes>(textAttributes(s->paragraph, s->baseFont, style.plainColor));
  s->linkWithoutTarget =
      std::make_shared<const pf::gfx::TextAttributes>(textAttributes(s->paragraph, s->baseFont, style.linkColor));
  return s;
}

// The shared styles of the text style. Every build still asks the font
// cache for its base font (so the cache keeps it, as it keeps every font a
// build uses); a cache that gives another font object than the one shared
// makes the styles anew.
std::shared_ptr<const SharedRunStyles> sharedRunStyles(const NRMsgTextStyle& style) {
  // Both live for the process: a build on another thread may still run
  // while the program ends.
  static std::mutex& mutex = *new std::mutex;
  static auto& known = *new std::vector<std::shared_ptr<const SharedRunStyles>>;  // a few text types at a few sizes
  std::shared_ptr<const SharedRunStyles> found;
  {
    std::lock_guard guard(mutex);
    for (const auto& k : known)
      if (k->style == style) found = k;
  }
  std::shared_ptr<const pf::gfx::Font> font =
      found ? found->baseDescriptor.newMatchingFont() : descriptorOfSize(style.baseSize).newMatchingFont();
  if (found && found->baseFont == font) return found;
  auto made = makeSharedRunStyles(style, std::move(font));
  std::lock_guard guard(mutex);
  for (auto& k : known)
    if (k->style == style) {
      k = made;
      return made;
    }
  if (known.size() >= 32) known.clear();
  known.push_back(made);
  return made;
}

void setTapTarget(pf::gfx::TextAttributes& a, const char* key, std::string value) {
  a.custom[key] = std::move(value);
  a.custom[kNRGUIDAttribute] = pf::core::makeUuidString();
}

}  // namespace

// Each element gives one run in the base style (base font, paragraph style
// and plain colour) changed as its type asks; the runs take their attributes
// as NRAttributedElement::attributesDictionary writes them, but are built
// directly: the fonts, the paragraph style and the attributes of runs without
// a tap target are made once per text style and shared by its builds, and
// the text is built in buffers this thread reuses, then copied at its size.
std::shared_ptr<pf::gfx::AttributedString> NRTag::initWithElementArray(const NRElementList* elements, int textType) {
  if (!elements) return nullptr;

  const NRMsgTextStyle style = NRMsgTextStyle::forTextType(textType);
  const std::shared_ptr<const SharedRunStyles> styles = sharedRunStyles(style);
  std::shared_ptr<const pf::gfx::Font> timeFont, tagFont;

  static thread_local pf::gfx::AttributedString result;
  static thread_local std::u16string text;
  result.clear();
  auto appendText = [&](pf::gfx::TextAttributesRef a) { result.append(std::u16string_view(text), std::move(a)); };
  auto appendStyled = [&](pf::gfx::TextAttributes a) {
    appendText(std::make_shared<const pf::gfx::TextAttributes>(std::move(a)));
  };
  auto appendAttachment = [&](std::shared_ptr<const pf::gfx::Image> picture) {
    auto attachment = makeAttachment(std::move(picture), style.attachmentSide);
    pf::gfx::TextAttributes a;
    a.attachment = attachment->runMetrics();
    a.custom[kNRTextAttachmentAttribute] = pf::core::Value(attachment);
    a.custom[kNRAttachmentParagraphSpacingAttribute] = styles->paragraphSpacing;
    a.foregroundColor = style.plainColor;
    a.paragraphStyle = styles->paragraph;
    result.append(std::u16string_view(u"\uFFFC"), std::make_shared<const pf::gfx::TextAttributes>(std::move(a)));
  };

  for (const auto& element : *elements) {
    if (!element) continue;
    switch (element->type()) {
      case NRElementTypeText:
        if (joinedUtf16(element->text(), text)) appendText(styles->plain);
        break;
      case NRElementTypeLink:
        if (joinedUtf16(element->text(), text)) {
          std::string url = pf::gfx::toUTF8(text);
          if (isValidURL(url)) {
            auto a = textAttributes(styles->paragraph, styles->baseFont, style.linkColor);
            setTapTarget(a, kNRLinkAttribute, std::move(url));
            appendStyled(std::move(a));
          } else {
            appendText(styles->linkWithoutTarget);
          }
        }
        break;
      case NRElementTypeMention:
      case kElementAuthor:
        if (joinedUtf16(element->text(), text)) {
          if (const auto& id = element->pelToId()) {
            auto a = textAttributes(styles->paragraph, styles->baseFont, style.linkColor);
            setTapTarget(a, kNRUserAttribute, *id);
            appendStyled(std::move(a));
          } else {
            appendText(styles->linkWithoutTarget);
          }
        }
        break;
      case NRElementTypeTopic:
      case NRElementTypeWallTopic:
        if (joinedUtf16(element->text(), text)) {
          auto a = textAttributes(styles->paragraph, styles->baseFont, style.topicColor);
          setTapTarget(a, kNRTopicAttribute, pf::gfx::toUTF8(text));
          appendStyled(std::move(a));
        }
        break;
      case NRElementTypeEmoticon: {
        appendAttachment(joinedUtf16(element->text(), text) ? emoticonPicture(pf::gfx::toUTF8(text)) : nullptr);
        break;
      }
      case NRElementTypeImage: {
        appendAttachment(joinedUtf16(element->text(), text) ? pf::gfx::imageNamed(pf::gfx::toUTF8(text)) : nullptr);
        break;
      }
      case kElementLineBreak:
        text.assign(1, u'\n');
        appendText(styles->plain);
        break;
      case kElementPostTime:
        if (joinedUtf16(element->text(), text)) {
          if (!timeFont) timeFont = descriptorOfSize(style.timeSize).newMatchingFont();
          appendStyled(textAttributes(styles->paragraph, timeFont, style.timeColor));
        }
        break;
      case kElementKindTag:
        if (joinedUtf16(element->text(), text)) {
          if (!tagFont) tagFont = descriptorOfSize(style.tagSize).newMatchingFont();
          appendStyled(textAttributes(styles->paragraph, tagFont, style.tagColor, pf::gfx::Color::darkGray()));
        }
        break;
      default:
        break;  // an empty run
    }
  }
  // A copy takes only the room its text and runs need; the buffers stay for
  // the next build.
  auto out = std::make_shared<pf::gfx::AttributedString>(result);
  result.clear();
  return out;
}

#include "richtext/NRAttributedString.h"

#include <optional>
#include <string>
#include <string_view>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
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

// Every line of the text followed by one blank, the last blank dropped:
// "a\nb" gives "a b". Nothing for a text that gives fewer than 2 characters
// before the drop (an absent or empty text).
std::optional<std::string> joinLines(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::u16string in = pf::gfx::toUTF16(*text);
  std::u16string out;
  out.reserve(in.size() + 1);
  for (char16_t c : in) out.push_back(isNewline(c) ? u' ' : c);
  out.push_back(u' ');
  if (out.size() < 2) return std::nullopt;
  out.pop_back();
  return pf::gfx::toUTF8(out);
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

// The base style of every run: base font, base paragraph style, plain colour,
// no background.
void resetToBase(NRAttributedElement& run, const std::shared_ptr<NRCoreTextFontDescriptor>& font,
                 const std::shared_ptr<NRCoreTextParagraphStyle>& paragraph, const NRMsgTextStyle& style) {
  run.setFontDescriptor(font);
  run.setParagraphStyle(paragraph);
  run.setTextColor(style.plainColor);
  run.setBackgroundColor(std::nullopt);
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

}  // namespace

std::shared_ptr<pf::gfx::AttributedString> NRTag::initWithElementArray(const NRElementList* elements, int textType) {
  if (!elements) return nullptr;

  const NRMsgTextStyle style = NRMsgTextStyle::forTextType(textType);

  auto baseFont = std::make_shared<NRCoreTextFontDescriptor>();
  baseFont->setPointSize(style.baseSize);
  baseFont->setFontFamily(kFontFamily);
  baseFont->setBoldTrait(false);

  auto baseParagraph = NRCoreTextParagraphStyle::defaultParagraphStyle();
  if (style.paragraphMinimumLineHeight) baseParagraph->setMinimumLineHeight(*style.paragraphMinimumLineHeight);

  auto current = std::make_shared<NRAttributedElement>();
  resetToBase(*current, baseFont, baseParagraph, style);

  pf::gfx::AttributedString result;
  for (const auto& element : *elements) {
    if (!element) continue;
    current = current->copy();
    NRAttributedElement& run = *current;
    const std::optional<std::string> joined = joinLines(element->text());

    switch (element->type()) {
      case NRElementTypeText:
        run.setText(joined);
        run.setTextColor(style.plainColor);
        break;
      case NRElementTypeLink:
        if (joined && isValidURL(*joined)) run.setLink(joined);
        run.setText(joined);
        run.setTextColor(style.linkColor);
        run.setUnderlineStyle(0);
        break;
      case NRElementTypeMention:
      case kElementAuthor:
        run.setPeltoId(element->pelToId());
        run.setText(joined);
        run.setTextColor(style.linkColor);
        break;
      case NRElementTypeTopic:
      case NRElementTypeWallTopic:
        run.setTopic(joined);
        run.setText(joined);
        run.setTextColor(style.topicColor);
        break;
      case NRElementTypeEmoticon:
        run.setTextAttachment(makeAttachment(emoticonPicture(joined), style.attachmentSide));
        break;
      case NRElementTypeImage:
        run.setTextAttachment(
            makeAttachment(joined ? pf::gfx::imageNamed(*joined) : nullptr, style.attachmentSide));
        break;
      case kElementLineBreak:
        run.setText(std::string("\n"));
        break;
      case kElementPostTime: {
        auto font = run.fontDescriptor()->copy();
        font->setPointSize(style.timeSize);
        run.setFontDescriptor(font);
        run.setText(joined);
        run.setTextColor(style.timeColor);
        break;
      }
      case kElementKindTag: {
        auto font = run.fontDescriptor()->copy();
        font->setPointSize(style.tagSize);
        run.setFontDescriptor(font);
        run.setText(joined);
        run.setTextColor(style.tagColor);
        run.setBackgroundColor(pf::gfx::Color::darkGray());
        break;
      }
      default:
        break;  // an empty run
    }

    result.append(run.attributedString());
    resetToBase(run, baseFont, baseParagraph, style);
  }
  return std::make_shared<pf::gfx::AttributedString>(std::move(result));
}

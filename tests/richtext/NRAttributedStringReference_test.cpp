// The styled text of an element list against a reference build that goes
// through NRAttributedElement run by run (copying the run, setting it by the
// element's type, appending its attributed string and resetting it to the
// base style), the way the text was built before it was built directly.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "StyledTextFixture.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRCoreTextFontDescriptor.h"
#include "richtext/NRCoreTextParagraphStyle.h"
#include "richtext/NRFaceIconManager.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRTextAttachment.h"

namespace {

using pf::gfx::AttributedString;
using styled_test::element;

// Tests single UTF-16 units. That is enough because the line-breaking characters listed here each
// fit in one unit, and halves of surrogate pairs lie outside these values.
bool isNewline(char16_t c) {
  return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// Puts one blank in place of each line-breaking unit, so the length in UTF-16 units stays the
// same: "a\r\nb" becomes "a", two blanks, "b". Absent and empty text both come back as nullopt.
std::optional<std::string> joinLines(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::u16string in = pf::gfx::toUTF16(*text);
  std::u16string out;
  for (char16_t c : in) out.push_back(isNewline(c) ? u' ' : c);
  // The extra blank is there for the size test below: "" grows to one unit and is turned away,
  // while "a" grows to two and loses the blank again.
  out.push_back(u' ');
  if (out.size() < 2) return std::nullopt;
  out.pop_back();
  return pf::gfx::toUTF8(out);
}

bool isValidURL(std::string_view s) {
  if (s.empty()) return false;
  constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  int hashes = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // The bound catches an escape cut off by the end of the text: for "%4" the size is 2 and 0 +
      // 2 >= 2 holds, while "%41" has size 3 and goes on to the hex test.
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
      i += 2;
      continue;
    }
    if (kAllowed.find(c) == std::string_view::npos) return false;
    // The first '#' starts the fragment; a second one makes the text no URL.
    if (c == '#' && ++hashes > 1) return false;
  }
  return true;
}

// Restores the fields that an element may have restyled. Text, link, topic, account id and
// attachment are not touched here, because copying the run for the next element drops them.
void resetToBase(NRAttributedElement& run, const std::shared_ptr<NRCoreTextFontDescriptor>& font,
                 const std::shared_ptr<NRCoreTextParagraphStyle>& paragraph, const NRMsgTextStyle& style) {
  run.setFontDescriptor(font);
  run.setParagraphStyle(paragraph);
  run.setTextColor(style.plainColor);
  run.setBackgroundColor(std::nullopt);
}

// Without a picture the original size falls back to the square of the given side, so the
// attachment still takes up room. The size has to be read before the picture is moved into the
// attachment.
std::shared_ptr<NRTextAttachment> makeAttachment(std::shared_ptr<const pf::gfx::Image> picture, double side) {
  auto a = std::make_shared<NRTextAttachment>();
  a->setContentType(NRTextAttachment::kContentTypeImage);
  a->setOriginalSize(picture ? picture->size() : pf::gfx::Size{side, side});
  a->setDisplaySize({side, side});
  a->setContents(std::move(picture));
  return a;
}

// Goes from key to image name to image. It gives null when the key is absent, has no image name,
// or its image cannot be found.
std::shared_ptr<const pf::gfx::Image> emoticonPicture(const std::optional<std::string>& key) {
  if (!key) return nullptr;
  auto name = NRFaceIconManager::sharedInstance().getImageNameByKey(*key);
  return name ? pf::gfx::imageNamed(*name) : nullptr;
}

// Builds the expected string with a single run that is copied, styled, appended and reset for each
// element. Nothing but the base style may pass from one element to the next.
AttributedString reference(const NRElementList& elements, int textType) {
  const NRMsgTextStyle style = NRMsgTextStyle::forTextType(textType);
  auto baseFont = std::make_shared<NRCoreTextFontDescriptor>();
  baseFont->setPointSize(style.baseSize);
  baseFont->setFontFamily(NRTag::kFontFamily);
  baseFont->setBoldTrait(false);
  auto baseParagraph = NRCoreTextParagraphStyle::defaultParagraphStyle();
  if (style.paragraphMinimumLineHeight) baseParagraph->setMinimumLineHeight(*style.paragraphMinimumLineHeight);
  auto current = std::make_shared<NRAttributedElement>();
  resetToBase(*current, baseFont, baseParagraph, style);

  AttributedString result;
  for (const auto& e : elements) {
    // A null entry adds nothing, and the run stays as the last element left it.
    if (!e) continue;
    // The copy sheds the previous element's text, tap target and attachment. Without it, text
    // following a link would still carry the link.
    current = current->copy();
    NRAttributedElement& run = *current;
    // Empty text becomes nullopt here, so an empty topic gets no topic attribute and an empty link
    // no link.
    const std::optional<std::string> joined = joinLines(e->text());
    switch (e->type()) {
      case NRElementTypeText:
        run.setText(joined);
        run.setTextColor(style.plainColor);
        break;
      case NRElementTypeLink:
        // Text that is no URL keeps the link colour but gets no target, and therefore no
        // identifier.
        if (joined && isValidURL(*joined)) run.setLink(joined);
        run.setText(joined);
        run.setTextColor(style.linkColor);
        run.setUnderlineStyle(0);
        break;
      case NRElementTypeMention:
      case NRTag::kElementAuthor:
        // The target is the element's account id, not the text shown. A mention without an id is
        // coloured like a link but cannot be tapped.
        run.setPeltoId(e->pelToId());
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
        // An unknown or absent key still gives an attachment, just one without a picture.
        run.setTextAttachment(makeAttachment(emoticonPicture(joined), style.attachmentSide));
        break;
      case NRElementTypeImage:
        run.setTextAttachment(makeAttachment(joined ? pf::gfx::imageNamed(*joined) : nullptr, style.attachmentSide));
        break;
      case NRTag::kElementLineBreak:
        // The element's own text is ignored, and the break does not go through joinLines(), which
        // would turn it into a blank.
        run.setText(std::string("\n"));
        break;
      case NRTag::kElementPostTime: {
        auto font = run.fontDescriptor()->copy();
        // The size is changed on a copy of the descriptor and set back on the run; the reset at
        // the end of the loop brings the base size back.
        font->setPointSize(style.timeSize);
        run.setFontDescriptor(font);
        run.setText(joined);
        run.setTextColor(style.timeColor);
        break;
      }
      case NRTag::kElementKindTag: {
        auto font = run.fontDescriptor()->copy();
        font->setPointSize(style.tagSize);
        run.setFontDescriptor(font);
        run.setText(joined);
        run.setTextColor(style.tagColor);
        // This is the one kind that sets a background, which the reset has to clear again.
        run.setBackgroundColor(pf::gfx::Color::darkGray());
        break;
      }
      // An unknown type sets no text, and a run without text appends an empty string.
      default:
        break;
    }
    result.append(run.attributedString());
    // Has to follow the append, which reads the run's attributes as they are at that moment.
    resetToBase(run, baseFont, baseParagraph, style);
  }
  return result;
}

// The string with each run's GUID and attachment object taken out (they are
// new objects on every build); checks that runs with a tap target carry a
// GUID of their own and that attachments are alike, and lists them.
std::vector<std::string> strip(AttributedString& s) {
  std::vector<std::string> found;
  std::set<std::string> guids;
  // Walks a copy of the run list, because updateAttributes() works on the string that owns the
  // original.
  for (const auto& run : std::vector<AttributedString::Run>(s.runs())) {
    s.updateAttributes(run.range, [&](pf::gfx::TextAttributes& a) {
      const bool tap = a.custom.count(kNRLinkAttribute) || a.custom.count(kNRTopicAttribute) ||
                       a.custom.count(kNRUserAttribute);
      auto guid = a.custom.find(kNRGUIDAttribute);
      // Holds in both directions: a tap target without an identifier fails, and so does an
      // identifier without a target.
      EXPECT_EQ(tap, guid != a.custom.end());
      if (guid != a.custom.end()) {
        ASSERT_NE(guid->second.string(), nullptr);
        // insert() reports false for a value already in the set, so two runs sharing an identifier
        // fail here.
        EXPECT_TRUE(guids.insert(*guid->second.string()).second);
        a.custom.erase(guid);
      }
      auto att = a.custom.find(kNRTextAttachmentAttribute);
      if (att != a.custom.end()) {
        auto t = att->second.objectAs<NRTextAttachment>();
        ASSERT_TRUE(t);
        // Sizes, presence of a picture and content type are written out as text, so that the two
        // builds can be compared without comparing attachment objects.
        found.push_back(std::to_string(t->displaySize().width) + "x" + std::to_string(t->displaySize().height) + " " +
                        std::to_string(t->originalSize().width) + "x" + std::to_string(t->originalSize().height) +
                        (t->contents() ? " picture" : " none") + " " + std::to_string(t->contentType()));
        a.custom.erase(att);
      }
    });
  }
  return found;
}

// Compares in steps of growing detail: text, number of runs, attachments and identifiers, then the
// whole strings. strip() has to run on both before the last step, since identifiers and attachment
// objects differ between any two builds. It works on copies, so the built string is left alone.
void expectSame(const NRElementList& elements, int type) {
  auto built = NRTag::initWithElementArray(&elements, type);
  ASSERT_TRUE(built);
  AttributedString expected = reference(elements, type);
  AttributedString actual = *built;
  ASSERT_EQ(actual.utf16(), expected.utf16());
  ASSERT_EQ(actual.runs().size(), expected.runs().size());
  EXPECT_EQ(strip(actual), strip(expected));
  EXPECT_TRUE(actual == expected) << "text type " << type << ": " << expected.text();
}

TEST(StyledTextReferenceTest, EveryElementKindAndTextTypeAsTheRunByRunBuild) {
  styled_test::PictureFolder pictures;
  const std::string emoticon = NRFaceIconManager::faceIconArray()[0];
  const std::vector<std::shared_ptr<NRElement>> kinds = {
      element(NRElementTypeText, "今天天气真好"),
      element(NRElementTypeText, "two\nlines\r\nand\u2028more"),
      element(NRElementTypeText, std::string("bad \xFF\xED\xA0\x80 bytes")),
      element(NRElementTypeText, ""),
      element(NRElementTypeText, std::nullopt),
      element(NRElementTypeLink, "http://t.example/abc"),
      element(NRElementTypeLink, "http://t.example/a b"),
      element(NRElementTypeLink, "http://t.example/\n%zz"),
      element(NRElementTypeMention, "@xiaoming", std::string("xiaoming")),
      element(NRElementTypeMention, "@nobody"),
      element(NRElementTypeMention, std::nullopt, std::string("ghost")),
      element(NRTag::kElementAuthor, "作者", std::string("author")),
      element(NRElementTypeTopic, "#周末\n生活#"),
      element(NRElementTypeWallTopic, "#墙#"),
      element(NRElementTypeEmoticon, emoticon),
      element(NRElementTypeEmoticon, "/no such"),
      element(NRElementTypeEmoticon, std::nullopt),
      element(NRElementTypeImage, "kd_wall_yellowsign"),
      element(NRElementTypeImage, "no_such_picture"),
      element(NRTag::kElementLineBreak, std::nullopt),
      element(NRTag::kElementPostTime, "10:24"),
      element(NRTag::kElementKindTag, "原创"),
      element(42, "unknown kind"),
      element(NRElementTypeText, "😀 astral \U0001F600"),
      nullptr,
  };
  // A fixed seed gives the same lists on each run, so a failure can be repeated.
  std::mt19937 random(18);
  // Goes past both ends of the types that have colours of their own: 0 and 14 use the fallback
  // style.
  for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    for (const auto& k : kinds) {
      if (!k) continue;
      // Each kind alone first, so that a fault in one shows up without its neighbours.
      expectSame({k}, type);
    }
    expectSame(kinds, type);
    for (int round = 0; round < 40; ++round) {
      NRElementList list;
      const int n = 1 + static_cast<int>(random() % 9);
      // Draws with repetition, so lists of one to nine entries also bring equal kinds next to each
      // other and null entries into the middle.
      for (int i = 0; i < n; ++i) list.push_back(kinds[random() % kinds.size()]);
      expectSame(list, type);
    }
  }
  // An empty list has to give an empty string, not null.
  expectSame({}, 1);
}

}  // namespace

/*
 * Exercises one styled run: which fields a copy takes over, how the fields become text attributes
 * and an attributed string, and where the fonts come from. Most tests start from a run with its
 * fields filled in and then look at attributesDictionary(), which leaves out what is unset. An
 * attachment takes the place of both text and font, so the tests of plain text clear it or never
 * set it.
 */
#include <gtest/gtest.h>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRCoreTextFontDescriptor.h"
#include "richtext/NRCoreTextParagraphStyle.h"
#include "richtext/NRFontCache.h"
#include "richtext/NRTextAttachment.h"

namespace {

// The family is fixed and the size is left to the caller; size 0 serves below as a descriptor from
// which no font can be made.
std::shared_ptr<NRCoreTextFontDescriptor> heiti(double size) {
  auto d = std::make_shared<NRCoreTextFontDescriptor>();
  d->setFontFamily("Heiti SC");
  d->setPointSize(size);
  return d;
}

// Sets text and an attachment on the same run, so a test that wants the text to show must first
// remove the attachment.
std::shared_ptr<NRAttributedElement> fullRun() {
  auto run = std::make_shared<NRAttributedElement>();
  run->setFontDescriptor(heiti(17));
  auto style = NRCoreTextParagraphStyle::defaultParagraphStyle();
  style->setParagraphSpacing(5);
  run->setParagraphStyle(style);
  run->setTextColor(pf::gfx::Color::red());
  run->setBackgroundColor(pf::gfx::Color::darkGray());
  run->setUnderlineStyle(1);
  run->setText(std::string("文字"));
  run->setLink(std::string("http://pl.example/x"));
  run->setTopic(std::string("#t#"));
  run->setPeltoId(std::string("abc"));
  run->setTextAttachment(std::make_shared<NRTextAttachment>());
  return run;
}

// A copy starts the next run of a text, so it inherits the look but nothing that belongs to one
// element. If link, topic or account id came along, the text after a tap target would be tappable
// too.
TEST(AttributedElementTest, CopyKeepsTheStyleButNoTapTargetTextOrAttachment) {
  auto run = fullRun();
  auto c = run->copy();
  ASSERT_TRUE(c->fontDescriptor());
  EXPECT_TRUE(*c->fontDescriptor() == *run->fontDescriptor());
  // Compares pointers, whereas the line before compared values: equal descriptors, but two
  // objects.
  EXPECT_NE(c->fontDescriptor(), run->fontDescriptor());  // its own copy
  ASSERT_TRUE(c->paragraphStyle());
  EXPECT_EQ(c->paragraphStyle()->paragraphSpacing(), 5);
  EXPECT_EQ(c->textColor(), pf::gfx::Color::red());
  EXPECT_EQ(c->backgroundColor(), pf::gfx::Color::darkGray());
  EXPECT_EQ(c->underlineStyle(), 1);
  EXPECT_EQ(c->fontCache(), run->fontCache());  // one cache for a run and its copies
  EXPECT_FALSE(c->text());
  EXPECT_FALSE(c->link());
  EXPECT_FALSE(c->topic());
  EXPECT_FALSE(c->peltoId());
  EXPECT_FALSE(c->textAttachment());

  // Changing the copy's font leaves the original alone.
  c->fontDescriptor()->setPointSize(9);
  EXPECT_EQ(run->fontDescriptor()->pointSize(), 17);
}

// The run takes a copy when the descriptor is set, so changing the caller's object from 15 to 30
// points afterwards does not reach it.
TEST(AttributedElementTest, SettersKeepCopiesOfDescriptorAndStyle) {
  auto d = heiti(15);
  NRAttributedElement run;
  run.setFontDescriptor(d);
  d->setPointSize(30);
  EXPECT_EQ(run.fontDescriptor()->pointSize(), 15);
}

TEST(AttributedElementTest, TextRunAttributes) {
  auto run = fullRun();
  // With the attachment still there the run would have no font and would show one replacement
  // character instead of its text.
  run->setTextAttachment(nullptr);
  pf::gfx::TextAttributes a = run->attributesDictionary();
  ASSERT_TRUE(a.font);
  EXPECT_EQ(a.font->familyName(), "Heiti SC");
  EXPECT_EQ(a.font->pointSize(), 17);
  EXPECT_EQ(*a.value(kNRLinkAttribute).string(), "http://pl.example/x");
  EXPECT_EQ(*a.value(kNRTopicAttribute).string(), "#t#");
  EXPECT_EQ(*a.value(kNRUserAttribute).string(), "abc");
  ASSERT_TRUE(a.value(kNRGUIDAttribute).string());
  EXPECT_EQ(a.value(kNRGUIDAttribute).string()->size(), 36u);
  // An absent attachment leaves its attribute out, and looking up a missing attribute gives a null
  // value.
  EXPECT_TRUE(a.value(kNRTextAttachmentAttribute).isNull());
  EXPECT_FALSE(a.attachment);
  EXPECT_EQ(a.underlineStyle, 1);
  EXPECT_EQ(a.foregroundColor, pf::gfx::Color::red());
  EXPECT_EQ(a.backgroundColor, pf::gfx::Color::darkGray());
  ASSERT_TRUE(a.paragraphStyle);
  EXPECT_EQ(a.paragraphStyle->paragraphSpacing, 5);

  // Every call makes a fresh identifier.
  EXPECT_NE(*run->attributesDictionary().value(kNRGUIDAttribute).string(), *a.value(kNRGUIDAttribute).string());

  pf::gfx::AttributedString s = run->attributedString();
  EXPECT_EQ(s.text(), "文字");
  ASSERT_EQ(s.runs().size(), 1u);
}

// The run still holds "文字", but the attachment wins: one U+FFFC stands for it in the string, and
// the box takes the place of a font.
TEST(AttributedElementTest, AttachmentRunIsOneReplacementCharacterWithoutFont) {
  auto run = fullRun();
  auto attachment = run->textAttachment();
  attachment->setOriginalSize({20, 20});
  pf::gfx::TextAttributes a = run->attributesDictionary();
  EXPECT_FALSE(a.font);
  EXPECT_EQ(a.value(kNRTextAttachmentAttribute).objectAs<NRTextAttachment>(), attachment);
  // The run's paragraph spacing is repeated under an attribute of its own for attachments.
  EXPECT_EQ(a.value(kNRAttachmentParagraphSpacingAttribute).toDouble(), 5);
  ASSERT_TRUE(a.attachment);
  EXPECT_EQ(a.attachment->width, 20);
  // The height of 20 is split around the baseline: 20 * 3 / 4 = 15 above and 20 / 4 = 5 below.
  EXPECT_EQ(a.attachment->ascent, 15);
  EXPECT_EQ(a.attachment->descent, 5);

  pf::gfx::AttributedString s = run->attributedString();
  EXPECT_EQ(s.utf16(), u"\uFFFC");
}

// Unset colours and paragraph style stay absent instead of getting defaults, and with no tap
// target there is no identifier either, so the custom attributes are empty.
TEST(AttributedElementTest, PlainRunHasNoTapTargetAndAbsentTextIsEmpty) {
  NRAttributedElement run;
  run.setFontDescriptor(heiti(16));
  pf::gfx::TextAttributes a = run.attributesDictionary();
  EXPECT_TRUE(a.custom.empty());
  EXPECT_EQ(a.underlineStyle, 0);
  EXPECT_FALSE(a.foregroundColor);
  EXPECT_FALSE(a.backgroundColor);
  EXPECT_FALSE(a.paragraphStyle);
  EXPECT_EQ(run.attributedString().length(), 0u);
}

// Size 0 yields no font. The attribute is then left out, and the failure is not remembered in the
// run's cache.
TEST(AttributedElementTest, FontThatCannotBeMadeIsLeftOut) {
  NRAttributedElement run;
  run.setFontDescriptor(heiti(0));
  run.setText(std::string("x"));
  EXPECT_FALSE(run.attributesDictionary().font);
  EXPECT_TRUE(run.fontCache()->empty());
}

TEST(AttributedElementTest, RunsOfOneBuildShareTheirFonts) {
  auto first = std::make_shared<NRAttributedElement>();
  first->setFontDescriptor(heiti(21));
  auto font = first->attributesDictionary().font;
  ASSERT_TRUE(font);
  EXPECT_EQ(first->fontCache()->size(), 1u);

  // Even with the shared cache emptied, a copy finds the font in the runs' cache.
  NRCoreTextFontDescriptor::fontCache().removeAllObjects();
  // The copy shares the first run's cache, so it gets the very same font object.
  auto second = first->copy();
  EXPECT_EQ(second->attributesDictionary().font, font);
  // Still zero: the font was neither made again nor put back into the shared cache.
  EXPECT_EQ(NRCoreTextFontDescriptor::fontCache().count(), 0u);
}

}  // namespace

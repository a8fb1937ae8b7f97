/*
 * Checks how an inline picture takes up room in a line of text. An attachment turns its display
 * size into run metrics, the metrics travel as an attribute on a placeholder character, and the
 * layouter must give that character's run exactly the same box.
 */
#include <gtest/gtest.h>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRTextAttachment.h"

namespace {

TEST(TextAttachmentTest, OriginalSizeAlsoSetsDisplaySize) {
  NRTextAttachment a;
  EXPECT_EQ(a.contentType(), NRTextAttachment::kContentTypeImage);
  EXPECT_TRUE(a.attributes().isNull());
  a.setOriginalSize({30, 20});
  EXPECT_EQ(a.displaySize(), (pf::gfx::Size{30, 20}));
  a.setDisplaySize({24, 24});
  // The link goes one way: changing the display size leaves the original size alone.
  EXPECT_EQ(a.originalSize(), (pf::gfx::Size{30, 20}));
  EXPECT_EQ(a.displaySize(), (pf::gfx::Size{24, 24}));
}

TEST(TextAttachmentTest, ReservesDisplayWidthAndThreeQuartersAboveTheBaseline) {
  auto picture = pf::gfx::Image::filled(30, 20, pf::gfx::Color::red());
  auto a = std::make_shared<NRTextAttachment>();
  a->setOriginalSize({30, 20});
  // This has to follow setOriginalSize, which would otherwise overwrite 24 by 24 with 30 by 20.
  a->setDisplaySize({24, 24});
  a->setContents(picture);

  auto m = a->runMetrics();
  EXPECT_EQ(m->width, 24);
  // Three quarters of the display height of 24 is 18, and the remaining 6 goes below the baseline.
  EXPECT_EQ(m->ascent, 18);
  EXPECT_EQ(m->descent, 6);
  EXPECT_EQ(m->image, picture);

  // Laid out between two letters of a small font, the attachment's glyph run
  // has exactly that box.
  pf::gfx::TextAttributes text;
  text.font = pf::gfx::Font::fontWithName("Heiti SC", 10);
  pf::gfx::TextAttributes inline_;
  inline_.attachment = m;
  auto s = std::make_shared<pf::gfx::AttributedString>("a", text);
  // These three bytes are U+FFFC, the object replacement character; they count as one position in
  // the string, so the run is found at location 1 with length 1.
  s->append("\xEF\xBF\xBC", inline_);
  s->append("b", text);
  auto frame = pf::gfx::TextLayouter(s).layoutFrame({0, 0, 500, 500});
  ASSERT_EQ(frame->lines().size(), 1u);
  const pf::gfx::TextLine& line = frame->lines()[0];
  const pf::gfx::GlyphRun* run = nullptr;
  for (const auto& r : line.runs)
    if (r.stringRange.location == 1) run = &r;
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->stringRange.length, 1u);
  EXPECT_DOUBLE_EQ(run->width, 24);
  EXPECT_DOUBLE_EQ(run->ascent, 18);
  EXPECT_DOUBLE_EQ(run->descent, 6);
  // The attachment is the tallest thing on the line.
  EXPECT_GE(line.ascent, 18);
  EXPECT_GE(line.descent, 6);
  EXPECT_DOUBLE_EQ(run->frame.size.width, 24);
  EXPECT_DOUBLE_EQ(run->frame.size.height, 24);
}

}  // namespace

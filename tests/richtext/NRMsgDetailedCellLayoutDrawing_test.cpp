// Laid-out cells drawn through the graphics library, written as PNG files
// into the test's working folder, and checked pixel by pixel: text lands in
// the text rectangle, pictures in theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CellLayoutFixture.h"
#include "pf/gfx/BitmapContext.h"
#include "richtext/NRMsgTextStyle.h"

using namespace cell_test;

namespace {

// Both colours are chosen to fail isInk: the picture's red is about 0.86 and every channel of the
// bubble is at least 0.78, above the limit of 0.6.
const Color kPicture = Color::rgb255(220, 40, 40);
const Color kBubble = Color::rgb255(200, 235, 200);

// Dark and grey: glyphs (the styles' text colours), not pictures or backgrounds.
bool isInk(Color c) {
  // The pale edge pixels of smoothed glyphs fall above 0.6 and are not counted, so ink counts are
  // lower than the area the text touches.
  return c.a > 0.5 && c.r < 0.6 && c.g < 0.6 && c.b < 0.6 && std::abs(c.r - c.b) < 0.2;
}
bool near(Color a, Color b) {
  // 0.03 allows about 7 steps of 255 for rounding in drawing and reading back. Alpha is not
  // compared.
  return std::abs(a.r - b.r) < 0.03 && std::abs(a.g - b.g) < 0.03 && std::abs(a.b - b.b) < 0.03;
}

void drawFrame(pf::gfx::BitmapContext& context, const std::shared_ptr<pf::gfx::TextFrame>& frame, Point at) {
  // A layout may leave out some of its three text frames, so callers pass them all and the missing
  // ones are skipped here.
  if (!frame) return;
  // Saving the state keeps one frame's shift from adding to that of the next.
  context.saveGState();
  context.translate(at.x, at.y);
  frame->draw(context);
  context.restoreGState();
}

// What a cell view draws: bubble or repost background, pictures as filled
// boxes, and the text frames at the origins of their rectangles.
std::unique_ptr<pf::gfx::BitmapContext> drawCell(const NRMsgDetailedCellLayout& layout) {
  const Rect cell = layout.cellRect();
  // The size comes from the far edges and not from width and height, so the layout's own
  // coordinates can be used as pixel positions without an offset.
  auto context = pf::gfx::BitmapContext::create(int(std::ceil(cell.maxX())), int(std::ceil(cell.maxY())));
  context->setFillColor(Color::white());
  context->fillRect({0, 0, double(context->width()), double(context->height())});
  // The background goes down first, since the picture and the reposted text can lie on it and
  // would be covered otherwise.
  if (!layout.refMsgBgRect().isEmpty()) {
    context->setFillColor(kBubble);
    context->fillRect(layout.refMsgBgRect());
  }
  if (!layout.imageRect().isEmpty()) {
    const Rect r = layout.imageRect();
    auto picture = pf::gfx::Image::filled(int(r.width()), int(r.height()), kPicture);
    context->drawImage(*picture, r);
  }
  const Point text = layout.msgContentRect().origin;
  // All three frames start at the same point; no extra shift is added for the wide frame, which
  // has to place its lines below the picture by itself.
  drawFrame(*context, layout.msgContentLayoutFrame(), text);
  drawFrame(*context, layout.msgContentCompactLayoutFrame(), text);
  drawFrame(*context, layout.msgContentWideLayoutFrame(), text);
  if (auto nested = layout.refMsgDetailedCellLayout()) {
    // The nested layout supplies the frames, but the position comes from the outer one, whose
    // coordinates the bitmap uses.
    const Point refText = layout.refMsgContentRect().origin;
    drawFrame(*context, nested->msgContentLayoutFrame(), refText);
    drawFrame(*context, nested->msgContentCompactLayoutFrame(), refText);
    drawFrame(*context, nested->msgContentWideLayoutFrame(), refText);
  }
  return context;
}

void writePNG(const pf::gfx::BitmapContext& context, const std::string& name) {
  auto png = pf::gfx::encodePNG(*context.snapshot());
  // In a helper this ends only the helper: the test is marked as failed but goes on with its pixel
  // checks.
  ASSERT_TRUE(png);
  std::ofstream out(std::filesystem::current_path() / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
}

struct InkReport {
  int inside = 0;
  int outside = 0;
  int belowLine = 0;  // inside, below a given y
};

// Ink pixels inside the allowed rectangles (grown by 2 for glyph overhang)
// and outside all of them.
InkReport inkIn(const pf::gfx::BitmapContext& context, std::initializer_list<Rect> allowed, double line = 1e9) {
  // With the default line of 1e9 no row is below it, so belowLine stays 0 unless a caller passes a
  // real y.
  InkReport report;
  for (int y = 0; y < context.height(); ++y)
    for (int x = 0; x < context.width(); ++x) {
      if (!isInk(context.pixelColor(x, y))) continue;
      // A flag, not a count per rectangle, so a pixel in two overlapping rectangles is counted
      // once. Pixels are tested at their centre, hence the added 0.5.
      bool in = false;
      for (const Rect& r : allowed)
        if (r.insetBy(-2, -2).contains({x + 0.5, y + 0.5})) in = true;
      if (in) {
        ++report.inside;
        if (y > line) ++report.belowLine;
      } else {
        ++report.outside;
      }
    }
  return report;
}

void expectPictureFills(const pf::gfx::BitmapContext& context, const Rect& r) {
  // Sampling 2 inside two opposite corners and in the middle avoids edges blended by fractional
  // coordinates.
  for (Point p : {Point{r.minX() + 2, r.minY() + 2}, Point{r.midX(), r.midY()}, Point{r.maxX() - 2, r.maxY() - 2}})
    EXPECT_TRUE(near(context.pixelColor(int(p.x), int(p.y)), kPicture)) << p.x << "," << p.y;
  // Two pixels left of the picture must be something else, which catches a picture drawn too wide
  // or too far left. The picture needs at least that much room on its left.
  EXPECT_FALSE(near(context.pixelColor(int(r.minX()) - 2, int(r.midY())), kPicture));
}

class CellDrawingTest : public CellLayoutTest {};

TEST_F(CellDrawingTest, PrimaryCellTextWrapsAroundThePicture) {
  auto r = message(longText(4));
  // The topic is added to the element list before the layout is made, so it is laid out with the
  // rest although the lexer never saw it.
  r->elementArray()->push_back(element(NRElementTypeTopic, std::string("#周末#")));
  addPicture(*r);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, 480, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(480);
  // The wide frame exists only if the text is long enough to run on below the picture; without it
  // the test would not cover wrapping.
  ASSERT_TRUE(layout->msgContentWideLayoutFrame());
  auto context = drawCell(*layout);
  writePNG(*context, "cell_primary_with_picture.png");

  expectPictureFills(*context, layout->imageRect());
  // The picture's bottom edge is the dividing line: ink below it can only come from text that
  // continues underneath.
  const InkReport ink = inkIn(*context, {layout->msgContentRect()}, layout->imageRect().maxY());
  EXPECT_GT(ink.inside, 500);
  EXPECT_EQ(ink.outside, 0);
  EXPECT_GT(ink.belowLine, 100);  // the wide frame under the picture
  // No glyph in the picture's frame.
  EXPECT_EQ(inkIn(*context, {layout->imageRect().insetBy(3, 3)}).inside, 0);
}

TEST_F(CellDrawingTest, RepostCellDrawsTheReposedTextInsideItsBackground) {
  auto original = message(longText(2), 2);
  // Only the original has a picture, yet it shows up as the outer cell's image rectangle, inside
  // the repost background.
  addPicture(*original);
  auto r = message("转发一下");
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, 480, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(480);
  auto context = drawCell(*layout);
  writePNG(*context, "cell_primary_repost.png");

  expectPictureFills(*context, layout->imageRect());
  EXPECT_TRUE(layout->refMsgBgRect().contains(layout->imageRect()));
  const InkReport ref = inkIn(*context, {layout->refMsgContentRect()});
  const InkReport own = inkIn(*context, {layout->msgContentRect()});
  EXPECT_GT(ref.inside, 300);
  EXPECT_GT(own.inside, 50);
  // Both text rectangles are allowed together here, because for either one alone the other's
  // glyphs would count as outside.
  EXPECT_EQ(inkIn(*context, {layout->refMsgContentRect(), layout->msgContentRect()}).outside, 0);
}

TEST_F(CellDrawingTest, SentBubbleHugsItsTextAtTheRight) {
  auto pm = std::make_shared<NRDataPrivateMsgRecord>();
  pm->setMsgBox(2);
  pm->setMessageRecord(message("晚上一起吃饭吗？"));
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(pm, NRMsgTextTypePrivateConversation);
  layout->layoutPrivateMsgConversationCellWithWidth(480);
  auto context = drawCell(*layout);
  writePNG(*context, "cell_conversation_sent.png");

  // In a conversation cell the background rectangle is the bubble itself, ending 15 from the right
  // edge, at 465.
  const Rect bubble = layout->refMsgBgRect();
  EXPECT_DOUBLE_EQ(bubble.maxX(), 480 - 15);
  EXPECT_TRUE(near(context->pixelColor(int(bubble.maxX()) - 3, int(bubble.midY())), kBubble));
  // White just left of the bubble shows that it is only as wide as its text needs and doesn't fill
  // the row.
  EXPECT_TRUE(near(context->pixelColor(int(bubble.minX()) - 3, int(bubble.midY())), Color::white()));
  const InkReport ink = inkIn(*context, {layout->msgContentRect()});
  EXPECT_GT(ink.inside, 100);
  EXPECT_EQ(ink.outside, 0);
}

}  // namespace

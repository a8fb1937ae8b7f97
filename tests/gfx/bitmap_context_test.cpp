// Drawing into bitmap contexts: paths, clips, gradients, shadows, pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"

namespace pf::gfx {
namespace {

bool near(Color a, Color b, double tolerance = 0.02) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance &&
         std::fabs(a.a - b.a) <= tolerance;
}

TEST(BitmapContextTest, CreationLimits) {
  EXPECT_EQ(BitmapContext::create(0, 10), nullptr);
  EXPECT_EQ(BitmapContext::create(10, -1), nullptr);
  EXPECT_EQ(BitmapContext::create(20000, 10), nullptr);
  auto ctx = BitmapContext::create(3, 2);
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->pixelColor(1, 1), Color::clear());  // starts transparent
  EXPECT_EQ(ctx->pixelColor(5, 5), Color::clear());
}

TEST(BitmapContextTest, FillsClipsAndStateStack) {
  auto ctx = BitmapContext::create(40, 40);
  ctx->setFillColor(Color::red());
  ctx->saveGState();
  ctx->clipToRect(Rect(0, 0, 20, 40));
  ctx->setFillColor(Color::blue());
  ctx->fillRect(Rect(0, 0, 40, 40));
  ctx->restoreGState();
  ctx->restoreGState();  // one too many: ignored
  EXPECT_EQ(ctx->pixelColor(5, 5), Color::blue());
  EXPECT_EQ(ctx->pixelColor(30, 5), Color::clear());  // outside the old clip
  ctx->fillRect(Rect(30, 30, 10, 10));                // the red fill colour is back
  EXPECT_EQ(ctx->pixelColor(35, 35), Color::red());
  // Transforms move what is drawn.
  ctx->translate(20, 0);
  ctx->fillRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(ctx->pixelColor(22, 2), Color::red());
  ctx->clearRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(ctx->pixelColor(22, 2), Color::clear());
}

TEST(BitmapContextTest, RoundedRectsArcsAndCurves) {
  auto ctx = BitmapContext::create(50, 50);
  ctx->setFillColor(Color::black());
  ctx->addRoundedRect(Rect(0, 0, 50, 50), 15);
  ctx->fillPath();
  EXPECT_TRUE(ctx->isPathEmpty());
  EXPECT_EQ(ctx->pixelColor(1, 1), Color::clear());    // the corner is cut
  EXPECT_EQ(ctx->pixelColor(25, 1), Color::black());   // the edge is not
  EXPECT_EQ(ctx->pixelColor(25, 25), Color::black());
  // A clockwise half circle from 0 to pi covers the lower half on screen.
  auto arc = BitmapContext::create(40, 40);
  arc->setFillColor(Color::green());
  arc->moveTo(20, 20);
  arc->addArc(20, 20, 15, 0, M_PI, true);
  arc->closePath();
  arc->fillPath();
  EXPECT_EQ(arc->pixelColor(20, 30), Color::green());
  EXPECT_EQ(arc->pixelColor(20, 10), Color::clear());
  // A rounded corner built from lines and an arc to a point.
  auto corner = BitmapContext::create(40, 40);
  corner->setFillColor(Color::blue());
  corner->moveTo(0, 0);
  corner->addArcToPoint(40, 0, 40, 40, 20);
  corner->lineTo(40, 40);
  corner->lineTo(0, 40);
  corner->closePath();
  corner->fillPath();
  EXPECT_EQ(corner->pixelColor(38, 1), Color::clear());
  EXPECT_EQ(corner->pixelColor(10, 2), Color::blue());
  // A quadratic curve bulging down; a stroke of width 4.
  auto curve = BitmapContext::create(40, 40);
  curve->setStrokeColor(Color::red());
  curve->setLineWidth(4);
  curve->moveTo(0, 10);
  curve->addQuadCurveTo(20, 50, 40, 10);
  curve->strokePath();
  EXPECT_EQ(curve->pixelColor(20, 30), Color::red());  // the curve's lowest point is at y = 30
  EXPECT_EQ(curve->pixelColor(20, 20), Color::clear());
}

TEST(BitmapContextTest, TwoStopLinearGradient) {
  auto ctx = BitmapContext::create(101, 10);
  ctx->drawLinearGradient({0, 0}, {100, 0}, Color::black(), Color::white());
  EXPECT_TRUE(near(ctx->pixelColor(0, 5), Color::whiteLevel(0.005), 0.02));
  EXPECT_TRUE(near(ctx->pixelColor(50, 5), Color::whiteLevel(0.505), 0.02));
  EXPECT_TRUE(near(ctx->pixelColor(99, 5), Color::whiteLevel(0.995), 0.02));
  EXPECT_EQ(ctx->pixelColor(100, 5), Color::clear());  // past the end, not extended
  // Without extension nothing is drawn beyond the ends; with one end extended only that side.
  auto half = BitmapContext::create(100, 4);
  half->drawLinearGradient({25, 0}, {75, 0}, Color::red(), Color::blue(), false, true);
  EXPECT_EQ(half->pixelColor(10, 2), Color::clear());
  EXPECT_TRUE(near(half->pixelColor(90, 2), Color::blue()));
}

TEST(BitmapContextTest, ShadowFallsAtItsOffsetAndIsBlurred) {
  auto ctx = BitmapContext::create(60, 60);
  ctx->setShadow({10, 10}, 0, Color::black().withAlpha(0.5));
  ctx->setFillColor(Color::red());
  ctx->fillRect(Rect(10, 10, 20, 20));
  EXPECT_EQ(ctx->pixelColor(15, 15), Color::red());               // the shape over its shadow
  EXPECT_TRUE(near(ctx->pixelColor(35, 35), Color::rgba(0, 0, 0, 0.5)));  // shadow only
  EXPECT_EQ(ctx->pixelColor(45, 45), Color::clear());
  auto blurred = BitmapContext::create(60, 60);
  blurred->setShadow({0, 0}, 8, Color::black());
  blurred->fillRect(Rect(20, 20, 20, 20));
  double outside = blurred->pixelColor(18, 30).a, further = blurred->pixelColor(14, 30).a;
  EXPECT_GT(outside, 0.1);  // the blur reaches past the edge
  EXPECT_LT(further, outside);
  blurred->clearShadow();
  blurred->fillRect(Rect(50, 50, 5, 5));
  EXPECT_EQ(blurred->pixelColor(57, 57), Color::clear());
}

// A 2 x 3 picture: top row red, green; middle blue, white; bottom black, yellow.
std::shared_ptr<Image> sixColours() {
  return Image::create(2, 3,
                       {Color::red().premultipliedARGB(), Color::green().premultipliedARGB(),
                        Color::blue().premultipliedARGB(), Color::white().premultipliedARGB(),
                        Color::black().premultipliedARGB(), Color::yellow().premultipliedARGB()},
                       false);
}

TEST(BitmapContextTest, DrawImageScalesAndTurnsByOrientation) {
  auto ctx = BitmapContext::create(20, 30);
  ctx->drawImage(*sixColours(), Rect(0, 0, 20, 30));
  EXPECT_EQ(ctx->pixelColor(2, 2), Color::red());
  EXPECT_EQ(ctx->pixelColor(17, 27), Color::yellow());
  // Turned right: the stored top row shows down the right side.
  struct Case {
    ImageOrientation orientation;
    Color topLeft;
    Color topRight;
  } cases[] = {{ImageOrientation::Up, Color::red(), Color::green()},
               {ImageOrientation::Down, Color::yellow(), Color::black()},
               {ImageOrientation::UpMirrored, Color::green(), Color::red()},
               {ImageOrientation::Right, Color::black(), Color::red()},
               {ImageOrientation::Left, Color::green(), Color::yellow()}};
  for (const auto& c : cases) {
    auto image = sixColours()->withOrientation(c.orientation);
    Size s = image->size();
    auto out = BitmapContext::create(int(s.width) * 10, int(s.height) * 10);
    out->drawImage(*image, Point{0, 0});
    EXPECT_TRUE(out->snapshot()->size() == (Size{s.width * 10, s.height * 10}));
    out = BitmapContext::create(int(s.width) * 10, int(s.height) * 10);
    out->drawImage(*image, Rect(0, 0, s.width * 10, s.height * 10));
    EXPECT_EQ(out->pixelColor(2, 2), c.topLeft) << int(c.orientation);
    EXPECT_EQ(out->pixelColor(int(s.width) * 10 - 3, 2), c.topRight) << int(c.orientation);
  }
}

TEST(BitmapContextTest, StretchableImageKeepsItsCaps) {
  // 5 x 1: red, red, green, blue, blue. Left cap 2 makes green the stretched middle.
  auto strip = Image::create(5, 1,
                             {Color::red().premultipliedARGB(), Color::red().premultipliedARGB(),
                              Color::green().premultipliedARGB(), Color::blue().premultipliedARGB(),
                              Color::blue().premultipliedARGB()},
                             false)
                   ->stretchableImage(2, 0);
  EXPECT_EQ(strip->capInsets(), (EdgeInsets{0, 2, 0, 2}));
  auto ctx = BitmapContext::create(50, 4);
  ctx->drawImage(*strip, Rect(0, 0, 50, 4));
  EXPECT_EQ(ctx->pixelColor(1, 2), Color::red());
  EXPECT_EQ(ctx->pixelColor(2, 2), Color::green());   // the cap ends at 2
  EXPECT_EQ(ctx->pixelColor(47, 2), Color::green());  // the right cap starts at 48
  EXPECT_EQ(ctx->pixelColor(48, 2), Color::blue());
  EXPECT_EQ(ctx->pixelColor(49, 3), Color::blue());
}

TEST(BitmapContextTest, SnapshotAndAlpha) {
  auto ctx = BitmapContext::create(4, 4);
  ctx->setAlpha(0.5);
  ctx->setFillColor(Color::blue());
  ctx->fillRect(Rect(0, 0, 2, 4));
  auto snap = ctx->snapshot();
  ctx->fillRect(Rect(2, 0, 2, 4));  // later drawing does not change the snapshot
  EXPECT_TRUE(near(snap->pixelColor(0, 0), Color::blue().withAlpha(0.5)));
  EXPECT_EQ(snap->pixelColor(3, 0), Color::clear());
  EXPECT_TRUE(snap->hasAlpha());
}


// Content with soft edges, partial alpha and a gradient, for comparing two
// ways of drawing the same pixels.
void drawSampleContent(BitmapContext& ctx) {
  ctx.drawLinearGradient(Point{0, 0}, Point{30, 20}, Color::red(), Color::blue().withAlpha(0.4));
  ctx.setFillColor(Color::green().withAlpha(0.7));
  ctx.beginPath();
  ctx.addRoundedRect(Rect(3.5, 4.25, 17.3, 9.6), 4.2);
  ctx.fillPath();
  ctx.setStrokeColor(Color::black().withAlpha(0.5));
  ctx.setLineWidth(1.5);
  ctx.strokeRect(Rect(1.3, 1.7, 20, 12));
}

bool samePixels(const Image& a, const Image& b) { return a.pixelWidth() == b.pixelWidth() && a.pixels() == b.pixels(); }

TEST(BitmapContextTest, DrawBitmapGivesThePixelsOfDrawingItsSnapshot) {
  auto source = BitmapContext::create(30, 20);
  drawSampleContent(*source);
  enum class Clip { WholePixels, Rounded, PartPixels };
  struct Case {
    Point at;
    double alpha;
    bool shadow;
    AffineTransform transform;
    Clip clip = Clip::WholePixels;
  };
  const Case cases[] = {
      {{0, 0}, 1, false, {}},
      {{5, 7}, 0.35, false, {}},
      {{-4.5, 3.25}, 0.8, false, AffineTransform::translation(2.5, 1)},
      {{6, 2}, 1, true, {}},
      {{3, 3}, 0.6, false, AffineTransform::scale(1.5, 0.75)},
      {{-3, 2}, 0.5, false, AffineTransform::translation(4, -1)},
      {{5, 7}, 0.35, false, {}, Clip::Rounded},
      {{5, 7}, 0.1, false, {}, Clip::PartPixels},
      {{2, 3}, 0.7, true, {}, Clip::Rounded},
  };
  for (const auto& c : cases) {
    std::unique_ptr<BitmapContext> out[2];
    for (int way = 0; way < 2; ++way) {
      out[way] = BitmapContext::create(48, 40);
      out[way]->setFillColor(Color::white().withAlpha(0.9));
      out[way]->fillRect(Rect(0, 0, 48, 40));
      if (c.clip == Clip::Rounded) {
        out[way]->addRoundedRect(Rect(2, 1, 40, 36), 9);
        out[way]->clip();
      } else {
        out[way]->clipToRect(c.clip == Clip::PartPixels ? Rect(2.5, 1.25, 39.5, 35.3) : Rect(2, 1, 40, 36));
      }
      out[way]->concat(c.transform);
      out[way]->setAlpha(c.alpha);
      if (c.shadow) out[way]->setShadow(Size(2, 3), 2, Color::black().withAlpha(0.5));
      if (way == 0)
        out[way]->drawImage(*source->snapshot(), c.at);
      else
        out[way]->drawBitmap(*source, c.at);
    }
    EXPECT_TRUE(samePixels(*out[0]->snapshot(), *out[1]->snapshot())) << "at " << c.at.x << ", " << c.at.y;
  }
  // Something was drawn at all.
  EXPECT_NE(source->pixelColor(10, 8), Color::clear());
}

// The pixels read in place are the snapshot's, and two bitmaps compare equal
// only with the same size and every pixel alike.
TEST(BitmapContextTest, PixelsReadInPlaceAndComparedWithoutACopy) {
  for (const auto& [w, h] : {std::pair{30, 20}, std::pair{1024, 768}}) {  // small, and screen-sized on its own mapping
    auto a = BitmapContext::create(w, h);
    auto b = BitmapContext::create(w, h);
    drawSampleContent(*a);
    drawSampleContent(*b);
    ASSERT_GE(a->bytesPerRow(), w * 4);
    const auto snap = a->snapshot();
    const auto* rows = reinterpret_cast<const unsigned char*>(a->pixelData());
    for (int y : {0, 8, h - 1})
      for (int x : {0, 10, w - 1})
        EXPECT_EQ(*reinterpret_cast<const std::uint32_t*>(rows + y * a->bytesPerRow() + x * 4),
                  snap->pixels()[static_cast<std::size_t>(y) * w + x]) << x << "," << y;
    EXPECT_TRUE(a->samePixels(*b));
    b->setFillColor(Color::rgba(0, 0, 1));
    b->fillRect(Rect(w - 1, h - 1, 1, 1));  // the last pixel only
    EXPECT_FALSE(a->samePixels(*b));
    EXPECT_FALSE(a->samePixels(*BitmapContext::create(w, h + 1)));
  }
}

TEST(BitmapContextTest, ResetGivesANewContext) {
  auto used = BitmapContext::create(30, 20);
  drawSampleContent(*used);
  // State that a new context does not have: a transform, a clip, colours,
  // alpha, a shadow, line settings, a path left open, a saved state.
  used->saveGState();
  used->concat(AffineTransform::translation(5, 3));
  used->clipToRect(Rect(0, 0, 4, 4));
  used->setAlpha(0.3);
  used->setShadow(Size(1, 1), 1, Color::red());
  used->setFillColor(Color::yellow());
  used->setLineWidth(6);
  used->beginPath();
  used->addRect(Rect(1, 1, 2, 2));
  used->reset();
  EXPECT_EQ(used->pixelColor(10, 8), Color::clear());
  auto fresh = BitmapContext::create(30, 20);
  for (auto* ctx : {used.get(), fresh.get()}) {
    drawSampleContent(*ctx);
    ctx->fillRect(Rect(22, 14, 5, 5));  // the default fill colour
    ctx->restoreGState();               // nothing saved: ignored
    ctx->strokeRect(Rect(24.5, 2.5, 4, 4));
  }
  EXPECT_TRUE(samePixels(*used->snapshot(), *fresh->snapshot()));
}

// A screen-sized bitmap has memory of its own (huge pages where the system
// gives them): it starts clear, draws, resets and snapshots as a small one.
TEST(BitmapContextTest, ScreenSizedBitmapsDrawAsSmallOnesDo) {
  auto big = BitmapContext::create(1024, 768);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->pixelColor(0, 0), Color::clear());
  EXPECT_EQ(big->pixelColor(1023, 767), Color::clear());
  auto small = BitmapContext::create(30, 20);
  for (auto* ctx : {big.get(), small.get()}) drawSampleContent(*ctx);
  auto bigPicture = big->snapshot();
  auto smallPicture = small->snapshot();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(bigPicture->pixels()[static_cast<std::size_t>(y) * 1024 + x],
                smallPicture->pixels()[static_cast<std::size_t>(y) * 30 + x]);
  EXPECT_EQ(bigPicture->pixelColor(500, 500), Color::clear());
  big->setFillColor(Color::blue());
  big->fillRect(Rect(1000, 700, 24, 68));  // the far corner of the memory
  EXPECT_EQ(big->pixelColor(1023, 767), Color::blue());
  big->reset();
  EXPECT_EQ(big->pixelColor(1023, 767), Color::clear());
  EXPECT_EQ(big->pixelColor(10, 8), Color::clear());
}

}  // namespace
}  // namespace pf::gfx

// Rendering view trees to pictures and PNG files.
#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "pf/core/Paths.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/Renderer.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::AffineTransform;
using pf::gfx::Color;

bool near(Color a, Color b, double tolerance = 0.03) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
         std::fabs(a.b - b.b) <= tolerance && std::fabs(a.a - b.a) <= tolerance;
}

::testing::AssertionResult pixelIs(const pf::gfx::Image& img, int x, int y, Color expected) {
  Color c = img.pixelColor(x, y);
  if (near(c, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.r << " " << c.g << " " << c.b
                                       << " " << c.a << ", expected " << expected.r << " " << expected.g << " "
                                       << expected.b << " " << expected.a;
}

// Draws a blue cross through its bounds.
struct CrossView : View {
  using View::View;
  void drawRect(pf::gfx::BitmapContext& ctx, const pf::gfx::Rect& rect) override {
    ctx.setFillColor(Color::blue());
    ctx.fillRect(R(rect.midX() - 2, rect.minY(), 4, rect.size.height));
    ctx.fillRect(R(rect.minX(), rect.midY() - 2, rect.size.width, 4));
    ++draws;
  }
  int draws = 0;
};

class RendererTest : public UiTest {};

TEST_F(RendererTest, SmallTreeToPNGWithPixelSamples) {
  auto root = std::make_shared<View>(R(0, 0, 200, 200));
  root->setBackgroundColor(Color::white());

  auto rounded = std::make_shared<View>(R(10, 10, 80, 80));  // red, rounded, green border
  rounded->setBackgroundColor(Color::red());
  rounded->layer()->setCornerRadius(20);
  rounded->layer()->setBorderWidth(4);
  rounded->layer()->setBorderColor(Color::green());
  root->addSubview(rounded);

  auto clipper = std::make_shared<View>(R(110, 10, 80, 80));  // clips a child that overhangs
  clipper->setClipsToBounds(true);
  clipper->setBackgroundColor(Color::black());
  auto overhang = std::make_shared<View>(R(40, 40, 80, 80));
  overhang->setBackgroundColor(Color::yellow());
  clipper->addSubview(overhang);
  root->addSubview(clipper);

  auto faded = std::make_shared<View>(R(10, 110, 80, 80));  // half-transparent red over white
  faded->setBackgroundColor(Color::red());
  faded->setAlpha(0.5);
  auto inner = std::make_shared<View>(R(20, 20, 40, 40));  // group opacity: same red, not darker
  inner->setBackgroundColor(Color::red());
  faded->addSubview(inner);
  root->addSubview(faded);

  auto cross = std::make_shared<CrossView>(R(110, 110, 80, 80));
  cross->setTransform(AffineTransform::scale(0.5, 0.5));  // drawn 40 x 40 around its centre (150, 150)
  root->addSubview(cross);

  auto hidden = std::make_shared<View>(R(0, 0, 200, 200));
  hidden->setBackgroundColor(Color::magenta());
  hidden->setHidden(true);
  root->addSubview(hidden);

  // Written into the test's scratch home, never the folder it was started from.
  const std::string file = pf::core::Paths::tmp() + "/tree.png";
  ASSERT_EQ(Renderer::writePNG(*root, file), kRenderOK);
  int error = 0;
  auto img = pf::gfx::decodeImageFile(file, &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->pixelWidth(), 200);

  EXPECT_TRUE(pixelIs(*img, 50, 50, Color::red()));
  EXPECT_TRUE(pixelIs(*img, 11, 11, Color::white()));   // outside the rounded corner
  EXPECT_TRUE(pixelIs(*img, 50, 11, Color::green()));   // border along the top
  EXPECT_TRUE(pixelIs(*img, 180, 80, Color::yellow())); // the overhang inside its parent
  EXPECT_TRUE(pixelIs(*img, 120, 20, Color::black()));
  EXPECT_TRUE(pixelIs(*img, 195, 95, Color::white()));  // clipped away
  EXPECT_TRUE(pixelIs(*img, 15, 115, Color::rgba(1, 0.5, 0.5)));
  EXPECT_TRUE(pixelIs(*img, 50, 150, Color::rgba(1, 0.5, 0.5)));
  EXPECT_TRUE(pixelIs(*img, 150, 135, Color::blue()));  // the cross, scaled
  EXPECT_TRUE(pixelIs(*img, 150, 120, Color::white()));  // beyond its scaled size
  EXPECT_EQ(cross->draws, 1);
  EXPECT_FALSE(cross->layer()->needsDisplay());
}

TEST_F(RendererTest, PresentationValuesAreWhatIsDrawn) {
  auto root = std::make_shared<View>(R(0, 0, 100, 20));
  root->setBackgroundColor(Color::white());
  auto box = std::make_shared<View>(R(0, 0, 20, 20));
  box->setBackgroundColor(Color::blue());
  root->addSubview(box);
  View::animateWithDuration(1, 0, kAnimationOptionCurveLinear, [&] { box->setFrame(R(80, 0, 20, 20)); });
  advance(0.5);
  auto img = Renderer::renderView(*root);
  ASSERT_TRUE(img);
  EXPECT_TRUE(pixelIs(*img, 50, 10, Color::blue()));
  EXPECT_TRUE(pixelIs(*img, 85, 10, Color::white()));
  advance(0.5);
  img = Renderer::renderView(*root);
  EXPECT_TRUE(pixelIs(*img, 85, 10, Color::blue()));
}

TEST_F(RendererTest, TransitionsMixTheOldAndNewPictures) {
  auto root = std::make_shared<View>(R(0, 0, 100, 100));
  root->setBackgroundColor(Color::red());
  auto fade = Transition::animation();
  fade->setType(kTransitionFade);
  fade->setDuration(1);
  fade->setTimingFunction(MediaTimingFunction::functionWithName(kTimingFunctionLinear));
  root->layer()->addAnimation(fade, "t");
  root->setBackgroundColor(Color::blue());
  advance(0.5);
  auto img = Renderer::renderView(*root);
  Color c = img->pixelColor(50, 50);
  EXPECT_NEAR(c.r, 0.5, 0.05);
  EXPECT_NEAR(c.b, 0.5, 0.05);

  auto push = Transition::animation();
  push->setType(kTransitionPush);
  push->setSubtype(kTransitionFromRight);
  push->setDuration(1);
  push->setTimingFunction(MediaTimingFunction::functionWithName(kTimingFunctionLinear));
  advance(1);
  root->layer()->addAnimation(push, "t");  // from blue
  root->setBackgroundColor(Color::green());
  advance(0.25);
  img = Renderer::renderView(*root);
  EXPECT_TRUE(pixelIs(*img, 10, 50, Color::blue()));   // old picture pushed a quarter to the left
  EXPECT_TRUE(pixelIs(*img, 90, 50, Color::green()));  // the new one coming in from the right
}

// Faded layers are drawn as groups one after another, nested and in later
// renders of other trees of the same size: none shows what another drew.
TEST_F(RendererTest, FadedGroupsStartClearEachTime) {
  auto tree = [](Color outerColour, bool withInner) {
    auto root = std::make_shared<View>(R(0, 0, 120, 80));
    root->setBackgroundColor(Color::white());
    auto outer = std::make_shared<View>(R(10, 10, 60, 60));
    outer->setBackgroundColor(outerColour);
    outer->setAlpha(0.5);
    if (withInner) {
      auto inner = std::make_shared<View>(R(20, 20, 30, 30));  // a group inside the group
      inner->setBackgroundColor(Color::blue());
      inner->setAlpha(0.5);
      outer->addSubview(inner);
    }
    root->addSubview(outer);
    auto beside = std::make_shared<View>(R(80, 10, 30, 30));  // a second group after the first
    beside->setAlpha(0.5);
    root->addSubview(beside);
    return root;
  };
  auto first = Renderer::renderView(*tree(Color::red(), true));
  ASSERT_TRUE(first);
  EXPECT_TRUE(pixelIs(*first, 15, 15, Color::rgba(1, 0.5, 0.5)));   // half red over white
  EXPECT_TRUE(pixelIs(*first, 40, 40, Color::rgba(0.75, 0.5, 0.75)));  // half of (half blue over red)
  EXPECT_TRUE(pixelIs(*first, 95, 25, Color::white()));          // the empty group adds nothing
  // The same size again, with nothing red and no inner group.
  auto second = Renderer::renderView(*tree(Color::green(), false));
  ASSERT_TRUE(second);
  EXPECT_TRUE(pixelIs(*second, 40, 40, Color::rgba(0.5, 1, 0.5)));
  EXPECT_TRUE(pixelIs(*second, 15, 15, Color::rgba(0.5, 1, 0.5)));
  EXPECT_TRUE(pixelIs(*second, 95, 25, Color::white()));
}

// A faded layer is drawn as one group: its content drawn alone into a
// clear bitmap, laid over what is under it with the opacity. However the
// renderer spares itself the bitmap (a plain rectangle filled directly, a
// bitmap no larger than what the layer covers), the pixels are the group's.
TEST_F(RendererTest, FadedLayersGiveExactlyTheirGroupsPixels) {
  struct Case {
    const char* what;
    Color colour;
    double opacity;
    pf::gfx::Rect frame;
    double radius = 0;
    int extra = 0;  // 1: a sublayer, 2: it draws itself, 3: clips a sublayer past its bounds, 4: turned
  };
  const Case cases[] = {
      {"dimming black", Color::black(), 0.1, R(0, 0, 120, 100)},
      {"half white", Color::white(), 0.5, R(10, 8, 90, 70)},
      {"see-through colour", Color::rgba(0.3, 0.6, 0.9, 0.8), 0.37, R(7, 9, 50, 40)},
      {"odd colour", Color::rgba(0.9, 0.2, 0.43), 0.73, R(20, 30, 61, 33)},
      {"almost opaque", Color::rgba(0.55, 0.25, 0.05), 0.999, R(5, 5, 40, 40)},
      {"rounded", Color::rgba(0.1, 0.1, 0.1), 0.5, R(30, 20, 60, 60), 15},
      {"between pixels", Color::rgba(0.2, 0.7, 0.3), 0.45, R(10.5, 7.25, 50.5, 40.3)},
      {"with a sublayer", Color::rgba(0.8, 0.8, 0.1), 0.6, R(15, 15, 50, 50), 0, 1},
      {"drawing itself", Color::rgba(0.9, 0.9, 0.9), 0.55, R(12, 14, 60, 50), 0, 2},
      {"clipping", Color::rgba(0.6, 0.1, 0.6), 0.35, R(40, 30, 40, 40), 5, 3},
      {"turned", Color::rgba(0.1, 0.5, 0.5), 0.65, R(40, 30, 40, 30), 0, 4},
  };
  for (const auto& c : cases) {
    auto root = std::make_shared<View>(R(0, 0, 120, 100));
    root->setBackgroundColor(Color::rgba(0.95, 0.9, 0.8));
    for (int i = 0; i < 4; ++i) {  // stripes under the faded layer
      auto stripe = std::make_shared<View>(R(i * 30 + 3, 0, 13, 100));
      stripe->setBackgroundColor(Color::rgba(0.2 * i, 0.5, 1 - 0.2 * i));
      root->addSubview(stripe);
    }
    std::shared_ptr<View> faded = c.extra == 2 ? std::make_shared<CrossView>(c.frame) : std::make_shared<View>(c.frame);
    faded->setBackgroundColor(c.colour);
    faded->layer()->setCornerRadius(c.radius);
    if (c.extra == 1 || c.extra == 3) {
      auto inner = std::make_shared<View>(R(-10, 20, 45, 35));
      inner->setBackgroundColor(Color::rgba(0.1, 0.3, 0.9, 0.9));
      faded->addSubview(inner);
      faded->setClipsToBounds(c.extra == 3);
    }
    if (c.extra == 4) faded->setTransform(AffineTransform::rotation(0.3));
    root->addSubview(faded);

    // The group by hand: the tree without the layer, then the layer's
    // content drawn alone into a clear bitmap, laid over it with the opacity.
    faded->setHidden(true);
    auto under = Renderer::renderView(*root);
    faded->setHidden(false);
    ASSERT_TRUE(under);
    auto group = pf::gfx::BitmapContext::create(120, 100);
    const auto& p = faded->layer()->model();
    group->translate(p.position.x, p.position.y);
    group->concat(p.transform);
    group->translate(-p.anchorPoint.x * p.bounds.size.width - p.bounds.origin.x,
                     -p.anchorPoint.y * p.bounds.size.height - p.bounds.origin.y);
    Renderer::drawLayerContent(*group, *faded->layer());
    auto expected = pf::gfx::BitmapContext::create(120, 100);
    expected->drawImage(*under, pf::gfx::Point{0, 0});
    expected->setAlpha(c.opacity);
    expected->drawImage(*group->snapshot(), pf::gfx::Point{0, 0});

    faded->setAlpha(c.opacity);
    auto drawn = Renderer::renderView(*root);
    ASSERT_TRUE(drawn);
    const auto want = expected->snapshot();
    int differing = 0;
    for (std::size_t i = 0; i < want->pixels().size(); ++i) differing += want->pixels()[i] != drawn->pixels()[i];
    EXPECT_EQ(differing, 0) << c.what;
    EXPECT_NE(drawn->pixels(), under->pixels()) << c.what << ": the layer shows";
  }
}

TEST_F(RendererTest, EmptyViewsAndBadPathsAreErrors) {
  auto empty = std::make_shared<View>(R(0, 0, 0, 10));
  int error = 0;
  EXPECT_EQ(Renderer::renderView(*empty, &error), nullptr);
  EXPECT_EQ(error, kRenderErrorEmpty);
  auto v = std::make_shared<View>(R(0, 0, 10, 10));
  EXPECT_EQ(Renderer::writePNG(*v, "/nonexistent-dir/x.png"), kRenderErrorWrite);
}

}  // namespace
}  // namespace pf::ui::testing

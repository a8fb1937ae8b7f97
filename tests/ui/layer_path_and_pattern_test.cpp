// Key-frame animations along a path that turn the layer with the direction
// of travel ("auto") or opposite to it ("autoReverse"); a layer's repeated
// picture background.
#include <cmath>

#include "UiTestSupport.h"
#include "pf/ui/Layer.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/Renderer.h"

namespace pf::ui::testing {
namespace {

class PathRotationTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = makeWindow();
    view = std::make_shared<View>(R(0, 0, 40, 40));
    window->addSubview(view);
  }
  double angleNow() {
    const auto t = view->layer()->presentation().transform;
    return std::atan2(t.b, t.a);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<View> view;
};

TEST_F(PathRotationTest, TheLayerTurnsWithThePathOrAgainstIt) {
  // Right, then down, then left: a square's three sides, one second each.
  auto path = std::make_shared<AnimationPath>();
  path->moveTo({0, 0});
  path->lineTo({100, 0});
  path->lineTo({100, 100});
  path->lineTo({0, 100});
  struct Case {
    const char* mode;
    double right, down, left;
  } cases[] = {{kRotateAuto, 0, M_PI / 2, M_PI}, {kRotateAutoReverse, M_PI, -M_PI / 2, 0}, {"", 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto along = KeyframeAnimation::animationWithKeyPath("position");
    along->setPath(path);
    along->setDuration(3);
    along->setRotationMode(c.mode);
    view->layer()->addAnimation(along, "fly");
    auto same = [](double a, double b) { return std::fabs(std::remainder(a - b, 2 * M_PI)) < 1e-6; };
    advance(0.5);
    EXPECT_TRUE(same(angleNow(), c.right)) << angleNow();
    advance(1.0);
    EXPECT_TRUE(same(angleNow(), c.down)) << angleNow();
    advance(1.0);
    EXPECT_TRUE(same(angleNow(), c.left)) << angleNow();
    // Once the animation is gone the layer's own transform shows again.
    advance(1.0);
    EXPECT_TRUE(view->layer()->presentation().transform.isIdentity());
  }
  // The copy an added animation makes keeps the mode.
  auto k = KeyframeAnimation::animationWithKeyPath("position");
  k->setRotationMode(kRotateAutoReverse);
  EXPECT_EQ(std::static_pointer_cast<KeyframeAnimation>(k->copy())->rotationMode(), kRotateAutoReverse);
}

// A context kept from frame to frame gets the same picture as a new one,
// whatever was drawn in it before; another size is refused.
TEST(RenderInto, AKeptContextGetsWhatRenderViewGives) {
  auto view = std::make_shared<View>(pf::gfx::Rect(0, 0, 60, 40));
  view->setBackgroundColor(pf::gfx::Color::rgb255(240, 240, 240));
  auto child = std::make_shared<View>(pf::gfx::Rect(10, 5, 30, 20));
  child->setBackgroundColor(pf::gfx::Color::rgb255(20, 120, 200));
  child->layer()->setCornerRadius(6);
  child->setAlpha(0.5);
  view->addSubview(child);
  view->setBounds(pf::gfx::Rect(4, 2, 60, 40));  // drawn from its bounds' origin
  auto kept = pf::gfx::BitmapContext::create(60, 40);
  kept->setFillColor(pf::gfx::Color::rgb255(255, 0, 0));
  kept->translate(7, 3);
  kept->fillRect({0, 0, 30, 30});  // an earlier frame, and a state left behind
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_TRUE(Renderer::renderViewInto(*view, *kept));
    const auto fresh = Renderer::renderView(*view);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(kept->snapshot()->pixels(), fresh->pixels()) << "frame " << frame;
    child->setFrame(pf::gfx::Rect(20, 10, 30, 20));
  }
  EXPECT_EQ(Renderer::renderSize(*view), (pf::gfx::Size{60, 40}));
  auto other = pf::gfx::BitmapContext::create(61, 40);
  EXPECT_FALSE(Renderer::renderViewInto(*view, *other));
}

}  // namespace
}  // namespace pf::ui::testing

namespace pf::ui::testing {
namespace {

// A layer's repeated picture background: tiles at the picture's own size from
// the bounds' origin, inside the rounded corners.
TEST(LayerPattern, ATileRepeatsOverTheBackground) {
  auto ctx = pf::gfx::BitmapContext::create(10, 10);
  ctx->setFillColor(pf::gfx::Color::rgb255(200, 30, 30));
  ctx->fillRect({0, 0, 5, 10});
  ctx->setFillColor(pf::gfx::Color::rgb255(30, 30, 200));
  ctx->fillRect({5, 0, 5, 10});
  auto view = std::make_shared<View>(pf::gfx::Rect(0, 0, 40, 30));
  view->setBackgroundColor(pf::gfx::Color::rgb255(255, 255, 255));
  view->layer()->setBackgroundPattern(ctx->snapshot());
  ASSERT_TRUE(view->layer()->backgroundPattern());
  auto picture = Renderer::renderView(*view);
  ASSERT_TRUE(picture);
  for (int x : {2, 12, 32}) {
    for (int y : {2, 15, 27}) {
      const auto red = picture->pixelColor(x, y);
      EXPECT_GT(red.r, 0.7) << x << "," << y;
      const auto blue = picture->pixelColor(x + 5, y);
      EXPECT_GT(blue.b, 0.7) << x + 5 << "," << y;
    }
  }
  // Rounded corners keep the pattern inside.
  view->layer()->setCornerRadius(12);
  picture = Renderer::renderView(*view);
  EXPECT_LT(picture->pixelColor(0, 0).a, 0.1);
  view->layer()->setBackgroundPattern(nullptr);
  picture = Renderer::renderView(*view);
  EXPECT_GT(picture->pixelColor(12, 15).g, 0.9);  // the plain white background again
}

}  // namespace
}  // namespace pf::ui::testing

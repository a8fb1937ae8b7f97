// Key-frame animations along a path that turn the layer with the direction
// of travel ("auto"), or opposite to it ("autoReverse").
#include <cmath>

#include "UiTestSupport.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"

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

}  // namespace
}  // namespace pf::ui::testing

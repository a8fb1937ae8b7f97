/*
 * Checks the shell's small helpers by calling them directly and comparing their results: a
 * semicircle appended to an animation path, queue functions over a vector, navigation transitions
 * chosen by orientation, captions drawn onto pictures, and the keyboard answer of navigation
 * controllers. The transitions are tested twice, first as plain objects for the orientations in a
 * table, then on a navigation controller inside a window whose clock the fixture moves. Caption
 * tests look at the pixels of the result, through a helper that lists the rows holding dark ink.
 * The keyboard test changes an answer shared by all navigation controllers, so it has to put it
 * back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "app_shell/QueueExt.h"
#include "app_shell/SmoothArc.h"
#include "app_shell/UIImageText.h"
#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "app_shell/UINavigationControllerKeyboardDismiss.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/ViewController.h"

namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

TEST(SmoothArcTest, HalfCircleFromZeroToPiPassesTheBottomAndEndsOnTheLeft) {
  pf::ui::AnimationPath path;
  path.moveTo({10, 0});
  // The path must already stand at the start of the arc, here centre + radius at angle 0 = (10,
  // 0), because the curves go on from the current point.
  addSemiCircleWithCenter(path, {0, 0}, 10, 0, M_PI, true);
  // Two curves share the sweep equally, so with an angle of pi each one covers a quarter circle.
  ASSERT_EQ(path.segmentCount(), 2u);
  auto near = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-9; };
  EXPECT_TRUE(near(path.pointOnSegment(0, 0), {10, 0}));
  // y grows downwards, so the angle pi / 2 is the bottom of the circle, at (0, 10).
  EXPECT_TRUE(near(path.pointOnSegment(0, 1), {0, 10}));
  EXPECT_TRUE(near(path.pointOnSegment(1, 1), {-10, 0}));
  // Close to the circle in between: at t = 0.5 the first curve lies at
  // 0.25 start + 0.5 control (10, 10) + 0.25 end.
  EXPECT_TRUE(near(path.pointOnSegment(0, 0.5), {7.5, 7.5}));
  // That middle point is 10.61 from the centre: a single quadratic curve per quarter bulges 0.61
  // outside a circle of radius 10, and 0.7 is the room left for it.
  EXPECT_NEAR(std::hypot(7.5, 7.5), 10, 0.7);
}

TEST(SmoothArcTest, AroundAnotherCentreAndCounterClockwiseAddsNothing) {
  pf::ui::AnimationPath path;
  path.moveTo({105, 50});
  addSemiCircleWithCenter(path, {100, 50}, 5, 0, M_PI / 2, true);
  ASSERT_EQ(path.segmentCount(), 2u);
  // The joint of the two curves lies at half the sweep, pi / 4, which is about (103.54, 53.54). It
  // shows that centre and radius are both applied.
  const Point mid = path.pointOnSegment(0, 1);
  EXPECT_NEAR(mid.x, 100 + 5 * std::cos(M_PI / 4), 1e-9);
  EXPECT_NEAR(mid.y, 50 + 5 * std::sin(M_PI / 4), 1e-9);
  const Point end = path.pointOnSegment(1, 1);
  EXPECT_NEAR(end.x, 100, 1e-9);
  EXPECT_NEAR(end.y, 55, 1e-9);

  pf::ui::AnimationPath untouched;
  untouched.moveTo({10, 0});
  // With false as the last argument no curve is appended. The earlier moveTo does not count as a
  // segment, so the count stays 0.
  addSemiCircleWithCenter(untouched, {0, 0}, 10, 0, M_PI, false);
  EXPECT_EQ(untouched.segmentCount(), 0u);
}

TEST(QueueTest, EnqueueAtTheEndDequeueFromTheFront) {
  std::vector<std::shared_ptr<std::string>> queue;
  EXPECT_TRUE(isEmpty(queue));
  // Taking from an empty queue gives an empty result instead of touching the front element.
  EXPECT_FALSE(dequeue(queue));
  auto a = std::make_shared<std::string>("a");
  std::weak_ptr<std::string> weakA = a;
  enqueue(queue, a);
  enqueue(queue, std::make_shared<std::string>("b"));
  // From here the queue is the sole owner of the first string, so the weak pointer below tells
  // whether dequeue passed that ownership on or lost it.
  a.reset();
  auto first = dequeue(queue);
  ASSERT_TRUE(first);
  EXPECT_EQ(**first, "a");  // survives its removal for the caller
  EXPECT_FALSE(weakA.expired());
  EXPECT_FALSE(isEmpty(queue));
  auto second = dequeue(queue);
  ASSERT_TRUE(second);
  EXPECT_EQ(**second, "b");
  EXPECT_TRUE(isEmpty(queue));
}

// In the four known orientations a pop comes from the side opposite to its push, so a changed row
// needs both of its columns changed.
TEST(CustomTransitionTest, SidesFollowTheOrientation) {
  struct Case {
    int orientation;
    const char* push;
    const char* pop;
  };
  const Case cases[] = {
      {pf::ui::kOrientationPortrait, pf::ui::kTransitionFromRight, pf::ui::kTransitionFromLeft},
      {pf::ui::kOrientationPortraitUpsideDown, pf::ui::kTransitionFromLeft, pf::ui::kTransitionFromRight},
      {pf::ui::kOrientationLandscapeRight, pf::ui::kTransitionFromTop, pf::ui::kTransitionFromBottom},
      {pf::ui::kOrientationLandscapeLeft, pf::ui::kTransitionFromBottom, pf::ui::kTransitionFromTop},
      {pf::ui::kOrientationUnknown, "", ""},
  };
  for (const Case& c : cases) {
    auto push = UINavigationControllerCustomAnimation::pushTransition(c.orientation);
    auto pop = UINavigationControllerCustomAnimation::popTransition(c.orientation);
    EXPECT_EQ(push->type(), pf::ui::kTransitionMoveIn);
    EXPECT_EQ(pop->type(), pf::ui::kTransitionReveal);
    EXPECT_EQ(push->subtype(), c.push) << c.orientation;
    EXPECT_EQ(pop->subtype(), c.pop) << c.orientation;
    for (const auto& t : {push, pop}) {
      EXPECT_EQ(t->duration(), 0.5);
      EXPECT_EQ(t->fillMode(), pf::ui::kFillModeBoth);
      ASSERT_TRUE(t->timingFunction());
      // The curves are compared by their value at a quarter of the time, not by pointer, so a
      // separate object with the same curve passes. A linear curve would give 0.25 there and fail.
      EXPECT_NEAR(t->timingFunction()->evaluate(0.25),
                  pf::ui::MediaTimingFunction::functionWithName(pf::ui::kTimingFunctionEaseInEaseOut)->evaluate(0.25),
                  1e-12);
    }
  }
}

class CustomNavigationTest : public shell_test::UiFixture {};

TEST_F(CustomNavigationTest, PushAndPopRunTheTransitionInPlaceOfTheSlide) {
  auto root = std::make_shared<pf::ui::ViewController>();
  auto nav = pf::ui::NavigationController::create(root);
  window_->setRootView(nav->view());
  auto next = std::make_shared<pf::ui::ViewController>();

  // The controller stack changes at once, while the movement is a transition on the layer of the
  // navigation view. That is why the controller itself reports no transition.
  UINavigationControllerCustomAnimation::pushViewControllerCustomAnimated(*nav, next);
  EXPECT_EQ(nav->topViewController(), next);
  EXPECT_FALSE(nav->isTransitioning());  // no slide of its own
  auto state = nav->view()->layer()->activeTransition();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->transition->type(), pf::ui::kTransitionMoveIn);
  EXPECT_EQ(state->transition->subtype(), pf::ui::kTransitionFromRight);
  // 0.6 s is just past the transition's 0.5 s, after which the layer must have let go of it.
  advance(0.6);
  EXPECT_FALSE(nav->view()->layer()->activeTransition());

  // The side is looked up when the pop is made: after this change the landscape-left row applies,
  // and its pop comes from the top.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeLeft);
  EXPECT_EQ(UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav), next);
  EXPECT_EQ(nav->topViewController(), root);
  state = nav->view()->layer()->activeTransition();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->transition->type(), pf::ui::kTransitionReveal);
  EXPECT_EQ(state->transition->subtype(), pf::ui::kTransitionFromTop);
}

// Rows of the picture that hold dark (caption) pixels.
std::vector<int> inkRows(const pf::gfx::Image& image, int x0, int x1) {
  std::vector<int> rows;
  for (int y = 0; y < image.pixelHeight(); ++y)
    for (int x = x0; x < x1; ++x) {
      const pf::gfx::Color c = image.pixelColor(x, y);
      // Dark means mostly opaque with little red. Red alone is enough because the pictures and
      // captions here are black and white.
      if (c.a > 0.5 && c.r < 0.4) {
        rows.push_back(y);
        // Leaving the row at its first dark pixel lists it once and keeps the rows ascending,
        // which the counting of bands relies on.
        break;
      }
    }
  return rows;
}

TEST(ImageTextTest, CaptionWithCarriageReturnLineFeedTakesTwoLines) {
  auto picture = pf::gfx::Image::filled(120, 80, pf::gfx::Color::white());
  auto font = pf::gfx::Font::fontWithName("Heiti SC", 14);
  ASSERT_TRUE(font);
  ImageInfo info;
  info.text = "附近\r\n地图";
  info.textFont = font;
  info.textColor = pf::gfx::Color::black();
  info.charsetSpace = 2;
  info.imageRect = Rect(0, 0, 120, 80);
  info.textRect = Rect(10, 0, 100, 70);  // flipped: its top is 10 below the picture's top

  auto caption = UIImageText::captionString(info);
  // The carriage return is dropped and one line feed stays, so the pair breaks the line once.
  EXPECT_EQ(caption->text(), "附近\n地图");
  const auto attributes = caption->attributesAt(0);
  EXPECT_EQ(attributes->font, font);
  EXPECT_EQ(attributes->kerning, 2.0);
  EXPECT_EQ(attributes->foregroundColor, pf::gfx::Color::black());

  auto image = UIImageText::addText(*picture, info);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 120);
  EXPECT_EQ(image->pixelHeight(), 80);
  // (2, 2) lies left of and above the text rectangle, so it must keep the picture's white.
  EXPECT_EQ(image->pixelColor(2, 2), pf::gfx::Color::white());  // the picture
  const std::vector<int> rows = inkRows(*image, 0, 120);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), 10);  // below the text rectangle's top
  // Two bands of ink with a gap between them.
  int bands = 1;
  // A jump of more than one row starts a new band: rows 12, 13, 20, 21 would give 2. A caption
  // line with a completely blank row inside its glyphs would raise the count, so choose other
  // texts with care.
  for (std::size_t i = 1; i < rows.size(); ++i)
    if (rows[i] > rows[i - 1] + 1) ++bands;
  EXPECT_EQ(bands, 2);
  EXPECT_TRUE(inkRows(*image, 0, 10).empty());  // nothing left of the text rectangle
}

TEST(ImageTextTest, ShadowIsDrawnUnderTheCaptionWhenAskedFor) {
  auto picture = pf::gfx::Image::filled(60, 40, pf::gfx::Color::white());
  ImageInfo info;
  info.text = "图";
  info.textFont = pf::gfx::Font::fontWithName("Heiti SC", 24);
  info.textColor = pf::gfx::Color::white();
  info.imageRect = Rect(0, 0, 60, 40);
  info.textRect = Rect(0, 0, 60, 40);
  auto plain = UIImageText::addText(*picture, info);
  info.isShadow = true;
  info.shadowColor = pf::gfx::Color::black();
  info.shadowOffset = {3, 3};
  // Without blur the shadow keeps its full black and stays under the 0.4 limit of inkRows.
  info.shodowBlur = 0;
  auto shadowed = UIImageText::addText(*picture, info);
  ASSERT_TRUE(plain && shadowed);
  EXPECT_TRUE(inkRows(*plain, 0, 60).empty());  // white on white
  // The caption is white on white, so dark pixels can come from nothing but the shadow.
  EXPECT_FALSE(inkRows(*shadowed, 0, 60).empty());

  // A picture rectangle without width gives no image, whatever its height.
  info.imageRect = Rect(0, 0, 0, 10);
  EXPECT_FALSE(UIImageText::addText(*picture, info));
}

TEST(NavigationKeyboardDismiss, EveryNavigationControllerLetsTheKeyboardGo) {
  auto sheet = pf::ui::NavigationController::create(std::make_shared<pf::ui::ViewController>());
  sheet->setModalPresentationStyle(pf::ui::ModalPresentationStyle::FormSheet);
  auto plainSheet = std::make_shared<pf::ui::ViewController>();
  plainSheet->setModalPresentationStyle(pf::ui::ModalPresentationStyle::FormSheet);
  EXPECT_TRUE(sheet->disablesAutomaticKeyboardDismissal());  // the platform's answer for a form sheet

  // The answer covers controllers that exist already: the sheet was created before this call and
  // changes with it.
  UINavigationControllerKeyboardDismiss::install();
  EXPECT_FALSE(sheet->disablesAutomaticKeyboardDismissal());
  EXPECT_TRUE(plainSheet->disablesAutomaticKeyboardDismissal());  // other controllers keep theirs
  // Clears the shared answer, or later tests in the same process would still get it. The checks
  // above are EXPECTs, so a failed one does not skip this line.
  pf::ui::NavigationController::setKeyboardDismissalAnswer(std::nullopt);
}

}  // namespace

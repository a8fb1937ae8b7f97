// Switches, activity indicators, progress bars and page controls, driven by
// injected touches and the clock.
#include <cmath>
#include <limits>
#include <vector>

#include "UiTestSupport.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/PageControl.h"
#include "pf/ui/ProgressView.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/Switch.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;

// Exercises four small controls in two ways: by what they report at once and by what they show as
// the clock advances. Injected touches drive the switch and the page control, whose value-changed
// actions append to a local list, so a missing or surplus event shows up in the comparison. The
// animated checks read the model frame for the end state and the presentation frame for the state
// in between. Rendered pixels confirm the colours that the progress bar and page control draw.
class ValueControlsTest : public UiTest {};

TEST_F(ValueControlsTest, SwitchFlipsOnTapWithASlidingThumbAndOneEvent) {
  auto window = makeWindow();
  // The 10 by 10 size asked for is replaced by the switch's fixed one. The later taps at (140,
  // 110) rely on that, since they lie outside the requested rectangle.
  auto sw = std::make_shared<Switch>(R(100, 100, 10, 10));
  window->addSubview(sw);
  EXPECT_DOUBLE_EQ(sw->frame().size.width, Switch::kWidth);
  EXPECT_DOUBLE_EQ(sw->frame().size.height, Switch::kHeight);
  std::vector<bool> events;
  // The cast holds because this action is added to a Switch and nothing else.
  sw->addAction([&](Control& c, const Event*) { events.push_back(static_cast<Switch&>(c).isOn()); },
                kControlEventValueChanged);
  const double offX = sw->thumbView()->frame().minX();

  TouchInjector touch(window, clock_);
  touch.tap(Point{140, 110});
  EXPECT_TRUE(sw->isOn());
  EXPECT_EQ(events, (std::vector<bool>{true}));
  // The model is at the right end at once; the screen gets there on the clock.
  const double onX = sw->thumbView()->frame().minX();
  EXPECT_GT(onX, offX + 50);
  // Halfway through, the thumb must be strictly between its ends. The one-point margins leave the
  // timing curve open.
  advance(Switch::kAnimationDuration / 2);
  const double midX = sw->thumbView()->presentationFrame().minX();
  EXPECT_GT(midX, offX + 1);
  EXPECT_LT(midX, onX - 1);
  advance(Switch::kAnimationDuration);
  EXPECT_DOUBLE_EQ(sw->thumbView()->presentationFrame().minX(), onX);

  // A touch dragged far away and lifted outside does not flip it.
  int id = touch.down(Point{140, 110});
  touch.move(id, Point{140, 400});
  touch.up(id);
  EXPECT_TRUE(sw->isOn());
  // Code changes send nothing; a second tap flips back.
  sw->setOn(false);
  // Ends with the switch on, so the next tap has to turn it off. Neither of the two changes adds
  // an event.
  sw->setOn(true, true);
  EXPECT_EQ(events.size(), 1u);
  touch.tap(Point{140, 110});
  EXPECT_FALSE(sw->isOn());
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
  sw->setEnabled(false);
  touch.tap(Point{140, 110});
  EXPECT_FALSE(sw->isOn());
}

TEST_F(ValueControlsTest, ActivityIndicatorHidesWhenStoppedAndTurnsOnTheClock) {
  ActivityIndicatorView large(ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_DOUBLE_EQ(large.frame().size.width, ActivityIndicatorView::kLargeSize);
  auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
  EXPECT_DOUBLE_EQ(spinner->frame().size.width, ActivityIndicatorView::kSmallSize);
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_FALSE(spinner->isAnimating());

  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_TRUE(spinner->isAnimating());
  // One spoke step (30 degrees) per twelfth of a second.
  auto rotation = [&] { return std::get<double>(spinner->layer()->presentationValueForKeyPath("transform.rotation.z")); };
  EXPECT_NEAR(rotation(), 0, 1e-9);
  // 0.3 s is 3.6 twelfths, so three whole steps have been made: 90 degrees.
  advance(0.3);
  EXPECT_NEAR(rotation(), M_PI / 2, 1e-6);
  // 0.35 s is 4.2 twelfths, so the fourth step has been made: 120 degrees.
  advance(0.05);
  EXPECT_NEAR(rotation(), M_PI / 2 + M_PI / 6, 1e-6);
  advance(10);  // keeps turning
  EXPECT_TRUE(spinner->layer()->animationForKey(ActivityIndicatorView::kSpinAnimationKey) != nullptr);
  // At 10.35 s there have been 124 steps, which is ten full turns and four steps, again 120
  // degrees. Adding a turn before fmod lets a negative angle compare equal too.
  EXPECT_NEAR(std::fmod(rotation() + 2 * M_PI, 2 * M_PI), M_PI / 2 + M_PI / 6, 1e-6);

  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  EXPECT_EQ(spinner->layer()->animationForKey(ActivityIndicatorView::kSpinAnimationKey), nullptr);
  EXPECT_NEAR(rotation(), 0, 1e-9);
  // Without hidesWhenStopped it stays visible when stopped.
  spinner->setHidesWhenStopped(false);
  // The spinner is already stopped here, so changing the setting shows it at once, without a new
  // start.
  EXPECT_FALSE(spinner->isHidden());
  spinner->startAnimating();
  spinner->stopAnimating();
  EXPECT_FALSE(spinner->isHidden());
  // A style change keeps the centre.
  spinner->setCenter(Point{100, 100});
  spinner->setActivityIndicatorViewStyle(ActivityIndicatorViewStyle::WhiteLarge);
  EXPECT_DOUBLE_EQ(spinner->frame().size.width, ActivityIndicatorView::kLargeSize);
  EXPECT_DOUBLE_EQ(spinner->center().x, 100);
}

TEST_F(ValueControlsTest, ProgressIsClampedAndAnimatedChangesMoveOnTheClock) {
  auto bar = std::make_shared<ProgressView>(R(0, 0, 200, 9));
  struct Case {
    double in, out;
  };
  // Values outside 0 to 1 go to the nearer end. NaN compares false with everything, so an ordinary
  // range check may let it through; it has to come out as 0.
  for (const Case& c : {Case{0.25, 0.25}, Case{-0.5, 0}, Case{1.7, 1}, Case{1, 1}, Case{0, 0},
                        Case{std::numeric_limits<double>::quiet_NaN(), 0},
                        Case{std::numeric_limits<double>::infinity(), 1}}) {
    bar->setProgress(c.in);
    EXPECT_DOUBLE_EQ(bar->progress(), c.out) << c.in;
    // The fill is the clamped fraction of the 200-point bar, so 0.25 gives 50 points.
    EXPECT_DOUBLE_EQ(bar->progressBarView()->frame().size.width, 200 * c.out) << c.in;
  }
  EXPECT_DOUBLE_EQ(bar->sizeThatFits({0, 0}).height, ProgressView::kDefaultHeight);
  EXPECT_DOUBLE_EQ(ProgressView(ProgressViewStyle::Bar).sizeThatFits({0, 0}).height, ProgressView::kBarHeight);

  // The last case left the bar full, so it is emptied without animation to give the next change a
  // known start.
  bar->setProgress(0);
  bar->setProgress(0.5, true);
  EXPECT_DOUBLE_EQ(bar->progress(), 0.5);
  // The progress value has already changed, but no time has passed, so the fill on screen is still
  // empty.
  EXPECT_DOUBLE_EQ(bar->progressBarView()->presentationFrame().size.width, 0);
  advance(ProgressView::kAnimationDuration / 2);
  const double mid = bar->progressBarView()->presentationFrame().size.width;
  // The fill is on its way from 0 to 100 points, half of 200.
  EXPECT_GT(mid, 1);
  EXPECT_LT(mid, 99);
  advance(ProgressView::kAnimationDuration);
  EXPECT_DOUBLE_EQ(bar->progressBarView()->presentationFrame().size.width, 100);

  // The fill follows a resize; the tint colours are drawn.
  bar->setFrame(R(0, 0, 100, 9));
  bar->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(bar->progressBarView()->frame().size.width, 50);
  bar->setProgressTintColor(Color::red());
  bar->setTrackTintColor(Color::blue());
  auto img = Renderer::renderView(*bar);
  ASSERT_TRUE(img);
  // The fill covers x 0 to 50 and the track shows from 50 to 100, so both samples sit in the
  // middle of their part, away from the boundary.
  const Color filled = img->pixelColor(25, 4), track = img->pixelColor(75, 4);
  EXPECT_GT(filled.r, 0.9) << filled.g << " " << filled.b;
  EXPECT_LT(filled.b, 0.1);
  EXPECT_GT(track.b, 0.9) << track.r << " " << track.g;
  EXPECT_LT(track.r, 0.1);
}

TEST_F(ValueControlsTest, PageControlTurnsPagesByHalfAndSendsChangesOnly) {
  auto window = makeWindow();
  // Black behind the dots makes brightness a usable measure, both for dim dots and for none at
  // all.
  window->setBackgroundColor(Color::black());
  auto pages = std::make_shared<PageControl>(R(100, 200, 200, PageControl::kHeight));
  window->addSubview(pages);
  pages->setNumberOfPages(3);
  std::vector<long> events;
  pages->addAction([&](Control& c, const Event*) { events.push_back(static_cast<PageControl&>(c).currentPage()); },
                   kControlEventValueChanged);
  TouchInjector touch(window, clock_);
  // The control spans x 100 to 300, so its halves meet at 200 and these points lie well inside
  // each.
  const Point left{130, 218}, right{270, 218};
  touch.tap(left);  // already on the first page: nothing
  touch.tap(right);
  touch.tap(right);
  touch.tap(right);  // already on the last page: nothing
  touch.tap(left);
  // The pages go 0, 0, 1, 2, 2, 1 over the five taps. Only the three real changes are sent.
  EXPECT_EQ(events, (std::vector<long>{1, 2, 1}));
  EXPECT_EQ(pages->currentPage(), 1);

  // The current page's dot is drawn bright, the others dim.
  auto img = Renderer::renderView(*window);
  ASSERT_TRUE(img);
  for (long i = 0; i < 3; ++i) {
    // The image is of the whole window, so the dot's rect is converted from the control's
    // coordinates first.
    const auto dot = pages->convertRectToView(pages->rectForDotAtIndex(i), window.get());
    const Color c = img->pixelColor(static_cast<int>(dot.midX()), static_cast<int>(dot.midY()));
    if (i == 1)
      EXPECT_GT(c.r, 0.9) << i;
    else
      EXPECT_LT(c.r, 0.5) << i;
  }

  // Sizes and clamping.
  EXPECT_DOUBLE_EQ(pages->sizeForNumberOfPages(3).width, 3 * PageControl::kDotDiameter + 2 * PageControl::kDotSpacing);
  // There is one gap fewer than there are dots, so zero pages needs its own answer; the plain
  // formula would give a negative width.
  EXPECT_DOUBLE_EQ(pages->sizeForNumberOfPages(0).width, 0);
  pages->setCurrentPage(9);
  EXPECT_EQ(pages->currentPage(), 2);
  // Page 2 no longer exists with two pages, so the current page falls back to the last one, 1.
  pages->setNumberOfPages(2);
  EXPECT_EQ(pages->currentPage(), 1);
  pages->setCurrentPage(-3);
  EXPECT_EQ(pages->currentPage(), 0);

  // Deferring: the dots keep the old page until asked.
  pages->setDefersCurrentPageDisplay(true);
  touch.tap(right);
  EXPECT_EQ(pages->currentPage(), 1);
  EXPECT_EQ(pages->displayedPage(), 0);
  pages->updateCurrentPageDisplay();
  EXPECT_EQ(pages->displayedPage(), 1);

  // One page with hidesForSinglePage: nothing drawn and touches go through.
  pages->setNumberOfPages(1);
  pages->setHidesForSinglePage(true);
  EXPECT_FALSE(pages->showsDots());
  EXPECT_NE(window->hitTest(Point{200, 218}, nullptr), pages);
  img = Renderer::renderView(*window);
  // The control is centred on this point, so a lone dot would show here.
  EXPECT_LT(img->pixelColor(200, 218).r, 0.1);
  pages->setHidesForSinglePage(false);
  EXPECT_EQ(window->hitTest(Point{200, 218}, nullptr), pages);
}

}  // namespace
}  // namespace pf::ui::testing

// The paper plane's touches (press, release, flick) and the trip's animation
// steps: the porthole and its return, the flight with its circles and
// landing, the scrolling ground, the map opening again, each step's reports
// in order on the virtual clock; the first-use guide.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "map_ui/NRMapAircraftTouchDelegate.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapAnimationToolkit.h"
#include "map_ui/NRMapAnimationToolkitDelegate.h"
#include "map_ui/NRMapUserGuideController.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/Transaction.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"

namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

// Logs the plane's touch reports as text, in the order they come.
struct PlaneReports : NRMapAircraftTouchDelegate {
  std::vector<std::string> events;
  void aircraftTouchBegin() override { events.push_back("begin"); }
  void aircraftTouchEnd() override { events.push_back("end"); }
  void aircraftSwipeRecognized(int duration, int strength) override {
    events.push_back("swipe " + std::to_string(duration) + " " + std::to_string(strength));
  }
};

// Logs the toolkit's reports: P with the step for progress, F with the step for the end. "P2",
// "F0" therefore reads as progress of step 2, then the end reported with 0.
struct StepReports : NRMapAnimationToolkitDelegate {
  std::vector<std::string> events;
  void animationProgress(int step) override { events.push_back("P" + std::to_string(step)); }
  void animationFinished(int step) override { events.push_back("F" + std::to_string(step)); }
};

// A landscape window with a page, a map that fills it and the plane near the lower right corner.
// The toolkits for the porthole, the flight and the ground are shared instances that report into
// the one log steps_, and the tests move time by hand, so the order of reports is exact.
class Trip : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
    window_ = std::make_shared<pf::ui::Window>(Rect(0, 0, 1024, 768));
    window_->makeKeyAndVisible();
    // The page starts 20 points down, so page and window coordinates differ by that much in y.
    page_ = std::make_shared<pf::ui::View>(Rect(0, 20, 1024, 748));
    window_->addSubview(page_);
    map_ = std::make_shared<pf::ui::View>(page_->bounds());
    page_->addSubview(map_);
    plane_ = NRMapAircraftView::initWithImage(pf::gfx::imageNamed("paperAircraft"));
    plane_->setFrame({1024 - 130, 748 - 200, 96, 64});
    page_->addSubview(plane_);
    planeReports_ = std::make_shared<PlaneReports>();
    plane_->setDelegate(planeReports_);
    steps_ = std::make_shared<StepReports>();
    injector_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  // The shared toolkits go first, so none of them lives on into the next test. The clock then
  // moves on while it is still the virtual one, and is given up last.
  void TearDown() override {
    NRMapAnimationToolkit::cleanInstanceAlpha();
    NRMapAnimationToolkit::cleanInstanceBravo();
    NRMapAnimationToolkit::cleanInstanceCharlie();
    injector_.reset();
    window_.reset();
    clock_->advance(1);
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  // Sets the delegate on every call, since TearDown drops the instance and the next test gets a
  // new one without it.
  std::shared_ptr<NRMapAnimationToolkit> alpha() {
    auto a = NRMapAnimationToolkit::sharedInstanceAlpha();
    a->setDelegate(steps_);
    return a;
  }
  // The injector takes window coordinates. The plane's centre is (942, 580) on the page and so
  // (942, 600) in the window.
  Point planeCentreInWindow() const { return plane_->convertPointToView({48, 32}, nullptr); }
  // Hands out the log and empties it, so each check sees just the reports since the last one.
  std::vector<std::string> take() { return std::exchange(steps_->events, {}); }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<pf::ui::View> page_, map_;
  std::shared_ptr<NRMapAircraftView> plane_;
  std::shared_ptr<PlaneReports> planeReports_;
  std::shared_ptr<StepReports> steps_;
  std::unique_ptr<pf::ui::TouchInjector> injector_;
};

using Events = std::vector<std::string>;

TEST_F(Trip, PressingTiltsAndReleasingTiltsBack) {
  const int id = injector_->down(planeCentreInWindow());
  EXPECT_EQ(plane_->mode(), NRMapAircraftView::kPressed);
  EXPECT_EQ(planeReports_->events, Events{"begin"});
  clock_->advance(0.6);
  // -0.5235988 is minus a sixth of pi, a tilt of 30 degrees. The presentation value is read
  // because it is what shows on screen.
  EXPECT_NEAR(std::get<double>(plane_->layer()->presentationValueForKeyPath("transform.rotation.z")), -0.5235988, 1e-6);
  // Moves while only pressed are no flick.
  injector_->move(id, {planeCentreInWindow().x - 80, planeCentreInWindow().y});
  injector_->up(id);
  EXPECT_EQ(plane_->mode(), NRMapAircraftView::kDone);
  EXPECT_EQ(planeReports_->events, (Events{"begin", "end"}));
  // Time for the tilt back to end; after it the transform has to be exactly the identity.
  clock_->advance(0.6);
  EXPECT_EQ(plane_->transform(), pf::gfx::AffineTransform::identity());
  // A touch in the done state starts nothing.
  injector_->tap(planeCentreInWindow());
  EXPECT_EQ(planeReports_->events, (Events{"begin", "end"}));
}

// One way of moving the finger over an armed plane, and the report it should bring.
struct FlickCase {
  const char* name;
  std::vector<Point> moves;  // offsets from the touch-down point, 0.125 s apart
  std::string report;        // empty: no flick
};

// The report holds milliseconds since the touch went down and the length of the last move, cut to
// a whole number. (-30, -10) after 0.125 s is 31.6 long and gives "swipe 125 31". Length counts
// from the previous point, not from the start: going to 20 and then to -10 makes 30, while the
// time of both moves, 250, is counted. Three steps of one point each therefore stay too short,
// though they add up to 3.
TEST_F(Trip, ArmedPlaneRecognisesOnlyLeftwardFlicksLongerThanRootTwo) {
  const std::vector<FlickCase> cases{
      {"left", {{-30, -10}}, "swipe 125 31"},
      {"to the right", {{12, 0}}, ""},
      {"straight down", {{0, 30}}, ""},
      {"one point left", {{-1, -1}}, ""},  // exactly root two
      {"right then left", {{20, 0}, {-10, 0}}, "swipe 250 30"},
      {"tiny steps", {{-1, 0}, {-2, 0}, {-3, 0}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    planeReports_->events.clear();
    // The case before left the plane in the done state, where touches start nothing, so it is
    // armed again.
    plane_->setMode(NRMapAircraftView::kArmed);
    const Point start = planeCentreInWindow();
    const int id = injector_->down(start);
    EXPECT_TRUE(planeReports_->events.empty());  // an armed plane is not pressed again
    for (const auto& m : c.moves) {
      clock_->advance(0.125);
      injector_->move(id, {start.x + m.x, start.y + m.y});
    }
    // Without a flick the plane stays armed until the finger lifts, which brings "end". A flick
    // ends the touch during the move itself, and lifting the finger afterwards adds no further
    // report.
    if (c.report.empty()) {
      EXPECT_TRUE(planeReports_->events.empty());
      EXPECT_EQ(plane_->mode(), NRMapAircraftView::kArmed);
      injector_->up(id);
      EXPECT_EQ(planeReports_->events, Events{"end"});
    } else {
      EXPECT_EQ(planeReports_->events, Events{c.report});
      EXPECT_EQ(plane_->mode(), NRMapAircraftView::kDone);
      injector_->up(id);
      EXPECT_EQ(planeReports_->events, Events{c.report});
    }
    EXPECT_EQ(plane_->mode(), NRMapAircraftView::kDone);
  }
}

// Follows the porthole through its whole course: forming for 0.2 s, shrinking into the corner for
// 0.5 s, then both in reverse after letting go. The clock stops a hundredth of a second past each
// end, so that the end falls inside the step being checked.
TEST_F(Trip, PortholeShrinksAndComesBack) {
  auto a = alpha();
  a->animationAlphaPre(map_->layer());
  EXPECT_EQ(a->animType(), NRMapAnimationToolkit::kAlphaPre);
  // A square of 2048 with a corner radius of 1024 is a circle. The page's corners lie about 634
  // points from its centre, well inside that radius, so the circle cuts nothing off the page at
  // first.
  EXPECT_EQ(map_->layer()->bounds(), Rect(0, 0, 2048, 2048));
  EXPECT_EQ(map_->layer()->cornerRadius(), 1024);
  EXPECT_TRUE(map_->layer()->masksToBounds());
  // Halfway through the forming the border has begun to grow but is not at its full width.
  clock_->advance(0.1);
  const double border = std::get<double>(map_->layer()->presentationValueForKeyPath("borderWidth"));
  EXPECT_GT(border, 0);
  EXPECT_LT(border, 10);
  clock_->advance(0.11);
  EXPECT_EQ(take(), (Events{"P2", "F0"}));
  // The shrinking starts by itself when the forming ends; no call of the test's is needed between
  // them.
  ASSERT_TRUE(map_->layer()->animationForKey("animAlpha"));
  // The model is empty while the group runs; the porthole flies to the corner.
  EXPECT_EQ(map_->layer()->bounds(), Rect(0, 0, 0, 0));
  // Shortly before the end of the 0.5 s, so the porthole is nearly at its place in the corner,
  // (949, 588), and nearly down to its final size. Hence the loose tolerances.
  clock_->advance(0.45);
  const auto shown = map_->layer()->presentation();
  EXPECT_NEAR(shown.position.x, 1024 - 75, 2);
  EXPECT_NEAR(shown.position.y, 748 - 160, 2);
  EXPECT_NEAR(shown.bounds.size.width, 100, 10);
  clock_->advance(0.06);
  EXPECT_EQ(take(), (Events{"P0", "F0"}));
  // Let go after the shrinking: the position comes back from the corner.
  a->reverseAnimatioinAlpha();
  EXPECT_EQ(a->animType(), NRMapAnimationToolkit::kAlphaReverseMain);
  auto back = std::dynamic_pointer_cast<pf::ui::AnimationGroup>(map_->layer()->animationForKey("animReverseAlpha"));
  ASSERT_TRUE(back);
  // Three animations, because the position has to travel back as well; the next test has a case
  // with two.
  EXPECT_EQ(back->animations().size(), 3u);
  EXPECT_FALSE(map_->layer()->animationForKey("animAlpha"));
  clock_->advance(0.51);
  EXPECT_EQ(take(), (Events{"P1", "F3"}));
  // The reverse also has two parts, 0.5 s for growing back and 0.2 s for undoing the circle, and
  // each reports for itself.
  clock_->advance(0.21);
  EXPECT_EQ(take(), (Events{"P3", "F9"}));
  // Square again, the size of the page.
  EXPECT_EQ(map_->layer()->bounds(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(map_->layer()->position(), page_->layer()->position());
  EXPECT_EQ(map_->layer()->cornerRadius(), 0);
  EXPECT_EQ(map_->layer()->borderWidth(), 0);
  EXPECT_FALSE(map_->layer()->masksToBounds());
  // Nothing runs any more; a further let-go changes nothing.
  a->reverseAnimatioinAlpha();
  EXPECT_EQ(a->animType(), NRMapAnimationToolkit::kAlphaUndone);
  clock_->advance(1);
  EXPECT_TRUE(take().empty());
}

// Letting go has three outcomes, depending on how far the porthole has come: undo the forming
// alone, grow back in place, or grow back while moving from where it is shown.
TEST_F(Trip, LettingGoEarlyReversesTheRunningStep) {
  // During the porthole's forming: straight to the reverse pre step.
  auto a = alpha();
  a->animationAlphaPre(map_->layer());
  clock_->advance(0.1);
  a->reverseAnimatioinAlpha();
  EXPECT_EQ(a->animType(), NRMapAnimationToolkit::kAlphaReversePre);
  // The reverse takes the place of the forming animation, so its key is the only one left on the
  // layer.
  EXPECT_EQ(map_->layer()->animationKeys(), std::vector<std::string>{"animReverseAlphaPre"});
  clock_->advance(0.21);
  // No "P1" and "F3" here: the shrinking had not begun, so there is nothing of it to reverse.
  EXPECT_EQ(take(), (Events{"P3", "F9"}));

  // Early in the shrinking, before the position moved: no position animation.
  a->animationAlphaPre(map_->layer());
  clock_->advance(0.21);
  EXPECT_EQ(take(), (Events{"P2", "F0"}));
  // 0.02 s into the shrinking the size has started to change but the position has not, so the
  // group holds two animations.
  clock_->advance(0.02);
  a->reverseAnimatioinAlpha();
  auto back = std::dynamic_pointer_cast<pf::ui::AnimationGroup>(map_->layer()->animationForKey("animReverseAlpha"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->animations().size(), 2u);
  // Later, once the porthole moved but before 0.5 s: from where it is shown.
  a->animationAlphaPre(map_->layer());
  clock_->advance(0.21);
  take();
  clock_->advance(0.35);
  // Read before letting go, since the reverse replaces the animation that this position comes
  // from.
  const Point shown = map_->layer()->presentation().position;
  a->reverseAnimatioinAlpha();
  back = std::dynamic_pointer_cast<pf::ui::AnimationGroup>(map_->layer()->animationForKey("animReverseAlpha"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->animations().size(), 3u);
  // The position is the third animation of the group. Starting it at the shown point keeps the
  // porthole from jumping.
  auto position = std::dynamic_pointer_cast<pf::ui::BasicAnimation>(back->animations()[2]);
  ASSERT_TRUE(position);
  EXPECT_EQ(std::get<Point>(position->fromValue()), shown);
  EXPECT_EQ(std::get<Point>(position->toValue()), map_->layer()->position());
}

// The flight is a take-off of 0.5 s, circles of 1 s each and a landing of 1 s. A landing request
// is looked at when a circle ends, which is why one made during take-off still gets its full
// circle.
TEST_F(Trip, FlightCirclesUntilLandingAndLandsAfterAFullCircle) {
  auto bravo = NRMapAnimationToolkit::sharedInstanceBravo();
  bravo->setDelegate(steps_);
  const Point home = plane_->layer()->position();
  bravo->animationBravo(plane_, page_);
  EXPECT_EQ(bravo->animType(), NRMapAnimationToolkit::kBravoTakeOff);
  // The layer's own position is off the page while the animations show the plane. The toolkit
  // remembers the starting place, because the landing has to return there.
  EXPECT_EQ(plane_->layer()->position(), Point(-100, -100));
  EXPECT_EQ(bravo->aircraftPosition(), home);
  const Point c = page_->center();
  clock_->advance(0.25);
  const Point half = plane_->layer()->presentation().position;
  // The take-off heads for the lowest point of the circle, 300 below the centre. The centre is
  // (512, 394), so halfway from (942, 580) to (512, 694) is (727, 637).
  EXPECT_NEAR(half.x, (home.x + c.x) / 2, 1);
  EXPECT_NEAR(half.y, (home.y + c.y + 300) / 2, 1);
  // The landing asked for during take-off still waits for one full circle.
  bravo->bringAnimationBravoToEnding();
  clock_->advance(0.26);
  EXPECT_EQ(take(), (Events{"P4", "F5"}));
  clock_->advance(0.25);
  // A quarter of the circle: at the left of the centre.
  const Point quarter = plane_->layer()->presentation().position;
  // The circle has a radius of 300 and runs from its lowest point to the left first, which puts
  // the quarter at about (212, 394).
  EXPECT_NEAR(quarter.x, c.x - 300, 5);
  EXPECT_NEAR(quarter.y, c.y, 25);
  clock_->advance(0.76);
  // "F6" instead of "F5" marks this circle as the last one: the landing follows.
  EXPECT_EQ(take(), (Events{"P5", "F6"}));
  ASSERT_TRUE(plane_->layer()->animationForKey("landingAnim"));
  clock_->advance(0.5);
  EXPECT_LT(std::get<double>(plane_->layer()->presentationValueForKeyPath("transform.scale")), 0.8);
  clock_->advance(0.51);
  EXPECT_EQ(take(), (Events{"P6", "F6"}));
  // After landing the layer's own values hold again, so the plane has to be back in its place
  // without any scale left.
  EXPECT_EQ(plane_->layer()->position(), home);
  EXPECT_EQ(plane_->layer()->transform(), pf::gfx::AffineTransform::identity());

  // Without a landing request it circles on; a new flight clears an old request.
  bravo->bringAnimationBravoToEnding();
  bravo->animationBravo(plane_, page_);
  EXPECT_FALSE(bravo->isLandingRequested());
  clock_->advance(0.51);
  // One advance for each circle. Five of them bring five pairs of "P5" and "F5" after the
  // take-off's "P4" and "F5".
  for (int i = 0; i < 5; ++i) clock_->advance(1.0);
  EXPECT_EQ(take(), (Events{"P4", "F5", "P5", "F5", "P5", "F5", "P5", "F5", "P5", "F5", "P5", "F5"}));
}

TEST_F(Trip, GroundScrollsInStepsUntilAskedToStop) {
  auto charlie = NRMapAnimationToolkit::sharedInstanceCharlie();
  charlie->setDelegate(steps_);
  auto scroll = pf::ui::Layer::create();
  pf::ui::Transaction::begin();
  // With actions disabled the frame applies at once; otherwise the change could itself be animated
  // and disturb the positions measured below.
  pf::ui::Transaction::setDisableActions(true);
  scroll->setFrame(page_->layer()->bounds());
  pf::ui::Transaction::commit();
  page_->layer()->addSublayer(scroll);
  charlie->animationCharlieSetupLayer(scroll);
  ASSERT_TRUE(charlie->oddLayer() && charlie->evenLayer());
  // Landscape tiles, each its 256-wide picture repeated over the page's
  // width; only the even one is in the layer at first.
  EXPECT_EQ(charlie->oddLayer()->bounds().size, (pf::gfx::Size{1024, 748}));
  EXPECT_EQ(charlie->evenLayer()->bounds().size, (pf::gfx::Size{1024, 748}));
  EXPECT_EQ(scroll->sublayers().size(), 1u);
  // Kept because the position is changed with every step; the checks below are relative to it.
  const double x0 = scroll->position().x;
  charlie->startAnimationCharlie();
  // Step 1 moved the odd tile in at the left, the even one to its right.
  EXPECT_EQ(charlie->scrollSeqNum(), 2u);
  EXPECT_EQ(scroll->sublayers().size(), 2u);
  EXPECT_EQ(charlie->oddLayer()->frame().origin.x, 0);
  EXPECT_EQ(charlie->evenLayer()->frame().origin.x, 1024);
  EXPECT_EQ(scroll->bounds().size.width, 1024 + 1024);
  // The layer's own position is the end of the step already, 1024 further on, while the
  // presentation is still on its way there.
  EXPECT_EQ(scroll->position().x, x0 + 1024);
  // The ground keeps one picture (256) per 1.5 s: four pictures take 6 s.
  clock_->advance(1.5);
  // 1024 points in 6 s make 256 in 1.5 s, at an even speed.
  EXPECT_NEAR(scroll->presentation().position.x, x0 + 256, 0.5);
  clock_->advance(4.51);
  EXPECT_EQ(take(), (Events{"P7", "F7"}));
  // Step 2 moved the even tile to the left.
  EXPECT_EQ(charlie->scrollSeqNum(), 3u);
  EXPECT_EQ(charlie->evenLayer()->frame().origin.x, 0);
  EXPECT_EQ(charlie->oddLayer()->frame().origin.x, 1024);
  // Asked to stop, the running step still ends.
  charlie->stopAnimationCharlie();
  clock_->advance(5.0);
  EXPECT_TRUE(take().empty());
  // The second step began at 6.01 s at the latest, so it is over by 12.01 s, which is where the
  // clock now stands. One second earlier there was no report.
  clock_->advance(1.0);
  EXPECT_EQ(take(), (Events{"P7", "F7"}));
  EXPECT_FALSE(charlie->baseLayer());
  // Longer than a whole step, so a third one would have reported by now.
  clock_->advance(7);
  EXPECT_TRUE(take().empty());
}

// The sky behind the flight, laid as the map page lays its scrolling layer
// (mirrored, anchored at the top right), covers the whole page in both
// orientations, at the start and all through the scrolling.
TEST_F(Trip, SkyFillsThePageInBothOrientationsWhileItScrolls) {
  struct Case {
    int orientation;
    Rect page;
    const char* png;
  };
  // The window is as high as the page's lower edge, 768 or 1024 points, so the page fills it below
  // the status bar.
  for (const Case& c : {Case{3, Rect(0, 20, 1024, 748), "flight_sky_landscape.png"},
                        Case{1, Rect(0, 20, 768, 1004), "flight_sky_portrait.png"}}) {
    SCOPED_TRACE(c.png);
    pf::ui::Application::sharedApplication().setStatusBarOrientation(c.orientation);
    auto window = std::make_shared<pf::ui::Window>(Rect(0, 0, c.page.size.width, c.page.maxY()));
    window->makeKeyAndVisible();
    auto page = std::make_shared<pf::ui::View>(c.page);
    // A flat grey that the sky does not contain. Wherever it shows through, the scrolling layer
    // has left a gap.
    page->setBackgroundColor(pf::gfx::Color::whiteLevel(0.85));
    window->addSubview(page);
    auto scroll = pf::ui::Layer::create();
    const Rect b = page->bounds();
    pf::ui::Transaction::begin();
    pf::ui::Transaction::setDisableActions(true);
    scroll->setTransform(pf::gfx::AffineTransform::scale(1, -1));
    scroll->setFrame(page->layer()->frame());
    // The anchor is the layer's lower right corner, which the mirroring turns into the upper right
    // one; placed at the page's upper right corner, the layer reaches left and down over the page.
    // The position is set after the anchor, because a changed anchor shifts the frame.
    scroll->setAnchorPoint({1, 1});
    scroll->setPosition({b.maxX(), b.minY()});
    pf::ui::Transaction::commit();
    auto charlie = NRMapAnimationToolkit::sharedInstanceCharlie();
    charlie->animationCharlieSetupLayer(scroll);
    page->layer()->addSublayer(scroll);
    // Draws the window and samples it at a quarter and three quarters of the page's height, every
    // 60 points across: 4, 64 and so on up to 964 in landscape.
    auto allSky = [&](const char* when) {
      auto picture = pf::ui::Renderer::renderView(*window);
      ASSERT_TRUE(picture);
      for (double x = 4; x < b.size.width; x += 60)
        for (double y : {b.size.height * 0.25, b.size.height * 0.75}) {
          // The picture shows the window, so the page's offset is added: a quarter of 748 is 187,
          // read at row 207.
          const auto p = picture->pixelColor(int(x), int(c.page.origin.y + y));
          // Sky blue or a white cloud, never the page's flat grey.
          const bool grey = std::abs(p.r - 0.85) < 0.04 && std::abs(p.g - 0.85) < 0.04 && std::abs(p.b - 0.85) < 0.04;
          EXPECT_FALSE(grey) << when << " at " << x << "," << y;
        }
    };
    allSky("before the start");
    charlie->startAnimationCharlie();
    allSky("at the start");
    std::filesystem::create_directories("artefacts");
    // Eight turns make 8.8 s. In landscape, where a step takes 6 s, that goes past the point at
    // which the tiles change places, where a gap would be most likely to show.
    for (int i = 0; i < 8; ++i) {
      clock_->advance(1.1);
      allSky("while scrolling");
      if (i == 2) ASSERT_EQ(pf::ui::Renderer::writePNG(*window, std::string("artefacts/") + c.png), pf::ui::kRenderOK);
    }
    // The second orientation needs a fresh instance, with tiles made for its own page.
    NRMapAnimationToolkit::cleanInstanceCharlie();
    scroll->removeFromSuperlayer();
  }
}

TEST_F(Trip, MapOpensAgainAndDismissingReportsNothing) {
  auto a = alpha();
  a->animationDelta(map_->layer());
  EXPECT_EQ(a->animType(), NRMapAnimationToolkit::kDelta);
  EXPECT_TRUE(map_->layer()->masksToBounds());
  // Half of the opening's 0.5 s; its end is reported 0.26 s later.
  clock_->advance(0.25);
  EXPECT_NEAR(std::get<double>(map_->layer()->presentationValueForKeyPath("cornerRadius")), 320, 1);
  clock_->advance(0.26);
  EXPECT_EQ(take(), (Events{"P8", "F8"}));
  EXPECT_EQ(map_->layer()->bounds(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(map_->layer()->borderWidth(), 0);

  a->animationAlphaPre(map_->layer());
  // Dismissing takes the animations off the layer and lets go of it. A second of further time
  // brings no reports, not even for the step that was cut short.
  a->dismissAnimation();
  EXPECT_FALSE(a->animLayer());
  EXPECT_TRUE(map_->layer()->animationKeys().empty());
  clock_->advance(1);
  EXPECT_TRUE(take().empty());
  // Cleaning forgets the instance: the next one is fresh.
  NRMapAnimationToolkit::cleanInstanceAlpha();
  // The variable a still holds the old instance, so the new one cannot happen to get the same
  // address.
  EXPECT_NE(NRMapAnimationToolkit::sharedInstanceAlpha(), a);
}

// The guide is shown over the page on top of the navigation controller and is given the map in
// advance. Its button closes the guide and pushes that map.
TEST_F(Trip, GuideIsLandscapeOnlyAndItsButtonPushesTheMap) {
  auto nav = pf::ui::NavigationController::create(std::make_shared<pf::ui::ViewController>());
  pf::ui::ViewController::setRootViewController(window_, nav);
  auto map = std::make_shared<pf::ui::ViewController>();
  auto guide = NRMapUserGuideController::initWithMapVC(map);
  EXPECT_FALSE(guide->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_FALSE(guide->shouldAutorotateToInterfaceOrientation(2));
  EXPECT_TRUE(guide->shouldAutorotateToInterfaceOrientation(3));
  EXPECT_TRUE(guide->shouldAutorotateToInterfaceOrientation(4));
  EXPECT_EQ(guide->preferredInterfaceOrientationForPresentation(), 4);
  auto top = nav->topViewController();
  ASSERT_TRUE(top->presentViewController(guide, true));
  // Time for the presentation to finish before the frames are read.
  clock_->advance(1);
  EXPECT_EQ(guide->view()->frame().size, (pf::gfx::Size{1024, 748}));
  ASSERT_TRUE(guide->guideView()->image());
  EXPECT_EQ(guide->guideView()->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(guide->tryButton()->frame(), Rect(645, 313, 287, 62));
  EXPECT_TRUE(guide->tryButton()->showsTouchWhenHighlighted());
  // The point is in the button's own coordinates, close to its centre, and is converted because
  // the injector takes window coordinates.
  injector_->tap(guide->tryButton()->convertPointToView({140, 30}, nullptr));
  clock_->advance(1);
  EXPECT_FALSE(top->presentedViewController());
  EXPECT_EQ(nav->topViewController(), map);
  // The root and the map: the guide was presented, not pushed, so it leaves nothing on the stack.
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

}  // namespace

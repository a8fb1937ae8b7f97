// The map view's projection against independent formulas, fitting regions
// to the view in both orientations, conversions, annotations in a map rect,
// reuse, selection with callouts, and the region reports of pan and pinch
// driven by injected touches on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "map/NRMapUserSetAnnotation.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/map/Annotation.h"
#include "pf/map/MapView.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/map/PinchRecognizer.h"
#include "pf/ui/Application.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"

namespace {

using pf::map::Coordinate;
using pf::map::MapPoint;
// Side of the square world in map points, 2 to the power 28. It is written out here instead of
// being read from the library, so that the expected values stay independent.
constexpr double W = 268435456.0;

// Spherical Mercator written independently: y from the inverse Gudermannian.
MapPoint expectedPoint(double lat, double lon) {
  const double phi = lat * M_PI / 180.0;
  // Longitude is linear in x, so 90 degrees east falls at three quarters of W. The asinh term is
  // zero on the equator, which puts y at W / 2, and it grows northward, so y shrinks toward the
  // north.
  return {(lon + 180.0) / 360.0 * W, (0.5 - std::asinh(std::tan(phi)) / (2 * M_PI)) * W};
}

// The cases cover both hemispheres, both sides of the 180 degree meridian and a point close to the
// origin. Latitudes stay within 85 degrees, because a clamped latitude could not make the round
// trip.
TEST(MapProjectionTable, CoordinatesToMapPointsAndBack) {
  struct Case {
    double lat, lon;
  } cases[] = {{0, 0},          {0, 90},           {0, -180},         {39.908692, 116.397477}, {22.543096, 114.057865},
               {-33.8688, 151.2093}, {60, -45},     {-85.0, 179.999},  {85.0, -179.999},       {1e-7, 1e-7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + "," + std::to_string(c.lon));
    const MapPoint p = pf::map::mapPointForCoordinate({c.lat, c.lon});
    const MapPoint e = expectedPoint(c.lat, c.lon);
    EXPECT_NEAR(p.x, e.x, 1e-6);
    EXPECT_NEAR(p.y, e.y, 1e-5);
    const Coordinate back = pf::map::coordinateForMapPoint(p);
    EXPECT_NEAR(back.latitude, c.lat, 1e-9);
    EXPECT_NEAR(back.longitude, c.lon, 1e-9);
  }
  // The northern limit is the plane's top edge; beyond it latitudes are clamped.
  EXPECT_NEAR(pf::map::mapPointForCoordinate({pf::map::kMaxLatitude, 0}).y, 0, 0.5);
  EXPECT_NEAR(pf::map::mapPointForCoordinate({-89, 0}).y, W, 0.5);
  // Longitude 180 is the right edge and is not wrapped round to 0, although it is the same
  // meridian as -180.
  EXPECT_DOUBLE_EQ(pf::map::mapPointForCoordinate({0, 180}).x, W);
  EXPECT_FALSE(pf::map::isValidCoordinate(pf::map::kInvalidCoordinate));
}

TEST(MapProjectionTable, PointsPerMetreAgainstArcLength) {
  // Metres along a meridian are R * dphi; the plane's y changes by the map
  // points in between. Their ratio is the scale the map reports.
  const double R = 6378137.0;
  for (double lat : {0.0, 22.5, 39.9, 60.0, -33.87, 80.0}) {
    SCOPED_TRACE(lat);
    const double d = 1e-4;
    // A central difference: the two latitudes lie evenly about lat, so the error shrinks with the
    // square of d. The southern y comes first because y grows southward, which keeps dy positive.
    const double dy = expectedPoint(lat - d, 0).y - expectedPoint(lat + d, 0).y;
    const double metres = R * (2 * d) * M_PI / 180.0;
    // The tolerance is relative because the scale grows with 1 / cos(latitude); at 60 degrees it
    // is twice that of the equator.
    EXPECT_NEAR(pf::map::mapPointsPerMeterAtLatitude(lat), dy / metres, 1e-6 * dy / metres);
    EXPECT_NEAR(pf::map::metersPerMapPointAtLatitude(lat) * pf::map::mapPointsPerMeterAtLatitude(lat), 1, 1e-12);
  }
  // On the equator one degree of longitude is 1/360 of the world in both units.
  EXPECT_NEAR(pf::map::mapPointsPerMeterAtLatitude(0), W / (2 * M_PI * R), 1e-12);
}

TEST(MapFitting, BothOrientationsKeepTheCentreAndWidenTheNarrowerSpan) {
  const Coordinate beijing{39.9, 116.4};
  // A 3 km square around the centre, as a region.
  const double side = 3000 * pf::map::mapPointsPerMeterAtLatitude(beijing.latitude);
  const MapPoint c = pf::map::mapPointForCoordinate(beijing);
  const pf::map::Region square = pf::map::regionForMapRect({{c.x - side / 2, c.y - side / 2}, side, side});
  struct Case {
    double w, h;
  } cases[] = {{768, 1004}, {1024, 748}, {544, 748}, {400, 400}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    auto map = std::make_shared<pf::map::MapView>(pf::gfx::Rect(0, 0, k.w, k.h));
    const auto fitted = map->regionThatFits(square);
    EXPECT_DOUBLE_EQ(fitted.center.latitude, square.center.latitude);
    EXPECT_DOUBLE_EQ(fitted.center.longitude, square.center.longitude);
    const auto rect = pf::map::mapRectForRegion(fitted);
    EXPECT_NEAR(rect.width / rect.height, k.w / k.h, 1e-6);
    // The wider side of the view keeps the square's side; the other grows.
    if (k.w >= k.h) {
      // In a 1024 by 748 view the height keeps the side and the width becomes 1024 / 748, about
      // 1.37 times it. The 400 by 400 view also comes here and nothing grows, hence the comparison
      // below that accepts equality.
      EXPECT_NEAR(rect.height, side, side * 1e-6);
      EXPECT_GE(fitted.span.longitudeDelta, square.span.longitudeDelta - 1e-12);
    } else {
      EXPECT_NEAR(rect.width, side, side * 1e-6);
      // Only views taller than wide get here, so the latitude span must really grow.
      EXPECT_GT(fitted.span.latitudeDelta, square.span.latitudeDelta);
    }
    // setRegion has to apply the same fitting by itself: it is given the square, and the visible
    // region is compared with what regionThatFits answered.
    map->setRegion(square);
    const auto visible = map->visibleMapRect();
    EXPECT_NEAR(visible.width / visible.height, k.w / k.h, 1e-9);
    EXPECT_NEAR(map->region().span.longitudeDelta, fitted.span.longitudeDelta, 1e-9);
    // One map point is as many view points across as down.
    const auto east = map->convertMapPointToPoint({c.x + 100, c.y});
    const auto south = map->convertMapPointToPoint({c.x, c.y + 100});
    // The square's centre sits in the middle of the view, so subtracting half the view's size
    // leaves the length of 100 map points on each axis.
    EXPECT_NEAR(east.x - k.w / 2, south.y - k.h / 2, 1e-6);
  }
  // A region with no latitude span is fitted from its longitude span alone.
  auto map = std::make_shared<pf::map::MapView>(pf::gfx::Rect(0, 0, 1024, 748));
  // 84.375 degrees are 62914560 map points, or 61440 for each of the 1024 view points. The height
  // follows from that scale, which is why a zero latitude span still comes back positive.
  const auto wide = map->regionThatFits({beijing, {0, 84.375}});
  EXPECT_NEAR(wide.span.longitudeDelta, 84.375, 1e-9);
  EXPECT_GT(wide.span.latitudeDelta, 0);
}

TEST(MapConversions, RectsRegionsAndAnnotationsInARect) {
  auto map = std::make_shared<pf::map::MapView>(pf::gfx::Rect(0, 0, 800, 600));
  map->setRegion({{31.23, 121.47}, {0.02, 0.02}});
  const pf::gfx::Rect r(100, 50, 300, 200);
  const auto mr = map->convertRectToMapRect(r);
  const auto back = map->convertMapRectToRect(mr);
  EXPECT_NEAR(back.origin.x, 100, 1e-6);
  EXPECT_NEAR(back.origin.y, 50, 1e-6);
  EXPECT_NEAR(back.size.width, 300, 1e-6);
  EXPECT_NEAR(back.size.height, 200, 1e-6);
  const auto region = map->convertRectToRegion(r);
  const auto rr = map->convertRegionToRect(region);
  // A region holds a centre and spans in degrees, so this round trip passes through the projection
  // and is given a looser tolerance than the map rect above.
  EXPECT_NEAR(rr.origin.x, 100, 1e-4);
  EXPECT_NEAR(rr.size.height, 200, 1e-4);

  // (150, 100) lies within r, which runs from 100 to 400 across and from 50 to 250 down; (500,
  // 500) lies outside it on both axes.
  auto inside = NRMapUserSetAnnotation::initWithCoordinate(map->convertPointToCoordinate({150, 100}).latitude,
                                                           map->convertPointToCoordinate({150, 100}).longitude);
  auto outside = NRMapUserSetAnnotation::initWithCoordinate(map->convertPointToCoordinate({500, 500}).latitude,
                                                            map->convertPointToCoordinate({500, 500}).longitude);
  // The outside one is added first, so a search that merely returned the first annotation would
  // fail.
  map->addAnnotations({outside, inside});
  const auto found = map->annotationsInMapRect(mr);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], inside);
  EXPECT_EQ(map->annotationsInMapRect(pf::map::worldRect()).size(), 2u);
}

// Writes each delegate call as a short string into one list, so a test can check which calls came,
// how many and in what order with a single comparison.
struct Recorder : pf::map::MapViewDelegate {
  std::vector<std::string> events;
  std::vector<std::shared_ptr<pf::map::AnnotationView>> made;
  std::shared_ptr<pf::map::AnnotationView> viewForAnnotation(pf::map::MapView& map,
                                                             const std::shared_ptr<pf::map::Annotation>& a) override {
    // The identifier has to match the one given to the pin below, or a removed view would never be
    // found again.
    auto view = map.dequeueReusableAnnotationView("place");
    events.push_back(view ? "reuse" : "make");
    if (view) {
      // A view from the queue served another annotation before, so it must be pointed at the new
      // one.
      view->setAnnotation(a);
    } else {
      auto pin = std::make_shared<pf::map::PinAnnotationView>(a, "place");
      pin->setPinColor(pf::map::PinColor::Green);
      pin->setCanShowCallout(true);
      // The drop makes the presentation frame differ from the frame for a while, which the test of
      // reused views measures.
      pin->setAnimatesDrop(true);
      view = pin;
    }
    made.push_back(view);
    return view;
  }
  void didAddAnnotationViews(pf::map::MapView&, const std::vector<std::shared_ptr<pf::map::AnnotationView>>& v) override {
    events.push_back("added " + std::to_string(v.size()));
  }
  void didSelectAnnotationView(pf::map::MapView&, const std::shared_ptr<pf::map::AnnotationView>&) override {
    events.push_back("select");
  }
  void didDeselectAnnotationView(pf::map::MapView&, const std::shared_ptr<pf::map::AnnotationView>&) override {
    events.push_back("deselect");
  }
  void regionWillChange(pf::map::MapView& m, bool animated) override {
    // The number is the cause of the change: the tests expect 0 for a change by code, 1 for a pan
    // and 2 for a pinch. A pan thus gives "will 1", an animated change by code "will animated 0".
    events.push_back(std::string("will ") + (animated ? "animated " : "") + std::to_string(int(m.lastChangeCause())));
  }
  void regionDidChange(pf::map::MapView& m, bool animated) override {
    events.push_back(std::string("did ") + (animated ? "animated " : "") + std::to_string(int(m.lastChangeCause())));
  }
};

class Titled : public pf::map::Annotation {
 public:
  Titled(Coordinate c, std::string t) : c_(c), t_(std::move(t)) {}
  Coordinate coordinate() const override { return c_; }
  std::optional<std::string> title() const override { return t_; }

 private:
  Coordinate c_;
  std::string t_;
};

// Puts a map with a recording delegate into a key window on a virtual clock. Touches go in as
// window coordinates, while the map starts 20 points lower, so window y is map y plus 20.
class MapGestures : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    // Installed before the window and the map exist, so that whatever they schedule runs on the
    // virtual clock.
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    window_ = std::make_shared<pf::ui::Window>(pf::gfx::Rect(0, 0, 1024, 768));
    window_->makeKeyAndVisible();
    map_ = std::make_shared<pf::map::MapView>(pf::gfx::Rect(0, 20, 1024, 748));
    window_->addSubview(map_);
    recorder_ = std::make_shared<Recorder>();
    map_->setDelegate(recorder_);
    map_->setRegion({{39.9, 116.4}, {0.05, 0.05}});
    // The delegate is already set when the first region is applied, so the reports of that change
    // are dropped here and each test starts with an empty list.
    recorder_->events.clear();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  void TearDown() override {
    // Lets pending timers and animations run out while the map and the window still exist. The
    // scoped clock goes last, so the teardown itself still runs on virtual time.
    clock_->advance(5);
    touches_.reset();
    map_.reset();
    window_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<pf::map::MapView> map_;
  std::shared_ptr<Recorder> recorder_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

TEST_F(MapGestures, CodeChangesReportWillAndDidWithTheirAnimation) {
  map_->setCenterCoordinate({39.91, 116.41}, true);
  map_->setRegion({{39.91, 116.41}, {0.01, 0.01}}, false);
  // The clock is not advanced in this test, so the animated change must report its end without
  // waiting for time to pass.
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"will animated 0", "did animated 0", "will 0", "did 0"}));
}

TEST_F(MapGestures, PanMovesTheMapWithTheFingerAndReportsOnce) {
  const Coordinate before = map_->convertPointToCoordinate({300, 300});
  // In map coordinates the finger goes from (300, 300), the point remembered above, to (500, 400).
  // The ten moves must still give a single pair of reports.
  touches_->pan({300, 320}, {500, 420}, 10, 0.5);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"will 1", "did 1"}));
  // What was under the finger is under it still.
  const auto p = map_->convertCoordinateToPoint(before);
  EXPECT_NEAR(p.x, 500, 0.5);
  EXPECT_NEAR(p.y, 400, 0.5);
  EXPECT_EQ(map_->lastChangeCause(), pf::map::RegionChangeCause::Pan);
}

TEST_F(MapGestures, PinchZoomsAroundTheFingersAndReportsOnce) {
  const double span = map_->region().span.longitudeDelta;
  // The midpoint of the two fingers, (500, 400) in the window, is (500, 380) in the map. It is the
  // point that has to stay in place.
  const Coordinate mid = map_->convertPointToCoordinate({500, 380});
  auto ids = touches_->down(std::vector<pf::gfx::Point>{{400, 400}, {600, 400}});
  for (int i = 1; i <= 5; ++i) {
    clock_->advance(0.02);
    // Each step moves both fingers 20 points outward, so after five steps they are at 300 and 700
    // and the midpoint has not moved.
    touches_->move(ids, {{400.0 - 20 * i, 400}, {600.0 + 20 * i, 400}});
  }
  touches_->up(ids);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"will 2", "did 2"}));
  // The fingers went from 200 to 400 points apart: half the span.
  EXPECT_NEAR(map_->region().span.longitudeDelta, span / 2, span * 1e-6);
  const auto p = map_->convertCoordinateToPoint(mid);
  EXPECT_NEAR(p.x, 500, 0.5);
  EXPECT_NEAR(p.y, 380, 0.5);
  // Pinching in widens the map, never past the whole world.
  recorder_->events.clear();
  ids = touches_->down(std::vector<pf::gfx::Point>{{100, 400}, {900, 400}});
  for (int i = 1; i <= 5; ++i) {
    clock_->advance(0.02);
    // Five steps of 79.9 bring the fingers from 800 points apart to 1, at 499.5 and 500.5. They
    // never meet, so the ratio of distances stays finite.
    touches_->move(ids, {{100.0 + 79.9 * i, 400}, {900.0 - 79.9 * i, 400}});
  }
  touches_->up(ids);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"will 2", "did 2"}));
  EXPECT_LE(map_->visibleMapRect().width, W);
}

TEST_F(MapGestures, ViewsAreReusedByIdentifierSelectedByTapWithACallout) {
  auto a = std::make_shared<Titled>(Coordinate{39.9, 116.4}, "天安门");
  auto b = std::make_shared<Titled>(Coordinate{39.905, 116.42}, "王府井");
  map_->addAnnotations({a, b});
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"make", "make", "added 2"}));
  auto pinA = std::dynamic_pointer_cast<pf::map::PinAnnotationView>(map_->viewForAnnotation(a));
  ASSERT_TRUE(pinA);
  // The southern pin is in front of the northern one.
  const auto& subs = map_->subviews();
  const auto ia = std::find(subs.begin(), subs.end(), map_->viewForAnnotation(a));
  const auto ib = std::find(subs.begin(), subs.end(), map_->viewForAnnotation(b));
  // Later subviews are drawn over earlier ones, so the higher index is in front. Here a, at 39.9,
  // is south of b, at 39.905.
  EXPECT_GT(ia, ib);
  // The pin drops in from above and lands with its tip on the point.
  clock_->advance(0.1);
  // The presentation frame shows where the pin is during the drop, while the frame already holds
  // its final place. A smaller maxY means the pin is still higher up.
  EXPECT_LT(pinA->presentationFrame().maxY(), pinA->frame().maxY() - 1);
  clock_->advance(1);
  const auto tip = map_->convertCoordinateToPoint(a->coordinate());
  EXPECT_NEAR(pinA->frame().maxY(), tip.y, 1e-6);

  recorder_->events.clear();
  // Aims at the pin's head, 24 points above the tip. Converting to a null view gives window
  // coordinates, which the injector needs.
  const auto head = map_->convertPointToView({tip.x, tip.y - 24}, nullptr);
  touches_->tap(head);
  clock_->advance(0.5);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"select"}));
  ASSERT_EQ(map_->selectedAnnotations().size(), 1u);
  EXPECT_EQ(map_->selectedAnnotations()[0], a);
  ASSERT_TRUE(map_->calloutView());
  EXPECT_NEAR(map_->calloutView()->center().x, pinA->center().x, 1);
  EXPECT_LT(map_->calloutView()->frame().maxY(), pinA->frame().origin.y);
  // A tap on the empty map deselects.
  touches_->tap(map_->convertPointToView({50, 600}, nullptr));
  clock_->advance(0.5);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"select", "deselect"}));
  EXPECT_FALSE(map_->calloutView());
  // Selection by code, then removal queues the view for reuse.
  map_->selectAnnotation(b, false);
  // Removing a selected annotation must clear the selection too; b was selected just before for
  // this reason.
  map_->removeAnnotations({a, b});
  EXPECT_TRUE(map_->selectedAnnotations().empty());
  recorder_->events.clear();
  auto c = std::make_shared<Titled>(Coordinate{39.91, 116.39}, "中南海");
  map_->addAnnotation(c);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reuse", "added 1"}));
  EXPECT_EQ(map_->viewForAnnotation(c)->annotation(), c);
  // Two views were queued and c took one of them. Another request must not hand out the view that
  // is now in use.
  EXPECT_FALSE(map_->dequeueReusableAnnotationView("place") == map_->viewForAnnotation(c));
}

TEST_F(MapGestures, LongPressRecogniserCallsItsTargets) {
  int pressed = 0;
  // The target is registered with a weak pointer to its owner, so the owner is kept alive here
  // until the press is over.
  auto owner = std::make_shared<int>(0);
  map_->longPressRecognizer()->addTarget(std::weak_ptr<const void>(owner), [&](pf::ui::GestureRecognizer& g) {
    // Counting only the start keeps later states of the same press from raising the number.
    if (g.state() == pf::ui::GestureState::Began) ++pressed;
  });
  touches_->longPress({300, 300}, 0.8);
  EXPECT_EQ(pressed, 1);
  // A press that stays in place must not be taken for a pan or change the region.
  EXPECT_TRUE(recorder_->events.empty());
}

}  // namespace

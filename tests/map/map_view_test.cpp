// The map view: projection, region, conversions, annotations and their pins.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "map/NRMapUserSetAnnotation.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/map/AnnotationView.h"
#include "pf/map/MapView.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/ui/Renderer.h"

namespace {

using pf::map::Coordinate;

TEST(MapProjection, KnownPointsAndRoundTrips) {
  const auto world = pf::map::worldRect();
  EXPECT_EQ(world.width, 268435456.0);
  auto origin = pf::map::mapPointForCoordinate({0, 0});
  EXPECT_DOUBLE_EQ(origin.x, world.width / 2);
  EXPECT_NEAR(origin.y, world.height / 2, 1e-6);
  auto corner = pf::map::mapPointForCoordinate({pf::map::kMaxLatitude, -180});
  EXPECT_NEAR(corner.x, 0, 1e-6);
  EXPECT_NEAR(corner.y, 0, 1);
  // Latitudes beyond the limit are clamped to it, so 89.9 lands on the same y as the limit itself.
  EXPECT_NEAR(pf::map::mapPointForCoordinate({89.9, 0}).y, pf::map::mapPointForCoordinate({pf::map::kMaxLatitude, 0}).y, 1e-6);
  const Coordinate places[] = {{39.908692, 116.397477}, {22.543096, 114.057865}, {-33.86, 151.21}, {0, -179.5}};
  for (auto c : places) {
    auto back = pf::map::coordinateForMapPoint(pf::map::mapPointForCoordinate(c));
    EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
  }
  EXPECT_TRUE(pf::map::isValidCoordinate({10, 20}));
  EXPECT_FALSE(pf::map::isValidCoordinate({91, 0}));
  // Comparisons with NaN are false, so a check that only looks for values outside the range would
  // let it through.
  EXPECT_FALSE(pf::map::isValidCoordinate({0, NAN}));
}

// Purple tells a pin made by this delegate from the map's red default, and asked shows how often
// the map turned to it.
struct BluePins : pf::map::MapViewDelegate {
  int asked = 0;
  std::shared_ptr<pf::map::AnnotationView> viewForAnnotation(pf::map::MapView&,
                                                             const std::shared_ptr<pf::map::Annotation>& a) override {
    ++asked;
    auto pin = std::make_shared<pf::map::PinAnnotationView>(a, "own");
    pin->setPinColor(pf::map::PinColor::Purple);
    return pin;
  }
};

TEST(MapView, RegionConversionsAndPins) {
  auto map = std::make_shared<pf::map::MapView>(pf::gfx::Rect(0, 0, 400, 200));
  map->setRegion({{39.9, 116.4}, {0.01, 0.01}});
  // The wide view keeps the latitude span and widens the longitude span.
  EXPECT_NEAR(map->region().span.latitudeDelta, 0.01, 1e-9);
  const double lonSpan = map->region().span.longitudeDelta;
  // The view is twice as wide as high, which alone doubles 0.01. At this latitude a degree of
  // latitude also takes up more of the plane than one of longitude, by 1 / cos(39.9), so the span
  // comes to about 0.026.
  EXPECT_GT(lonSpan, 0.02);
  auto centre = map->convertCoordinateToPoint({39.9, 116.4});
  EXPECT_NEAR(centre.x, 200, 1e-6);
  EXPECT_NEAR(centre.y, 100, 1e-6);
  // Half the longitude span east of the centre is the right edge of the view, x = 400.
  auto east = map->convertCoordinateToPoint({39.9, 116.4 + lonSpan / 2});
  EXPECT_NEAR(east.x, 400, 1e-6);
  auto back = map->convertPointToCoordinate({300, 50});
  auto again = map->convertCoordinateToPoint(back);
  EXPECT_NEAR(again.x, 300, 1e-6);
  EXPECT_NEAR(again.y, 50, 1e-6);
  // A span that is not positive keeps the old one.
  map->setRegion({{39.9, 116.4}, {0, -1}});
  EXPECT_NEAR(map->region().span.longitudeDelta, lonSpan, 1e-12);

  auto place = NRMapUserSetAnnotation::initWithCoordinate(39.9, 116.4);
  EXPECT_TRUE(place->accountList().empty());
  map->addAnnotation(place);
  map->addAnnotation(place);  // once only
  ASSERT_EQ(map->annotations().size(), 1u);
  auto pin = std::dynamic_pointer_cast<pf::map::PinAnnotationView>(map->viewForAnnotation(place));
  ASSERT_TRUE(pin);  // no delegate: the default pin
  EXPECT_EQ(pin->pinColor(), pf::map::PinColor::Red);
  // The needle's tip is on the point.
  EXPECT_NEAR(pin->frame().origin.x + pin->frame().size.width / 2, 200, 1e-6);
  EXPECT_NEAR(pin->frame().maxY(), 100, 1e-6);
  // Moving the region moves the pin.
  map->setCenterCoordinate({39.9, 116.4 + lonSpan / 2});
  // The centre moved east by half a span, so the place is now at the left edge, x = 0; 8 is half
  // the pin's width. The same view object must have moved, as pin was fetched before.
  EXPECT_NEAR(pin->frame().origin.x + 8, 0, 1e-6);

  auto delegate = std::make_shared<BluePins>();
  map->setDelegate(delegate);
  auto other = NRMapUserSetAnnotation::initWithCoordinate(39.901, 116.401);
  map->addAnnotation(other);
  // The first annotation was added before the delegate was set, and the map does not ask about it
  // again.
  EXPECT_EQ(delegate->asked, 1);
  auto own = std::dynamic_pointer_cast<pf::map::PinAnnotationView>(map->viewForAnnotation(other));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->pinColor(), pf::map::PinColor::Purple);
  map->removeAnnotation(place);
  EXPECT_EQ(map->annotations().size(), 1u);
  // The local pointer keeps the pin alive after the removal, so its missing superview can still be
  // checked.
  EXPECT_FALSE(pin->superview());
}

TEST(MapView, DrawsASurfaceWithThePin) {
  auto map = std::make_shared<pf::map::MapView>(pf::gfx::Rect(0, 0, 200, 100));
  map->setRegion({{22.54, 114.05}, {0.001, 0.001}});
  map->addAnnotation(NRMapUserSetAnnotation::initWithCoordinate(22.54, 114.05));
  auto picture = pf::ui::Renderer::renderView(*map);
  ASSERT_TRUE(picture);
  // The picture goes to a path relative to the working directory, and the folder has to exist
  // before the file is written.
  std::filesystem::create_directories("artefacts");
  ASSERT_EQ(pf::ui::Renderer::writePNG(*map, "artefacts/map_view.png"), pf::ui::kRenderOK);
  auto ctx = pf::gfx::BitmapContext::create(200, 100);
  // The context has one pixel for each view point, so the pixels read below can be given in view
  // coordinates.
  ctx->drawImage(*picture, pf::gfx::Rect(0, 0, 200, 100));
  const auto land = ctx->pixelColor(5, 95);
  EXPECT_GT(land.r, 0.85);  // the plain surface
  // The tip is at (100, 50), so this pixel in row 28 lies 22 points above it and 3 to the right.
  const auto head = ctx->pixelColor(103, 50 - 32 + 10);
  EXPECT_GT(head.r, 0.6);  // the red head of the pin above the centre
  // The bare surface would pass the check on red as well, being above 0.85, so the limit on green
  // is needed to show the pin.
  EXPECT_LT(head.g, 0.4);
}

}  // namespace

/*
 * Checks the NRUtils helpers against fixed expected values: distance text, great-circle distance,
 * coordinate validity, colours, network kind, rounded rectangles and bundle pictures. The
 * calculating helpers run through tables of cases that sit on and just beside their limits. The
 * drawing test paints into an in-memory bitmap and samples single pixels of it. The network and
 * picture tests change shared state, the reachability status and the resource directory, so they
 * keep the old value first and put it back at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/MessageAttachments.h"
#include "foundation/NRUtils.h"
#include "pf/core/Reachability.h"
#include "pf/geo/Location.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/gfx/Resources.h"

namespace fs = std::filesystem;
using pf::gfx::Color;

namespace {

TEST(DistanceTextTest, RoundsAtTheHundredsAndKilometreBoundaries) {
  struct Case {
    std::int32_t metres;
    const char* expected;
  };
  // Up to 900 the text is the next full hundred above the whole hundreds: 99 gives 100, 100 gives
  // 200, 900 gives 1000. From 901 it is kilometres with one decimal cut off, not rounded, so 1999
  // gives 1.9, but never less than 1.0, as 901 shows. Negative input gives empty text.
  const Case cases[] = {
      {-1, ""},           {INT_MIN, ""},      {0, "100米"},       {99, "100米"},
      {100, "200米"},     {899, "900米"},     {900, "1000米"},    {901, "1.0公里"},
      {950, "1.0公里"},   {999, "1.0公里"},   {1000, "1.0公里"},  {1099, "1.0公里"},
      {1100, "1.1公里"},  {1234, "1.2公里"},  {1999, "1.9公里"},  {2000, "2.0公里"},
      {INT_MAX, "2147483.6公里"},
  };
  for (const auto& c : cases) EXPECT_EQ(NRUtils::toStringByDistance(c.metres), c.expected) << c.metres;
}

std::shared_ptr<const pf::geo::Location> locationAt(double latitude, double longitude) {
  return std::make_shared<pf::geo::Location>(latitude, longitude);
}

TEST(GreatCircleTest, MatchesKnownDistancesOnTheSphere) {
  struct Case {
    const char* what;
    double lat1, lon1, lat2, lon2;
    double metres;
    double tolerance;  // relative
  };
  // On a sphere of radius 6378.137 km: a quarter of the equator, one degree
  // of a meridian, and the centres of two cities about 1068 km apart.
  const Case cases[] = {
      {"quarter equator", 0, 0, 0, 90, 6378137.0 * 3.14159265358979 / 2, 1e-5},
      {"one degree north", 10, 20, 11, 20, 6378137.0 * 3.14159265358979 / 180, 1e-4},
      {"across the date line", 0, 179.5, 0, -179.5, 6378137.0 * 3.14159265358979 / 180, 1e-3},
      {"two cities", 39.9042, 116.4074, 31.2304, 121.4737, 1068000.0, 5e-3},
      {"same point", 39.9, 116.4, 39.9, 116.4, 0.0, 0.0},
  };
  // The date line row has longitudes 359 apart as numbers but one degree apart on the sphere, so
  // about 111319 metres is expected.
  for (const auto& c : cases) {
    const float d = NRUtils::distanceFromLocation(locationAt(c.lat1, c.lon1), locationAt(c.lat2, c.lon2));
    // The extra metre leaves room for float rounding and keeps the bound above zero for the same
    // point, where the relative part is 0.
    EXPECT_NEAR(d, c.metres, c.metres * c.tolerance + 1.0) << c.what;
    // Swapping the two ends must give the same distance, within float precision.
    EXPECT_FLOAT_EQ(NRUtils::distanceFromLocation(locationAt(c.lat2, c.lon2), locationAt(c.lat1, c.lon1)), d) << c.what;
  }
}

// A distance is never negative, so -1 can't be mistaken for one; toStringByDistance turns it into
// empty text.
TEST(GreatCircleTest, MissingLocationGivesMinusOne) {
  EXPECT_EQ(NRUtils::distanceFromLocation(nullptr, locationAt(1, 1)), -1.0f);
  EXPECT_EQ(NRUtils::distanceFromLocation(locationAt(1, 1), nullptr), -1.0f);
  EXPECT_EQ(NRUtils::distanceFromLocation(nullptr, nullptr), -1.0f);
}

TEST(GpsValidityTest, RejectsNoneOriginAndOutOfRange) {
  EXPECT_FALSE(NRUtils::isGpsInfoValid(nullptr));
  struct Case {
    std::int64_t latitude, longitude;
    bool valid;
  };
  // Coordinates are whole millionths of a degree: 39904200 is 39.9042 degrees. The limits of 90
  // and 180 degrees are themselves valid, and one millionth more is not. Zero is refused only when
  // both values are zero, so {0, 1} passes.
  const Case cases[] = {
      {0, 0, false},
      {91000000, 0, false},
      {90000001, 1, false},
      {0, 180000001, false},
      {-90000001, 5, false},
      {1, -180000001, false},
      {90000000, 180000000, true},
      {-90000000, -180000000, true},
      {0, 1, true},
      {39904200, 116407400, true},
  };
  for (const auto& c : cases) {
    auto g = std::make_shared<NRDataGpsInfo>();
    g->setLatitude(c.latitude);
    g->setLongitude(c.longitude);
    EXPECT_EQ(NRUtils::isGpsInfoValid(g), c.valid) << c.latitude << "," << c.longitude;
  }
}

TEST(ColorTest, ComponentsComeFromTheLowThreeBytes) {
  struct Case {
    std::uint32_t rgb;
    Color expected;
  };
  // The rows with a non-zero top byte show that it is ignored: 0x7F808080 is still opaque grey.
  const Case cases[] = {
      {0xFF0000, Color::rgba(1, 0, 0)},
      {0xFFFF0000, Color::rgba(1, 0, 0)},
      {0x00FF00, Color::rgba(0, 1, 0)},
      {0x0000FF, Color::rgba(0, 0, 1)},
      {0x336699, Color::rgba(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0)},
      {0x7F808080, Color::rgba(128 / 255.0, 128 / 255.0, 128 / 255.0)},
      {0x000000, Color::rgba(0, 0, 0)},
  };
  for (const auto& c : cases) {
    const Color got = NRUtils::colorWithRGB(c.rgb);
    EXPECT_DOUBLE_EQ(got.r, c.expected.r) << std::hex << c.rgb;
    EXPECT_DOUBLE_EQ(got.g, c.expected.g) << std::hex << c.rgb;
    EXPECT_DOUBLE_EQ(got.b, c.expected.b) << std::hex << c.rgb;
    EXPECT_EQ(got.a, 1.0);
  }
  // Alpha comes from the second argument alone, which defaults to 1.
  const Color translucent = NRUtils::colorWithRGB(0x123456, 0.25);
  EXPECT_DOUBLE_EQ(translucent.r, 0x12 / 255.0);
  EXPECT_DOUBLE_EQ(translucent.b, 0x56 / 255.0);
  EXPECT_EQ(translucent.a, 0.25);
}

TEST(NetworkTypeTest, OnlyAWifiRouteCountsAsWifi) {
  const auto saved = pf::core::Reachability::currentStatus();
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  EXPECT_TRUE(NRUtils::isCurrentNetWorkWiFi());
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWWAN);
  EXPECT_FALSE(NRUtils::isCurrentNetWorkWiFi());
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  EXPECT_FALSE(NRUtils::isCurrentNetWorkWiFi());
  // The checks above are EXPECT, not ASSERT, so this line is reached even when one fails and later
  // tests see the old status.
  pf::core::Reachability::setStatus(saved);
}

// The tolerance of 0.02 is about 5 steps of 255. Alpha is compared too, so a clear pixel doesn't
// pass for opaque black.
void expectColor(const pf::gfx::BitmapContext& ctx, int x, int y, Color expected, const char* what) {
  const Color got = ctx.pixelColor(x, y);
  EXPECT_NEAR(got.r, expected.r, 0.02) << what;
  EXPECT_NEAR(got.g, expected.g, 0.02) << what;
  EXPECT_NEAR(got.b, expected.b, 0.02) << what;
  EXPECT_NEAR(got.a, expected.a, 0.02) << what;
}

TEST(RoundRectTest, RoundsOnlyTheFlaggedCorners) {
  auto ctx = pf::gfx::BitmapContext::create(40, 40);
  ASSERT_TRUE(ctx);
  const Color stroke = NRUtils::colorWithRGB(0x0000FF);
  const Color fill = NRUtils::colorWithRGB(0xFF0000);
  NRUtils::drawRoundRect(ctx.get(), pf::gfx::Rect(0, 0, 40, 40), 12,
                         NRUtils::kRoundTopLeft | NRUtils::kRoundBottomRight, 2, stroke, fill);
  expectColor(*ctx, 20, 20, fill, "inside");
  expectColor(*ctx, 20, 0, stroke, "top edge");
  // With radius 12 the corner's arc is centred on (12, 12). The middle of this pixel, (1.5, 1.5),
  // lies about 14.8 from there, beyond both the fill and the 2 wide stroke.
  expectColor(*ctx, 1, 1, Color::clear(), "rounded top-left");
  expectColor(*ctx, 38, 38, Color::clear(), "rounded bottom-right");
  expectColor(*ctx, 39, 0, stroke, "square top-right");
  expectColor(*ctx, 0, 39, stroke, "square bottom-left");

  auto all = pf::gfx::BitmapContext::create(40, 40);
  // 0xF sets all four corner flags, so the two corners that were square above must now be clear as
  // well.
  NRUtils::drawRoundRect(all.get(), pf::gfx::Rect(0, 0, 40, 40), 12, 0xF, 2, stroke, fill);
  for (auto [x, y] : {std::pair{1, 1}, {38, 1}, {38, 38}, {1, 38}}) expectColor(*all, x, y, Color::clear(), "corner");

  NRUtils::drawRoundRect(nullptr, pf::gfx::Rect(0, 0, 40, 40), 12, 0xF, 2, stroke, fill);  // no context: nothing
}

TEST(BundleImageTest, ReturnsTheNamedPictureOfTheBundle) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::current_path() / ("bundle-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto picture = pf::gfx::Image::filled(6, 4, Color::red());
  auto png = pf::gfx::encodePNG(*picture);
  ASSERT_TRUE(png);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the lookup reads it.
  std::ofstream(dir / "dot.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));

  const std::string saved = pf::gfx::resourceDirectory();
  pf::gfx::setResourceDirectory(dir.string());
  auto image = NRUtils::currentOSImageName("dot.png", pf::gfx::Size{30, 30});
  ASSERT_TRUE(image);
  // The picture keeps its own 6 by 4 size; the 30 by 30 passed in doesn't scale it.
  EXPECT_EQ(image->size(), (pf::gfx::Size{6, 4}));
  EXPECT_FALSE(NRUtils::currentOSImageName("missing.png", pf::gfx::Size{30, 30}));
  pf::gfx::setResourceDirectory(saved);
  fs::remove_all(dir);
}

}  // namespace

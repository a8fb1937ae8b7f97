// Map annotations built from records, and docking them on the hexagonal grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "map/NRMapGridPoint.h"
#include "map/NRMapGridUtil.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRSimpleAnnotation.h"
#include "map/POI.h"
#include "pf/core/Random.h"

namespace {

using pf::map::Coordinate;
using pf::map::MapPoint;

// Latitude and longitude go in as whole millionths of a degree, so 39908692 stands for 39.908692;
// the record holds them as integers and the annotations do the division.
std::shared_ptr<NRDataMsgRecord> messageAt(std::int64_t lat, std::int64_t lon) {
  auto r = std::make_shared<NRDataMsgRecord>();
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(lat);
  gps->setLongitude(lon);
  r->setGpsInfo(gps);
  return r;
}

TEST(MapAnnotations, CoordinatesFromRecordsInDoublePrecision) {
  // 39.908692 is not a single-precision number: the nearest float is 39.90869140625.
  auto tweet = NRMapTweetAnnotation::initWithTweet(messageAt(39908692, 116397477));
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a value that had passed through
  // a float, about 6e-7 degrees off here, would fail.
  EXPECT_DOUBLE_EQ(tweet->coordinate().latitude, 39.908692);
  EXPECT_DOUBLE_EQ(tweet->coordinate().longitude, 116.397477);
  EXPECT_FALSE(tweet->title());
  EXPECT_TRUE(tweet->msgRecord());
  auto pic = NRMapPicTweetAnnotation::initWithTweet(messageAt(-33868800, 151209300));
  EXPECT_DOUBLE_EQ(pic->coordinate().latitude, -33.8688);
  auto hot = NRMapHotSpotAnnotation::initWithHotSpot(messageAt(22543096, 114057865));
  EXPECT_DOUBLE_EQ(hot->coordinate().longitude, 114.057865);
  auto dest = std::make_shared<NRDataGpsInfo>();
  dest->setLatitude(31230400);
  dest->setLongitude(121473700);
  // A travel destination is built straight from the position record, with no message around it,
  // and it must hand back the same object, not an equal one.
  auto travel = NRMapTravelDestAnnotation::initWithTravelDest(dest);
  EXPECT_DOUBLE_EQ(travel->coordinate().latitude, 31.2304);
  EXPECT_EQ(travel->travelDest(), dest);

  auto account = std::make_shared<NRDataSimpleAccount>();
  auto user = NRMapUserAnnotation::initWithAccount(account);  // never located
  EXPECT_EQ(user->coordinate().latitude, 0);
  EXPECT_EQ(user->coordinate().longitude, 0);
  account->setLastLocatedLatitude(23129100);
  account->setLastLocatedLongitude(113264400);
  // A second annotation is built once the account has a position, so the check does not depend on
  // whether an existing annotation follows its account.
  EXPECT_DOUBLE_EQ(NRMapUserAnnotation::initWithAccount(account)->coordinate().latitude, 23.1291);
  // A message without a position is still an annotation, at (0, 0).
  auto bare = NRMapTweetAnnotation::initWithTweet(std::make_shared<NRDataMsgRecord>());
  EXPECT_EQ(bare->coordinate().latitude, 0);
  bare->setCoordinate({1, 2});
  EXPECT_EQ(bare->coordinate().longitude, 2);

  auto centre = NRSimpleAnnotation::initWithLatitude(39.9, 116.4);
  EXPECT_EQ(centre->type(), 0);
  ASSERT_TRUE(centre->title());
  EXPECT_EQ(*centre->title(), "当前位置");
  EXPECT_FALSE(centre->subtitle());
  auto poi = POI::initWithCoords({22.5, 114.1});
  EXPECT_FALSE(poi->title());
  poi->setTitle(std::string("福田"));
  EXPECT_EQ(*poi->title(), "福田");
}

// Cells are 1024 map points apart. Both coordinates are rounded down to a multiple of 1024, and on
// odd rows 512 is then added to x. For (5000.7, 3100.2) the row is 3, so y is 3072 and x is 4096 +
// 512 = 4608; on row 2 the same x stays at 4096. The cell point can therefore lie to the right of
// the input, as (1024, 1024) giving 1536 shows.
TEST(MapGrid, CellsOnBothKindsOfRow) {
  struct Case {
    MapPoint p, cell;
  } cases[] = {
      {{5000.7, 3100.2}, {4608, 3072}},  // bit 10 of 3100 set: shifted row
      {{5000.7, 2100.2}, {4096, 2048}},  // 2100: bit 10 clear
      {{1023.9, 1023.9}, {0, 0}},
      {{1024, 1024}, {1536, 1024}},
      {{0, 0}, {0, 0}},
      {{268435455.5, 268435455.5}, {268434432 + 512, 268434432}},
  };
  for (const auto& c : cases) {
    const MapPoint cell = NRMapGridUtil::gridPointForMapPoint(c.p);
    EXPECT_EQ(cell.x, c.cell.x) << c.p.x << "," << c.p.y;
    EXPECT_EQ(cell.y, c.cell.y) << c.p.x << "," << c.p.y;
  }
  const auto n = NRMapGridUtil::nearbyGridPointsForPoint(NRMapGridPoint(MapPoint{4096, 2048}));
  // The neighbours start in the east and go clockwise on the map, since y grows southward: east,
  // south-east, south-west, west, north-west, north-east. The diagonal ones are 512 across and
  // 1024 down or up.
  const double expected[6][2] = {{5120, 2048}, {4608, 3072}, {3584, 3072}, {3072, 2048}, {3584, 1024}, {4608, 1024}};
  ASSERT_EQ(n.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(n[i]->point().x, expected[i][0]);
    EXPECT_EQ(n[i]->point().y, expected[i][1]);
    // Every neighbour is a cell centre of the grid.
    const auto again = NRMapGridUtil::gridPointForMapPoint(n[i]->point());
    EXPECT_EQ(again.x, n[i]->point().x);
  }
}

TEST(MapGrid, OneSpotFillsTheDocksInOrderThenTheEastNeighbour) {
  // The taken docks are state shared by the whole process, so the test has to start from empty
  // tables or docks taken elsewhere would shift the order.
  NRMapGridUtil::reset();
  const MapPoint cell{4096, 2048};
  // Offsets from the cell point. The seventh is the first dock again, seen from the east
  // neighbour: 1024 + 512 = 1536 across and -256 down.
  const double order[7][2] = {{512, -256}, {-512, 256}, {0, -768}, {0, 768}, {-512, -256}, {512, 256}, {1536, -256}};
  for (int i = 0; i < 7; ++i) {
    // Each call takes the dock it returns, which is why the same argument gives seven different
    // points.
    const MapPoint dock = NRMapGridUtil::traverseGridPointsAroundPoint(cell);
    EXPECT_EQ(dock.x, cell.x + order[i][0]) << i;
    EXPECT_EQ(dock.y, cell.y + order[i][1]) << i;
  }
  // A full cell answers (-1, -1).
  const MapPoint none = NRMapGridUtil::availableDockForGridPoint(cell);
  // This query looks at the one cell only, while the traversal above moved on to a neighbour once
  // the six docks were gone.
  EXPECT_EQ(none.x, -1);
  EXPECT_EQ(none.y, -1);
  // A reset repeats the docks.
  NRMapGridUtil::reset();
  EXPECT_EQ(NRMapGridUtil::takenDockCount(), 0u);
  const MapPoint first = NRMapGridUtil::traverseGridPointsAroundPoint(cell);
  EXPECT_EQ(first.x, cell.x + 512);
  EXPECT_EQ(first.y, cell.y - 256);
  NRMapGridUtil::clean();
  EXPECT_FALSE(NRMapGridUtil::hasTables());
}

TEST(MapGrid, AdjustedCoordinatesOfOneSpotAndTheTwelveOffsets) {
  // The random source is ours: k = 0, 1, 2, ... in turn.
  std::uint32_t next = 0;
  // Whatever size is asked for, the buffer is zeroed and starts with the bytes of next. The lambda
  // refers to next, which is declared first and so outlives the generator.
  pf::core::Random::ScopedGenerator gen([&](std::uint8_t* out, std::size_t size) {
    std::memset(out, 0, size);
    std::memcpy(out, &next, std::min(size, sizeof(next)));
    ++next;
  });
  std::set<std::pair<long, long>> seen;
  for (std::uint32_t k = 0; k < 12; ++k) {
    // Set on every round, so the result does not depend on how many draws a call makes.
    next = k;
    const MapPoint p = NRMapGridUtil::randomPoint({10000, 10000});
    EXPECT_NEAR(std::hypot(p.x - 10000, p.y - 10000), 128, 1e-9);
    EXPECT_GE(std::max(std::fabs(p.x - 10000), std::fabs(p.y - 10000)), 64 - 1e-9);
    // The draw picks one of twelve directions, 30 degrees apart, at a distance of 128. With k = 3
    // the angle is 90 degrees and the offset is (0, 128).
    EXPECT_NEAR(p.x, 10000 + 128 * std::cos(k * M_PI / 6), 1e-9);
    EXPECT_NEAR(p.y, 10000 + 128 * std::sin(k * M_PI / 6), 1e-9);
    seen.insert({std::lround(p.x), std::lround(p.y)});
  }
  EXPECT_EQ(seen.size(), 12u);
  next = 3;  // straight south
  EXPECT_NEAR(NRMapGridUtil::randomPoint({0, 0}).y, 128, 1e-9);

  // Seven annotations at one spot: the docks in order, the seventh in the east cell.
  NRMapGridUtil::reset();
  const Coordinate spot{39.9087, 116.3975};
  const MapPoint cell = NRMapGridUtil::gridPointForMapPoint(pf::map::mapPointForCoordinate(spot));
  const double order[7][2] = {{512, -256}, {-512, 256}, {0, -768}, {0, 768}, {-512, -256}, {512, 256}, {1536, -256}};
  for (int i = 0; i < 7; ++i) {
    next = 0;  // jitter straight east
    const Coordinate c = NRMapGridUtil::adjustedCoordinate(spot);
    const MapPoint p = pf::map::mapPointForCoordinate(c);
    // The expected x is the cell point plus the dock plus the jitter of 128; where the spot lies
    // inside its cell plays no part. The tolerance is wide because the point has been turned into
    // degrees and back.
    EXPECT_NEAR(p.x, cell.x + order[i][0] + 128, 1e-3) << i;
    EXPECT_NEAR(p.y, cell.y + order[i][1], 1e-3) << i;
  }
  NRMapGridUtil::clean();
}

TEST(MapGrid, WithoutAPassTheFirstDockIsGivenAndNothingTaken) {
  // With the tables gone there is nowhere to record a dock, so both calls below answer 4096 + 512
  // = 4608.
  NRMapGridUtil::clean();
  const MapPoint a = NRMapGridUtil::traverseGridPointsAroundPoint({4096, 2048});
  const MapPoint b = NRMapGridUtil::traverseGridPointsAroundPoint({4096, 2048});
  EXPECT_EQ(a.x, 4608);
  EXPECT_EQ(b.x, 4608);
  EXPECT_EQ(NRMapGridUtil::takenDockCount(), 0u);
}

}  // namespace

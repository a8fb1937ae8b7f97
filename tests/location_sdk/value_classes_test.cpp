/*
 * Checks the conversion between the wire structs and the SDK's value objects, along with their
 * equality and printed form. Replies flow one way, from a struct through `setValuesFromBix` into
 * an object; a position also goes back through `fillBix`. Integer millionths of a degree on the
 * wire become doubles in the objects, and 900.0 stands for a coordinate that was not set. The
 * larger objects build on the position, so its scaling and its forced type show up again in their
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "location_sdk/BixStream.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "location_sdk/ResultCodes.h"
#include "location_sdk/ZLBSGPSInfo.h"
#include "location_sdk/ZLBSPoiInfo.h"
#include "location_sdk/ZLBSPoiInfoBatch.h"
#include "location_sdk/ZLBSPosition.h"

using namespace zlbs;

namespace {

// An ASSERT failure returns from this helper only, so the calling test is marked failed but still
// runs on.
void setTextInValueClassesTest(JString& s, std::string_view text) { ASSERT_EQ(s.assign(text.data(), text.size()), kOk); }

}  // namespace

TEST(ZLBSGPSInfo, NewPositionHasNoCoordinates) {
  ZLBSGPSInfo gps;
  // 900 lies outside the range of real latitudes and longitudes, so it cannot be confused with a
  // measured value.
  EXPECT_EQ(gps.lat, 900.0);
  EXPECT_EQ(gps.log, 900.0);
  EXPECT_EQ(gps.alt, -1.0);
  EXPECT_EQ(gps.type, 1);
  EXPECT_EQ(gps.description(), "<[lat=900.000000 log=900.000000]>");
}

TEST(ZLBSGPSInfo, FromTheWire) {
  LBSAPIProtocol_GPS wire;
  wire.lat = 1500;
  wire.log = -116397470;
  wire.alt = 43;
  wire.type = 0;  // what the server says does not matter: received positions are offset ones
  ZLBSGPSInfo gps;
  // Starts at 0 so that the 1 expected below must come from `setValuesFromBix` and not from the
  // constructor's default.
  gps.type = 0;
  gps.setValuesFromBix(wire);
  EXPECT_EQ(gps.lat, 0.0015);
  EXPECT_EQ(gps.log, -116.39747);
  EXPECT_EQ(gps.alt, 43.0);
  EXPECT_EQ(gps.type, 1);
}

TEST(ZLBSGPSInfo, OntoTheWireTruncatesTowardZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Scaling 0.0000019 gives 1.9 millionths, which must become 1 where rounding would give 2.
  // Values too large for 32 bits stop at the nearest limit, so 1e12 yields INT32_MAX, and NaN
  // yields 0. The unset mark 900.0 still fits, as 900000000.
  const struct {
    double degrees;
    std::int32_t millionths;
  } coordinates[] = {
      {0.0000019, 1},          {-0.0000019, -1},      {39.9088230, 39908823}, {-116.397470, -116397470},
      {900.0, 900000000},      {0.0, 0},              {1e12, INT32_MAX},      {-1e12, INT32_MIN},
      {nan, 0},
  };
  for (const auto& c : coordinates) {
    ZLBSGPSInfo gps;
    gps.lat = c.degrees;
    gps.log = -c.degrees;
    gps.alt = c.degrees;
    gps.type = 0;
    LBSAPIProtocol_GPS wire;
    // A value that differs from the object's 0, so a `fillBix` that left the field alone would be
    // noticed.
    wire.type = 7;
    gps.fillBix(wire);
    EXPECT_EQ(wire.lat, c.millionths) << c.degrees;
    // The mirrored check holds only for values in range: the limits are not symmetric, and
    // negating INT32_MIN would overflow.
    if (!std::isnan(c.degrees) && std::abs(c.degrees) < 1e6) {
      EXPECT_EQ(wire.log, -c.millionths) << c.degrees;
    }
    EXPECT_EQ(wire.type, 0);
  }
  ZLBSGPSInfo gps;
  // Altitude travels in whole units, also cut toward zero: -3.7 becomes -3, where rounding down
  // would give -4.
  gps.alt = -3.7;
  LBSAPIProtocol_GPS wire;
  gps.fillBix(wire);
  EXPECT_EQ(wire.alt, -3);
  gps.alt = 12.9;
  gps.fillBix(wire);
  EXPECT_EQ(wire.alt, 12);
}

TEST(ZLBSGPSInfo, Equality) {
  auto a = std::make_shared<ZLBSGPSInfo>();
  auto b = std::make_shared<ZLBSGPSInfo>();
  a->setValuesFrom(39.9, 116.4, 43.0);
  b->setValuesFrom(39.9, 116.4, 43.0);
  b->type = 0;  // the type is not compared
  EXPECT_TRUE(a->isEqual(a.get()));
  EXPECT_TRUE(a->isEqual(b.get()));
  b->alt = 44.0;
  EXPECT_FALSE(a->isEqual(b.get()));
  // An object of another class, or null, compares unequal.
  ZLBSPoiInfo poi;
  EXPECT_FALSE(a->isEqual(&poi));
  EXPECT_FALSE(a->isEqual(nullptr));
}

TEST(ZLBSPosition, FromThePositionReply) {
  LBSAPIProtocol_RspGetPosition reply;
  reply.marsGps.lat = 39914286;
  reply.marsGps.log = 116403694;
  reply.marsGps.type = 0;
  reply.range = 65;
  reply.districtCode = 110101;
  setTextInValueClassesTest(reply.province, "\xe5\x8c\x97\xe4\xba\xac\xe5\xb8\x82");  // the capital, in UTF-8
  setTextInValueClassesTest(reply.city, "City");
  setTextInValueClassesTest(reply.road, "\xff\xfe");  // not UTF-8: the text is absent
  ZLBSPosition position;
  position.setValuesFromBix(reply);
  EXPECT_EQ(position.marsGps->type, 1);
  EXPECT_EQ(position.marsGps->lat, 39.914286);
  EXPECT_EQ(position.marsGps->log, 116.403694);
  EXPECT_EQ(position.range, 65);
  EXPECT_EQ(position.districtCode, 110101);
  EXPECT_EQ(position.province, "\xe5\x8c\x97\xe4\xba\xac\xe5\xb8\x82");
  EXPECT_EQ(position.town, "");  // empty on the wire is present and empty
  EXPECT_FALSE(position.road.has_value());
  // The description keeps the two cases apart: the empty town prints as nothing, the absent road
  // as (null).
  EXPECT_EQ(position.description(),
            "<[DistrictCode=110101 MarsGPS=<[lat=39.914286 log=116.403694]> Range=65 "
            "Province=\xe5\x8c\x97\xe4\xba\xac\xe5\xb8\x82 City=City District= Town= Road=(null) Premises=]>");
}

TEST(ZLBSPoiInfo, FromTheWireAndEquality) {
  LBSAPIProtocol_PoiInfo wire;
  setTextInValueClassesTest(wire.name, "Cafe");
  setTextInValueClassesTest(wire.typeName, "food");
  setTextInValueClassesTest(wire.address, "1 Road");
  wire.type = 3;
  wire.poiID = 9000000000LL;
  wire.distance = 12;
  wire.hotValue = 5;
  auto a = std::make_shared<ZLBSPoiInfo>();
  a->setValuesFromBix(wire);
  EXPECT_EQ(a->name, "Cafe");
  EXPECT_EQ(a->poiID, 9000000000LL);
  EXPECT_EQ(a->marsGps->lat, 900.0);  // no coordinates on the wire
  EXPECT_EQ(a->marsGps->log, 900.0);
  EXPECT_EQ(a->description(),
            "<[Name=Cafe Address=1 Road TypeName=food ID=9000000000 marsGps=<[lat=900.000000 log=900.000000]> "
            "Distance=12 HotValue=5]>");

  auto b = std::make_shared<ZLBSPoiInfo>();
  // Only the ID matches here; the differing name shows that equality rests on `poiID`.
  b->poiID = 9000000000LL;
  b->name = "Other name";
  EXPECT_TRUE(a->isEqual(b.get()));
  b->poiID = 1;
  EXPECT_FALSE(a->isEqual(b.get()));
  EXPECT_TRUE(b->isEqual(b.get()));
  EXPECT_FALSE(b->isEqual(b->marsGps.get()));
}

TEST(ZLBSPoiInfoBatch, FromAReplyElementByElement) {
  LBSAPIProtocol_RspGetPoiList reply;
  reply.marsGps.lat = 1000000;
  reply.marsGps.log = 2000000;
  reply.totalNum = 120;
  for (const char* name : {"first", "second"}) {
    LBSAPIProtocol_PoiInfo poi;
    setTextInValueClassesTest(poi.name, name);
    poi.lat = 1500;
    poi.log = -1500;
    // Each element gets a stream of its own, since the list holds every place as separately
    // encoded bytes that the batch has to decode one by one.
    BixStream s;
    ASSERT_EQ(s.writeStruct(poi, 0), kOk);
    ASSERT_EQ(reply.poiList.pushBack(s.data(), s.length()), kOk);
  }
  // A damaged element: name and type, then a type name that is a number.
  const std::uint8_t damaged[] = {0x0a, 0x06, 0x01, 'x', 0x10, 0x07, 0x22, 0, 0, 0, 1, 0x0b};
  ASSERT_EQ(reply.poiList.pushBack(damaged, sizeof damaged), kOk);

  ZLBSPoiInfoBatch batch;
  batch.setValuesFromBix(reply);
  EXPECT_EQ(batch.marsGps->type, 1);
  EXPECT_EQ(batch.marsGps->lat, 1.0);
  // The total is taken from the reply as sent, so it may exceed the number of elements held, here
  // 120 against 3.
  EXPECT_EQ(batch.totalNum, 120);
  // The damaged element still takes its slot, so positions in the batch match those in the reply.
  ASSERT_EQ(batch.poiList.size(), 3u);
  EXPECT_EQ(batch.poiList[0]->name, "first");
  EXPECT_EQ(batch.poiList[1]->name, "second");
  EXPECT_EQ(batch.poiList[1]->marsGps->lat, 0.0015);
  EXPECT_EQ(batch.poiList[1]->marsGps->log, -0.0015);
  // The damaged element keeps what was read before the damage.
  EXPECT_EQ(batch.poiList[2]->name, "x");
  EXPECT_EQ(batch.poiList[2]->type, 7);
  EXPECT_EQ(batch.poiList[2]->typeName, "");
  // Fields that were not reached keep their defaults, here the unset coordinate.
  EXPECT_EQ(batch.poiList[2]->marsGps->lat, 900.0);

  std::string text = batch.description();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("<[MarsGps:<[lat=1.000000 log=2.000000]> Total:120 {\n<[Name=first ", 0), 0u) << text;
  EXPECT_NE(text.find("HotValue=0]>;\n<[Name=second "), std::string::npos) << text;
  // The last element is also followed by a semicolon and a newline, so these act as terminators,
  // not separators.
  EXPECT_EQ(text.substr(text.size() - 7), "]>;\n}]>");
}

/*
 * Checks the byte encoding of the zlbs request and reply structures in both directions. Writing
 * goes through fieldsOf, which yields a structure's fields without an enclosing struct head;
 * reading goes through roundTrip or a stream over hand-made bytes. An absent optional field leaves
 * the target's value alone, while a missing required one ends in kDecodeError. List members hold
 * elements that are already encoded, so the tests build each one with encodingOf under tag 0 and
 * compare or decode it separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "location_sdk/BixStream.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "location_sdk/ResultCodes.h"
#include "test_bytes.h"

using namespace zlbs;
using lbs_test::bytesOf;
using lbs_test::hex;
using lbs_test::streamOfBytes;
using lbs_test::toHex;

namespace {

std::vector<std::uint8_t> fieldsOf(const BixStruct& value) {
  BixStream s;
  EXPECT_EQ(value.writeTo(s), kOk);
  // Copies the bytes out, since the stream and its buffer end with this function.
  return {s.data(), s.data() + s.length()};
}

// Writes the structure's fields and reads them back into `out`.
int roundTrip(const BixStruct& value, BixStruct& out) {
  auto bytes = fieldsOf(value);
  BixStream s;
  EXPECT_EQ(s.setBuffer(bytes.data(), bytes.size()), kOk);
  return out.readFrom(s);
}


// ASSERT_EQ needs a function returning void. On failure it leaves only this helper, and the
// calling test carries on.
void setText(JString& s, std::string_view text) { ASSERT_EQ(s.assign(text.data(), text.size()), kOk); }

// Unlike fieldsOf, the result includes whatever head the callback writes, which is the form list
// elements need.
std::vector<std::uint8_t> encodingOf(const std::function<int(BixStream&)>& write) {
  BixStream s;
  EXPECT_EQ(write(s), kOk);
  return {s.data(), s.data() + s.length()};
}

}  // namespace

TEST(LocationProtocol, PoiInfoWithOnlyTheRequiredFields) {
  LBSAPIProtocol_PoiInfo poi;
  setText(poi.name, "n");
  poi.type = 3;
  setText(poi.typeName, "t");
  setText(poi.address, "a");
  // The upper half of each group's first byte is the tag, here 0 to 3. In the first group, 01 is
  // the length and 6e is the letter n. The unset coordinates and numbers add no bytes.
  EXPECT_EQ(toHex(fieldsOf(poi)), toHex(hex("06 01 6e | 10 03 | 26 01 74 | 36 01 61")));

  LBSAPIProtocol_PoiInfo back;
  back.poiID = 5;  // an absent optional field keeps what it held
  ASSERT_EQ(roundTrip(poi, back), kOk);
  EXPECT_EQ(back.name.view(), "n");
  EXPECT_EQ(back.type, 3);
  EXPECT_EQ(back.lat, kNoCoordinate);
  EXPECT_EQ(back.log, kNoCoordinate);
  EXPECT_EQ(back.poiID, 5);
  EXPECT_EQ(back.districtCode, 0);
  EXPECT_EQ(back.distance, 0);
  EXPECT_EQ(back.hotValue, 0);
}

TEST(LocationProtocol, PoiInfoWithEveryField) {
  LBSAPIProtocol_PoiInfo poi;
  setText(poi.name, "\xe5\x92\x96\xe5\x95\xa1");
  poi.poiID = 1234567890123LL;
  poi.districtCode = 110108;
  // The unset marker is kNoCoordinate, not 0, so a zero latitude must travel and come back as 0.
  poi.lat = 0;  // a real coordinate on the equator is written
  poi.log = -116397128;
  poi.distance = 42;
  poi.hotValue = -1;
  auto bytes = fieldsOf(poi);
  // Tag 6 with the zero head is present.
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0x6c), bytes.end());
  LBSAPIProtocol_PoiInfo back;
  ASSERT_EQ(roundTrip(poi, back), kOk);
  EXPECT_EQ(back.name.view(), poi.name.view());
  EXPECT_EQ(back.poiID, 1234567890123LL);
  EXPECT_EQ(back.districtCode, 110108);
  EXPECT_EQ(back.lat, 0);
  EXPECT_EQ(back.log, -116397128);
  EXPECT_EQ(back.distance, 42);
  EXPECT_EQ(back.hotValue, -1);
}

namespace {

// Builds a reply by hand with one tag left out; -1 matches no tag and so gives the complete reply.
// Tag 0 is the position, 1 the range, 2 to 7 are one-letter strings and 8 is the district code.
std::vector<std::uint8_t> positionReplyWithout(int omit) {
  BixStream s;
  LBSAPIProtocol_GPS gps;
  gps.type = 1;
  if (omit != 0) s.writeStruct(gps, 0);
  if (omit != 1) s.writeInt32(500, 1);
  for (std::uint8_t tag = 2; tag <= 7; ++tag)
    if (omit != tag) s.writeString("x", 1, tag);
  if (omit != 8) s.writeInt32(110000, 8);
  return {s.data(), s.data() + s.length()};
}

}  // namespace

TEST(LocationProtocol, PositionReplyNeedsEveryField) {
  // Ten rounds: the complete reply first, then one for each missing tag from 0 to 8.
  for (int omit = -1; omit <= 8; ++omit) {
    BixStream s = streamOfBytes(positionReplyWithout(omit));
    LBSAPIProtocol_RspGetPosition reply;
    EXPECT_EQ(reply.readFrom(s), omit < 0 ? kOk : kDecodeError) << "without tag " << omit;
    if (omit < 0) {
      EXPECT_EQ(reply.range, 500);
      EXPECT_EQ(reply.districtCode, 110000);
      EXPECT_EQ(reply.premises.view(), "x");
    }
  }
}

TEST(LocationProtocol, RequestHeaderWithoutPlatform) {
  BixStream s = streamOfBytes(hex("00 01 | 1c | 26 01 31 | 36 01 61 | 46 01 70"));
  LBSAPIProtocol_ReqHeader header;
  // The bytes below stop at tag 4, so 99 can survive only if the read does not reset a field it
  // did not find.
  header.platform = 99;
  ASSERT_EQ(header.readFrom(s), kOk);
  EXPECT_EQ(header.version, 1);
  EXPECT_EQ(header.uin.view(), "1");
  EXPECT_EQ(header.authName.view(), "a");
  EXPECT_EQ(header.authPassword.view(), "p");
  EXPECT_EQ(header.platform, 99);

  LBSAPIProtocol_ReqHeader written;
  written.platform = 4;
  setText(written.uin, "1");
  // Empty strings are still written, with length 00, and platform appears as tag 5 with value 04.
  EXPECT_EQ(toHex(fieldsOf(written)), toHex(hex("00 01 | 1c | 26 01 31 | 36 00 | 46 00 | 50 04")));
}

TEST(LocationProtocol, PositionRequestWritesOptionalFieldsOnlyWhenSet) {
  LBSAPIProtocol_ReqGetPosition req;
  req.gps.lat = 1;
  req.gps.log = 2;
  // The position is a nested structure that runs from 0a to 0b. The two empty lists after it are
  // written with a zero count, whereas the unset extra texts leave no trace.
  EXPECT_EQ(toHex(fieldsOf(req)), toHex(hex("0a 00 01 10 02 20 ff 3c 0b | 19 0c | 29 0c")));

  LBSAPIProtocol_Measure measure;
  measure.time = 1330000000;
  // Tag 0 here has to match the tag given to readStruct when the element is decoded below.
  auto element = encodingOf([&](BixStream& s) { return s.writeStruct(measure, 0); });
  ASSERT_EQ(req.measureList.pushBack(element.data(), element.size()), kOk);
  setText(req.extraText2, "e2");
  LBSAPIProtocol_ReqGetPosition back;
  ASSERT_EQ(roundTrip(req, back), kOk);
  EXPECT_EQ(back.measureList.size(), 1);
  // The first extra text was left out although the second is present, so the reader must cope with
  // a gap in the tags.
  EXPECT_EQ(back.extraText1.length(), 0);
  EXPECT_EQ(back.extraText2.view(), "e2");
  LBSAPIProtocol_Measure measureBack;
  BixStream e = streamOfBytes(bytesOf(back.measureList.element(0), back.measureList.elementLength(0)));
  ASSERT_EQ(e.readStruct(measureBack, 0, true), kOk);
  EXPECT_EQ(measureBack.time, 1330000000);
}

// The time is above 2147483647, so it would not survive in a signed 32-bit field. The empty wifi
// list and the unset extra text must come back empty.
TEST(LocationProtocol, DeviceDataRoundTrip) {
  LBSAPIProtocol_DeviceData data;
  data.measure.gps.lat = 39908823;
  data.measure.gps.log = 116397470;
  data.measure.gps.alt = 43;
  data.measure.gps.type = 0;
  data.measure.time = 4102444800LL;  // beyond 32 bits
  setText(data.ua, "iPhone_1.5.2");
  data.platform = 4;
  LBSAPIProtocol_DeviceData back;
  ASSERT_EQ(roundTrip(data, back), kOk);
  EXPECT_EQ(back.measure.gps.lat, 39908823);
  EXPECT_EQ(back.measure.gps.log, 116397470);
  EXPECT_EQ(back.measure.gps.alt, 43);
  EXPECT_EQ(back.measure.time, 4102444800LL);
  EXPECT_EQ(back.measure.wifiList.size(), 0);
  EXPECT_EQ(back.ua.view(), "iPhone_1.5.2");
  EXPECT_EQ(back.extraText1.length(), 0);
  EXPECT_EQ(back.platform, 4);
}

TEST(LocationProtocol, PoiRequestsCarryTypesAsInt32Elements) {
  LBSAPIProtocol_ReqGetPoiList req;
  // One small value and one too large for 16 bits, because the writer picks the integer's width by
  // its size.
  for (std::int32_t t : {1, 70000}) {
    auto e = encodingOf([&](BixStream& s) { return s.writeInt32(t, 0); });
    ASSERT_EQ(req.types.pushBack(e.data(), e.size()), kOk);
  }
  req.sortMode = 2;
  LBSAPIProtocol_ReqGetPoiList back;
  ASSERT_EQ(roundTrip(req, back), kOk);
  ASSERT_EQ(back.types.size(), 2);
  // Head 02 is followed by four bytes: hexadecimal 00011170 is 70000.
  EXPECT_EQ(toHex(bytesOf(back.types.element(1), back.types.elementLength(1))), "02 00 01 11 70");
  // Neither radius nor reqNum was set, so these are the values a new request carries.
  EXPECT_EQ(back.radius, 100);
  EXPECT_EQ(back.reqNum, 10);
  EXPECT_EQ(back.sortMode, 2);

  LBSAPIProtocol_ReqSearchNearPoiList search;
  setText(search.keyword, "bank");
  setText(search.extraText1, "e1");
  LBSAPIProtocol_ReqSearchNearPoiList searchBack;
  ASSERT_EQ(roundTrip(search, searchBack), kOk);
  EXPECT_EQ(searchBack.keyword.view(), "bank");
  EXPECT_EQ(searchBack.extraText1.view(), "e1");
  EXPECT_EQ(searchBack.radius, 100);
}

TEST(LocationProtocol, PoiReplyKeepsElementsEncoded) {
  LBSAPIProtocol_RspSearchNearPoiList reply;
  reply.marsGps.type = 1;
  reply.totalNum = 37;
  std::vector<std::vector<std::uint8_t>> elements;
  for (const char* name : {"a", "b"}) {
    LBSAPIProtocol_PoiInfo poi;
    setText(poi.name, name);
    // Kept as well as pushed, so that the bytes read back can be compared with exactly what went
    // in.
    elements.push_back(encodingOf([&](BixStream& s) { return s.writeStruct(poi, 0); }));
    ASSERT_EQ(reply.poiList.pushBack(elements.back().data(), elements.back().size()), kOk);
  }
  // Reading one reply type from the other's bytes works because the encoded fields carry tags but
  // no class name.
  LBSAPIProtocol_RspGetPoiList back;  // both replies share one layout
  ASSERT_EQ(roundTrip(reply, back), kOk);
  EXPECT_EQ(back.totalNum, 37);
  ASSERT_EQ(back.poiList.size(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(bytesOf(back.poiList.element(i), back.poiList.elementLength(i)), elements[i]);
  EXPECT_STREQ(reply.className(), "LBSAPIProtocol.RspSearchNearPoiList");
  EXPECT_STREQ(back.className(), "LBSAPIProtocol.RspGetPoiList");
}

TEST(LocationProtocol, ReplyHeaderAndErrors) {
  LBSAPIProtocol_RspHeader header;
  // Negative and beyond 16 bits, so both the sign and the full width have to survive.
  header.errCode = -70000;
  setText(header.errMsg, "denied");
  LBSAPIProtocol_RspHeader back;
  ASSERT_EQ(roundTrip(header, back), kOk);
  EXPECT_EQ(back.errCode, -70000);
  EXPECT_EQ(back.errMsg.view(), "denied");

  // Tag 1 arrives as an eight-byte integer. Its value is just 1 and would fit, yet the read must
  // fail, because the encoded type decides and not the value.
  BixStream wrongType = streamOfBytes(hex("00 01 | 13 00 00 00 00 00 00 00 01 | 26 00"));
  EXPECT_EQ(LBSAPIProtocol_RspHeader().readFrom(wrongType), kDecodeError);
}

/*
 * Checks how BundlePacket turns its envelope fields and attribute map into framed bytes and reads
 * them back. Two tests pin the exact bytes, others go through encode and decode and look
 * attributes up, and the last ones give decode short, damaged or incomplete input. On the wire a
 * field's first byte holds the tag in its high half and a type code in its low half: 56 is tag 5
 * with type 6, a short string. Packets with a missing field are built over BixStream, because
 * encode writes the full envelope.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "location_sdk/BixStream.h"
#include "location_sdk/BundlePacket.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/ResultCodes.h"
#include "test_bytes.h"

using namespace zlbs;
using lbs_test::bytesOf;
using lbs_test::hex;
using lbs_test::toHex;

TEST(BundlePacket, FreshPacketLayout) {
  auto p = BundlePacket::create();
  ASSERT_TRUE(p);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(p->encode(out), kOk);
  const char* expected =
      "00 00 00 18 "         // 24 bytes, the prefix included
      "10 02 "               // tag 1 version 2 (char)
      "2c "                  // tag 2 packetType 0 (zero)
      "3c "                  // tag 3 messageType 0
      "4c "                  // tag 4 requestId 0
      "56 00 "               // tag 5 servantName ""
      "66 00 "               // tag 6 funcName ""
      "7d 00 00 02 08 0c "   // tag 7 body: 2 bytes holding an empty map at tag 0
      "8c "                  // tag 8 timeout 0
      "98 0c "               // tag 9 context, no entries
      "a8 0c";               // tag 10 status, no entries
  EXPECT_EQ(toHex(out), toHex(hex(expected)));
}

TEST(BundlePacket, AttributeLayout) {
  BundlePacket p;
  p.requestId = 7;
  ASSERT_EQ(p.servantName.assign("S", 1), kOk);
  ASSERT_EQ(p.funcName.assign("F", 1), kOk);
  ASSERT_EQ(p.putString("AuthName", "ab", 2), kOk);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(p.encode(out), kOk);
  // Attributes nest two levels deep: name, then type name, then the encoded value wrapped as a
  // byte array. The fields before the body and the prefix take 16 bytes, the body's head 4, the
  // body 32 and the tail 5, so the prefix is 57 or 0x39.
  const char* expected =
      "00 00 00 39 "
      "10 02 | 2c | 3c | 40 07 | 56 01 53 | 66 01 46 "
      "7d 00 00 20 "                     // tag 7 body, 32 bytes:
      "  08 00 01 "                      //   map at tag 0 with one entry
      "  06 08 41 75 74 68 4e 61 6d 65 " //   key "AuthName" at tag 0
      "  18 00 01 "                      //   value: map at tag 1 with one entry
      "    06 06 73 74 72 69 6e 67 "     //     key: type name "string"
      "    1d 00 00 04 "                 //     value: byte array at tag 1, 4 bytes:
      "      06 02 61 62 "               //       the string "ab" at tag 0
      "8c | 98 0c | a8 0c";
  EXPECT_EQ(toHex(out), toHex(hex(expected)));
}

TEST(BundlePacket, RoundTripOfEnvelopeAndAttributes) {
  BundlePacket p;
  p.requestId = 4101;
  p.timeout = 70000;
  ASSERT_EQ(p.servantName.assign("LBS.AddressServer.AddressServantObj", 35), kOk);
  ASSERT_EQ(p.funcName.assign("ReqGetPosition", 14), kOk);
  LBSAPIProtocol_ReqHeader header;
  header.mode = 0;
  header.platform = 4;
  ASSERT_EQ(header.uin.assign("18446744073709551615", 20), kOk);
  ASSERT_EQ(header.authName.assign("account", 7), kOk);
  ASSERT_EQ(p.putStruct("ReqHeader", header), kOk);
  const std::uint8_t raw[] = {0, 1, 2, 0xff};
  ASSERT_EQ(p.putBytes("DeviceDataStr", raw, sizeof raw), kOk);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(p.encode(out), kOk);

  auto q = BundlePacket::create();
  ASSERT_EQ(q->decode(out.data(), out.size()), kOk);
  EXPECT_EQ(q->version, 2);
  EXPECT_EQ(q->requestId, 4101);
  EXPECT_EQ(q->timeout, 70000);
  EXPECT_EQ(q->servantName.view(), "LBS.AddressServer.AddressServantObj");
  EXPECT_EQ(q->funcName.view(), "ReqGetPosition");

  LBSAPIProtocol_ReqHeader back;
  ASSERT_EQ(q->getStruct("ReqHeader", back), kOk);
  EXPECT_EQ(back.uin.view(), "18446744073709551615");
  EXPECT_EQ(back.authName.view(), "account");
  EXPECT_EQ(back.platform, 4);

  JString value;
  // getValue hands over the value still encoded: 0d for a byte array at tag 0, 00 00 04 for its
  // count, then the four bytes. Getting the plain bytes therefore takes a stream and a read at tag
  // 0.
  ASSERT_EQ(q->getValue("DeviceDataStr", "list<char>", value), kOk);
  EXPECT_EQ(toHex(bytesOf(value.data(), value.length())), "0d 00 00 04 00 01 02 ff");
  BixStream s;
  ASSERT_EQ(s.setBuffer(value.bytes(), value.length()), kOk);
  JString rawBack;
  ASSERT_EQ(s.readBytes(rawBack, 0, true), kOk);
  EXPECT_EQ(bytesOf(rawBack.data(), rawBack.length()), std::vector<std::uint8_t>(raw, raw + 4));
}

TEST(BundlePacket, LookupsOfAbsentNamesAndTypes) {
  BundlePacket p;
  LBSAPIProtocol_ReqHeader header;
  ASSERT_EQ(p.putStruct("ReqHeader", header), kOk);
  JString value;
  EXPECT_EQ(p.getValue("Missing", "string", value), kNotFound);
  // The name and the type name must both match; ReqHeader is present here, yet this type name
  // finds nothing.
  EXPECT_EQ(p.getValue("ReqHeader", "LBSAPIProtocol.ReqHeade", value), kNotFound);
  LBSAPIProtocol_RspHeader other;  // filed under another type name
  EXPECT_EQ(p.getStruct("ReqHeader", other), kNotFound);
}

TEST(BundlePacket, FirstOfTwoEqualNamesWins) {
  BundlePacket p;
  ASSERT_EQ(p.putString("A", "first", 5), kOk);
  ASSERT_EQ(p.putString("A", "second", 6), kOk);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(p.encode(out), kOk);
  BundlePacket q;
  ASSERT_EQ(q.decode(out.data(), out.size()), kOk);
  // p searches the attributes as they were put and q searches them after decoding, so the rule has
  // to survive the wire form too.
  for (BundlePacket* packet : {&p, &q}) {
    JString value;
    ASSERT_EQ(packet->getValue("A", "string", value), kOk);
    EXPECT_EQ(toHex(bytesOf(value.data(), value.length())), toHex(hex("06 05 66 69 72 73 74")));
  }
}

namespace {

// A framed packet written field by field, leaving out one tag.
std::vector<std::uint8_t> packetWithout(int omit) {
  // Pass 0 to leave nothing out, as no field has tag 0. The values at tags 4 to 6 differ from
  // those of a fresh packet, so a decoded field can be told from an untouched one.
  BixStream s;
  if (omit != 1) s.writeShort(2, 1);
  if (omit != 2) s.writeChar(0, 2);
  if (omit != 3) s.writeInt32(0, 3);
  if (omit != 4) s.writeInt32(9, 4);
  if (omit != 5) s.writeString("s", 1, 5);
  if (omit != 6) s.writeString("f", 1, 6);
  if (omit != 7) s.writeBytes("\x08\x0c", 2, 7);
  if (omit != 8) s.writeInt32(0, 8);
  if (omit != 9) s.writeMap(JMapWrapper(), 9);
  if (omit != 10) s.writeMap(JMapWrapper(), 10);
  std::vector<std::uint8_t> out = {0, 0, 0, 0};
  out.insert(out.end(), s.data(), s.data() + s.length());
  // One byte is enough for the length, because the longest packet built here has 27 bytes.
  out[3] = static_cast<std::uint8_t>(out.size());
  return out;
}

}  // namespace

TEST(BundlePacket, DecodeNeedsTheRequiredEnvelopeFields) {
  const struct {
    int omit;
    int code;
  } cases[] = {{0, kOk},           {1, kDecodeError}, {2, kOk},           {3, kOk},
               {4, kDecodeError},  {5, kDecodeError}, {6, kDecodeError},  {7, kDecodeError},
               {8, kOk},           {9, kOk},          {10, kOk}};
  for (const auto& c : cases) {
    auto bytes = packetWithout(c.omit);
    BundlePacket p;
    EXPECT_EQ(p.decode(bytes.data(), bytes.size()), c.code) << "without tag " << c.omit;
    if (c.code == kOk) {
      // Tags 2 and 3 come before the request id, so this also shows that a gap ahead of a field
      // does not keep it from being found.
      EXPECT_EQ(p.requestId, 9);
      EXPECT_EQ(p.funcName.view(), "f");
    }
  }
}

TEST(BundlePacket, DecodeOfShortOrDamagedInput) {
  // Just a length prefix that promises 24 bytes. Even at n = 4 no field follows it, so the
  // required ones are missing.
  const std::uint8_t bytes[] = {0, 0, 0, 24};
  for (std::size_t n = 0; n <= 4; ++n) {
    BundlePacket p;
    EXPECT_EQ(p.decode(bytes, n), kDecodeError) << n;
  }
  BundlePacket p;
  EXPECT_EQ(p.decode(nullptr, 10), kDecodeError);

  // A wrong length prefix is not looked at.
  auto good = packetWithout(0);
  good[0] = 0xff;
  good[3] = 0x01;
  EXPECT_EQ(BundlePacket().decode(good.data(), good.size()), kOk);

  // A body that is not a map of attributes.
  BixStream s;
  s.writeShort(2, 1);
  s.writeInt32(1, 4);
  s.writeString("s", 1, 5);
  s.writeString("f", 1, 6);
  // 0c is a zero at tag 0, where 08 would open a map. The required envelope fields are present, so
  // only the body can cause the error.
  s.writeBytes("\x0c", 1, 7);
  std::vector<std::uint8_t> framed = {0, 0, 0, 0};
  framed.insert(framed.end(), s.data(), s.data() + s.length());
  EXPECT_EQ(BundlePacket().decode(framed.data(), framed.size()), kDecodeError);

  // Cut anywhere before the optional tail (tags 8 to 10, five bytes), a
  // packet fails to decode.
  BundlePacket full;
  // An attribute gives the body some depth, so many cuts land inside nested lengths and strings
  // and not just between envelope fields.
  ASSERT_EQ(full.putString("AuthName", "someone", 7), kOk);
  std::vector<std::uint8_t> out;
  ASSERT_EQ(full.encode(out), kOk);
  for (std::size_t n = 0; n < out.size() - 5; ++n) {
    BundlePacket cut;
    EXPECT_EQ(cut.decode(out.data(), n), kDecodeError) << n;
  }
}

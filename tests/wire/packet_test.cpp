// The command envelope: packet fields, framing, encode and decode.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/BixException.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/BundlePacket.h"

using namespace qor;
using wiretest::hex;
using wiretest::hexOf;

namespace {

// A packet is checked against one request written out byte by byte, first by encoding and then by
// decoding it. The attributes travel as an encoded map inside the packet's body field, and a
// four-byte big-endian length goes in front of the whole. Other tests cover what a failed encode
// or decode leaves behind, and a round trip sets every field to a value of its own. The body bytes
// are kept apart so that they can be compared on their own.
const char* kRetBody = "08 00 01 06 03 72 65 74 18 00 01 06 05 69 6E 74 33 32 1D 00 00 01 0C";

// The prefix 30 is 48, which counts its own four bytes. Then come tag 1 with version 2, zeros at
// tags 2 and 3, request id 1 at tag 4, "S" at tag 5, "F" at tag 6, and at tag 7 a byte array of
// 0x17 = 23 bytes, the length of kRetBody. A zero at tag 8 and empty maps at tags 9 and 10 close
// the packet.
std::string knownPacket() {
  // Going through hex and back puts the text into the form hexOf produces, so plain string
  // comparison works.
  return hexOf(hex(std::string("00 00 00 30 10 02 2C 3C 40 01 56 01 53 66 01 46 7D 00 00 17 ") +
                   kRetBody + " 8C 98 0C A8 0C"));
}

}  // namespace

TEST(Packet, NewPacketsStartEmptyAndBundlesAtVersionTwo) {
  const BixPacket plain;
  EXPECT_EQ(plain.version, 0);
  EXPECT_EQ(plain.requestId, 0);
  EXPECT_TRUE(plain.servantName.empty() && plain.body.empty() && plain.extraMap.empty());
  const BundlePacket bundle;
  EXPECT_EQ(bundle.version, 2);
  EXPECT_TRUE(bundle.attrs().attributes().empty());
}

TEST(Packet, EncodesTheKnownRequestByteForByte) {
  BundlePacket packet;
  packet.requestId = 1;
  packet.servantName = "S";
  packet.funcName = "F";
  packet.attrs().put("ret", std::int32_t{0});
  Bytes out;
  packet.encode(out);
  EXPECT_EQ(out.size(), 48u);
  EXPECT_EQ(hexOf(out), knownPacket());
  // Encoding also fills the packet's own body with the encoded attributes, which can be read here
  // afterwards.
  EXPECT_EQ(hexOf(packet.body), hexOf(hex(kRetBody)));
}

TEST(Packet, DecodesTheKnownRequest) {
  const Bytes in = hex(knownPacket());
  BundlePacket packet;
  packet.decode(in.data(), in.size());
  EXPECT_EQ(packet.version, 2);
  EXPECT_EQ(packet.requestId, 1);
  EXPECT_EQ(packet.servantName, "S");
  EXPECT_EQ(packet.funcName, "F");
  // Starts at 7 so that the expected 0 can only come from the decoded attribute.
  std::int32_t ret = 7;
  packet.attrs().get("ret", ret);
  EXPECT_EQ(ret, 0);
}

TEST(Packet, EncodeFailuresLeaveTheOutputUntouched) {
  struct Case {
    const char* servant;
    const char* func;
    const char* message;
  };
  // The first row leaves both names empty and expects the servant message, which fixes the order
  // of the two checks.
  const Case cases[] = {
      {"", "", "ServantName must not be empty"},
      {"", "F", "ServantName must not be empty"},
      {"S", "", "FuncName must not be empty"},
  };
  for (const auto& c : cases) {
    BundlePacket packet;
    packet.servantName = c.servant;
    packet.funcName = c.func;
    // Starts with content, so both a cleared buffer and a partly written packet would show.
    Bytes out = {1, 2, 3};
    try {
      packet.encode(out);
      ADD_FAILURE() << c.message;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
  }
}

TEST(Packet, DecodeChecksOnlyWhatItNeeds) {
  BundlePacket packet;
  const Bytes tooShort = hex("00 00 00");
  try {
    packet.decode(tooShort.data(), tooShort.size());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "packet length too short");
  }

  // A wrong length prefix is not compared.
  Bytes wrongPrefix = hex(knownPacket());
  // Changes the announced length from 48 to 153 while 48 bytes are passed in; decoding still
  // succeeds.
  wrongPrefix[3] = 0x99;
  BundlePacket lenient;
  lenient.decode(wrongPrefix.data(), wrongPrefix.size());
  EXPECT_EQ(lenient.funcName, "F");

  // Without a body the decode fails on tag 7.
  const Bytes noBody = hex("00 00 00 0F 10 02 40 01 56 01 53 66 01 46 8C");
  BundlePacket failing;
  try {
    failing.decode(noBody.data(), noBody.size());
    ADD_FAILURE();
  } catch (const BixDecodeException& e) {
    EXPECT_STREQ(e.what(), "require field not exist, tag: 7");
  }
  EXPECT_EQ(failing.servantName, "S");  // the fields read so far stay
}

TEST(Packet, EveryFieldRoundTrips) {
  BundlePacket packet;
  packet.version = -300;
  packet.extraChar = -5;
  packet.extraInt = 70000;
  packet.requestId = -2;
  packet.servantName = "DivezOderUzadez";
  // Longer than 255 bytes, so the name needs the string form with a four-byte length.
  packet.funcName = std::string(300, 'f');
  packet.secondExtraInt = 1;
  packet.extraMap = {{"a", "1"}};
  // The empty value for "b" must survive, since the packet maps keep entries that the attribute
  // converters would drop.
  packet.secondExtraMap = {{"b", ""}, {"c", "3"}};
  packet.attrs().put("list", std::vector<std::int64_t>{1, std::int64_t{1} << 40});
  packet.attrs().put("ret", std::int32_t{0});
  Bytes out;
  packet.encode(out);
  // Rebuilds the big-endian prefix; shifts bind tighter than |, and the expected total includes
  // the prefix itself.
  EXPECT_EQ(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3], static_cast<int>(out.size()));

  BundlePacket back;
  back.decode(out.data(), out.size());
  EXPECT_EQ(back.version, packet.version);
  EXPECT_EQ(back.extraChar, packet.extraChar);
  EXPECT_EQ(back.extraInt, packet.extraInt);
  EXPECT_EQ(back.requestId, packet.requestId);
  EXPECT_EQ(back.servantName, packet.servantName);
  EXPECT_EQ(back.funcName, packet.funcName);
  EXPECT_EQ(back.body, packet.body);
  EXPECT_EQ(back.secondExtraInt, packet.secondExtraInt);
  EXPECT_EQ(back.extraMap, packet.extraMap);
  EXPECT_EQ(back.secondExtraMap, packet.secondExtraMap);
  EXPECT_EQ(back.attrs().attributes(), packet.attrs().attributes());

  // encodeTo writes the same fields without the frame.
  BixOutputStream bare;
  packet.encodeTo(bare);
  // Skips the four length bytes, after which both encodings must be identical.
  EXPECT_EQ(hexOf(bare), hexOf(out.data() + 4, out.size() - 4));
}

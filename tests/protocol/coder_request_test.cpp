// The command coder's request side: the enciphered body, parameter by
// parameter, and the envelope around it.

#include <functional>
#include <limits>

#include "CoderTestSupport.h"
#include "foundation/AppRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/PropertyTable.h"
#include "protocol/ProtocolRecords.h"
#include "wire/Brisel.h"

namespace coder_test {
namespace {

using pf::core::Value;

// Marks a 32-bit number as not set: a field holding 2147483647 is left out of the body, while
// 2147483646 is still sent as 02 7F FF FF FE. Byte-sized fields use 255 for the same purpose.
constexpr std::int32_t kUnsetInt = std::numeric_limits<std::int32_t>::max();
// The 64-bit fields have a marker of their own, so an int64 parameter equal to the 32-bit maximum
// would not match it.
constexpr std::int64_t kUnsetInt64 = std::numeric_limits<std::int64_t>::max();

// Sends each request through the real encoder and then takes the output apart again: packet,
// attributes, deciphered body. Tests can therefore compare plain attributes although the body
// travels enciphered.
class CoderRequestTest : public CoderTest {
 protected:
  // The packet the coder makes for the request, decoded again.
  struct Sent {
    // Everything the encoder wrote, including the four length bytes in front.
    Bytes raw;
    // Allocated from the start, so a failed encode leaves an empty packet to inspect and not a
    // null pointer.
    std::unique_ptr<qor::BundlePacket> packet = std::make_unique<qor::BundlePacket>();
    Bytes plainBody;  // the deciphered "brisel"
  };

  // A wrong result code is recorded without ending the test. If no bytes came out, the early
  // return skips decoding, and the caller gets an empty packet and an empty body.
  Sent send(const std::shared_ptr<NRBaseRequest>& request) {
    Sent sent;
    EXPECT_EQ(coder().encode(request, sent.raw), kNRCodingOk);
    if (sent.raw.empty()) return sent;
    sent.packet->decode(sent.raw.data(), sent.raw.size());
    auto& attrs = sent.packet->attrs();
    if (attrs.attributes().count("brisel")) {
      Bytes cipherText;
      attrs.get("brisel", cipherText);
      // No inflating follows the deciphering: request bodies are not compressed, even when the
      // envelope's gzip attribute is true.
      sent.plainBody = decipher(cipherText);
    }
    return sent;
  }

  // Reduces a request to parameter name -> type name -> value bytes in hex. Parameters that were
  // left out have no entry, so comparing the whole dump also catches ones sent by mistake.
  AttrDump bodyOf(const std::shared_ptr<NRBaseRequest>& request) {
    Sent sent = send(request);
    qor::AttrBundle body;
    body.decodeBody(sent.plainBody.data(), sent.plainBody.size());
    return dump(body);
  }
};

// Puts values on both sides of each unset marker. Of the eleven fields set here, the four holding
// a marker must vanish and the others must arrive.
std::shared_ptr<NRGetMsgListRequest> msgListRequest() {
  auto r = std::make_shared<NRGetMsgListRequest>();
  r->setHostId(std::string("u1"));
  r->setMsgType(254);               // kept
  r->setNavigation(255);            // unset
  r->setPageSize(kUnsetInt - 1);    // kept
  r->setRefTime(kUnsetInt);         // unset
  r->setRefMsgId(kUnsetInt64 - 1);  // kept
  r->setRefEndId(kUnsetInt64);      // unset
  // Zero is a real value, not an unset one; it is sent as the bare head 0C.
  r->setRefEndTime(0);
  // A negative number is no marker in a 64-bit field. It shrinks to one byte, 00 FF, and is still
  // filed under "int64".
  r->setGroupid(-1);
  r->setContentType(0);
  r->setSubType(1);
  r->setShieldNulRef(255);          // unset
  return r;
}

// The fields given 255 or the 64-bit maximum must drop out, leaving four parameters in the body.
// The check inside runs whenever a test calls this builder.
std::shared_ptr<NRPostMsgRequest> postMsgRequest() {
  auto r = std::make_shared<NRPostMsgRequest>();
  r->setPostType(254);
  r->setContent(std::string("hi"));
  r->setRelMsgId(kUnsetInt64);
  r->setWallId(kUnsetInt64);
  r->setWqId(kUnsetInt64);
  r->setWqType(255);
  r->setSynFlag(255);
  // A "short" parameter is cut to 16 bits: 70000 travels as 4464.
  EXPECT_EQ(pf::core::setValueForKey(*r, "audioTime", Value(std::int32_t{70000})), pf::core::kKVOk);
  // Expected as one structure between 0A and 0B: 12 06 F0 13 C8 is the longitude at tag 1, 22 02
  // 60 F2 A0 the latitude at tag 2. Tags 3 and 4 were not set and still appear as zeros, 3C and
  // 4C, since markers are not used to drop members here.
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLongitude(116397000);
  gps->setLatitude(39908000);
  gps->setAddress(std::string("A"));  // no place name: written empty
  r->setGpsinf(gps);
  return r;
}

// Three parameters survive: 77 as 00 4D, "h" as 06 01 68 and 20 as 00 14. The envelope tests reuse
// this request because its body is small and valid.
std::shared_ptr<NRGetTopicPicListRequest> topicPicListRequest() {
  auto r = std::make_shared<NRGetTopicPicListRequest>();
  r->setTopicId(77);
  r->setHostId(std::string("h"));
  r->setPSize(20);
  r->setPNo(kUnsetInt);
  r->setSubType(255);
  return r;
}

// An empty text differs from an unset one: the password is sent as 06 00, whereas the two fields
// holding markers disappear.
std::shared_ptr<NRLoginRequest> loginRequest() {
  auto r = std::make_shared<NRLoginRequest>();
  r->setUn(std::string("Bob"));
  r->setPwd(std::string(""));  // present though empty
  r->setUin(12345);
  r->setReturnType(-1);        // read as the unsigned byte 255: unset
  r->setUid(kUnsetInt);
  return r;
}

// The nested record becomes one parameter, with its three texts at tags 0, 1 and 2 (heads 06, 16
// and 26). Around it, zeros are kept and the hash code at its marker is dropped.
std::shared_ptr<NRGetLatestInfoRequest> latestInfoRequest() {
  auto r = std::make_shared<NRGetLatestInfoRequest>();
  auto info = std::make_shared<NRDataUpdateInfo>();
  info->setShortQUA(std::string("q"));
  info->setLc(std::string("l"));
  info->setVer(std::string("v"));
  r->setUpdateInfo(info);
  r->setChannelTimestamp(0);
  r->setChannelHashcode(kUnsetInt);
  r->setHelloVersion(254);
  r->setNullRefFlag(0);
  return r;
}

std::shared_ptr<NRUpdateUserSettingRequest> userSettingRequest() {
  auto r = std::make_shared<NRUpdateUserSettingRequest>();
  r->setType(3);
  // Listed with "b" first on purpose: the expected bytes carry "a" first, so the entries must
  // travel in key order.
  r->setMapData(pf::core::Dictionary{{"b", Value("2")}, {"a", Value("1")}});
  return r;
}

// Each number holds the marker for its width, which leaves just the two byte buffers in the
// expected body.
std::shared_ptr<NRSetPushMsgRequest> pushMsgRequest() {
  auto r = std::make_shared<NRSetPushMsgRequest>();
  r->setPushMsgFlag(255);
  r->setBeginHour(255);
  r->setEndHour(255);
  r->setDeviceTokenLen(255);
  r->setLcLen(255);
  r->setValidTime(kUnsetInt);
  r->setCerVer(kUnsetInt);
  r->setDelUin(kUnsetInt64);
  r->setDeviceToken(Bytes{0xAB, 0xCD});
  r->setLc(Bytes{});  // an empty buffer is still sent
  return r;
}

// An empty id list is left out of the body altogether, unlike an empty byte buffer, which is sent
// as 0D 00 0C.
std::shared_ptr<NRGetMsgInfoRequest> msgInfoRequest(std::vector<std::int64_t> ids) {
  auto r = std::make_shared<NRGetMsgInfoRequest>();
  r->setMsgIdList(std::move(ids));
  return r;
}

// Holds a builder and not a finished request, so the request is made inside the loop and a check
// failing in the builder is reported under the case's name.
struct BodyCase {
  const char* name;
  std::function<std::shared_ptr<NRBaseRequest>()> make;
  AttrDump expected;
};

// Value bytes written by hand from the tagged format: a head byte (tag << 4 |
// type), numbers in the smallest width that holds them (0 as a bare head),
// texts with a length byte, byte lists as 0D 00 <count> <bytes>.
TEST_F(CoderRequestTest, BodiesOfRepresentativeCommandsByteForByte) {
  // The type name beside the bytes is the declared parameter type, not the width used. In the id
  // list 09 00 02, the 5 takes two bytes (00 05), while 4294967296 no longer fits 32 bits and
  // needs head 03 with eight bytes.
  const BodyCase cases[] = {
      {"getMsgList: every kind of number, unset markers left out",
       [] { return msgListRequest(); },
       {{"contentType", {{"char", "0C"}}},
        {"groupid", {{"int64", "00 FF"}}},
        {"hostId", {{"string", "06 02 75 31"}}},
        {"msgType", {{"char", "00 FE"}}},
        {"pageSize", {{"int32", "02 7F FF FF FE"}}},
        {"refEndTime", {{"int32", "0C"}}},
        {"refMsgId", {{"int64", "03 7F FF FF FF FF FF FF FE"}}},
        {"subType", {{"char", "00 01"}}}}},
      {"postMsg: short narrowing and a nested position",
       [] { return postMsgRequest(); },
       {{"audioTime", {{"short", "01 11 70"}}},
        {"content", {{"string", "06 02 68 69"}}},
        {"gpsinf", {{"brisel.GpsInf", "0A 12 06 F0 13 C8 22 02 60 F2 A0 3C 4C 56 00 66 01 41 0B"}}},
        {"postType", {{"char", "00 FE"}}}}},
      {"getMsgInfo: an id list",
       [] { return msgInfoRequest({5, 4294967296}); },
       {{"msgIdList", {{"list<int64>", "09 00 02 00 05 03 00 00 00 01 00 00 00 00"}}}}},
      {"getMsgInfo: an empty id list is left out", [] { return msgInfoRequest({}); }, {}},
      {"login: a signed byte of -1 counts as 255",
       [] { return loginRequest(); },
       {{"pwd", {{"string", "06 00"}}}, {"uin", {{"int64", "01 30 39"}}}, {"un", {{"string", "06 03 42 6F 62"}}}}},
      {"getTopicPicList",
       [] { return topicPicListRequest(); },
       {{"hostId", {{"string", "06 01 68"}}}, {"pSize", {{"int32", "00 14"}}}, {"topicId", {{"int64", "00 4D"}}}}},
      {"getLatestInfo: a nested update record",
       [] { return latestInfoRequest(); },
       {{"channelTimestamp", {{"int64", "0C"}}},
        {"helloVersion", {{"char", "00 FE"}}},
        {"nullRefFlag", {{"char", "0C"}}},
        {"updateInfo", {{"brisel.UpdateInfo", "0A 06 01 71 16 01 6C 26 01 76 0B"}}}}},
      {"updateUserSetting: a text map",
       [] { return userSettingRequest(); },
       {{"mapData", {{"map<string,string>", "08 00 02 06 01 61 16 01 31 06 01 62 16 01 32"}}},
        {"type", {{"char", "00 03"}}}}},
      {"setPushMsg: byte buffers",
       [] { return pushMsgRequest(); },
       {{"deviceToken", {{"list<char>", "0D 00 00 02 AB CD"}}}, {"lc", {{"list<char>", "0D 00 0C"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the complete map, so a missing parameter, an extra one or a wrong type name fails
    // as surely as a wrong value.
    EXPECT_EQ(bodyOf(c.make()), c.expected);
  }
}

// Checks the layers that the dumps above hide: an outer map from parameter name to an inner map,
// which leads from type name to a byte list holding the encoded value. The page size is at its
// marker, so the outer count is 1.
TEST_F(CoderRequestTest, PlainBodyIsTheAttributeMapAtTagZero) {
  auto request = std::make_shared<NRGetHotUserRequest>();
  request->setPageNo(kUnsetInt - 1);
  request->setPageSize(kUnsetInt);
  Bytes plain;
  ASSERT_EQ(coder().briselDataFromRequest(*request, plain), kNRCodingOk);
  // map, 1 entry: "pageNo" -> {"int32" -> 0D 00 <5> 02 7F FF FF FE}
  EXPECT_EQ(hex(plain), "08 00 01 06 06 70 61 67 65 4E 6F 18 00 01 06 05 69 6E 74 33 32 1D 00 00 05 02 7F FF FF FE");
  // Ties the two entry points together: what encode() enciphers must be exactly what
  // briselDataFromRequest() returns in plain form.
  EXPECT_EQ(send(request).plainBody, plain);
}

// Reads the structure back through its wire type instead of comparing hex. The four numbers all
// differ, so two swapped members would show up as a mismatch.
TEST_F(CoderRequestTest, NestedStructuresCarryTheRecordFields) {
  auto request = postMsgRequest();
  auto share = std::make_shared<NRDataShareInfo>();
  share->setTagNo(1);
  share->setShareAccId(std::string("x"));
  share->setShareMsgId(2);
  share->setShareWallId(3);
  share->setShareTime(4);
  request->setShareInfo(share);
  Sent sent = send(request);
  qor::AttrBundle body;
  body.decodeBody(sent.plainBody.data(), sent.plainBody.size());
  brisel::ShareInfo wire;
  body.get("shareInfo", wire);
  brisel::ShareInfo expected;
  expected.tagNo = 1;
  expected.shareAccId = "x";
  expected.shareMsgId = 2;
  expected.shareWallId = 3;
  expected.shareTime = 4;
  EXPECT_EQ(wire, expected);
}

TEST_F(CoderRequestTest, EnvelopeWithoutAccount) {
  auto request = topicPicListRequest();
  // Four different bytes, so an id written in the wrong byte order could not compare equal.
  request->setRequestId(0x01020304);
  Sent sent = send(request);

  // The length prefix counts the whole output.
  ASSERT_GE(sent.raw.size(), 4u);
  // Big-endian. The upper bytes are widened to 32 unsigned bits before shifting, so a high first
  // byte cannot run into the sign bit of an int.
  const std::uint32_t prefix = (std::uint32_t{sent.raw[0]} << 24) | (std::uint32_t{sent.raw[1]} << 16) |
                               (std::uint32_t{sent.raw[2]} << 8) | sent.raw[3];
  EXPECT_EQ(prefix, sent.raw.size());

  const qor::BundlePacket& p = *sent.packet;
  EXPECT_EQ(p.version, 2);
  EXPECT_EQ(p.extraChar, 0);
  EXPECT_EQ(p.extraInt, 0);
  EXPECT_EQ(p.requestId, 0x01020304);
  EXPECT_EQ(p.servantName, "DivezOderUzadez");
  EXPECT_EQ(p.funcName, "getTopicPicList");
  EXPECT_EQ(p.secondExtraInt, 0);
  EXPECT_TRUE(p.extraMap.empty());
  EXPECT_TRUE(p.secondExtraMap.empty());

  std::vector<std::string> names;
  // The names come out in byte order, capitals first, hence "Q-UA" at the front. An exact list
  // also proves that no account attribute is present: kdid, ksid, sid and wsid are missing.
  for (const auto& [name, values] : p.attrs().attributes()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Q-UA", "areacode", "brisel", "ct", "gzip", "licence", "version"}));

  AttrDump envelope = dump(p.attrs());
  // The enciphered body depends on random filler, so it has no fixed bytes to compare with.
  envelope.erase("brisel");
  const Bytes qua = protocol_test::bytesOf(config_->getQUA());
  ASSERT_FALSE(qua.empty());
  // The Q-UA text comes from the configuration, so its expected value is built here: head 06, one
  // length byte, then the text. That form holds for texts of up to 255 bytes. The licence has 16
  // characters, hence 06 10.
  EXPECT_EQ(envelope, (AttrDump{{"Q-UA", {{"string", "06 " + hex(Bytes{static_cast<std::uint8_t>(qua.size())}) + " " + hex(qua)}}},
                                {"areacode", {{"short", "0C"}}},
                                {"ct", {{"char", "00 01"}}},
                                {"gzip", {{"bool", "00 01"}}},
                                {"licence", {{"string", "06 10 " + hex(protocol_test::bytesOf("PadClient0Lic7Kx"))}}},
                                {"version", {{"int32", "0C"}}}}));
}

// The tickets are stored under the name that is logged in, and the envelope then gains four
// attributes: the account name as kdid, plus ksid, sid and wsid.
TEST_F(CoderRequestTest, EnvelopeWithAccountAndTickets) {
  login("alice");
  NRConfig::saveKSidWithUn("alice", "K1");
  NRConfig::setSid(std::string(""), "alice");  // an empty ticket is still sent
  NRConfig::setWSid(std::string("W1"), "alice");
  // 300 is 0x012C and no longer fits one byte, so the short is written with head 01 and two bytes:
  // 01 01 2C.
  config_->setAreacode(300);
  auto request = topicPicListRequest();
  request->setGzip(false);  // the body stays uncompressed either way
  Sent sent = send(request);

  std::vector<std::string> names;
  for (const auto& [name, values] : sent.packet->attrs().attributes()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Q-UA", "areacode", "brisel", "ct", "gzip", "kdid", "ksid", "licence",
                                             "sid", "version", "wsid"}));
  const AttrDump envelope = dump(sent.packet->attrs());
  EXPECT_EQ(envelope.at("kdid"), (std::map<std::string, std::string>{{"string", "06 05 61 6C 69 63 65"}}));
  EXPECT_EQ(envelope.at("ksid"), (std::map<std::string, std::string>{{"string", "06 02 4B 31"}}));
  EXPECT_EQ(envelope.at("sid"), (std::map<std::string, std::string>{{"string", "06 00"}}));
  EXPECT_EQ(envelope.at("wsid"), (std::map<std::string, std::string>{{"string", "06 02 57 31"}}));
  EXPECT_EQ(envelope.at("areacode"), (std::map<std::string, std::string>{{"short", "01 01 2C"}}));
  EXPECT_EQ(envelope.at("gzip"), (std::map<std::string, std::string>{{"bool", "0C"}}));
  // Encodes the same request again without the envelope. Equality shows that switching gzip off
  // changes the attribute and not the body; comparing hex keeps a failure readable.
  EXPECT_EQ(hex(sent.plainBody), [&] {
    Bytes plain;
    coder().briselDataFromRequest(*request, plain);
    return hex(plain);
  }());
}

// Both settings live in a shared object, so they are replaced before encoding and put back with
// reset() before the test ends.
TEST_F(CoderRequestTest, LicenceAndCipherKeyComeFromTheProtocolSettings) {
  ASSERT_EQ(NRProtocolSettings::shared().setLicence("ABCDEFGHIJKLMNOP"), NRProtocolSettings::kOk);
  ASSERT_EQ(NRProtocolSettings::shared().setCipherKey("0123456789abcdef"), NRProtocolSettings::kOk);
  Bytes raw;
  ASSERT_EQ(coder().encode(topicPicListRequest(), raw), kNRCodingOk);
  qor::BundlePacket packet;
  packet.decode(raw.data(), raw.size());
  EXPECT_EQ(packet.attrs().get("licence"), "ABCDEFGHIJKLMNOP");
  Bytes cipherText;
  packet.attrs().get("brisel", cipherText);

  const auto key = protocol_test::bytesOf("0123456789abcdef");
  // The cipher takes a key of exactly 16 bytes, which is the length of the text above.
  EXPECT_TRUE(CCrypt(std::span<const std::uint8_t, 16>(key.data(), 16)).decrypt(cipherText).has_value());
  NRProtocolSettings::shared().reset();
  // After the reset, a cipher made without a key must fail on the same bytes. This proves that the
  // configured key was used and not the default one.
  EXPECT_FALSE(CCrypt().decrypt(cipherText).has_value());
}

// The request, its id and the key stay the same throughout, so a difference between two outputs
// can come from the random source alone.
TEST_F(CoderRequestTest, CipherFillerComesFromTheRandomSource) {
  auto request = topicPicListRequest();
  pf::core::Random::setGenerator(protocol_test::fixedGenerator({0x11111111}));
  Bytes first;
  ASSERT_EQ(coder().encode(request, first), kNRCodingOk);
  // Installed afresh so that the second encode starts from the same point in the number sequence
  // as the first.
  pf::core::Random::setGenerator(protocol_test::fixedGenerator({0x11111111}));
  Bytes again;
  ASSERT_EQ(coder().encode(request, again), kNRCodingOk);
  EXPECT_EQ(first, again);
  pf::core::Random::setGenerator(protocol_test::fixedGenerator({0x22222222}));
  Bytes other;
  ASSERT_EQ(coder().encode(request, other), kNRCodingOk);
  EXPECT_NE(first, other);
  // Other filler changes the bytes but not their number.
  EXPECT_EQ(first.size(), other.size());
}

TEST_F(CoderRequestTest, FailuresGiveACodeAndNoBytes) {
  // A sentinel byte: every failing call below gets this buffer, and the check near the end expects
  // it unchanged. A failed encode must neither clear the output nor append to it.
  Bytes out{0x42};

  EXPECT_EQ(coder().encode(nullptr, out), kNRCodingNoRequest);
  // The bare base record carries neither servant nor command name.
  EXPECT_EQ(coder().encode(std::make_shared<NRBaseRequest>(), out), kNRCodingNoCommandName);

  // A map value that is not a text: the command is not sent without it.
  auto setting = userSettingRequest();
  // The entry is a number where the wire map needs a text. The whole command is refused; the entry
  // is not skipped or converted.
  setting->setMapData(pf::core::Dictionary{{"a", Value(std::int32_t{1})}});
  EXPECT_EQ(coder().encode(setting, out), kNRCodingBadParameter);
  EXPECT_FALSE(coder().codingDataFromRequest(setting));

  // A text longer than the wire runtime writes.
  auto post = postMsgRequest();
  // One character over the limit, the shortest text that must fail. The parameter itself is valid,
  // so the error is reported for the body encoding and not as a bad parameter.
  post->setContent(std::string(qor::kBixMaxStringSize + 1, 'x'));
  EXPECT_EQ(coder().encode(post, out), kNRCodingBodyEncodeError);
  EXPECT_FALSE(coder().codingDataFromRequest(post));

  EXPECT_EQ(out, Bytes{0x42});
  // The counterpart to the false results above: the same method does return data for a valid
  // request.
  EXPECT_TRUE(coder().codingDataFromRequest(topicPicListRequest()));
}

}  // namespace
}  // namespace coder_test

// Attribute forms of the structure converters, the schema type entry points
// and records written back into request structures.

#include <cstdint>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/AppRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "wire/AttrBundle.h"
#include "wire/BixException.h"
#include "wire/Brisel.h"
#include "wire/Converters.h"

using namespace qor;
using pf::core::Value;

namespace {

using wiretest::sample;

// Files a list of structures the way the server does.
template <class T>
void putList(AttrBundle& attrs, const std::string& name, const std::vector<T>& list) {
  // The inner key spells the type as "list<" plus the element class, for example
  // "list<brisel.Msg>". The writer takes the vector as an untyped pointer, so T::info() must
  // describe exactly the element type of that vector. An empty vector is still filed, which makes
  // it different from a name that was never put.
  attrs.attributes()[name]["list<" + T::className() + ">"] = wiretest::AnyWriter().list(T::info(), &list, 0).bytes();
}

// Files a single structure under its bare class name, without the "list<...>" wrapper that putList
// uses. Since both write into the same map of names, a structure and a list put under one name
// would sit side by side under two type keys.
template <class T>
void putStruct(AttrBundle& attrs, const std::string& name, const T& value) {
  attrs.attributes()[name][T::className()] = wiretest::AnyWriter().structure(T::info(), &value, 0).bytes();
}

// Two different inputs must end in the same null result: a name that was never filed, and a list
// that was filed with no elements. Callers therefore cannot tell from the result which of the two
// they met.
TEST(AttrForms, MissingAndEmptyAttributesGiveNothing) {
  AttrBundle attrs;
  putList(attrs, "noMessages", std::vector<brisel::Msg>{});
  putList(attrs, "noAccounts", std::vector<brisel::SimpleAccount>{});

  EXPECT_FALSE(msgArrayFromAttr(attrs, "missing"));
  EXPECT_FALSE(msgArrayFromAttr(attrs, "noMessages"));
  EXPECT_FALSE(msgFromAttr(attrs, "missing"));
  EXPECT_FALSE(simpleAccountArrayFromAttr(attrs, "noAccounts"));
  EXPECT_FALSE(accountFromAttr(attrs, "missing"));
  EXPECT_FALSE(privateMsgArrayFromAttr(attrs, "missing"));
  EXPECT_FALSE(wqDtlArrayFromAttr(attrs, "missing"));
  EXPECT_FALSE(vylStatInfoFromAttr(attrs, "missing"));
}

TEST(AttrForms, DecodeStructuresAndListsFromTheContainer) {
  AttrBundle attrs;
  // The two messages use seeds 1 and 2, and the checks below read one field from each, so swapped
  // elements are noticed as long as the seeds give different values.
  const std::vector<brisel::Msg> msgs = {sample<brisel::Msg>(1), sample<brisel::Msg>(2)};
  putList(attrs, "msgList", msgs);
  const auto account = sample<brisel::Account>(3);
  putStruct(attrs, "account", account);
  const std::vector<brisel::WQDtl> groups = {sample<brisel::WQDtl>(4)};
  putList(attrs, "wqDtl", groups);

  const auto list = msgArrayFromAttr(attrs, "msgList");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->messageId(), msgs[0].messageId);
  EXPECT_EQ((*list)[1]->content(), msgs[1].content);
  // The position is a pointer that is null for (0, 0) or when nothing was sent, so it is asserted
  // before it is followed. It also shows that a nested structure survives the direct decoding, not
  // just plain fields.
  ASSERT_TRUE((*list)[1]->gpsInfo());
  EXPECT_EQ((*list)[1]->gpsInfo()->latitude(), msgs[1].gpsInfo.latitude);

  const auto a = accountFromAttr(attrs, "account");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->nickName(), account.nickName);
  EXPECT_EQ(a->photoSharedNum(), account.photoSharedNum);

  const auto d = wqDtlArrayFromAttr(attrs, "wqDtl");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 1u);
  EXPECT_EQ((*d)[0]->wqFounder(), groups[0].wqFounder);
}

// A record's description without the addresses it prints for nested objects.
std::string described(const std::string& description) {
  // Each run of lower-case hex digits after "0x" is cut away, so "0x7f3a" becomes "0x". The bare
  // prefix stays behind, which keeps a nested object that is present distinguishable from one that
  // is not. Two descriptions can then be equal although their nested objects live at different
  // addresses.
  return std::regex_replace(description, std::regex("0x[0-9a-f]+"), "0x");
}

// Lists are turned into records element by element while they are decoded;
// the result must be that of decoding the whole list and converting it, even
// where one element has optional fields that the next one lacks.
TEST(AttrForms, ListsDecodeToTheRecordsOfTheirStructures) {
  AttrBundle attrs;
  // Full and default elements alternate, so each default element is decoded right after one that
  // filled its optional fields. If the decoder carried anything over from the element before, it
  // would show up in elements 1 and 3.
  std::vector<brisel::Msg> msgs = {sample<brisel::Msg>(1), brisel::Msg{}, sample<brisel::Msg>(2), brisel::Msg{}};
  msgs[3].content = "只有正文";
  putList(attrs, "msgs", msgs);
  std::vector<brisel::SimpleAccount> accounts = {sample<brisel::SimpleAccount>(5), brisel::SimpleAccount{}};
  // The bare account has just this one text, so its other fields show whether they were reset
  // after the full account before it.
  accounts[1].accountId = "bare";
  putList(attrs, "accounts", accounts);
  const std::vector<brisel::PrivateMsg> privateMsgs = {sample<brisel::PrivateMsg>(6), brisel::PrivateMsg{}};
  putList(attrs, "privateMsgs", privateMsgs);
  const std::vector<brisel::SmpMsg> smpMsgs = {sample<brisel::SmpMsg>(7), brisel::SmpMsg{}};
  putList(attrs, "smpMsgs", smpMsgs);

  // The reference result takes the long way: the whole list is decoded into structures first, and
  // msgArrayFromWire then converts it. The direct path through msgArrayFromAttr is measured
  // against that, not against the original vector.
  std::vector<brisel::Msg> msgsBack;
  attrs.get("msgs", msgsBack);
  const auto expected = msgArrayFromWire(msgsBack);
  const auto list = msgArrayFromAttr(attrs, "msgs");
  ASSERT_TRUE(list);
  // The sizes must agree before the loop, because it indexes both lists with the same i. Reading
  // expected here is possible because a wire list that is not empty converts to a list that is
  // present.
  ASSERT_EQ(list->size(), expected->size());
  for (std::size_t i = 0; i < list->size(); ++i) {
    EXPECT_EQ(described((*list)[i]->description()), described((*expected)[i]->description())) << i;
  }
  // Element 0 has a position and element 1 has none, so a position found here could only be left
  // over from its neighbour. The same goes for the pictures of element 3 after element 2.
  EXPECT_FALSE((*list)[1]->gpsInfo());
  EXPECT_FALSE((*list)[3]->picInfList());
  EXPECT_EQ((*list)[3]->content(), "只有正文");

  const auto accountList = simpleAccountArrayFromAttr(attrs, "accounts");
  ASSERT_TRUE(accountList);
  ASSERT_EQ(accountList->size(), 2u);
  // These descriptions are compared without described(), so the check holds only while an
  // account's description prints no addresses. An account that gained a nested object would need
  // the masking used for the messages above.
  EXPECT_EQ((*accountList)[0]->description(), simpleAccountFromWire(accounts[0])->description());
  EXPECT_EQ((*accountList)[1]->description(), simpleAccountFromWire(accounts[1])->description());
  EXPECT_EQ((*accountList)[1]->followerAmount(), 0);

  const auto privateList = privateMsgArrayFromAttr(attrs, "privateMsgs");
  ASSERT_TRUE(privateList);
  ASSERT_EQ(privateList->size(), 2u);
  // The message inside a private message is decoded by the list path but converted on its own for
  // the expected value. The two are separate objects, so addresses of anything nested in them have
  // to be masked.
  EXPECT_EQ(described((*privateList)[0]->message()->description()),
            described(msgFromWire(privateMsgs[0].message)->description()));
  EXPECT_FALSE((*privateList)[1]->title());
  // A number has no absent state in these records, so the missing field reads 0, while the missing
  // title above is null.
  EXPECT_EQ((*privateList)[1]->uuid(), 0);

  const auto smpList = smpMsgArrayFromAttr(attrs, "smpMsgs");
  ASSERT_TRUE(smpList);
  ASSERT_EQ(smpList->size(), 2u);
  EXPECT_EQ((*smpList)[0]->msgId(), smpMsgs[0].msgId);
  // The second entry has neither pictures nor a position, though the first, a filled sample, was
  // decoded just before it. Both must be null here, not an empty list or a record at (0, 0).
  EXPECT_FALSE((*smpList)[1]->picUrls());
  EXPECT_FALSE((*smpList)[1]->gpsinfs());
}

// Texts taken from decoded elements follow the same rules as copied ones:
// cut at a zero byte, cut-off tails recovered, malformed text dropped.
TEST(AttrForms, TextsOfListElementsFollowTheTextRules) {
  // Piece 2 stands for a zero byte.
  const char* const pieces[] = {"abcdefgh", "a", "", "\xE4\xBD\xA0", "\xE4\xBD",
                                "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xC3\xA9", "\xFF", "\xE0\x9F\xBF"};
  // Three hundred texts of five pieces each put broken sequences at the start, in the middle and
  // at the end of a text, and next to zero bytes, in many more combinations than a table written
  // by hand would hold.
  std::vector<brisel::Msg> msgs(300);
  std::vector<brisel::SimpleAccount> accounts(300);
  // The fixed start value makes each run produce the same texts, so an index printed by a failing
  // check leads back to the same input.
  std::uint32_t state = 99;
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    std::string bytes;
    for (int k = 0; k < 5; ++k) {
      // The product wraps modulo 2^32, which is well defined for an unsigned type. Starting at 99,
      // the first step gives 1873839200; its upper 16 bits are 28592, and 28592 % 10 is 2, so the
      // first text begins with a zero byte. The upper bits are taken because the low bits of such
      // a generator repeat quickly.
      state = state * 1103515245u + 12345u;
      const std::size_t piece = (state >> 16) % std::size(pieces);
      // A string built from a C string ends before its first zero byte, so the table cannot hold
      // that byte itself. The empty entry marks its place, and the one-character string is built
      // by length instead.
      bytes += piece == 2 ? std::string(1, '\0') : std::string(pieces[piece]);
    }
    msgs[i].content = bytes;
    // The second name, "ok", keeps the list from becoming empty when the generated text is
    // dropped. Without it the converted list could be null, and the comparison below dereferences
    // it.
    msgs[i].forwardAuthor = {bytes, "ok"};
    accounts[i].nickName = bytes;
  }
  AttrBundle attrs;
  putList(attrs, "msgs", msgs);
  putList(attrs, "accounts", accounts);
  const auto list = msgArrayFromAttr(attrs, "msgs");
  const auto accountList = simpleAccountArrayFromAttr(attrs, "accounts");
  ASSERT_TRUE(list);
  ASSERT_TRUE(accountList);
  ASSERT_EQ(list->size(), msgs.size());
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    // The expected values come from stringFromWire and stringArrayFromWire, so this test states
    // that both paths agree, and leaves it to other tests to pin down what the text rules give.
    EXPECT_EQ((*list)[i]->content(), stringFromWire(msgs[i].content)) << i;
    EXPECT_EQ(*(*list)[i]->forwardAuthor(), *stringArrayFromWire(msgs[i].forwardAuthor)) << i;
    EXPECT_EQ((*accountList)[i]->nickName(), stringFromWire(accounts[i].nickName)) << i;
  }
}

TEST(AttrForms, AllZeroPositionsGiveAPresentEmptyList) {
  AttrBundle attrs;
  // Three filed positions at (0, 0) are all dropped, yet the list itself stays, because it had
  // elements on the wire. A list filed with no elements gives null instead.
  putList(attrs, "positions", std::vector<brisel::GpsInf>(3));
  putStruct(attrs, "position", brisel::GpsInf{});
  const auto list = gpsInfArrayFromAttr(attrs, "positions");
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  EXPECT_FALSE(gpsInfFromAttr(attrs, "position"));
}

// Broken bytes must not be mistaken for a missing attribute: the list forms throw instead of
// returning null. The name "msgs" is filled again before each attempt, replacing the bytes of the
// one before.
TEST(AttrForms, DecodeErrorsPropagate) {
  AttrBundle attrs;
  // A message list missing its required fields.
  attrs.attributes()["msgs"]["list<brisel.Msg>"] = wiretest::hex("09 00 01 0A 0B");
  EXPECT_THROW(msgArrayFromAttr(attrs, "msgs"), BixDecodeException);
  // Truncated bytes.
  attrs.attributes()["msgs"]["list<brisel.Msg>"] = wiretest::hex("09 00 05");
  EXPECT_THROW(msgArrayFromAttr(attrs, "msgs"), BixDecodeException);
  // A good element followed by a broken one gives no list at all.
  AttrBundle good;
  putList(good, "msgs", std::vector<brisel::Msg>{sample<brisel::Msg>(1)});
  Bytes bytes = good.attributes()["msgs"]["list<brisel.Msg>"];
  ASSERT_GT(bytes.size(), 8u);
  bytes[3] = 2;  // the count says two elements
  attrs.attributes()["msgs"]["list<brisel.Msg>"] = bytes;
  EXPECT_THROW(msgArrayFromAttr(attrs, "msgs"), BixDecodeException);
  // Filed under another type.
  putList(attrs, "topics", std::vector<brisel::Topic>{sample<brisel::Topic>()});
  // The name exists, but only under "list<brisel.Topic>", while the wall form asks for a list of
  // walls. That is an error and not a missing attribute, so it throws where an unknown name would
  // return null.
  EXPECT_THROW(wallArrayFromAttr(attrs, "topics"), std::runtime_error);
}

// ---- By schema type word ----------------------------------------------------------

TEST(ValueFromAttr, NumbersCarryTheirWidthsAndAreZeroWhenMissing) {
  AttrBundle attrs;
  attrs.put("n", std::int32_t{-7});
  // The byte word reads this as unsigned: -1 comes back as 255 with width U8. The int word keeps
  // the sign of its value, so -7 stays -7.
  attrs.put("c", std::int8_t{-1});
  attrs.put("b", true);
  // This value needs more than 32 bits. Had either of its two words, "int64" or "long", read just
  // the low half, the result would be 0.
  attrs.put("l", std::int64_t{1} << 40);

  // One row per word and attribute name. The width is part of the expectation because the number
  // alone would not show it: a missing "int" and a missing "long" are both 0, but the first is I32
  // and the second I64.
  struct Case {
    const char* type;
    const char* name;
    Value::IntWidth width;
    std::int64_t value;
  };
  const Case cases[] = {
      {"int", "n", Value::IntWidth::I32, -7},        {"int", "missing", Value::IntWidth::I32, 0},
      {"byte", "c", Value::IntWidth::U8, 255},       {"byte", "missing", Value::IntWidth::U8, 0},
      {"int64", "l", Value::IntWidth::I64, 1LL << 40}, {"long", "l", Value::IntWidth::I64, 1LL << 40},
      {"long", "missing", Value::IntWidth::I64, 0},
  };
  for (const Case& c : cases) {
    // A fresh value for each row keeps the result of one conversion from passing as the result of
    // the next.
    Value out;
    ASSERT_EQ(valueFromAttr(c.type, attrs, c.name, out), kConvertOk) << c.type;
    ASSERT_EQ(out.kind(), Value::Kind::Integer) << c.type << " " << c.name;
    EXPECT_EQ(out.intWidth(), c.width) << c.type << " " << c.name;
    EXPECT_EQ(out.toInt64(), c.value) << c.type << " " << c.name;
  }
  // The bool word stands outside the table because its result has its own kind, Bool, and would
  // fail the Integer check in the loop.
  Value out;
  ASSERT_EQ(valueFromAttr("bool", attrs, "b", out), kConvertOk);
  EXPECT_EQ(out.kind(), Value::Kind::Bool);
  EXPECT_TRUE(out.toBool());
}

TEST(ValueFromAttr, TextsListsDataAndDictionaries) {
  AttrBundle attrs;
  attrs.put("s", std::string("\xE5\xBE\xAE"));
  // An empty text and an empty buffer are both filed, but they are treated differently: the text
  // gives a null value and the buffer gives data that is present with no bytes.
  attrs.put("empty", std::string());
  attrs.put("buf", Bytes{});
  attrs.put("map", StringMap{{"k", "v"}});
  attrs.attributes()["ints"]["list<int32>"] = wiretest::hex("09 00 02 00 05 02 FF FF FF FF");  // {5, -1}
  attrs.attributes()["strs"]["list<string>"] = wiretest::hex("09 00 02 06 00 06 01 61");       // {"", "a"}

  // One value receives the results of all the calls below, so each call has to replace what the
  // last one stored. The null check after the empty text depends on that, since out held a text
  // just before.
  Value out;
  ASSERT_EQ(valueFromAttr("string", attrs, "s", out), kConvertOk);
  EXPECT_EQ(*out.string(), "\xE5\xBE\xAE");
  ASSERT_EQ(valueFromAttr("String", attrs, "s", out), kConvertOk);
  EXPECT_EQ(*out.string(), "\xE5\xBE\xAE");
  ASSERT_EQ(valueFromAttr("string", attrs, "empty", out), kConvertOk);
  EXPECT_TRUE(out.isNull());

  ASSERT_EQ(valueFromAttr("buffer", attrs, "buf", out), kConvertOk);
  ASSERT_TRUE(out.data());
  EXPECT_TRUE(out.data()->empty());

  ASSERT_EQ(valueFromAttr("map", attrs, "map", out), kConvertOk);
  ASSERT_TRUE(out.dictionary());
  EXPECT_EQ(*out["k"].string(), "v");

  ASSERT_EQ(valueFromAttr("intlist", attrs, "ints", out), kConvertOk);
  ASSERT_TRUE(out.array());
  ASSERT_EQ(out.array()->size(), 2u);
  EXPECT_EQ((*out.array())[0].toInt64(), 5);
  // List elements keep the signed 32-bit reading of the "int" word, so -1 stays -1 and is not
  // widened to 4294967295.
  EXPECT_EQ((*out.array())[1].toInt64(), -1);
  EXPECT_EQ((*out.array())[1].intWidth(), Value::IntWidth::I32);

  ASSERT_EQ(valueFromAttr("stringlist", attrs, "strs", out), kConvertOk);
  ASSERT_TRUE(out.array());
  // Two strings were filed but one arrives, since empty strings are left out of the list.
  // Positions in the result therefore need not match positions on the wire.
  ASSERT_EQ(out.array()->size(), 1u);
  EXPECT_EQ(*(*out.array())[0].string(), "a");
}

TEST(ValueFromAttr, RecordsAsObjectsAndListsAsArraysOfObjects) {
  AttrBundle attrs;
  const std::vector<brisel::SimpleAccount> accounts = {sample<brisel::SimpleAccount>(1),
                                                       sample<brisel::SimpleAccount>(2)};
  putList(attrs, "accounts", accounts);
  putList(attrs, "msgs", std::vector<brisel::SmpMsg>{sample<brisel::SmpMsg>(3)});
  putStruct(attrs, "gps", sample<brisel::GpsInf>(4));

  Value out;
  ASSERT_EQ(valueFromAttr("simpleAccountlist", attrs, "accounts", out), kConvertOk);
  ASSERT_TRUE(out.array());
  ASSERT_EQ(out.array()->size(), 2u);
  // objectAs asks for a particular record class, so this checks both that the element is an object
  // and that it is the right record. The second element is read to show that the order is kept.
  auto second = (*out.array())[1].objectAs<NRDataSimpleAccount>();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->accountId(), accounts[1].accountId);

  ASSERT_EQ(valueFromAttr("SmpMsgList", attrs, "msgs", out), kConvertOk);
  ASSERT_TRUE(out.array());
  EXPECT_TRUE((*out.array())[0].objectAs<NRDataSmpMsg>());

  ASSERT_EQ(valueFromAttr("GpsInf", attrs, "gps", out), kConvertOk);
  EXPECT_TRUE(out.objectAs<NRDataGpsInfo>());

  // The words are compared exactly.
  EXPECT_EQ(valueFromAttr("smpMsgList", attrs, "msgs", out), kConvertUnknownType);
  // The last successful call left a position record in out. A word that is not known must clear
  // it, so that a caller who ignores the return code does not go on with an old object.
  EXPECT_TRUE(out.isNull());
  EXPECT_EQ(valueFromAttr("short", attrs, "msgs", out), kConvertUnknownType);
}

TEST(ValueFromAttr, EveryStructureWordGivesNullForAMissingAttribute) {
  // The number words and "bool" are not in this table. A missing "int", "byte", "int64" or "long"
  // gives 0, as tested above, whereas each word listed here gives null.
  const char* const kWords[] = {
      "msg", "msglist", "simpleAccount", "simpleAccountlist", "account", "privateMsglist",
      "privateUserlist", "topic", "topiclist", "wall", "walllist", "GpsInf", "gpsInfolist", "poiInfo",
      "poiInfolist", "bannerInfo", "bannerInfolist", "channellist", "groupInf", "groupInflist",
      "keptRecordInf", "keptRecordInflist", "WQSmpInfList", "WQDtlList", "SmpTopicList", "SmpMsgList",
      "SmpAccList", "splashScreenInfo", "splashScreenInfolist", "vylCfgInfo", "vylCfgInfolist",
      "vylStatInfo", "vylStatInfolist", "string", "String", "stringlist", "intlist", "buffer", "map",
  };
  AttrBundle attrs;
  for (const char* word : kWords) {
    // The value starts with a text in it, so the null check can only pass if the conversion writes
    // to out even though there is nothing to decode.
    Value out = Value("stale");
    EXPECT_EQ(valueFromAttr(word, attrs, "missing", out), kConvertOk) << word;
    EXPECT_TRUE(out.isNull()) << word;
  }
}

TEST(ValueFromAttr, EachListWordReadsItsOwnStructure) {
  // Each list is filed under a name of its own and with its own class in the type key. A word
  // wired to the wrong structure would thus not find its type under that name, and could not
  // return the record expected for it.
  AttrBundle attrs;
  putList(attrs, "a", std::vector<brisel::PrivateMsg>{sample<brisel::PrivateMsg>()});
  putList(attrs, "b", std::vector<brisel::PrivateUser>{sample<brisel::PrivateUser>()});
  putList(attrs, "c", std::vector<brisel::Channel>{sample<brisel::Channel>()});
  putList(attrs, "d", std::vector<brisel::WQSmpInf>{sample<brisel::WQSmpInf>()});
  putList(attrs, "e", std::vector<brisel::SmpTopic>{sample<brisel::SmpTopic>()});
  putList(attrs, "f", std::vector<brisel::SmpAcc>{sample<brisel::SmpAcc>()});
  putList(attrs, "g", std::vector<brisel::KeptRecordInf>{sample<brisel::KeptRecordInf>()});
  putList(attrs, "h", std::vector<brisel::VylCfgInfo>{sample<brisel::VylCfgInfo>()});
  putList(attrs, "i", std::vector<brisel::SplashScreenInfo>{sample<brisel::SplashScreenInfo>()});
  putList(attrs, "j", std::vector<brisel::BannerInfo>{sample<brisel::BannerInfo>()});
  putList(attrs, "k", std::vector<brisel::PoiInfo>{sample<brisel::PoiInfo>()});
  putList(attrs, "l", std::vector<brisel::GroupInf>{sample<brisel::GroupInf>()});
  putList(attrs, "m", std::vector<brisel::Wall>{sample<brisel::Wall>()});
  putList(attrs, "n", std::vector<brisel::Topic>{sample<brisel::Topic>()});
  putList(attrs, "o", std::vector<brisel::VylStatInfo>{sample<brisel::VylStatInfo>()});

  // Gives the first element of the converted list, or a null value if there is no list or it is
  // empty, so one failing word does not stop the others. The status is checked with EXPECT because
  // ASSERT returns without a value and cannot be used in a function that returns one.
  auto firstOf = [&](const char* word, const char* name) {
    Value out;
    EXPECT_EQ(valueFromAttr(word, attrs, name, out), kConvertOk) << word;
    return out.array() && !out.array()->empty() ? (*out.array())[0] : Value();
  };
  EXPECT_TRUE(firstOf("privateMsglist", "a").objectAs<NRDataPrivateMessage>());
  EXPECT_TRUE(firstOf("privateUserlist", "b").objectAs<NRDataPrivateUser>());
  EXPECT_TRUE(firstOf("channellist", "c").objectAs<NRDataChannel>());
  EXPECT_TRUE(firstOf("WQSmpInfList", "d").objectAs<NRDataWQSmpInf>());
  EXPECT_TRUE(firstOf("SmpTopicList", "e").objectAs<NRDataSmpTopic>());
  EXPECT_TRUE(firstOf("SmpAccList", "f").objectAs<NRDataSmpAcc>());
  EXPECT_TRUE(firstOf("keptRecordInflist", "g").objectAs<NRDataKeptRecordInf>());
  EXPECT_TRUE(firstOf("vylCfgInfolist", "h").objectAs<NRDataVylCfgInfo>());
  EXPECT_TRUE(firstOf("splashScreenInfolist", "i").objectAs<NRDataSplashScreenInfo>());
  EXPECT_TRUE(firstOf("bannerInfolist", "j").objectAs<NRDataBannerInfo>());
  EXPECT_TRUE(firstOf("poiInfolist", "k").objectAs<NRDataPoiInfo>());
  EXPECT_TRUE(firstOf("groupInflist", "l").objectAs<NRDataGroupInfo>());
  EXPECT_TRUE(firstOf("walllist", "m").objectAs<NRDataWall>());
  EXPECT_TRUE(firstOf("topiclist", "n").objectAs<NRDataTopic>());
  EXPECT_TRUE(firstOf("vylStatInfolist", "o").objectAs<NRDataVylStatInfo>());
}

// ---- Records to wire --------------------------------------------------------------

// Structure -> record -> structure gives back every field the request side
// copies; the others return to their defaults.
TEST(ToWire, RoundTripsOfTheWrittenStructures) {
  {
    const auto w = sample<brisel::GpsInf>(1);
    // The comparison covers the whole structure, so a field dropped in either direction makes it
    // fail. The blocks with an adjusted expected value list exactly what is not carried through.
    EXPECT_EQ(gpsInfToWire(*gpsInfFromWire(w)), w);
  }
  {
    const auto w = sample<brisel::Topic>(2);
    EXPECT_EQ(topicToWire(*topicFromWire(w)), w);
  }
  {
    const auto w = sample<brisel::PoiInfo>(3);
    EXPECT_EQ(poiInfoToWire(*poiInfoFromWire(w)), w);
  }
  {
    const auto w = sample<brisel::BannerInfo>(4);
    EXPECT_EQ(bannerInfoToWire(*bannerInfoFromWire(w)), w);
  }
  {
    const auto w = sample<brisel::SplashScreenInfo>(5);
    EXPECT_EQ(splashScreenInfoToWire(*splashScreenInfoFromWire(w)), w);
  }
  {
    auto w = sample<brisel::Channel>(6);
    // Sample string lists may hold an empty string, which the conversion to a record leaves out.
    // The list is replaced by one without empties so that it can come back unchanged.
    w.iconUrl = {"http://a", "http://b"};
    EXPECT_EQ(channelToWire(*channelFromWire(w)), w);
  }
  {
    const auto w = sample<brisel::ShareInfo>(7);
    // Built up from defaults: the five fields set here are the ones that survive, and anything
    // else in the structure must come back at its default. The wall below goes the other way,
    // starting from the full sample and resetting what is lost.
    brisel::ShareInfo expected;
    expected.tagNo = w.tagNo;
    expected.shareAccId = w.shareAccId;
    expected.shareWallId = w.shareWallId;
    expected.shareMsgId = w.shareMsgId;
    expected.shareTime = w.shareTime;
    EXPECT_EQ(shareInfoToWire(*shareInfoFromWire(w)), expected);
  }
  {
    const auto w = sample<brisel::Wall>(8);
    brisel::Wall expected = w;
    // The wall record does take the image address, visit count, type and heat from the wire, so
    // for these the loss happens on the way back, in wallToWire. A field added to wallToWire has
    // to be removed from this list of resets.
    expected.imageUrl.clear();
    expected.visitedCount = 0;
    expected.type = 0;
    expected.hot = 0;
    expected.intTag18 = 0;
    EXPECT_EQ(wallToWire(*wallFromWire(w)), expected);
  }
  {
    auto w = sample<brisel::VylStatInfo>(9);
    brisel::VylStatInfo expected = w;
    expected.osVer.clear();  // the record read from the wire holds none
    expected.intTag10 = 0;
    EXPECT_EQ(vylStatInfoToWire(*vylStatInfoFromWire(w)), expected);
  }
}

// A record can leave texts and lists unset, but a wire structure has no absent state, so they
// become empty strings and empty lists. This undoes the rule of the other direction, where empty
// turns into absent.
TEST(ToWire, AbsentTextsAndListsLeaveEmptyFields) {
  NRDataChannel channel;
  channel.setChannelId(3);
  const brisel::Channel c = channelToWire(channel);
  EXPECT_EQ(c.channelId, 3);
  EXPECT_TRUE(c.channelName.empty());
  EXPECT_TRUE(c.iconUrl.empty());

  NRDataVylStatInfo stat;
  stat.setOsVer("12.0");
  const brisel::VylStatInfo s = vylStatInfoToWire(stat);
  // The version is written when the record holds one. Its loss in the round trip above therefore
  // comes from reading, not from vylStatInfoToWire.
  EXPECT_EQ(s.osVer, "12.0");
  EXPECT_TRUE(s.eventList.empty());
  EXPECT_TRUE(s.uuid.empty());

  NRDataUpdateInfo update;
  update.setShortQUA("qua");
  update.setVer("1.0");
  const brisel::UpdateInfo u = updateInfoToWire(update);
  EXPECT_EQ(u.shortQUA, "qua");
  EXPECT_TRUE(u.lc.empty());
  EXPECT_EQ(u.ver, "1.0");
}

TEST(PutRecordAttr, WritesTheStructureUnderItsClassName) {
  AttrBundle attrs;
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLongitude(116397128);
  gps->setLatitude(39916527);
  gps->setAddress("\xE5\x8C\x97\xE4\xBA\xAC");
  // Three names meet here: "GpsInf" selects the converter, "gpsInfo" is the attribute, and the
  // class name of the wire structure becomes the type key. Reading back through gpsInfFromAttr
  // succeeds only if that key is the one the reader looks for.
  ASSERT_EQ(putRecordAttr("GpsInf", attrs, "gpsInfo", Value(gps)), kConvertOk);
  const auto back = gpsInfFromAttr(attrs, "gpsInfo");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->longitude(), 116397128);
  EXPECT_EQ(back->latitude(), 39916527);
  EXPECT_EQ(back->address(), "\xE5\x8C\x97\xE4\xBA\xAC");
  // The name was never set, so it went out as an empty text and came back as absent.
  EXPECT_FALSE(back->mchtName());

  auto share = std::make_shared<NRDataShareInfo>();
  share->setTagNo(1);
  share->setShareMsgId(99);
  ASSERT_EQ(putRecordAttr("ShareInfo", attrs, "shareInfo", Value(share)), kConvertOk);
  brisel::ShareInfo wireShare;
  // This one is read back as the raw structure, which checks the written bytes without passing
  // through a second record converter.
  attrs.get("shareInfo", wireShare);
  EXPECT_EQ(wireShare.tagNo, 1);
  EXPECT_EQ(wireShare.shareMsgId, 99);

  auto update = std::make_shared<NRDataUpdateInfo>();
  update->setLc("lc");
  ASSERT_EQ(putRecordAttr("UpdateInfo", attrs, "info", Value(update)), kConvertOk);
  // Here the type key itself is checked. The test would notice a change to the class name even if
  // writer and reader changed together.
  EXPECT_TRUE(attrs.attributes().at("info").contains("brisel.UpdateInfo"));

  auto stat = std::make_shared<NRDataVylStatInfo>();
  stat->setUuid("u-1");
  stat->setEventList(NRBytes{1, 2, 3});
  ASSERT_EQ(putRecordAttr("vylStatInfo", attrs, "stat", Value(stat)), kConvertOk);
  const auto statBack = vylStatInfoFromAttr(attrs, "stat");
  ASSERT_TRUE(statBack);
  EXPECT_EQ(statBack->uuid(), "u-1");
  EXPECT_EQ(statBack->eventList(), (NRBytes{1, 2, 3}));
}

TEST(PutRecordAttr, RefusesWhatItCannotWrite) {
  AttrBundle attrs;
  // A null value has its own code, apart from the one for a value of the wrong sort, so a caller
  // can treat an unset record as nothing to send.
  EXPECT_EQ(putRecordAttr("GpsInf", attrs, "g", Value()), kConvertNothingToPut);
  // A record of another class and a plain text get the same answer. The class of the object is
  // checked before anything is written, so a wall is never encoded as a position.
  EXPECT_EQ(putRecordAttr("GpsInf", attrs, "g", Value(std::make_shared<NRDataWall>())), kConvertWrongValue);
  EXPECT_EQ(putRecordAttr("GpsInf", attrs, "g", Value("text")), kConvertWrongValue);
  EXPECT_EQ(putRecordAttr("gpsinf", attrs, "g", Value(std::make_shared<NRDataGpsInfo>())), kConvertUnknownType);
  // A refused call must leave no trace, not even an empty entry under "g", since the name would
  // otherwise count as filed.
  EXPECT_TRUE(attrs.attributes().empty());
}

}  // namespace

/*
 * Checks that the protocol's request and response records agree with the command schema and with
 * the names they are registered under. The suite registers the records once; most tests then
 * create them by class name through the class registry or directly, and read and write them
 * through key-value access. The central test walks the schema and hands each parameter to
 * checkParameter, which compares the record's property with an expectation table kept apart from
 * the records. The other tests pin down what that walk cannot show: default values, absent against
 * empty, irregular class names, additional properties, and equality.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "foundation/AccountRecords.h"
#include "foundation/AppRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/ProtocolRecords.h"
#include "protocol/ProtocolRegistration.h"
#include "richtext/NRElement.h"

using pf::core::PropertyType;
using pf::core::Value;

namespace {

// Holds no state of its own; the tests share the process-wide registry, so none of them may depend
// on records being unregistered.
class ProtocolRecordsTest : public ::testing::Test {
 protected:
  // gtest calls this once, before the suite's first test, because creating a record by name works
  // only after registration.
  static void SetUpTestSuite() { ASSERT_EQ(registerProtocolRecords(), 0); }
  static pf::core::ClassRegistry& registry() { return pf::core::ClassRegistry::shared(); }
};

// What a property of each schema type must be, written independently of the
// records: the kind of member, a value to store, and for records the class
// that must be accepted.
struct Expectation {
  // The sample is a function rather than a stored value, so each check gets a newly made record
  // and no object is shared between the records under test.
  PropertyType type;
  std::function<Value()> sample;
};

// For a parameter that holds a single record of class T.
template <class T>
Expectation objectOf() {
  return {PropertyType::Object, [] { return Value(std::make_shared<T>()); }};
}
// For a list of records: the sample holds one element, because an empty list would say nothing
// about the accepted class.
template <class T>
Expectation listOf() {
  return {PropertyType::ObjectArray, [] { return Value(pf::core::Array{Value(std::make_shared<T>())}); }};
}

// Built on the first call and kept from then on, so the iterators that checkParameter takes from
// it stay valid.
const std::map<NRParamType, Expectation>& expectations() {
  // The number samples are chosen to expose a member that is too narrow or of the wrong sign: 200
  // does not fit a signed byte, 1 << 40 does not fit 32 bits, and the negative ones would change
  // in an unsigned member. Lists of plain numbers or texts are of kind Array, lists of records of
  // kind ObjectArray.
  static const std::map<NRParamType, Expectation> table = {
      {NRParamType::Int, {PropertyType::Int32, [] { return Value(std::int32_t{-7}); }}},
      {NRParamType::Short, {PropertyType::Int16, [] { return Value(std::int16_t{-3}); }}},
      {NRParamType::Byte, {PropertyType::UInt8, [] { return Value(std::uint8_t{200}); }}},
      {NRParamType::Int64, {PropertyType::Int64, [] { return Value(std::int64_t{1} << 40); }}},
      {NRParamType::Long, {PropertyType::Int64, [] { return Value(std::int64_t{-(std::int64_t{1} << 41)}); }}},
      {NRParamType::String, {PropertyType::OptionalString, [] { return Value("text"); }}},
      {NRParamType::Buffer, {PropertyType::OptionalData, [] { return Value(pf::core::Bytes{1, 2, 3}); }}},
      {NRParamType::Map, {PropertyType::Value, [] { return Value(pf::core::Dictionary{{"k", Value("v")}}); }}},
      {NRParamType::LongList, {PropertyType::Array, [] { return Value(pf::core::Array{Value(std::int64_t{5})}); }}},
      {NRParamType::IntList, {PropertyType::Array, [] { return Value(pf::core::Array{Value(std::int32_t{6})}); }}},
      {NRParamType::StringList, {PropertyType::Array, [] { return Value(pf::core::Array{Value("a")}); }}},
      {NRParamType::GpsInf, objectOf<NRDataGpsInfo>()},
      {NRParamType::GpsInfoList, listOf<NRDataGpsInfo>()},
      {NRParamType::ShareInfo, objectOf<NRDataShareInfo>()},
      {NRParamType::UpdateInfo, objectOf<NRDataUpdateInfo>()},
      {NRParamType::VylStatInfo, objectOf<NRDataVylStatInfo>()},
      {NRParamType::Msg, objectOf<NRDataMessage>()},
      {NRParamType::MsgList, listOf<NRDataMessage>()},
      {NRParamType::Account, objectOf<NRDataAccount>()},
      {NRParamType::SimpleAccount, objectOf<NRDataSimpleAccount>()},
      {NRParamType::SimpleAccountList, listOf<NRDataSimpleAccount>()},
      {NRParamType::Topic, objectOf<NRDataTopic>()},
      {NRParamType::TopicList, listOf<NRDataTopic>()},
      {NRParamType::PrivateMsgList, listOf<NRDataPrivateMessage>()},
      {NRParamType::PrivateUserList, listOf<NRDataPrivateUser>()},
      {NRParamType::GroupInfList, listOf<NRDataGroupInfo>()},
      {NRParamType::KeptRecordInfList, listOf<NRDataKeptRecordInf>()},
      {NRParamType::WallList, listOf<NRDataWall>()},
      {NRParamType::ChannelList, listOf<NRDataChannel>()},
      {NRParamType::PoiInfoList, listOf<NRDataPoiInfo>()},
      {NRParamType::BannerInfoList, listOf<NRDataBannerInfo>()},
      {NRParamType::SplashScreenInfoList, listOf<NRDataSplashScreenInfo>()},
      {NRParamType::VylCfgInfoList, listOf<NRDataVylCfgInfo>()},
      {NRParamType::WQSmpInfList, listOf<NRDataWQSmpInf>()},
      {NRParamType::WQDtlList, listOf<NRDataWQDtl>()},
      {NRParamType::SmpMsgList, listOf<NRDataSmpMsg>()},
      {NRParamType::SmpAccList, listOf<NRDataSmpAcc>()},
      {NRParamType::SmpTopicList, listOf<NRDataSmpTopic>()},
  };
  return table;
}

// Checks one parameter against the record: a property of that name and of a
// kind that fits the type, that reads without error and that takes (and gives
// back) a value of the type; record-valued properties refuse another class.
void checkParameter(pf::core::Object& record, const char* className, const NRParamDesc& p, bool request) {
  // Names class, parameter and schema type in every failure, since this helper runs for each
  // parameter of the whole schema.
  SCOPED_TRACE(std::string(className) + "." + p.paraName + " \"" + p.paraType + "\"");
  const pf::core::PropertyTable* table = pf::core::ClassRegistry::shared().propertyTableOf(record);
  // The ASSERTs leave this helper only, so the caller's loop still checks the remaining
  // parameters.
  ASSERT_NE(table, nullptr);
  const pf::core::Property* property = table->find(p.paraName);
  ASSERT_NE(property, nullptr) << "no property";
  auto it = expectations().find(p.type);
  // A schema type without a row in the expectation table fails here, so a new type needs a row
  // above.
  ASSERT_NE(it, expectations().end());
  const Expectation& e = it->second;

  // The one exception to the table: returnType is held as a signed byte in requests, while in
  // responses it follows the row of its schema type.
  bool signedReturnType = request && std::string_view(p.paraName) == "returnType";
  EXPECT_EQ(property->type(), signedReturnType ? PropertyType::Int8 : e.type)
      << "property kind " << pf::core::propertyTypeName(property->type());

  // Starts at an arbitrary number, so that success is seen only if the call really stored its
  // result.
  int error = -99;
  table->get(record, p.paraName, &error);
  EXPECT_EQ(error, pf::core::kKVOk) << "not readable";

  // Ends before the write because the sample is made for the schema type: the Byte row's 200, for
  // one, lies above 127, the top of an Int8. Writing returnType has a test of its own further
  // down.
  if (signedReturnType) return;
  Value sample = e.sample();
  // The write and the read back go by name through the same property table, so the check needs no
  // knowledge of the record's setters.
  EXPECT_EQ(table->set(record, p.paraName, sample), pf::core::kKVOk) << "not writable";
  EXPECT_EQ(table->get(record, p.paraName), sample) << "value not kept";

  if (e.type == PropertyType::Object) {
    // NRBaseResponse serves as the stranger because no row of the expectation table names it.
    EXPECT_EQ(table->set(record, p.paraName, Value(std::make_shared<NRBaseResponse>())), pf::core::kKVTypeMismatch);
  } else if (e.type == PropertyType::ObjectArray) {
    // The container itself is of the right kind, so the refusal can come only from looking at the
    // class of its element.
    Value stranger(pf::core::Array{Value(std::make_shared<NRBaseResponse>())});
    EXPECT_EQ(table->set(record, p.paraName, stranger), pf::core::kKVTypeMismatch);
  }
}

}  // namespace

// Every request parameter of the table is a readable property of the request
// record class that carries the command, and every response parameter a
// writable property of its response class, of a kind that fits its type.
TEST_F(ProtocolRecordsTest, EveryTableParameterIsAPropertyOfItsRecord) {
  // Driven by the schema, so a command added there is checked without a change to this test.
  for (const auto& entry : NRCommandSchema::shared().entries()) {
    SCOPED_TRACE(entry.functionName);
    // The request class is looked up by function name, while the response class stands in the
    // entry itself.
    const char* requestClass = NRCommandSchema::requestClassOf(entry.functionName);
    ASSERT_NE(requestClass, nullptr);
    auto request = std::dynamic_pointer_cast<NRBaseRequest>(registry().create(requestClass));
    ASSERT_NE(request, nullptr) << requestClass;
    // A freshly created request must already know its command, without anyone setting the name.
    EXPECT_EQ(request->functionName(), entry.functionName);
    // The last argument marks request parameters, for which returnType is treated differently.
    for (const auto& p : entry.requestParas()) checkParameter(*request, requestClass, p, true);

    auto response = std::dynamic_pointer_cast<NRBaseResponse>(registry().create(entry.responseClass));
    ASSERT_NE(response, nullptr) << entry.responseClass;
    // The coder finds the answer parameters under the response's own name.
    EXPECT_EQ(response->functionName(), entry.functionName);
    for (const auto& p : entry.responseParas()) checkParameter(*response, entry.responseClass, p, false);
  }
}

TEST_F(ProtocolRecordsTest, EveryRecordClassIsRegisteredWithItsNames) {
  for (const auto& info : NRCommandSchema::recordClasses()) {
    SCOPED_TRACE(info.className);
    // A round trip by name: the object created for a class name must report that same name.
    pf::core::ObjectRef object = registry().create(info.className);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->className(), info.className);
    // The two downloads are no commands to the server, so for them serverName() is expected to be
    // absent rather than empty.
    bool download = std::string_view(info.functionName) == "getImage" || std::string_view(info.functionName) == "getAudio";
    std::optional<std::string> expectedServer;
    if (!download) expectedServer = "DivezOderUzadez";
    if (info.isRequest) {
      auto r = std::dynamic_pointer_cast<NRBaseRequest>(object);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->functionName(), info.functionName);
      EXPECT_EQ(r->serverName(), expectedServer);
      // The name has to be reachable by key as well as through the getter.
      EXPECT_EQ(Value(info.functionName), pf::core::valueForKey(*r, "functionName"));
    } else {
      auto r = std::dynamic_pointer_cast<NRBaseResponse>(object);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->functionName(), info.functionName);
      EXPECT_EQ(r->serverName(), expectedServer);
    }
  }
  // loadLocalData has a request record but no response record.
  EXPECT_FALSE(registry().contains("NRLoadLocalDataResponse"));
  EXPECT_EQ(registerProtocolRecords(), 0);  // a second call is harmless
}

TEST_F(ProtocolRecordsTest, NumbersDefaultToZeroExceptTheListedDefaults) {
  // Some rows form contrasts, so that a default cannot quietly spread to a similar record: pSize
  // starts at 30 in NRGetWQListRequest but at 0 in NRGetWQUsrListRequest, and uin at 12345 in
  // NRLoginResponse but at 0 in NRVerifyResponse.
  struct Case {
    const char* className;
    const char* key;
    std::int64_t value;
  } cases[] = {
      {"NRLoginResponse", "uin", 12345},        {"NRLoginResponse", "isHMT", 5},
      {"NRSetPushMsgRequest", "cerVer", 1},     {"NRUploadCrashLogRequest", "requestType", 1},
      {"NRUploadUserLogRequest", "requestType", 1}, {"NRGetWQListRequest", "pSize", 30},
      {"NRVerifyResponse", "uin", 0},           {"NRGetChannelListRequest", "contentType", 0},
      {"NRGetLatestInfoRequest", "nullRefFlag", 0}, {"NRGetMsgListRequest", "shieldNulRef", 0},
      {"NRUploadPicRequest", "requestType", 0}, {"NRPostMsgRequest", "requestType", 0},
      {"NRGetWQUsrListRequest", "pSize", 0},    {"NRLoginRequest", "needErrorDeal", 1},
  };
  for (const auto& c : cases) {
    auto object = registry().create(c.className);
    ASSERT_NE(object, nullptr) << c.className;
    int error = -99;
    Value v = pf::core::valueForKey(*object, c.key, &error);
    EXPECT_EQ(error, pf::core::kKVOk) << c.className << "." << c.key;
    // toInt64() brings members of different widths to one type, so a single table can hold them
    // all.
    EXPECT_EQ(v.toInt64(), c.value) << c.className << "." << c.key;
  }
  // Only the two log uploads start with request type 1.
  for (const auto& info : NRCommandSchema::recordClasses()) {
    // Responses are passed over, since requestType() is read through the request base class.
    if (!info.isRequest) continue;
    auto r = std::dynamic_pointer_cast<NRBaseRequest>(registry().create(info.className));
    std::string_view fn = info.functionName;
    // The conditional operator binds more weakly than == and ||, so the expected value is (fn is
    // one of the two uploads) ? 1 : 0.
    EXPECT_EQ(r->requestType(), fn == "uploadCrashLog" || fn == "uploadUserLog" ? 1 : 0) << info.className;
  }
}

// A login response that nobody has filled in is not blank: some fields start with values, which
// code must not take for a server's answer.
TEST_F(ProtocolRecordsTest, NewLoginResponseHoldsPlaceholders) {
  NRLoginResponse r;
  EXPECT_EQ(r.uin(), 12345);
  EXPECT_EQ(r.isHMT(), 5);
  ASSERT_TRUE(r.sid().has_value());
  // Only the form of the text is checked, six letters, and not a particular text.
  EXPECT_EQ(r.sid()->size(), 6u);
  // The cast is needed because isalpha is undefined for negative values, and char may be signed.
  for (char c : *r.sid()) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c))) << *r.sid();
  // In contrast to sid, these two start absent.
  EXPECT_FALSE(r.wsid());
  EXPECT_FALSE(r.account());
}

// Explains why returnType is an exception in checkParameter: one bit pattern, read as signed in
// the record and as unsigned in the unset mark.
TEST_F(ProtocolRecordsTest, ReturnTypeIsSignedAndItsMinusOneHasTheBitsOf255) {
  NRLoginRequest login;
  login.setReturnType(-1);
  Value v = pf::core::valueForKey(login, "returnType");
  EXPECT_EQ(v.toInt64(), -1);
  // Converting -1 to an unsigned byte gives 256 - 1 = 255, which has to equal kNRUnsetByte.
  EXPECT_EQ(static_cast<std::uint8_t>(v.toInt64()), kNRUnsetByte);
  NRVerifyRequest verify;
  // The value comes in as a 32-bit integer and is still accepted, so the setter converts the width
  // and does not insist on an Int8.
  EXPECT_EQ(pf::core::setValueForKey(verify, "returnType", Value(std::int32_t{1})), pf::core::kKVOk);
  EXPECT_EQ(verify.returnType(), 1);
}

// The typed members are vectors and an optional dictionary; through a key they appear as the
// general Array and Dictionary values, in both directions.
TEST_F(ProtocolRecordsTest, ListAndMapPropertiesCrossKeyValueAccessAsArraysAndDictionaries) {
  NRGetMsgInfoRequest info;
  // -1 and 1 << 50 show that sign and the bits above 32 are kept.
  info.setMsgIdList({7, -1, std::int64_t{1} << 50});
  Value ids = pf::core::valueForKey(info, "msgIdList");
  ASSERT_NE(ids.array(), nullptr);
  ASSERT_EQ(ids.array()->size(), 3u);
  EXPECT_EQ((*ids.array())[2].toInt64(), std::int64_t{1} << 50);
  // Writing replaces the list: of the three earlier ids none is left, only 9.
  EXPECT_EQ(pf::core::setValueForKey(info, "msgIdList", Value(pf::core::Array{Value(std::int64_t{9})})), pf::core::kKVOk);
  EXPECT_EQ(info.msgIdList(), (std::vector<std::int64_t>{9}));

  NRGetWQMsgAmountResponse amounts;
  // The zero at the end has to survive as an element of its own and not be dropped as if it were
  // unset.
  EXPECT_EQ(pf::core::setValueForKey(amounts, "wqAmtList", Value(pf::core::Array{Value(std::int32_t{4}), Value(std::int32_t{0})})),
            pf::core::kKVOk);
  EXPECT_EQ(amounts.wqAmtList(), (std::vector<std::int32_t>{4, 0}));

  NRGetLatestInfoResponse latest;
  EXPECT_EQ(pf::core::setValueForKey(latest, "helloList", Value(pf::core::Array{Value("hi"), Value("yo")})), pf::core::kKVOk);
  EXPECT_EQ(latest.helloList(), (std::vector<std::string>{"hi", "yo"}));

  // An absent map is told apart from an empty one.
  NRUpdateUserSettingRequest setting;
  // mapData() returns a pointer, null for absent, which a reference to a dictionary could not
  // express.
  EXPECT_EQ(setting.mapData(), nullptr);
  EXPECT_TRUE(pf::core::valueForKey(setting, "mapData").isNull());
  // An empty dictionary counts as present: the getter is no longer null and the key no longer
  // reads as a null value.
  setting.setMapData(pf::core::Dictionary{});
  ASSERT_NE(setting.mapData(), nullptr);
  EXPECT_TRUE(setting.mapData()->empty());
  EXPECT_FALSE(pf::core::valueForKey(setting, "mapData").isNull());
  // Going back to absent is possible too, so the state is not settled for good by the first write.
  setting.setMapData(std::nullopt);
  EXPECT_TRUE(pf::core::valueForKey(setting, "mapData").isNull());
}

// A caller can tell a field nobody set from one that was set to nothing; the same holds for texts,
// records and bytes.
TEST_F(ProtocolRecordsTest, TextsAndBytesStartAbsent) {
  NRPostMsgRequest post;
  EXPECT_TRUE(pf::core::valueForKey(post, "content").isNull());
  EXPECT_TRUE(pf::core::valueForKey(post, "gpsinf").isNull());
  EXPECT_TRUE(pf::core::valueForKey(post, "shareInfo").isNull());
  // Setting an empty text makes the field present, so the key now gives a string of length 0
  // instead of null.
  post.setContent(std::string());
  EXPECT_EQ(*pf::core::valueForKey(post, "content").string(), "");  // empty but present
  NRUploadPicRequest pic;
  EXPECT_TRUE(pf::core::valueForKey(pic, "picData").isNull());
}

// These class names do not follow from the command name by the usual pattern. They are looked up
// as strings, so their spelling, including "Resquest", has to stay exactly as it is.
TEST_F(ProtocolRecordsTest, DifferentlyNamedRecords) {
  struct Case {
    const char* className;
    const char* functionName;
  } present[] = {
      {"NRGetHotDirectMsgResquest", "getHotDirectMsg"}, {"NRKeepMsgResquest", "keepMsg"},
      {"NRVerifyRequest", "verifyCode"},                {"NRVerifyResponse", "verifyCode"},
      {"NRGetWQInfRequest", "getWQInf"},                {"NRGetWQInfResponse", "getWQInf"},
      {"NRGetBannerInfoByIdRequest", "getBannerInfoById"}, {"NRGetBannerInfoByIdResponse", "getBannerInfoById"},
  };
  for (const auto& c : present) {
    auto object = registry().create(c.className);
    ASSERT_NE(object, nullptr) << c.className;
    // Being registered is not enough: the class must also carry the expected command.
    EXPECT_EQ(pf::core::valueForKey(*object, "functionName"), Value(c.functionName)) << c.className;
  }
  // The regular spellings must stay unknown, so a name built from the command by pattern finds
  // nothing for these.
  for (const char* absent : {"NRGetHotDirectMsgRequest", "NRKeepMsgRequest", "NRVerifyCodeRequest",
                             "NRVerifyCodeResponse", "NRGetInfRequest", "NRLoadLocalDataResponse"}) {
    EXPECT_FALSE(registry().contains(absent)) << absent;
  }
}

TEST_F(ProtocolRecordsTest, LoadLocalDataRequestIsATimelineRequestUnderItsOwnName) {
  auto object = registry().create("NRLoadLocalDataRequest");
  // The cast succeeds only if the class derives from NRGetMsgListRequest, so code written for
  // timeline requests can take this one as well.
  auto request = std::dynamic_pointer_cast<NRGetMsgListRequest>(object);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->functionName(), "loadLocalData");
  EXPECT_EQ(request->serverName(), "DivezOderUzadez");
  // Equal sizes, together with each base property being found, mean that the derived class has the
  // same properties and adds none.
  const auto* own = registry().propertyTable("NRLoadLocalDataRequest");
  const auto* base = registry().propertyTable("NRGetMsgListRequest");
  ASSERT_TRUE(own && base);
  EXPECT_EQ(own->properties().size(), base->properties().size());
  for (const auto& p : base->properties()) EXPECT_NE(own->find(p.name()), nullptr) << p.name();
  // Written by key on the derived record and read through the base class getter: both must reach
  // the same member.
  EXPECT_EQ(pf::core::setValueForKey(*request, "hostId", Value("u1")), pf::core::kKVOk);
  EXPECT_EQ(request->hostId(), "u1");
}

// The walk over the schema cannot reach these properties, because no table parameter has to exist
// for them; here they are listed by hand with their kinds.
TEST_F(ProtocolRecordsTest, PropertiesOutsideTheTable) {
  struct Case {
    const char* className;
    const char* key;
    PropertyType type;
  } cases[] = {
      {"NRGetMsgsByThreadRequest", "pageType", PropertyType::UInt8},
      {"NRGetMsgListOfWallRequest", "wall", PropertyType::Object},
      {"NRUploadPicRequest", "requestMsgPicId", PropertyType::UInt32},
      {"NRUploadPicRequest", "notificationNameForProgress", PropertyType::OptionalString},
      {"NRUploadAudioRequest", "requestMsgAudioId", PropertyType::UInt32},
      {"NRGetImageRequest", "urlString", PropertyType::OptionalString},
      {"NRGetImageRequest", "size", PropertyType::Int32},
      {"NRGetImageRequest", "imageType", PropertyType::Int32},
      {"NRGetImageRequest", "progressNotificationName", PropertyType::OptionalString},
      {"NRGetImageRequest", "finishNotificationName", PropertyType::OptionalString},
      {"NRGetImageResponse", "image", PropertyType::Object},
      {"NRGetImageResponse", "gifPath", PropertyType::OptionalString},
      {"NRGetImageResponse", "isGif", PropertyType::Bool},
      {"NRGetAudioRequest", "urlString", PropertyType::OptionalString},
      {"NRGetAudioRequest", "progressNotificationName", PropertyType::OptionalString},
      {"NRGetAudioRequest", "finishNotificationName", PropertyType::OptionalString},
      {"NRGetAudioResponse", "audioLocalPath", PropertyType::OptionalString},
      {"NRGetHotDirectMsgResponse", "messageRecordList", PropertyType::ObjectArray},
      {"NRGetHotMsgResponse", "messageRecordList", PropertyType::ObjectArray},
      {"NRGetMsgsByThreadResponse", "messageRecordList", PropertyType::ObjectArray},
      {"NRGetTopicMsgListResponse", "messageRecordList", PropertyType::ObjectArray},
      {"NRPostMsgResponse", "messageRecordList", PropertyType::ObjectArray},
      {"NRSearchMessageResponse", "messageRecordList", PropertyType::ObjectArray},
      {"NRGetAroundMsgListResponse", "msgRecordList", PropertyType::ObjectArray},
      {"NRGetChannelMsgListResponse", "msgRecordList", PropertyType::ObjectArray},
      {"NRGetMsgListOfWallResponse", "msgRecordList", PropertyType::ObjectArray},
      {"NRGetMsgListResponse", "msgRecordList", PropertyType::ObjectArray},
      {"NRGetMsgInfoResponse", "msgRecordList", PropertyType::ObjectArray},
      {"NRGetTopicPicListResponse", "msgRecordList", PropertyType::ObjectArray},
      {"NRGetKeptMsgResponse", "keptMsgListFinal", PropertyType::ObjectArray},
      {"NRGetTopicMsgListResponse", "topicDescriptionElementArr", PropertyType::ObjectArray},
      {"NRGetPrivateMsgListResponse", "retNewMsgCnt", PropertyType::Int32},
      {"NRGetMsgListResponse", "refreshMsgCnt", PropertyType::Int32},
      {"NRGetWQMsgListResponse", "refreshMsgCnt", PropertyType::Int32},
      {"NRGetBannerInfoByIdRequest", "bannerId", PropertyType::Int64},
      {"NRGetBannerInfoByIdResponse", "picUrl", PropertyType::OptionalString},
      {"NRGetBannerInfoByIdResponse", "webpageUrl", PropertyType::OptionalString},
      {"NRGetBannerInfoByIdResponse", "bannerType", PropertyType::UInt8},
      {"NRGetImageRequest", "isResume", PropertyType::Bool},
      {"NRGetImageResponse", "metaData", PropertyType::Dictionary},
      {"NRDeleteMsgRequest", "msgType", PropertyType::UInt8},
      {"NRDeleteMsgRequest", "hostId", PropertyType::OptionalString},
      {"NRGetChannelMsgListRequest", "contentType", PropertyType::UInt8},
      {"NRSearchAccountRequest", "type", PropertyType::OptionalString},
      {"NRUploadCrashLogRequest", "logFile", PropertyType::OptionalString},
  };
  for (const auto& c : cases) {
    // The table is fetched by class name, so no record needs to be created to check the kinds.
    const auto* table = registry().propertyTable(c.className);
    ASSERT_NE(table, nullptr) << c.className;
    const auto* p = table->find(c.key);
    ASSERT_NE(p, nullptr) << c.className << "." << c.key;
    // Checks the kind only; which class a record property accepts is tried on a few examples
    // below.
    EXPECT_EQ(p->type(), c.type) << c.className << "." << c.key;
  }

  // Display records and lexed elements go where they belong, and nowhere else.
  NRGetTopicMsgListResponse topic;
  // messageRecordList takes display records, and the typed getter then sees the one that was
  // stored.
  EXPECT_EQ(pf::core::setValueForKey(topic, "messageRecordList", Value(pf::core::Array{Value(std::make_shared<NRDataMsgRecord>())})),
            pf::core::kKVOk);
  EXPECT_EQ(topic.messageRecordList().size(), 1u);
  EXPECT_EQ(pf::core::setValueForKey(topic, "topicDescriptionElementArr", Value(pf::core::Array{Value(std::make_shared<NRElement>())})),
            pf::core::kKVOk);
  // The record class accepted for messageRecordList is refused here, so the two list properties of
  // one response cannot be confused.
  EXPECT_EQ(pf::core::setValueForKey(topic, "topicDescriptionElementArr", Value(pf::core::Array{Value(std::make_shared<NRDataMsgRecord>())})),
            pf::core::kKVTypeMismatch);
  NRGetMsgListOfWallRequest wall;
  EXPECT_EQ(pf::core::setValueForKey(wall, "wall", Value(std::make_shared<NRDataWall>())), pf::core::kKVOk);
  // The write by key has filled the typed member, and did not merely report success.
  EXPECT_NE(wall.wall(), nullptr);
}

// Two requests for the same picture should count as equal even when they differ in what surrounds
// it, such as size, priority or notification name.
TEST_F(ProtocolRecordsTest, ImageRequestsAreEqualByAddressAndImageType) {
  auto make = [](const char* url, int type, int size) {
    NRGetImageRequest r;
    // A null address leaves the field absent, which is how the rows tell absent from empty.
    if (url) r.setUrlString(std::string(url));
    r.setImageType(type);
    r.setSize(size);
    return r;
  };
  // In the first row only the size differs, 120 against 480, and the requests are equal; in the
  // second only the type differs, 3 against 4, and they are not. Two absent addresses match each
  // other, but an absent one does not match an empty one.
  struct Case {
    const char* urlA;
    int typeA, sizeA;
    const char* urlB;
    int typeB, sizeB;
    bool equal;
  } cases[] = {
      {"http://x/a.jpg", 3, 120, "http://x/a.jpg", 3, 480, true},
      {"http://x/a.jpg", 3, 120, "http://x/a.jpg", 4, 120, false},
      {"http://x/a.jpg", 3, 120, "http://x/b.jpg", 3, 120, false},
      {nullptr, 0, 0, nullptr, 0, 10, true},
      {nullptr, 0, 0, "", 0, 0, false},
  };
  for (const auto& c : cases) {
    auto a = make(c.urlA, c.typeA, c.sizeA);
    auto b = make(c.urlB, c.typeB, c.sizeB);
    // Makes every pair differ in finish notification and priority as well, so the rows expected to
    // be equal prove that these two are ignored.
    a.setFinishNotificationName(std::string("one"));
    b.setPriority(500);
    EXPECT_EQ(a.isEqual(b), c.equal) << (c.urlA ? c.urlA : "-") << " / " << (c.urlB ? c.urlB : "-");
    // The operator has to agree with isEqual() in every row, whichever of the two a caller uses.
    EXPECT_EQ(a == b, c.equal);
  }
}

// The request property of a response takes request records of any command, and it keeps the object
// itself.
TEST_F(ProtocolRecordsTest, ResponseHoldsItsRequest) {
  auto request = std::make_shared<NRGetAccountRequest>();
  request->setAccountId(std::string("abc"));
  NRGetAccountResponse response;
  EXPECT_EQ(pf::core::setValueForKey(response, "request", Value(request)), pf::core::kKVOk);
  // Compares pointers, so a copy with the same content would not do.
  EXPECT_EQ(response.request(), request);
  // A response is a record as well, but not a request, so the write must be refused with a type
  // mismatch.
  EXPECT_EQ(pf::core::setValueForKey(response, "request", Value(std::make_shared<NRBaseResponse>())),
            pf::core::kKVTypeMismatch);
}

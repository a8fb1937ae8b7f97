/*
 * Checks the command table behind NRCommandSchema::shared() as plain data: totals, lookup,
 * parameter order and types, class names and the property-list form. Several tests walk entries()
 * and gather names into a std::set, so a mismatch prints the names that came or went, whatever the
 * table order; order itself is compared through vectors. The expected numbers and names are
 * literals, so a change to the table has to be matched by hand here. The test that consults the
 * class registry fills it first through registerProtocolRecords().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "pf/core/ClassRegistry.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/ProtocolRegistration.h"

namespace {

// Hands out the shared object by reference, not a copy: the lookup test compares the address
// returned by find() with the address of an element of entries().
const NRCommandSchema& schema() { return NRCommandSchema::shared(); }

// Keeps the order of the span and any duplicates, so comparing the result with a vector checks
// position and count as well as spelling.
std::vector<std::string> names(std::span<const NRParamDesc> params) {
  std::vector<std::string> out;
  for (const auto& p : params) out.emplace_back(p.paraName);
  return out;
}

// Returns the type word of the first parameter with that name in the chosen list. The two
// bracketed results equal no expected type word, so a failing comparison also tells whether the
// command or the parameter was not found.
std::string typeOf(std::string_view fn, std::string_view param, bool request) {
  const NRCommandEntry* e = schema().find(fn);
  if (!e) return "<no entry>";
  for (const auto& p : request ? e->requestParas() : e->responseParas()) {
    if (param == p.paraName) return p.paraType;
  }
  return "<no param>";
}

}  // namespace

TEST(CommandSchemaTest, CountsOfTheTable) {
  std::size_t requestParams = 0, responseParams = 0, optional = 0, header = 0;
  std::set<std::string> optionalOnes;
  for (const auto& e : schema().entries()) {
    requestParams += e.requestParamCount;
    responseParams += e.responseParamCount;
    // One pass for each direction; the flag picks the list here and the suffix of the collected
    // name below.
    for (bool request : {true, false}) {
      for (const auto& p : request ? e.requestParas() : e.responseParas()) {
        if (p.header) ++header;
        if (p.optional) {
          ++optional;
          // The suffix keeps the directions apart. Without it, a name optional in both lists of
          // one command would be stored once, and the set would hold fewer names than the counter
          // says.
          optionalOnes.insert(std::string(e.functionName) + "." + p.paraName + (request ? " request" : " response"));
        }
      }
    }
  }
  EXPECT_EQ(schema().entries().size(), 84u);
  EXPECT_EQ(requestParams, 294u);
  EXPECT_EQ(responseParams, 260u);
  EXPECT_EQ(header, 0u);
  EXPECT_EQ(optional, 4u);
  EXPECT_EQ(optionalOnes, (std::set<std::string>{"getAccount.faceUrlType response", "getAccount.needHello response",
                                                  "getPrivateMsgList.isShield response",
                                                  "getChannelList.contentType request"}));
}

TEST(CommandSchemaTest, EntriesWithEmptyLists) {
  std::set<std::string> noRequest, noResponse;
  for (const auto& e : schema().entries()) {
    // getImage ends up in both sets: it is the one command with neither request nor response
    // parameters, and the lookup test uses it to show that such an entry is still found.
    if (e.requestParamCount == 0) noRequest.insert(e.functionName);
    if (e.responseParamCount == 0) noResponse.insert(e.functionName);
  }
  EXPECT_EQ(noRequest, (std::set<std::string>{"getImage", "getJoloLiveKey", "getGroupList", "getPushMsg", "getVylCfgInfo"}));
  EXPECT_EQ(noResponse,
            (std::set<std::string>{"deleteMsg", "followUser", "getImage", "keepTopic", "setPushMsg", "uploadUserLog",
                                   "uploadCrashLog", "deletePriMsg", "keepSearchRecord", "setBlackList",
                                   "HMTMobileVerify", "HMTMobileCheckVerify", "HMTResetPassword", "removeLocation",
                                   "forbidChat", "deleteChatMsg", "setFeedStatus", "informSomething",
                                   "vylStatReport2", "shieldRemind"}));
}

TEST(CommandSchemaTest, LookupIsExactAndKnowsOnlyTableCommands) {
  const NRCommandEntry* image = schema().find("getImage");
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->requestParas().empty());
  EXPECT_TRUE(image->responseParas().empty());
  // getAudio and loadLocalData have record classes but no table entry, so having a class does not
  // imply that find() succeeds. getmsglist and GetMsgList differ from getMsgList only in case and
  // must miss.
  for (const char* missing : {"getAudio", "loadLocalData", "getBannerInfoById", "getmsglist", "GetMsgList", ""}) {
    EXPECT_EQ(schema().find(missing), nullptr) << missing;
  }
  for (const auto& e : schema().entries()) {
    // Compares addresses, not contents: find() has to return the table element itself. Two entries
    // with the same function name would fail here too, since one lookup cannot return both.
    EXPECT_EQ(schema().find(e.functionName), &e) << e.functionName;
  }
  EXPECT_NE(schema().find("checkForUpDate"), nullptr);
  EXPECT_EQ(schema().find("checkForUpdate"), nullptr);
}

TEST(CommandSchemaTest, NamesAreUniqueAndEveryWordIsInTheVocabulary) {
  std::set<std::string> functions, words;
  for (const auto& e : schema().entries()) {
    EXPECT_TRUE(functions.insert(e.functionName).second) << e.functionName;
    for (const auto& list : {e.requestParas(), e.responseParas()}) {
      // A fresh set for each list: a name may occur in both the request and the response of a
      // command, but not twice in one of them.
      std::set<std::string> seen;
      for (const auto& p : list) {
        EXPECT_TRUE(seen.insert(p.paraName).second) << e.functionName << "." << p.paraName;
        EXPECT_NE(p.type, NRParamType::Unknown) << e.functionName << "." << p.paraName << " " << p.paraType;
        // The round trip from word to type and back must give the same word. If two words shared
        // one enum value, one of them would come back as the other and fail.
        EXPECT_EQ(NRParamTypeWord(p.type), p.paraType);
        words.insert(p.paraType);
      }
    }
  }
  EXPECT_EQ(words.size(), 38u);  // the table uses the whole vocabulary
}

TEST(CommandSchemaTest, TypeWordsAreComparedExactly) {
  struct Case {
    const char* word;
    NRParamType type;
  } cases[] = {
      {"int", NRParamType::Int},          {"long", NRParamType::Long},
      {"int64", NRParamType::Int64},      {"msglist", NRParamType::MsgList},
      {"SmpMsgList", NRParamType::SmpMsgList}, {"WQDtlList", NRParamType::WQDtlList},
      {"walllist", NRParamType::WallList}, {"gpsInfolist", NRParamType::GpsInfoList},
      {"String", NRParamType::Unknown},   {"Msglist", NRParamType::Unknown},
      {"bool", NRParamType::Unknown},     {"", NRParamType::Unknown},
  };
  // Case matters: msglist is a known word while Msglist gives Unknown, so folding the case in the
  // lookup would break this test.
  for (const auto& c : cases) EXPECT_EQ(NRParamTypeFromWord(c.word), c.type) << c.word;
}

TEST(CommandSchemaTest, ParametersInTableOrderWithTheirTypes) {
  EXPECT_EQ(names(schema().find("getMsgList")->responseParas()),
            (std::vector<std::string>{"ret", "errorstring", "total", "hasNext", "hasPrev", "hasGapEnd", "msgList",
                                      "refMsgList", "refAccountList", "newFollowerAmount", "newDirectAmount",
                                      "newMsgAmount", "newMentionedAmount"}));
  // The order belongs to each command: here pNo comes before pSize, while getTopicPicList below
  // has pSize before pNo.
  EXPECT_EQ(names(schema().find("getWQUsrList")->requestParas()),
            (std::vector<std::string>{"wqId", "Type", "pNo", "pSize"}));
  EXPECT_EQ(names(schema().find("getTopicPicList")->requestParas()),
            (std::vector<std::string>{"topicId", "hostId", "pSize", "pNo", "subType"}));
  EXPECT_EQ(names(schema().find("getTopicPics")->responseParas()), (std::vector<std::string>{"totolNum", "topicList"}));

  // A type belongs to the command, not to the name.
  struct Case {
    const char* fn;
    const char* param;
    bool request;
    const char* type;
  } cases[] = {
      {"getAccount", "timestamp", false, "int"},    {"getChannelList", "timestamp", true, "int64"},
      {"getMsgList", "contentType", true, "byte"},  {"uploadPic", "contentType", true, "int"},
      {"HMTMobileVerify", "uuid", true, "string"},  {"postChatMsg", "uuid", true, "int"},
      {"checkForUpDate", "lc", true, "string"},     {"setPushMsg", "lc", true, "buffer"},
      {"getAccount", "account", false, "account"},  {"login", "account", false, "simpleAccount"},
      {"postMsg", "wqId", true, "int64"},           {"getWQMsgList", "wqId", true, "long"},
      {"getTopicPicList", "msgList", false, "SmpMsgList"}, {"forbidChat", "roomId", true, "long"},
      {"postMsg", "audioTime", true, "short"},      {"getMsgList", "shieldNulRef", true, "byte"},
      {"blowMsg", "params", true, "map"},           {"getWQMsgAmount", "wqAmtList", false, "intlist"},
  };
  // For example, lc is a string for checkForUpDate but a buffer for setPushMsg, so a type looked
  // up by parameter name alone would be wrong for one of them.
  for (const auto& c : cases) EXPECT_EQ(typeOf(c.fn, c.param, c.request), c.type) << c.fn << "." << c.param;
}

TEST(CommandSchemaTest, ClassNamesFollowTheRuleExceptTheListedOnes) {
  // Must run before the contains() calls below, which read the registry it fills; a result other
  // than 0 ends the test.
  ASSERT_EQ(registerProtocolRecords(), 0);
  auto& registry = pf::core::ClassRegistry::shared();
  std::set<std::string> unknownRequestClasses;
  for (const auto& e : schema().entries()) {
    std::string fn = e.functionName;
    // Only the first letter changes: getMsgList gives NRGetMsgList, and HMTMobileVerify, already
    // capitalised, gives NRHMTMobileVerify. The name must not be empty, because substr(1) would
    // then throw.
    std::string stem = "NR" + std::string(1, static_cast<char>(std::toupper(fn[0]))) + fn.substr(1);
    if (fn != "getWQInf") {
      EXPECT_EQ(e.requestClass, stem + "Request");
    }
    if (fn != "verifyCode") {
      EXPECT_EQ(e.responseClass, stem + "Response");
    }
    EXPECT_TRUE(registry.contains(e.responseClass)) << e.responseClass;
    // Request classes are collected instead of required: the table names four that the registry
    // does not hold, and the set after the loop pins exactly those.
    if (!registry.contains(e.requestClass)) unknownRequestClasses.insert(e.requestClass);
  }
  EXPECT_EQ(std::string(schema().find("getWQInf")->requestClass), "NRGetInfRequest");
  EXPECT_EQ(std::string(schema().find("verifyCode")->responseClass), "NRVerifyResponse");
  EXPECT_EQ(unknownRequestClasses, (std::set<std::string>{"NRGetHotDirectMsgRequest", "NRKeepMsgRequest",
                                                          "NRVerifyCodeRequest", "NRGetInfRequest"}));
}

TEST(CommandSchemaTest, RecordClassesCoverEveryCommandName) {
  std::set<std::string> requests, responses;
  for (const auto& info : NRCommandSchema::recordClasses()) {
    (info.isRequest ? requests : responses).insert(info.functionName);
    EXPECT_EQ(info.hasSchemaEntry, schema().find(info.functionName) != nullptr) << info.className;
  }
  // These are distinct command names, more than the 84 table entries because commands such as
  // getAudio have record classes without an entry.
  EXPECT_EQ(requests.size(), 87u);
  EXPECT_EQ(responses.size(), 86u);
  EXPECT_EQ(requests.count("loadLocalData"), 1u);
  EXPECT_EQ(responses.count("loadLocalData"), 0u);
  EXPECT_STREQ(NRCommandSchema::requestClassOf("getHotDirectMsg"), "NRGetHotDirectMsgResquest");
  // For getWQInf this gives NRGetWQInfRequest, while the table entry says NRGetInfRequest, so the
  // two sources are not interchangeable.
  EXPECT_STREQ(NRCommandSchema::requestClassOf("getWQInf"), "NRGetWQInfRequest");
  EXPECT_STREQ(NRCommandSchema::responseClassOf("getAudio"), "NRGetAudioResponse");
  // A null result covers both a known command without a response class and an unknown command, so
  // a caller has to test it before using it as a string.
  EXPECT_EQ(NRCommandSchema::responseClassOf("loadLocalData"), nullptr);
  EXPECT_EQ(NRCommandSchema::requestClassOf("noSuchCommand"), nullptr);
}

TEST(CommandSchemaTest, PropertyListFormOfAnEntry) {
  pf::core::Value table = schema().toPropertyList();
  ASSERT_NE(table.dictionary(), nullptr);
  EXPECT_EQ(table.dictionary()->size(), 84u);
  const pf::core::Value& entry = table["getChannelList"];
  EXPECT_EQ(*entry["RequestClass"].string(), "NRGetChannelListRequest");
  EXPECT_EQ(*entry["ResponseClass"].string(), "NRGetChannelListResponse");
  const pf::core::Array* request = entry["RequestParas"].array();
  ASSERT_NE(request, nullptr);
  // Guards the index 4 below, which is the fifth and last parameter.
  ASSERT_EQ(request->size(), 5u);
  const pf::core::Value& last = (*request)[4];
  EXPECT_EQ(*last["paraName"].string(), "contentType");
  EXPECT_EQ(*last["paraType"].string(), "byte");
  EXPECT_TRUE(last["optional"].toBool());
  // The key must be present and hold false; checking for null first keeps a missing key from
  // passing as a stored false.
  EXPECT_FALSE(last["header"].isNull());
  EXPECT_FALSE(last["header"].toBool());
  // A command without parameters still gets an array, an empty one, so readers of the list find
  // the key in either case.
  EXPECT_TRUE(table["getImage"]["ResponseParas"].array()->empty());
}

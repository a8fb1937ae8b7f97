#pragma once
// The type words of the command schema. Each parameter of a command names its
// type with one of these words, compared exactly (case included); the word
// decides both the attribute's wire type and the kind of value the record's
// property holds. "long" and "int64" are two words for one wire type.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum class NRParamType : std::uint8_t {
  Int,                   // "int"
  Short,                 // "short"
  Byte,                  // "byte"
  Int64,                 // "int64"
  Long,                  // "long"
  String,                // "string"
  Buffer,                // "buffer"
  Map,                   // "map"
  LongList,              // "longList"
  IntList,               // "intlist"
  StringList,            // "stringlist"
  GpsInf,                // "GpsInf"
  GpsInfoList,           // "gpsInfolist"
  ShareInfo,             // "ShareInfo"
  UpdateInfo,            // "UpdateInfo"
  VylStatInfo,           // "vylStatInfo"
  Msg,                   // "msg"
  MsgList,               // "msglist"
  Account,               // "account"
  SimpleAccount,         // "simpleAccount"
  SimpleAccountList,     // "simpleAccountlist"
  Topic,                 // "topic"
  TopicList,             // "topiclist"
  PrivateMsgList,        // "privateMsglist"
  PrivateUserList,       // "privateUserlist"
  GroupInfList,          // "groupInflist"
  KeptRecordInfList,     // "keptRecordInflist"
  WallList,              // "walllist"
  ChannelList,           // "channellist"
  PoiInfoList,           // "poiInfolist"
  BannerInfoList,        // "bannerInfolist"
  SplashScreenInfoList,  // "splashScreenInfolist"
  VylCfgInfoList,        // "vylCfgInfolist"
  WQSmpInfList,          // "WQSmpInfList"
  WQDtlList,             // "WQDtlList"
  SmpMsgList,            // "SmpMsgList"
  SmpAccList,            // "SmpAccList"
  SmpTopicList,          // "SmpTopicList"
  Unknown,               // a word outside the vocabulary
};

inline constexpr std::size_t kNRParamTypeCount = static_cast<std::size_t>(NRParamType::Unknown);

namespace nr_param_detail {
// The words in the order of the enumerators.
inline constexpr std::string_view kWords[kNRParamTypeCount] = {
    "int",          "short",          "byte",         "int64",
    "long",         "string",         "buffer",       "map",
    "longList",     "intlist",        "stringlist",   "GpsInf",
    "gpsInfolist",  "ShareInfo",      "UpdateInfo",   "vylStatInfo",
    "msg",          "msglist",        "account",      "simpleAccount",
    "simpleAccountlist", "topic",     "topiclist",    "privateMsglist",
    "privateUserlist", "groupInflist", "keptRecordInflist", "walllist",
    "channellist",  "poiInfolist",    "bannerInfolist", "splashScreenInfolist",
    "vylCfgInfolist", "WQSmpInfList", "WQDtlList",    "SmpMsgList",
    "SmpAccList",   "SmpTopicList",
};
}  // namespace nr_param_detail

// The type a word names; Unknown for a word outside the vocabulary.
constexpr NRParamType NRParamTypeFromWord(std::string_view word) {
  for (std::size_t i = 0; i < kNRParamTypeCount; ++i) {
    if (nr_param_detail::kWords[i] == word) return static_cast<NRParamType>(i);
  }
  return NRParamType::Unknown;
}

// The word of a type; empty for Unknown.
constexpr std::string_view NRParamTypeWord(NRParamType type) {
  auto i = static_cast<std::size_t>(type);
  return i < kNRParamTypeCount ? nr_param_detail::kWords[i] : std::string_view();
}

// Types whose unset value leaves the parameter out of a request body: the
// numbers below and an empty "longList".
inline constexpr std::int32_t kNRUnsetInt = 2147483647;             // "int", "short"
inline constexpr std::int64_t kNRUnsetInt64 = 9223372036854775807;  // "int64", "long"
inline constexpr std::uint8_t kNRUnsetByte = 255;                   // "byte"

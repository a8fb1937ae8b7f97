#pragma once
// How a record holds the value of one schema parameter.
//
// `Storage` is the member that the class's property table reaches by name
// (key-value access); `Access` is what the typed getter returns and the typed
// setter takes. They are the same type except for the integer and text lists,
// which key-value access sees as arrays of numbers or texts, and the "map"
// type, which must be able to be absent (an absent map is left out of a
// request, an empty one is sent).
//
// Number widths: "byte" unsigned 8-bit, "short" signed 16-bit, "int" signed
// 32-bit, "int64" and "long" signed 64-bit. Texts and byte data are absent
// when std::nullopt; records are absent when null; lists of records are
// empty when the answer held none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Value.h"
#include "protocol/NRParamType.h"

class NRDataAccount;
class NRDataBannerInfo;
class NRDataChannel;
class NRDataGpsInfo;
class NRDataGroupInfo;
class NRDataKeptRecordInf;
class NRDataMessage;
class NRDataMsgRecord;
class NRDataPoiInfo;
class NRDataPrivateMessage;
class NRDataPrivateUser;
class NRDataShareInfo;
class NRDataSimpleAccount;
class NRDataSmpAcc;
class NRDataSmpMsg;
class NRDataSmpTopic;
class NRDataSplashScreenInfo;
class NRDataTopic;
class NRDataUpdateInfo;
class NRDataVylCfgInfo;
class NRDataVylStatInfo;
class NRDataWall;
class NRDataWQDtl;
class NRDataWQSmpInf;
class NRElement;

template <class T>
using NRRecordArray = std::vector<std::shared_ptr<T>>;
using NRMsgRecordArray = NRRecordArray<NRDataMsgRecord>;
using NRElementArray = NRRecordArray<NRElement>;
using NROptionalText = std::optional<std::string>;
using NROptionalBytes = std::optional<pf::core::Bytes>;

// A slot whose member is the accessor type itself.
template <class T>
struct NRPlainSlot {
  using Storage = T;
  using Access = T;
  static const T& get(const T& stored) { return stored; }
  static T put(T value) { return value; }
};

// "longList": 64-bit ids; key-value access sees an array of 64-bit numbers.
struct NRInt64ListSlot {
  using Storage = pf::core::Array;
  using Access = std::vector<std::int64_t>;
  static Access get(const Storage& stored);
  static Storage put(Access value);
};
// "intlist": 32-bit numbers.
struct NRInt32ListSlot {
  using Storage = pf::core::Array;
  using Access = std::vector<std::int32_t>;
  static Access get(const Storage& stored);
  static Storage put(Access value);
};
// "stringlist": texts.
struct NRStringListSlot {
  using Storage = pf::core::Array;
  using Access = std::vector<std::string>;
  static Access get(const Storage& stored);
  static Storage put(Access value);
};
// "map": a dictionary of texts that may be absent. Key-value access sees the
// dictionary or null.
struct NRTextMapSlot {
  using Storage = pf::core::Value;
  using Access = std::optional<pf::core::Dictionary>;
  // The dictionary, or null when absent.
  static const pf::core::Dictionary* get(const Storage& stored) { return stored.dictionary(); }
  static Storage put(Access value);
};

template <NRParamType T>
struct NRParamSlot;

#define NR_PARAM_SLOT(Type, ...) \
  template <>                    \
  struct NRParamSlot<NRParamType::Type> : __VA_ARGS__ {};
NR_PARAM_SLOT(Int, NRPlainSlot<std::int32_t>)
NR_PARAM_SLOT(Short, NRPlainSlot<std::int16_t>)
NR_PARAM_SLOT(Byte, NRPlainSlot<std::uint8_t>)
NR_PARAM_SLOT(Int64, NRPlainSlot<std::int64_t>)
NR_PARAM_SLOT(Long, NRPlainSlot<std::int64_t>)
NR_PARAM_SLOT(String, NRPlainSlot<NROptionalText>)
NR_PARAM_SLOT(Buffer, NRPlainSlot<NROptionalBytes>)
NR_PARAM_SLOT(Map, NRTextMapSlot)
NR_PARAM_SLOT(LongList, NRInt64ListSlot)
NR_PARAM_SLOT(IntList, NRInt32ListSlot)
NR_PARAM_SLOT(StringList, NRStringListSlot)
NR_PARAM_SLOT(GpsInf, NRPlainSlot<std::shared_ptr<NRDataGpsInfo>>)
NR_PARAM_SLOT(GpsInfoList, NRPlainSlot<NRRecordArray<NRDataGpsInfo>>)
NR_PARAM_SLOT(ShareInfo, NRPlainSlot<std::shared_ptr<NRDataShareInfo>>)
NR_PARAM_SLOT(UpdateInfo, NRPlainSlot<std::shared_ptr<NRDataUpdateInfo>>)
NR_PARAM_SLOT(VylStatInfo, NRPlainSlot<std::shared_ptr<NRDataVylStatInfo>>)
NR_PARAM_SLOT(Msg, NRPlainSlot<std::shared_ptr<NRDataMessage>>)
NR_PARAM_SLOT(MsgList, NRPlainSlot<NRRecordArray<NRDataMessage>>)
NR_PARAM_SLOT(Account, NRPlainSlot<std::shared_ptr<NRDataAccount>>)
NR_PARAM_SLOT(SimpleAccount, NRPlainSlot<std::shared_ptr<NRDataSimpleAccount>>)
NR_PARAM_SLOT(SimpleAccountList, NRPlainSlot<NRRecordArray<NRDataSimpleAccount>>)
NR_PARAM_SLOT(Topic, NRPlainSlot<std::shared_ptr<NRDataTopic>>)
NR_PARAM_SLOT(TopicList, NRPlainSlot<NRRecordArray<NRDataTopic>>)
NR_PARAM_SLOT(PrivateMsgList, NRPlainSlot<NRRecordArray<NRDataPrivateMessage>>)
NR_PARAM_SLOT(PrivateUserList, NRPlainSlot<NRRecordArray<NRDataPrivateUser>>)
NR_PARAM_SLOT(GroupInfList, NRPlainSlot<NRRecordArray<NRDataGroupInfo>>)
NR_PARAM_SLOT(KeptRecordInfList, NRPlainSlot<NRRecordArray<NRDataKeptRecordInf>>)
NR_PARAM_SLOT(WallList, NRPlainSlot<NRRecordArray<NRDataWall>>)
NR_PARAM_SLOT(ChannelList, NRPlainSlot<NRRecordArray<NRDataChannel>>)
NR_PARAM_SLOT(PoiInfoList, NRPlainSlot<NRRecordArray<NRDataPoiInfo>>)
NR_PARAM_SLOT(BannerInfoList, NRPlainSlot<NRRecordArray<NRDataBannerInfo>>)
NR_PARAM_SLOT(SplashScreenInfoList, NRPlainSlot<NRRecordArray<NRDataSplashScreenInfo>>)
NR_PARAM_SLOT(VylCfgInfoList, NRPlainSlot<NRRecordArray<NRDataVylCfgInfo>>)
NR_PARAM_SLOT(WQSmpInfList, NRPlainSlot<NRRecordArray<NRDataWQSmpInf>>)
NR_PARAM_SLOT(WQDtlList, NRPlainSlot<NRRecordArray<NRDataWQDtl>>)
NR_PARAM_SLOT(SmpMsgList, NRPlainSlot<NRRecordArray<NRDataSmpMsg>>)
NR_PARAM_SLOT(SmpAccList, NRPlainSlot<NRRecordArray<NRDataSmpAcc>>)
NR_PARAM_SLOT(SmpTopicList, NRPlainSlot<NRRecordArray<NRDataSmpTopic>>)
#undef NR_PARAM_SLOT

// One record property: `name()` reads it, `setName(value)` stores it, and the
// member `name_` is what the property table reaches. Leaves the class in
// private access.
#define NR_SLOT_PROPERTY(Slot, name, Name)                                             \
 public:                                                                             \
  decltype(auto) name() const { return Slot::get(name##_); }                         \
  void set##Name(typename Slot::Access value) { name##_ = Slot::put(std::move(value)); } \
                                                                                     \
 private:                                                                            \
  typename Slot::Storage name##_{};

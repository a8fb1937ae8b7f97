#pragma once
// Converters between decoded wire structures and the records.
//
// Reading: every structure, list and plain attribute of an answer becomes a
// new record or value that belongs to the caller. Per structure there are up
// to four forms, named after it:
//   xFromWire(structure)         a new record, never null (except positions);
//   xArrayFromWire(vector)       one record per element in wire order; null
//                                for an empty vector; null elements left out;
//   xFromAttr(attrs, name)       null when the attribute is missing, else the
//                                attribute decoded as the structure;
//   xArrayFromAttr(attrs, name)  the same with a list of the structure.
// Empty strings and empty lists never reach a record: both become absent. A
// position of (0, 0) is no position: gpsInfFromWire gives null for it.
// Decoding errors of the attribute forms (qor::BixDecodeException, or a plain
// std::runtime_error for a wrong type name) propagate to the caller.
//
// Writing: the ten structures that requests carry are made from their records
// (xToWire); a text the record does not hold leaves the field empty.
//
// The converters keep no state and take no locks.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Value.h"

class NRDataMessage;
class NRDataSimpleAccount;
class NRDataAccount;
class NRDataPrivateMessage;
class NRDataPrivateUser;
class NRDataTopic;
class NRDataWall;
class NRDataGpsInfo;
class NRDataPoiInfo;
class NRDataBannerInfo;
class NRDataChannel;
class NRDataGroupInfo;
class NRDataKeptRecordInf;
class NRDataWQSmpInf;
class NRDataWQDtl;
class NRDataSmpTopic;
class NRDataSmpMsg;
class NRDataSmpAcc;
class NRDataSplashScreenInfo;
class NRDataVylCfgInfo;
class NRDataVylStatInfo;
class NRDataPicInf;
class NRDataVideo;
class NRDataAudio;
class NRDataShareInfo;
class NRDataUpdateInfo;

namespace brisel {
struct Msg;
struct SimpleAccount;
struct Account;
struct PrivateMsg;
struct PrivateUser;
struct Topic;
struct Wall;
struct GpsInf;
struct PoiInfo;
struct BannerInfo;
struct Channel;
struct GroupInf;
struct KeptRecordInf;
struct WQSmpInf;
struct WQDtl;
struct SmpTopic;
struct SmpMsg;
struct SmpAcc;
struct SplashScreenInfo;
struct VylCfgInfo;
struct VylStatInfo;
struct PicInf;
struct Video;
struct Audio;
struct ShareInfo;
struct UpdateInfo;
}  // namespace brisel

namespace qor {

class AttrBundle;

template <class R>
using RecordList = NRList<std::shared_ptr<R>>;

// ---- Decoded values -------------------------------------------------------

// UTF-8 text up to the first zero byte; when that is not valid UTF-8, the
// bytes without the last one, then without the last two (a multi-byte
// character cut off at the end). Null for an empty byte string, for an empty
// result and for text that stays invalid.
NROptString stringFromWire(const std::string& bytes);
// Strings in wire order, empty ones left out; null for an empty vector.
NRStringList stringArrayFromWire(const std::vector<std::string>& wire);
// Null for an empty vector.
NRList<std::int32_t> int32ArrayFromWire(const std::vector<std::int32_t>& wire);
NRBytes dataFromWire(const std::vector<std::uint8_t>& bytes);
// Texts by text; entries with an empty key or value are not stored (so the
// result can be empty but present); null for an empty map.
std::optional<pf::core::Dictionary> stringMapFromWire(const std::map<std::string, std::string>& wire);

// ---- Plain attributes (0, no or null when the attribute is missing) ---------

std::int32_t int32FromAttr(AttrBundle& attrs, const std::string& name);
std::uint8_t charFromAttr(AttrBundle& attrs, const std::string& name);
bool boolFromAttr(AttrBundle& attrs, const std::string& name);
// Sign-extended.
std::int32_t shortFromAttr(AttrBundle& attrs, const std::string& name);
std::int64_t int64FromAttr(AttrBundle& attrs, const std::string& name);
NROptString stringFromAttr(AttrBundle& attrs, const std::string& name);
NRStringList stringArrayFromAttr(AttrBundle& attrs, const std::string& name);
NRList<std::int32_t> int32ArrayFromAttr(AttrBundle& attrs, const std::string& name);
// Present (possibly empty) whenever the attribute is.
NROptBytes dataFromAttr(AttrBundle& attrs, const std::string& name);
NROptBytes rawDataFromAttr(AttrBundle& attrs, const std::string& name);
std::optional<pf::core::Dictionary> stringMapFromAttr(AttrBundle& attrs, const std::string& name);

// ---- Messages -----------------------------------------------------------------

std::shared_ptr<NRDataMessage> msgFromWire(const brisel::Msg& wire);
RecordList<NRDataMessage> msgArrayFromWire(const std::vector<brisel::Msg>& wire);
std::shared_ptr<NRDataMessage> msgFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataMessage> msgArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataPrivateMessage> privateMsgFromWire(const brisel::PrivateMsg& wire);
RecordList<NRDataPrivateMessage> privateMsgArrayFromWire(const std::vector<brisel::PrivateMsg>& wire);
RecordList<NRDataPrivateMessage> privateMsgArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataSmpMsg> smpMsgFromWire(const brisel::SmpMsg& wire);
RecordList<NRDataSmpMsg> smpMsgArrayFromWire(const std::vector<brisel::SmpMsg>& wire);
RecordList<NRDataSmpMsg> smpMsgArrayFromAttr(AttrBundle& attrs, const std::string& name);

// Null for a position of (0, 0).
std::shared_ptr<NRDataGpsInfo> gpsInfFromWire(const brisel::GpsInf& wire);
RecordList<NRDataGpsInfo> gpsInfArrayFromWire(const std::vector<brisel::GpsInf>& wire);
std::shared_ptr<NRDataGpsInfo> gpsInfFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataGpsInfo> gpsInfArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataPicInf> picInfFromWire(const brisel::PicInf& wire);
RecordList<NRDataPicInf> picInfArrayFromWire(const std::vector<brisel::PicInf>& wire);
std::shared_ptr<NRDataVideo> videoFromWire(const brisel::Video& wire);
RecordList<NRDataVideo> videoArrayFromWire(const std::vector<brisel::Video>& wire);
std::shared_ptr<NRDataAudio> audioFromWire(const brisel::Audio& wire);
RecordList<NRDataAudio> audioArrayFromWire(const std::vector<brisel::Audio>& wire);
std::shared_ptr<NRDataShareInfo> shareInfoFromWire(const brisel::ShareInfo& wire);

// ---- Accounts -------------------------------------------------------------------

std::shared_ptr<NRDataSimpleAccount> simpleAccountFromWire(const brisel::SimpleAccount& wire);
RecordList<NRDataSimpleAccount> simpleAccountArrayFromWire(const std::vector<brisel::SimpleAccount>& wire);
std::shared_ptr<NRDataSimpleAccount> simpleAccountFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataSimpleAccount> simpleAccountArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataAccount> accountFromWire(const brisel::Account& wire);
std::shared_ptr<NRDataAccount> accountFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataPrivateUser> privateUserFromWire(const brisel::PrivateUser& wire);
RecordList<NRDataPrivateUser> privateUserArrayFromWire(const std::vector<brisel::PrivateUser>& wire);
RecordList<NRDataPrivateUser> privateUserArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataSmpAcc> smpAccFromWire(const brisel::SmpAcc& wire);
RecordList<NRDataSmpAcc> smpAccArrayFromWire(const std::vector<brisel::SmpAcc>& wire);
RecordList<NRDataSmpAcc> smpAccArrayFromAttr(AttrBundle& attrs, const std::string& name);

// ---- Topics and places ------------------------------------------------------------

std::shared_ptr<NRDataTopic> topicFromWire(const brisel::Topic& wire);
RecordList<NRDataTopic> topicArrayFromWire(const std::vector<brisel::Topic>& wire);
std::shared_ptr<NRDataTopic> topicFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataTopic> topicArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataSmpTopic> smpTopicFromWire(const brisel::SmpTopic& wire);
RecordList<NRDataSmpTopic> smpTopicArrayFromWire(const std::vector<brisel::SmpTopic>& wire);
RecordList<NRDataSmpTopic> smpTopicArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataWall> wallFromWire(const brisel::Wall& wire);
RecordList<NRDataWall> wallArrayFromWire(const std::vector<brisel::Wall>& wire);
std::shared_ptr<NRDataWall> wallFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataWall> wallArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataPoiInfo> poiInfoFromWire(const brisel::PoiInfo& wire);
RecordList<NRDataPoiInfo> poiInfoArrayFromWire(const std::vector<brisel::PoiInfo>& wire);
std::shared_ptr<NRDataPoiInfo> poiInfoFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataPoiInfo> poiInfoArrayFromAttr(AttrBundle& attrs, const std::string& name);

// ---- Discovery --------------------------------------------------------------------

std::shared_ptr<NRDataBannerInfo> bannerInfoFromWire(const brisel::BannerInfo& wire);
RecordList<NRDataBannerInfo> bannerInfoArrayFromWire(const std::vector<brisel::BannerInfo>& wire);
std::shared_ptr<NRDataBannerInfo> bannerInfoFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataBannerInfo> bannerInfoArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataChannel> channelFromWire(const brisel::Channel& wire);
RecordList<NRDataChannel> channelArrayFromWire(const std::vector<brisel::Channel>& wire);
RecordList<NRDataChannel> channelArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataGroupInfo> groupInfFromWire(const brisel::GroupInf& wire);
RecordList<NRDataGroupInfo> groupInfArrayFromWire(const std::vector<brisel::GroupInf>& wire);
std::shared_ptr<NRDataGroupInfo> groupInfFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataGroupInfo> groupInfArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataKeptRecordInf> keptRecordInfFromWire(const brisel::KeptRecordInf& wire);
RecordList<NRDataKeptRecordInf> keptRecordInfArrayFromWire(const std::vector<brisel::KeptRecordInf>& wire);
std::shared_ptr<NRDataKeptRecordInf> keptRecordInfFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataKeptRecordInf> keptRecordInfArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataSplashScreenInfo> splashScreenInfoFromWire(const brisel::SplashScreenInfo& wire);
RecordList<NRDataSplashScreenInfo> splashScreenInfoArrayFromWire(
    const std::vector<brisel::SplashScreenInfo>& wire);
std::shared_ptr<NRDataSplashScreenInfo> splashScreenInfoFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataSplashScreenInfo> splashScreenInfoArrayFromAttr(AttrBundle& attrs, const std::string& name);

// ---- Micro-groups -----------------------------------------------------------------

std::shared_ptr<NRDataWQSmpInf> wqSmpInfFromWire(const brisel::WQSmpInf& wire);
RecordList<NRDataWQSmpInf> wqSmpInfArrayFromWire(const std::vector<brisel::WQSmpInf>& wire);
RecordList<NRDataWQSmpInf> wqSmpInfArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataWQDtl> wqDtlFromWire(const brisel::WQDtl& wire);
RecordList<NRDataWQDtl> wqDtlArrayFromWire(const std::vector<brisel::WQDtl>& wire);
RecordList<NRDataWQDtl> wqDtlArrayFromAttr(AttrBundle& attrs, const std::string& name);

// ---- Configuration and reports ----------------------------------------------------

std::shared_ptr<NRDataVylCfgInfo> vylCfgInfoFromWire(const brisel::VylCfgInfo& wire);
RecordList<NRDataVylCfgInfo> vylCfgInfoArrayFromWire(const std::vector<brisel::VylCfgInfo>& wire);
std::shared_ptr<NRDataVylCfgInfo> vylCfgInfoFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataVylCfgInfo> vylCfgInfoArrayFromAttr(AttrBundle& attrs, const std::string& name);

std::shared_ptr<NRDataVylStatInfo> vylStatInfoFromWire(const brisel::VylStatInfo& wire);
RecordList<NRDataVylStatInfo> vylStatInfoArrayFromWire(const std::vector<brisel::VylStatInfo>& wire);
std::shared_ptr<NRDataVylStatInfo> vylStatInfoFromAttr(AttrBundle& attrs, const std::string& name);
RecordList<NRDataVylStatInfo> vylStatInfoArrayFromAttr(AttrBundle& attrs, const std::string& name);

// ---- Records to wire (the structures requests carry) --------------------------------

brisel::GpsInf gpsInfToWire(const NRDataGpsInfo& record);
// Tags 1 to 5; the others keep their defaults.
brisel::ShareInfo shareInfoToWire(const NRDataShareInfo& record);
// Tags 0 to 12 and 16; the others keep their defaults.
brisel::Wall wallToWire(const NRDataWall& record);
brisel::Channel channelToWire(const NRDataChannel& record);
brisel::PoiInfo poiInfoToWire(const NRDataPoiInfo& record);
brisel::BannerInfo bannerInfoToWire(const NRDataBannerInfo& record);
brisel::Topic topicToWire(const NRDataTopic& record);
brisel::SplashScreenInfo splashScreenInfoToWire(const NRDataSplashScreenInfo& record);
brisel::UpdateInfo updateInfoToWire(const NRDataUpdateInfo& record);
// Every field but tag 10.
brisel::VylStatInfo vylStatInfoToWire(const NRDataVylStatInfo& record);

// ---- By schema type word (the command coder's entry points) -------------------------

enum ConvertResult : int {
  kConvertOk = 0,
  kConvertNothingToPut = 1,    // putRecordAttr: the value is null; nothing was put
  kConvertUnknownType = -1,    // the word is not one this side of the coder knows
  kConvertWrongValue = -2,     // putRecordAttr: the value is not a record of the type's class
};

// Reads the attribute `name` as the answer parameter type `schemaType` ("int",
// "byte", "bool", "int64", "long", "string", "String", "buffer", "map",
// "intlist", "stringlist", "msg", "msglist", "simpleAccountlist", "GpsInf",
// "WQDtlList", ...) into `out`: numbers with their widths (0 when the
// attribute is missing), texts, byte data and dictionaries, a record as an
// object reference and a list of records as an array of them; null when the
// attribute is missing or converts to nothing. An unknown word leaves `out`
// null and gives kConvertUnknownType. Decoding errors propagate as exceptions.
int valueFromAttr(std::string_view schemaType, AttrBundle& attrs, const std::string& name,
                  pf::core::Value& out);

// Puts the record in `value` under `name` as the request parameter type
// `schemaType` ("GpsInf", "ShareInfo", "UpdateInfo", "vylStatInfo").
int putRecordAttr(std::string_view schemaType, AttrBundle& attrs, const std::string& name,
                  const pf::core::Value& value);

}  // namespace qor

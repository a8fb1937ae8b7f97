// Records to the ten structures that requests carry. A text or list the
// record does not hold leaves the field at its empty default.

#include "foundation/AppRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/PlaceTopicListRecords.h"
#include "wire/Brisel.h"
#include "wire/Converters.h"

namespace qor {

namespace {

// The reverse of stringFromWire's rule for empty texts: an absent text goes out as "", and "" read
// back is absent again.
std::string text(const NROptString& value) { return value.value_or(std::string()); }

// A null list and an empty one look alike on the wire, and stringArrayFromWire reads both back as
// null. A list that is present is copied, so the record keeps its own.
std::vector<std::string> texts(const NRStringList& list) {
  return list ? *list : std::vector<std::string>();
}

}  // namespace

brisel::GpsInf gpsInfToWire(const NRDataGpsInfo& r) {
  // The structure is built by value from a const record, so it owns copies of the texts and may
  // outlive the record.
  brisel::GpsInf w;
  w.longitude = r.longitude();
  w.latitude = r.latitude();
  w.altitude = r.altitude();
  w.poiId = r.poiId();
  w.mchtName = text(r.mchtName());
  w.address = text(r.address());
  return w;
}

brisel::ShareInfo shareInfoToWire(const NRDataShareInfo& r) {
  brisel::ShareInfo w;
  w.tagNo = r.tagNo();
  w.shareAccId = text(r.shareAccId());
  w.shareWallId = r.shareWallId();
  w.shareMsgId = r.shareMsgId();
  w.shareTime = r.shareTime();
  return w;
}

brisel::Wall wallToWire(const NRDataWall& r) {
  // The record's imageUrl, visitedCount, type and hot are not copied, so the structure keeps its
  // initial values for them. A wall that was read and is sent again does not carry these four
  // along.
  brisel::Wall w;
  w.wallId = r.wallId();
  w.latitude = r.latitude();
  w.longitude = r.longitude();
  // Values within the signed 32-bit range come through unchanged, -5 as -5. Larger ones wrap:
  // 4294967301, which is 2^32 + 5, goes out as 5.
  w.altitude = static_cast<std::int32_t>(r.altitude());  // the low 32 bits
  w.radius = r.radius();
  w.width = r.width();
  w.length = r.length();
  w.topicId = r.topicId();
  w.topicText = text(r.topicText());
  w.regionId = text(r.regionId());
  w.msgCount = r.msgCount();
  w.wallName = text(r.wallName());
  w.wallDesc = text(r.wallDesc());
  w.address = text(r.address());
  return w;
}

brisel::Channel channelToWire(const NRDataChannel& r) {
  brisel::Channel w;
  w.channelId = r.channelId();
  w.channelName = text(r.channelName());
  w.summary = text(r.summary());
  w.iconUrl = texts(r.iconUrl());
  // The wire type is a signed byte, so 200 goes out as -56. The bits are the same, and a reader
  // that casts to an unsigned byte gets 200 back.
  w.channelType = static_cast<std::int8_t>(r.channelType());
  w.parentChannelId = r.parentChannelId();
  return w;
}

brisel::PoiInfo poiInfoToWire(const NRDataPoiInfo& r) {
  brisel::PoiInfo w;
  w.poiId = r.poiId();
  w.name = text(r.name());
  // This undoes the widening in poiInfoFromWire, so a type that came from the wire returns to it
  // unchanged.
  w.type = static_cast<std::int32_t>(r.type());  // the low 32 bits
  w.typeName = text(r.typeName());
  w.address = text(r.address());
  w.districtCode = r.districtCode();
  w.lat = r.lat();
  w.lon = r.lon();
  w.distance = r.distance();
  w.hotValue = r.hotValue();
  return w;
}

brisel::BannerInfo bannerInfoToWire(const NRDataBannerInfo& r) {
  brisel::BannerInfo w;
  w.bannerId = r.bannerId();
  // linkType and clickMode are narrowed to signed bytes, so values above 127 turn negative here,
  // while the counts and times of the banner are copied without a cast.
  w.linkType = static_cast<std::int8_t>(r.linkType());
  w.picUrl = text(r.picUrl());
  w.linkUrl = text(r.linkUrl());
  w.startTime = r.startTime();
  w.endTime = r.endTime();
  w.playTime = r.playTime();
  w.secPlayInterTime = r.secPlayInterTime();
  w.showNum = r.showNum();
  w.clickMode = static_cast<std::int8_t>(r.clickMode());
  w.bannerCodeId = r.bannerCodeId();
  w.bannerGroupId = r.bannerGroupId();
  w.lbsAcceId = r.lbsAcceId();
  w.bannerName = text(r.bannerName());
  return w;
}

brisel::Topic topicToWire(const NRDataTopic& r) {
  brisel::Topic w;
  w.topicId = r.topicId();
  w.text = text(r.text());
  w.time = r.time();
  w.totalUser = r.totalUser();
  w.totalMessage = r.totalMessage();
  w.description = text(r.description());
  w.imgUrl = text(r.imgUrl());
  // The counterpart of the unsigned cast in topicFromWire: 255 in the record goes out as -1.
  w.lbsSwitch = static_cast<std::int8_t>(r.lbsSwitch());
  return w;
}

brisel::SplashScreenInfo splashScreenInfoToWire(const NRDataSplashScreenInfo& r) {
  brisel::SplashScreenInfo w;
  w.id = r.id();
  w.picUrl = text(r.picUrl());
  w.beginTime = r.beginTime();
  w.endTime = r.endTime();
  return w;
}

brisel::UpdateInfo updateInfoToWire(const NRDataUpdateInfo& r) {
  brisel::UpdateInfo w;
  w.shortQUA = text(r.shortQUA());
  w.lc = text(r.lc());
  w.ver = text(r.ver());
  return w;
}

brisel::VylStatInfo vylStatInfoToWire(const NRDataVylStatInfo& r) {
  brisel::VylStatInfo w;
  w.uuid = text(r.uuid());
  w.exceptionType = text(r.exceptionType());
  w.exceptionAddress = text(r.exceptionAddress());
  w.crashTime = r.crashTime();
  w.threadName = text(r.threadName());
  w.callStack = text(r.callStack());
  w.causeBy = text(r.causeBy());
  // The bytes may be absent, so they are tested before being dereferenced. Absent bytes leave the
  // wire list empty, which dataFromWire reads back as an empty byte value.
  if (r.eventList()) w.eventList.assign(r.eventList()->begin(), r.eventList()->end());
  // osVer goes out only: vylStatInfoFromWire does not read it, so a record made from the wire gets
  // no osVer from there.
  w.osVer = text(r.osVer());
  w.productId = text(r.productId());
  return w;
}

}  // namespace qor

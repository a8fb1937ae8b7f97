// The discovery lists: BannerInfo, Channel, GroupInf, KeptRecordInf and
// SplashScreenInfo.

#include "convert/ConvertForms.h"
#include "foundation/AppRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "wire/Converters.h"
#include "wire/DiscoveryStructs.h"

namespace qor {

using convert::arrayFromWire;
using convert::fromAttr;

// ---- BannerInfo -------------------------------------------------------------------

std::shared_ptr<NRDataBannerInfo> bannerInfoFromWire(const brisel::BannerInfo& w) {
  // Texts are copied from the const structure, so the banner record stays valid once the decoded
  // structure is gone.
  auto r = std::make_shared<NRDataBannerInfo>();
  r->setBannerId(w.bannerId);
  // Reduced to an unsigned byte modulo 256, as clickMode is below; the remaining numbers are
  // passed without a cast.
  r->setLinkType(static_cast<std::uint8_t>(w.linkType));
  r->setPicUrl(stringFromWire(w.picUrl));
  r->setLinkUrl(stringFromWire(w.linkUrl));
  r->setStartTime(w.startTime);
  r->setEndTime(w.endTime);
  r->setPlayTime(w.playTime);
  r->setSecPlayInterTime(w.secPlayInterTime);
  r->setShowNum(w.showNum);
  r->setClickMode(static_cast<std::uint8_t>(w.clickMode));
  r->setBannerCodeId(w.bannerCodeId);
  r->setBannerGroupId(w.bannerGroupId);
  r->setLbsAcceId(w.lbsAcceId);
  r->setBannerName(stringFromWire(w.bannerName));
  return r;
}

// Null for no banners; otherwise one record per banner, since bannerInfoFromWire always returns a
// record.
RecordList<NRDataBannerInfo> bannerInfoArrayFromWire(const std::vector<brisel::BannerInfo>& wire) {
  return arrayFromWire(wire, &bannerInfoFromWire);
}

// A missing attribute gives null, which differs from a present banner whose fields are all
// defaults: that one still gives a record.
std::shared_ptr<NRDataBannerInfo> bannerInfoFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::BannerInfo>(attrs, name, &bannerInfoFromWire);
}

// Decodes the complete vector first and converts it afterwards, so structures and records exist
// side by side until this returns. The results match those of a RecordStream; only the peak memory
// differs.
RecordList<NRDataBannerInfo> bannerInfoArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::BannerInfo>>(attrs, name, &bannerInfoArrayFromWire);
}

// ---- Channel ----------------------------------------------------------------------

std::shared_ptr<NRDataChannel> channelFromWire(const brisel::Channel& w) {
  auto r = std::make_shared<NRDataChannel>();
  r->setChannelId(w.channelId);
  r->setChannelName(stringFromWire(w.channelName));
  r->setSummary(stringFromWire(w.summary));
  // Despite its singular name this is a list of texts, and it goes through the list converter.
  r->setIconUrl(stringArrayFromWire(w.iconUrl));
  // The cast keeps the value modulo 256, so 257 would be stored as 1.
  r->setChannelType(static_cast<std::uint8_t>(w.channelType));
  r->setParentChannelId(w.parentChannelId);
  return r;
}

// The position in the result equals the position on the wire, because no channel is left out.
RecordList<NRDataChannel> channelArrayFromWire(const std::vector<brisel::Channel>& wire) {
  return arrayFromWire(wire, &channelFromWire);
}

// Null covers two cases that the caller cannot tell apart: no attribute of this name, and an
// attribute with an empty list.
RecordList<NRDataChannel> channelArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::Channel>>(attrs, name, &channelArrayFromWire);
}

// ---- GroupInf ---------------------------------------------------------------------

std::shared_ptr<NRDataGroupInfo> groupInfFromWire(const brisel::GroupInf& w) {
  // The record class is NRDataGroupInfo while the wire structure is GroupInf; the converters are
  // named after the wire side.
  auto r = std::make_shared<NRDataGroupInfo>();
  r->setGroupId(w.groupId);
  r->setGroupType(w.groupType);
  r->setGroupName(stringFromWire(w.groupName));
  return r;
}

// Keeps one record per group, including any whose id and name are still defaults.
RecordList<NRDataGroupInfo> groupInfArrayFromWire(const std::vector<brisel::GroupInf>& wire) {
  return arrayFromWire(wire, &groupInfFromWire);
}

// Null only when the attribute is missing, as groupInfFromWire always makes a record.
std::shared_ptr<NRDataGroupInfo> groupInfFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::GroupInf>(attrs, name, &groupInfFromWire);
}

// The vector converter is passed as the conversion, so both a missing attribute and an empty
// vector end in null.
RecordList<NRDataGroupInfo> groupInfArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::GroupInf>>(attrs, name, &groupInfArrayFromWire);
}

// ---- KeptRecordInf ----------------------------------------------------------------

std::shared_ptr<NRDataKeptRecordInf> keptRecordInfFromWire(const brisel::KeptRecordInf& w) {
  auto r = std::make_shared<NRDataKeptRecordInf>();
  // Goes through the common text conversion, unlike picUrl of the splash screen below, which does
  // its own check.
  r->setKeyword(stringFromWire(w.keyword));
  r->setUpdtime(w.updtime);
  return r;
}

// Keeps wire order and repeated keywords; nothing is sorted or merged.
RecordList<NRDataKeptRecordInf> keptRecordInfArrayFromWire(const std::vector<brisel::KeptRecordInf>& wire) {
  return arrayFromWire(wire, &keptRecordInfFromWire);
}

// The decoded structure is a local of fromAttr, so the keyword has to be copied into the record
// before it goes.
std::shared_ptr<NRDataKeptRecordInf> keptRecordInfFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::KeptRecordInf>(attrs, name, &keptRecordInfFromWire);
}

// Decoded as a whole vector and then converted, in the same way as the other lists of the
// discovery converters.
RecordList<NRDataKeptRecordInf> keptRecordInfArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::KeptRecordInf>>(attrs, name, &keptRecordInfArrayFromWire);
}

// ---- SplashScreenInfo -------------------------------------------------------------

std::shared_ptr<NRDataSplashScreenInfo> splashScreenInfoFromWire(const brisel::SplashScreenInfo& w) {
  // The record is made in every case. An empty or badly encoded picUrl leaves just that field as
  // the constructor set it, while the id and both times are still filled in.
  auto r = std::make_shared<NRDataSplashScreenInfo>();
  r->setId(w.id);
  // The whole byte string as UTF-8, without the tail recovery of other texts.
  if (!w.picUrl.empty() && convert::isValidUtf8(w.picUrl, w.picUrl.size())) r->setPicUrl(w.picUrl);
  r->setBeginTime(w.beginTime);
  r->setEndTime(w.endTime);
  return r;
}

// A screen whose picUrl was refused still counts as an element, so the list keeps its length.
RecordList<NRDataSplashScreenInfo> splashScreenInfoArrayFromWire(
    const std::vector<brisel::SplashScreenInfo>& wire) {
  return arrayFromWire(wire, &splashScreenInfoFromWire);
}

// Null means that the attribute is missing; a refused picUrl does not make the result null.
std::shared_ptr<NRDataSplashScreenInfo> splashScreenInfoFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<brisel::SplashScreenInfo>(attrs, name, &splashScreenInfoFromWire);
}

// A null list for a missing or empty attribute becomes a null Value in the schema type reader.
RecordList<NRDataSplashScreenInfo> splashScreenInfoArrayFromAttr(AttrBundle& attrs, const std::string& name) {
  return fromAttr<std::vector<brisel::SplashScreenInfo>>(attrs, name, &splashScreenInfoArrayFromWire);
}

}  // namespace qor

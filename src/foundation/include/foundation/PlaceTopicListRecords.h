#pragma once
// Records of the smaller lists: points of interest, walls, topics, channels,
// banners, timeline groups, kept search keywords, the local search history
// and the client description of the latest-info request.

#include "foundation/DataModel.h"

class NRDataPoiInfo : public pf::core::Object {
 public:
  // Every property, one per line.
  std::string description() const;

  NR_PROPERTY(std::int64_t, poiId, PoiId)
  NR_PROPERTY(NROptString, name, Name)
  NR_PROPERTY(std::int64_t, type, Type)
  NR_PROPERTY(NROptString, typeName, TypeName)
  NR_PROPERTY(NROptString, address, Address)
  NR_PROPERTY(std::int32_t, districtCode, DistrictCode)
  NR_PROPERTY(std::int32_t, lat, Lat)
  NR_PROPERTY(std::int32_t, lon, Lon)
  NR_PROPERTY(std::int32_t, distance, Distance)
  NR_PROPERTY(std::int32_t, hotValue, HotValue)
};

// A place board collecting the messages posted around a point.
class NRDataWall : public pf::core::Object {
 public:
  // wallId to wallDesc, one per line.
  std::string description() const;

  NR_PROPERTY(std::int64_t, wallId, WallId)
  NR_PROPERTY(std::int64_t, latitude, Latitude)
  NR_PROPERTY(std::int64_t, longitude, Longitude)
  NR_PROPERTY(std::int64_t, altitude, Altitude)
  NR_PROPERTY(std::int32_t, radius, Radius)
  NR_PROPERTY(std::int32_t, width, Width)
  NR_PROPERTY(std::int32_t, length, Length)
  NR_PROPERTY(std::int64_t, topicId, TopicId)
  NR_PROPERTY(NROptString, topicText, TopicText)
  NR_PROPERTY(NROptString, regionId, RegionId)
  NR_PROPERTY(std::int32_t, msgCount, MsgCount)
  NR_PROPERTY(NROptString, wallName, WallName)
  NR_PROPERTY(NROptString, wallDesc, WallDesc)
  NR_PROPERTY(NROptString, imageUrl, ImageUrl)
  NR_PROPERTY(std::int32_t, visitedCount, VisitedCount)
  NR_PROPERTY(std::int8_t, type, Type)
  NR_PROPERTY(NROptString, address, Address)
  NR_PROPERTY(std::int32_t, hot, Hot)
};

// A topic. Its `description` is a stored property (the topic's description
// text), not a debugging text.
class NRDataTopic : public NRDataModel {
  NR_PROPERTY(std::int64_t, topicId, TopicId)
  NR_PROPERTY(NROptString, text, Text)
  NR_PROPERTY(std::int32_t, time, Time)
  NR_PROPERTY(std::int32_t, totalUser, TotalUser)
  NR_PROPERTY(std::int32_t, totalMessage, TotalMessage)
  NR_PROPERTY(NROptString, description, Description)
  NR_PROPERTY(NROptString, imgUrl, ImgUrl)
  NR_PROPERTY(std::uint8_t, lbsSwitch, LbsSwitch)
};

class NRDataChannel : public pf::core::Object {
  NR_PROPERTY(std::int32_t, channelId, ChannelId)
  NR_PROPERTY(NROptString, channelName, ChannelName)
  NR_PROPERTY(NROptString, summary, Summary)
  NR_PROPERTY(NRStringList, iconUrl, IconUrl)
  NR_PROPERTY(std::uint8_t, channelType, ChannelType)
  NR_PROPERTY(std::uint8_t, contentType, ContentType)
  NR_PROPERTY(std::int32_t, parentChannelId, ParentChannelId)
};

class NRDataBannerInfo : public pf::core::Object {
 public:
  // Every property, one per line.
  std::string description() const;

  NR_PROPERTY(std::int64_t, bannerId, BannerId)
  NR_PROPERTY(std::uint8_t, linkType, LinkType)
  NR_PROPERTY(NROptString, picUrl, PicUrl)
  NR_PROPERTY(NROptString, linkUrl, LinkUrl)
  NR_PROPERTY(std::int64_t, startTime, StartTime)
  NR_PROPERTY(std::int64_t, endTime, EndTime)
  NR_PROPERTY(std::int32_t, playTime, PlayTime)
  NR_PROPERTY(std::int32_t, secPlayInterTime, SecPlayInterTime)
  NR_PROPERTY(std::int32_t, showNum, ShowNum)
  NR_PROPERTY(std::uint8_t, clickMode, ClickMode)
  NR_PROPERTY(std::int64_t, bannerCodeId, BannerCodeId)
  NR_PROPERTY(std::int64_t, bannerGroupId, BannerGroupId)
  NR_PROPERTY(std::int64_t, lbsAcceId, LbsAcceId)
  NR_PROPERTY(NROptString, bannerName, BannerName)
};

// A timeline group of the user.
class NRDataGroupInfo : public pf::core::Object {
 public:
  // "groupId:..., groupType:..., groupName:..."
  std::string description() const;

  NR_PROPERTY(std::int64_t, groupId, GroupId)
  NR_PROPERTY(std::int8_t, groupType, GroupType)
  NR_PROPERTY(NROptString, groupName, GroupName)
};

class NRDataKeptRecordInf : public pf::core::Object {
 public:
  // "keyword:..., updtime:..."
  std::string description() const;

  NR_PROPERTY(NROptString, keyword, Keyword)
  NR_PROPERTY(std::int32_t, updtime, Updtime)
};

// One entry of the local search history.
class NRSearchHistoryInfo : public pf::core::Object {
 public:
  // -1 when this entry is more recent (greater accessTime), 1 when older,
  // 0 when equal.
  int compare(const NRSearchHistoryInfo& other) const;
  // Yes for the same entry, or when both words are present and equal
  // (case-sensitive).
  bool isEqual(const NRSearchHistoryInfo& other) const;

  NR_PROPERTY(NROptString, word, Word)
  NR_PROPERTY(double, accessTime, AccessTime)
};

// The client description of the latest-info request.
class NRDataUpdateInfo : public pf::core::Object {
  NR_PROPERTY(NROptString, shortQUA, ShortQUA)
  NR_PROPERTY(NROptString, lc, Lc)
  NR_PROPERTY(NROptString, ver, Ver)
};

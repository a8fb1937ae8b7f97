/*
 * Declares five plain value types that stand between the Bix streams and the converters of
 * Converters.h. Each row macro is expanded with BRISEL_MEMBER, so members follow the row order and
 * start as zero, empty text or an empty list. For an answer, readFrom fills a structure and its
 * FromWire converter makes a record; for a request, a ToWire converter fills one and writeTo
 * encodes it. Channel, BannerInfo and SplashScreenInfo go both ways, while GroupInf and
 * KeptRecordInf are only read.
 */
#pragma once
// Wire structures of the discovery lists: Channel, BannerInfo,
// SplashScreenInfo, GroupInf and KeptRecordInf.

#include "wire/BriselFields.h"

namespace brisel {

// A channel of the discovery hall.
#define BRISEL_CHANNEL_FIELDS(F)                       \
  F(0, std::int32_t, channelId, kRequired)             \
  F(1, std::string, channelName, kRequired)            \
  F(2, std::string, summary, kRequired)                \
  F(3, std::vector<std::string>, iconUrl, kRequired)   \
  F(4, std::int8_t, channelType, kOptional)            \
  F(5, std::int32_t, parentChannelId, kOptional)

// iconUrl is a list despite its singular name. A row type must not contain a bare comma:
// std::map<K, V> would be split into two macro arguments.
struct Channel {
  BRISEL_CHANNEL_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  // Compares members in row order, so a new row joins the comparison without an edit here.
  bool operator==(const Channel&) const = default;
};

// An operation banner.
#define BRISEL_BANNERINFO_FIELDS(F)                  \
  F(0, std::int64_t, bannerId, kRequired)            \
  F(1, std::int8_t, linkType, kRequired)             \
  F(2, std::string, picUrl, kRequired)               \
  F(3, std::string, linkUrl, kRequired)              \
  F(4, std::int64_t, startTime, kRequired)           \
  F(5, std::int64_t, endTime, kRequired)             \
  F(6, std::int32_t, playTime, kRequired)            \
  F(7, std::int32_t, secPlayInterTime, kRequired)    \
  F(8, std::int32_t, showNum, kRequired)             \
  F(9, std::int8_t, clickMode, kOptional)            \
  F(10, std::int64_t, bannerCodeId, kOptional)       \
  F(11, std::int64_t, bannerGroupId, kOptional)      \
  F(12, std::int64_t, lbsAcceId, kOptional)          \
  F(13, std::string, bannerName, kOptional)

// Optional fields carry no presence mark: in a fresh structure, a bannerCodeId of 0 looks the same
// whether 0 was sent or tag 10 was absent.
struct BannerInfo {
  BRISEL_BANNERINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const BannerInfo&) const = default;
};

// A splash picture.
#define BRISEL_SPLASHSCREENINFO_FIELDS(F)        \
  F(0, std::int64_t, id, kRequired)              \
  F(1, std::string, picUrl, kRequired)           \
  F(2, std::int64_t, beginTime, kRequired)       \
  F(3, std::int64_t, endTime, kRequired)

struct SplashScreenInfo {
  BRISEL_SPLASHSCREENINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const SplashScreenInfo&) const = default;
};

// A group of followed accounts.
#define BRISEL_GROUPINF_FIELDS(F)                \
  F(1, std::int64_t, groupId, kRequired)         \
  F(2, std::int8_t, groupType, kRequired)        \
  F(3, std::string, groupName, kRequired)

// Tags start at 1 here, not at 0 as in the structures above. There is no writeTo, matching
// Converters.h, which has groupInfFromWire but no groupInfToWire.
struct GroupInf {
  BRISEL_GROUPINF_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const GroupInf&) const = default;
};

// A kept search record.
#define BRISEL_KEPTRECORDINF_FIELDS(F)           \
  F(1, std::string, keyword, kRequired)          \
  F(2, std::int32_t, updtime, kRequired)

// updtime has 32 bits, unlike the 64-bit times of BannerInfo and SplashScreenInfo.
struct KeptRecordInf {
  BRISEL_KEPTRECORDINF_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const KeptRecordInf&) const = default;
};

}  // namespace brisel

/*
 * Declares topic and location records for the tagged wire format. Each macro list supplies a
 * struct's members and, through info(), the tags, kinds and reader flags that reading and writing
 * walk in ascending tag order. SmpTopic can only be read, while the other three structs go both
 * ways. Changing a tag or type in a list therefore changes the wire form along with the struct.
 */
#pragma once
// Wire structures of topics and places: Topic, SmpTopic, Wall and PoiInfo.

#include "wire/BriselFields.h"
#include "wire/MessageStructs.h"

namespace brisel {

// A topic; tag 3 is optional although tags 4 and 5 after it are required.
#define BRISEL_TOPIC_FIELDS(F)                   \
  F(1, std::int64_t, topicId, kRequired)         \
  F(2, std::string, text, kRequired)             \
  F(3, std::int32_t, time, kOptional)            \
  F(4, std::int32_t, totalUser, kRequired)       \
  F(5, std::int32_t, totalMessage, kRequired)    \
  F(6, std::string, description, kOptional)      \
  F(7, std::string, imgUrl, kOptional)           \
  F(8, std::int8_t, lbsSwitch, kOptional)

struct Topic {
  // Member types must agree with the kinds in info(), int32_t with Int32 and int8_t with Char,
  // because FieldInfo::value casts an untyped address without checking it.
  BRISEL_TOPIC_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  // Optional fields left at their defaults are written too: a Topic with only topicId and text set
  // still goes out with all eight fields, tags 1 to 8.
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const Topic&) const = default;
};

// The minimal topic of the picture album lists.
#define BRISEL_SMPTOPIC_FIELDS(F)                  \
  F(1, std::int64_t, topicId, kRequired)           \
  F(2, std::string, text, kRequired)               \
  F(3, std::int32_t, totalMessage, kRequired)      \
  F(4, std::vector<PicInf>, picList, kOptional)

// picList is a list of structures, a kind writeFields does not support, so a writeTo here would
// need that support first.
struct SmpTopic {
  BRISEL_SMPTOPIC_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  // Lists compare by length and then element by element, so the same pictures in another order
  // make two topics unequal.
  bool operator==(const SmpTopic&) const = default;
};

// A location wall; latitude before longitude, the reverse of GpsInf.
#define BRISEL_WALL_FIELDS(F)                    \
  F(0, std::int64_t, wallId, kRequired)          \
  F(1, std::int64_t, latitude, kRequired)        \
  F(2, std::int64_t, longitude, kRequired)       \
  F(3, std::int32_t, altitude, kRequired)        \
  F(4, std::int32_t, radius, kRequired)          \
  F(5, std::int32_t, width, kRequired)           \
  F(6, std::int32_t, length, kRequired)          \
  F(7, std::int64_t, topicId, kRequired)         \
  F(8, std::string, topicText, kRequired)        \
  F(9, std::string, regionId, kRequired)         \
  F(10, std::int32_t, msgCount, kRequired)       \
  F(11, std::string, wallName, kRequired)        \
  F(12, std::string, wallDesc, kRequired)        \
  F(13, std::string, imageUrl, kOptional)        \
  F(14, std::int32_t, visitedCount, kOptional)   \
  F(15, std::int8_t, type, kOptional)            \
  F(16, std::string, address, kOptional)         \
  F(17, std::int32_t, hot, kOptional)            \
  F(18, std::int32_t, intTag18, kOptional)

struct Wall {
  BRISEL_WALL_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const Wall&) const = default;
};

// A point of interest.
#define BRISEL_POIINFO_FIELDS(F)                 \
  F(0, std::int64_t, poiId, kRequired)           \
  F(1, std::string, name, kRequired)             \
  F(2, std::int32_t, type, kRequired)            \
  F(3, std::string, typeName, kRequired)         \
  F(4, std::string, address, kRequired)          \
  F(5, std::int32_t, districtCode, kRequired)    \
  F(6, std::int32_t, lat, kRequired)             \
  F(7, std::int32_t, lon, kRequired)             \
  F(8, std::int32_t, distance, kRequired)        \
  F(9, std::int32_t, hotValue, kOptional)

// Coordinates are 32-bit here but 64-bit in Wall, so copying a Wall's latitude into lat narrows
// it.
struct PoiInfo {
  BRISEL_POIINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const PoiInfo&) const = default;
};

}  // namespace brisel

#pragma once
// Wire structures of the client's configuration and reports: VylCfgInfo,
// VylStatInfo and UpdateInfo.

#include "wire/BriselFields.h"

namespace brisel {

// One entry of the log and crash report configuration the server sends.
#define BRISEL_VYLCFGINFO_FIELDS(F)              \
  F(0, std::int8_t, type, kRequired)             \
  F(1, std::int32_t, fileSize, kRequired)        \
  F(2, std::int8_t, tryNum, kRequired)           \
  F(3, std::int8_t, netSwitch, kRequired)        \
  F(4, std::int32_t, callInter, kRequired)       \
  F(5, std::int32_t, reportSwitch, kRequired)

struct VylCfgInfo {
  BRISEL_VYLCFGINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const VylCfgInfo&) const = default;
};

// One crash or statistics report; every field optional.
#define BRISEL_VYLSTATINFO_FIELDS(F)              \
  F(0, std::string, uuid, kOptional)              \
  F(1, std::string, exceptionType, kOptional)     \
  F(2, std::string, exceptionAddress, kOptional)  \
  F(3, std::int64_t, crashTime, kOptional)        \
  F(4, std::string, threadName, kOptional)        \
  F(5, std::string, callStack, kOptional)         \
  F(6, std::string, causeBy, kOptional)           \
  F(7, qor::Bytes, eventList, kOptional)          \
  F(8, std::string, osVer, kOptional)             \
  F(9, std::string, productId, kOptional)         \
  F(10, std::int32_t, intTag10, kOptional)

struct VylStatInfo {
  BRISEL_VYLSTATINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const VylStatInfo&) const = default;
};

// The client's short identification, licence and version; written only,
// never read (the reader flag is unused).
#define BRISEL_UPDATEINFO_FIELDS(F)              \
  F(0, std::string, shortQUA, kOptional)         \
  F(1, std::string, lc, kOptional)               \
  F(2, std::string, ver, kOptional)

struct UpdateInfo {
  BRISEL_UPDATEINFO_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void writeTo(qor::BixOutputStream& out) const;
  bool operator==(const UpdateInfo&) const = default;
};

}  // namespace brisel

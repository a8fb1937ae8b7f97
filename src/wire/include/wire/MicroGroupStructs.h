/*
 * Declares two wire records that are decoded but have no writer. Each field list is written once,
 * as a macro of tag, type, name and reader flag; expanded inside its struct it yields the members.
 * The description returned by info() covers the same fields, and readFrom takes them from the
 * stream in tag order.
 */
#pragma once
// Wire structures of micro-groups: WQSmpInf and WQDtl.

#include "wire/BriselFields.h"

namespace brisel {

// A micro-group list entry.
#define BRISEL_WQSMPINF_FIELDS(F)                \
  F(0, std::int64_t, wqId, kRequired)            \
  F(1, std::string, wqName, kRequired)           \
  F(2, std::int32_t, wqNewMsgNo, kRequired)      \
  F(3, std::string, wqIconUrl, kRequired)        \
  F(4, std::int8_t, wqType, kRequired)

struct WQSmpInf {
  BRISEL_WQSMPINF_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const WQSmpInf&) const = default;
};

// A micro-group's details.
#define BRISEL_WQDTL_FIELDS(F)                             \
  F(0, std::int64_t, wqId, kRequired)                      \
  F(1, std::int8_t, wqType, kRequired)                     \
  F(2, std::string, wqName, kRequired)                     \
  F(3, std::int32_t, wqNumber, kRequired)                  \
  F(4, std::int32_t, wqMsgTotal, kRequired)                \
  F(5, std::string, wqIconUrl, kRequired)                  \
  F(6, std::string, wqIntro, kRequired)                    \
  F(7, std::string, wqPublic, kRequired)                   \
  F(8, std::vector<std::string>, wqLabelList, kRequired)   \
  F(9, std::int64_t, wqCreateTime, kRequired)              \
  F(10, std::string, wqFounder, kRequired)                 \
  F(11, std::vector<std::string>, wqManagerList, kRequired)

// Field names recur from WQSmpInf under other tags: wqName is tag 1 there and 2 here, wqType 4
// there and 1 here. Bytes of one structure therefore cannot be read as the other.
struct WQDtl {
  BRISEL_WQDTL_FIELDS(BRISEL_MEMBER)
  static std::string className();
  static const qor::StructInfo& info();
  void readFrom(qor::BixInputStream& in);
  bool operator==(const WQDtl&) const = default;
};

}  // namespace brisel

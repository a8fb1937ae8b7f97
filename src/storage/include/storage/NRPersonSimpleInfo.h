#pragma once
// NRPersonSimpleInfo: a recent contact as the relation lists keep it (the
// accounts most recently chosen in the @-account chooser or as receivers of
// a private message). `accessTime` is seconds since 1970 of the last choice,
// set by whoever records the contact.

#include "foundation/DataModel.h"

class NRPersonSimpleInfo : public pf::core::Object {
 public:
  // Newest first: -1 when this record's accessTime is greater than the
  // other's, 1 when smaller, 0 when equal.
  int compare(const NRPersonSimpleInfo& other) const;
  // Yes for this very record; otherwise only when both account ids and both
  // nicknames are present and equal (case counts). A record without an
  // account id equals only itself.
  bool isEqual(const NRPersonSimpleInfo& other) const;

  NR_PROPERTY(NROptString, accountId, AccountId)
  NR_PROPERTY(NROptString, nickName, NickName)
  NR_PROPERTY(NROptString, faceUrl, FaceUrl)
  NR_PROPERTY(std::int8_t, isVIP, IsVIP)
  NR_PROPERTY(double, accessTime, AccessTime)
};

using NRPersonSimpleInfoList = NRList<std::shared_ptr<NRPersonSimpleInfo>>;

/*
 * Orders person records by latest access, newest first, and tests whether two stand for the same
 * account under the same nick name.
 */
#include "storage/NRPersonSimpleInfo.h"

int NRPersonSimpleInfo::compare(const NRPersonSimpleInfo& other) const {
  if (accessTime_ > other.accessTime_) return -1;
  if (accessTime_ < other.accessTime_) return 1;
  return 0;
}

bool NRPersonSimpleInfo::isEqual(const NRPersonSimpleInfo& other) const {
  if (this == &other) return true;
  if (!accountId_ || !other.accountId_) return false;
  if (*accountId_ != *other.accountId_) return false;
  // A nick name missing on either side makes two distinct objects unequal.
  return nickName_ && other.nickName_ && *nickName_ == *other.nickName_;
}

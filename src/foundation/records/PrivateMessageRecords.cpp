/*
 * Orders private message records by the time of the message they hold, in either direction,
 * reading the time through one helper so both orders agree.
 */
#include "foundation/PrivateMessageRecords.h"

#include "foundation/MessageRecords.h"

namespace {

std::int32_t sortTime(const NRDataPrivateMsgRecord& r) {
  return r.messageRecord() ? r.messageRecord()->time() : 0;
}

}  // namespace

int NRDataPrivateMsgRecord::timeLesserCompare(const NRDataPrivateMsgRecord& other) const {
  const auto mine = sortTime(*this), theirs = sortTime(other);
  if (mine < theirs) return 1;
  if (mine > theirs) return -1;
  return 0;
}

int NRDataPrivateMsgRecord::timeUpperCompare(const NRDataPrivateMsgRecord& other) const {
  // The other result is only -1, 0 or 1, so negating it reverses the order exactly.
  return -timeLesserCompare(other);
}

/*
 * Covers the starting values of the private message records and the two time comparisons of
 * NRDataPrivateMsgRecord. The comparisons read the time from the nested message record, so the
 * helper builds that pair, and the sort test feeds both comparisons to std::stable_sort to show
 * the resulting orders.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"

namespace {

// Builds a record whose time sits in a nested message record, where the comparisons look for it.
// The tag goes into the serial id, which lets a test recognise the record after sorting.
std::shared_ptr<NRDataPrivateMsgRecord> at(std::int32_t time, std::int64_t tag) {
  auto m = std::make_shared<NRDataMsgRecord>();
  m->setTime(time);
  auto r = std::make_shared<NRDataPrivateMsgRecord>();
  r->setMessageRecord(m);
  r->setSerialId(tag);
  return r;
}

TEST(PrivateMessageRecordsTest, Defaults) {
  NRDataPrivateMsgRecord r;
  EXPECT_EQ(r.serialId(), -1);
  EXPECT_EQ(r.msgBox(), 0);
  EXPECT_EQ(r.readFlag(), 0);
  EXPECT_EQ(r.msgState(), 0);
  EXPECT_EQ(r.isChecked(), 0);
  EXPECT_FALSE(r.messageRecord());
  EXPECT_FALSE(r.privateUser());
  EXPECT_FALSE(r.title());
  NRDataPrivateMessage m;
  EXPECT_EQ(m.msgState(), 0);
  EXPECT_EQ(m.groupId(), 0u);
  EXPECT_FALSE(m.message());
  EXPECT_FALSE(m.title());
  NRDataPrivateUser u;
  EXPECT_FALSE(u.simpleAccount());
  EXPECT_EQ(u.targetUnreadCount(), 0);
  NRDataPrivateMsgSessionMode mode;
  EXPECT_FALSE(mode.textContent());
  EXPECT_EQ(mode.sessionMode(), 0);
}

TEST(PrivateMessageRecordsTest, UnsignedBatchNumberKeepsHighValues) {
  NRDataPrivateMessage m;
  // 0xFFFFFFF0 would read as -16 from a signed 32-bit field.
  m.setGroupId(0xFFFFFFF0u);
  EXPECT_EQ(m.groupId(), 0xFFFFFFF0u);
}

TEST(PrivateMessageRecordsTest, BothOrders) {
  struct Case {
    std::int32_t mine, theirs;
    // Expected signs for mine compared with theirs: an earlier record gives 1 in the first and -1
    // in the second. The extreme pair guards against comparing by subtraction, since INT32_MIN -
    // INT32_MAX does not fit in 32 bits.
    int lesser, upper;
  } const cases[] = {
      {100, 200, 1, -1},
      {200, 100, -1, 1},
      {150, 150, 0, 0},
      {INT32_MIN, INT32_MAX, 1, -1},
  };
  for (const auto& c : cases) {
    auto a = at(c.mine, 0), b = at(c.theirs, 0);
    EXPECT_EQ(a->timeLesserCompare(*b), c.lesser) << c.mine << " vs " << c.theirs;
    EXPECT_EQ(a->timeUpperCompare(*b), c.upper) << c.mine << " vs " << c.theirs;
  }
}

TEST(PrivateMessageRecordsTest, RecordWithoutMessageSortsAsTimeZero) {
  NRDataPrivateMsgRecord empty;
  EXPECT_EQ(empty.timeLesserCompare(*at(0, 0)), 0);
  // With no message the time counts as 0, which is earlier than 5, so the result is 1 as for any
  // earlier record.
  EXPECT_EQ(empty.timeLesserCompare(*at(5, 0)), 1);
  EXPECT_EQ(empty.timeUpperCompare(*at(-5, 0)), 1);
}

TEST(PrivateMessageRecordsTest, SortsKeepEqualTimesInTheirOrder) {
  using R = std::shared_ptr<NRDataPrivateMsgRecord>;
  std::vector<R> list = {at(5, 0), at(9, 1), at(5, 2), at(1, 3), at(9, 4)};
  auto tags = [](const std::vector<R>& l) {
    std::vector<std::int64_t> out;
    for (const auto& r : l) out.push_back(r->serialId());
    return out;
  };
  auto newest = list;
  // A negative result means "goes first", so timeLesserCompare puts the newest first: 9, 9, 5, 5,
  // 1. Equal times keep their input order, hence tags 1 before 4 and 0 before 2.
  std::stable_sort(newest.begin(), newest.end(), [](const R& a, const R& b) { return a->timeLesserCompare(*b) < 0; });
  EXPECT_EQ(tags(newest), (std::vector<std::int64_t>{1, 4, 0, 2, 3}));
  auto oldest = list;
  std::stable_sort(oldest.begin(), oldest.end(), [](const R& a, const R& b) { return a->timeUpperCompare(*b) < 0; });
  EXPECT_EQ(tags(oldest), (std::vector<std::int64_t>{3, 0, 2, 1, 4}));
}

}  // namespace

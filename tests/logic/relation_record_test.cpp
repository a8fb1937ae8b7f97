// The relation list record, the recent-contact record and the section key
// order of the contact pickers.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRGroupRelationData.h"
#include "logic/NRPersonalRelationData.h"
#include "logic/NRSectionKeyOrder.h"
#include "storage/NRPersonSimpleInfo.h"

namespace {

// A fresh record describes a list whose first page is still to be loaded: it stands on page 1 with
// hasNext at 1 although its total is 0. The flags are numbers and not booleans.
TEST(PersonalRelationDataTest, ANewRecordStartsAtPageOneWithMorePages) {
  NRPersonalRelationData record;
  EXPECT_EQ(record.currentPage(), 1);
  EXPECT_EQ(record.currentIndex(), 1);
  EXPECT_EQ(record.total(), 0);
  EXPECT_EQ(record.navigation(), 1);
  EXPECT_EQ(record.hasNext(), 1);
  EXPECT_EQ(record.hasPrev(), 0);
  EXPECT_TRUE(record.listData().empty());
  EXPECT_EQ(record.getDelegatesCount(), 0);

  NRGroupRelationData group;  // the same record for a micro-group
  EXPECT_EQ(group.currentPage(), 1);
  EXPECT_EQ(group.hasNext(), 1);
}

TEST(PersonalRelationDataTest, ListenersAreHeldOnceAndNeverKeptAlive) {
  NRPersonalRelationData record;
  auto a = std::make_shared<pf::core::Object>();
  auto b = std::make_shared<pf::core::Object>();
  record.addDelegate(a);
  record.addDelegate(b);
  // Adding a listener again moves it to the end: a, b becomes b, a. It is neither held twice nor
  // left in its old place.
  record.addDelegate(a);
  EXPECT_EQ(record.getDelegatesCount(), 2);
  EXPECT_EQ(record.getDelegates(), (std::vector<pf::core::ObjectRef>{b, a}));

  record.removeDelegate(a);
  EXPECT_EQ(record.getDelegates(), (std::vector<pf::core::ObjectRef>{b}));
  // The strong references handed out by getDelegates are gone by now, so the test's own pointer is
  // the one left.
  EXPECT_EQ(a.use_count(), 1);  // removal did not release it, and the record never held it

  std::weak_ptr<pf::core::Object> gone = b;
  // b was never removed from the record. Losing its last owner is enough for the count and the
  // list to leave it out.
  b.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(record.getDelegatesCount(), 0);
  EXPECT_TRUE(record.getDelegates().empty());
}

TEST(PersonalRelationDataTest, TheListIsReplacedWhole) {
  NRPersonalRelationData record;
  auto item = std::make_shared<pf::core::Object>();
  // The same object twice gives two entries, because the list is taken as it is and duplicates
  // stay.
  record.setListData({item, item});
  EXPECT_EQ(record.listData().size(), 2u);
  record.setListData({});
  EXPECT_TRUE(record.listData().empty());
  record.setTotal(40);
  record.setCurrentPage(3);
  record.setHasNext(0);
  record.setHasPrev(1);
  EXPECT_EQ(record.total(), 40);
  EXPECT_EQ(record.currentPage(), 3);
  EXPECT_EQ(record.hasNext(), 0);
  EXPECT_EQ(record.hasPrev(), 1);
}

// The result is 1 or -1 and never 0, so it cannot be used to test two keys for equality. A missing
// or empty key gives -1 on whichever side it stands.
TEST(SectionKeyOrderTest, ComparesByTheSignedLowByteOfTheFirstCharacter) {
  struct Case {
    std::optional<std::string> a, b;
    int expected;
  };
  // Plain letters compare by value: "b" is 0x62 and "a" is 0x61, so the first case gives 1. Read
  // as a signed byte, 0x80 is -128 and falls below "0", which is 48.
  const std::vector<Case> cases = {
      {"b", "a", 1},
      {"a", "b", -1},
      {"a", "a", 1},          // never "same"
      {"abc", "azz", 1},      // only the first character counts
      {"\xc2\x80", "0", -1},  // U+0080: low byte 0x80 is negative
      {"0", "\xc2\x80", 1},
      {"赵", "a", 1},         // U+8D75 reads as 0x75 ('u')
      {"赵", "z", -1},
      {"", "a", -1},
      {"a", "", -1},
      {std::nullopt, "a", -1},
      {"a", std::nullopt, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareSectionKeys(c.a, c.b), c.expected) << c.a.value_or("<none>") << " / " << c.b.value_or("<none>");
  }
}

TEST(SectionKeyOrderTest, SortingPutsRecentContactsFirst) {
  std::vector<std::string> keys = {"z", "b", kNRRecentContactsSectionKey, "#", "a"};
  // With the flag set, the recent contacts' key goes to the front whatever its byte value, and the
  // other keys follow by theirs; "#" is 0x23 and so precedes the letters.
  sortSectionKeys(keys, true);
  ASSERT_EQ(keys.size(), 5u);
  EXPECT_EQ(keys[0], kNRRecentContactsSectionKey);
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 1, keys.end()), (std::vector<std::string>{"#", "a", "b", "z"}));

  std::vector<std::string> plain = {"z", "b", kNRRecentContactsSectionKey, "a"};
  // Without the flag the key gets no special treatment and still comes first, this time through
  // its own low byte.
  sortSectionKeys(plain, false);
  // "最" is U+6700: low byte 0x00 sorts before the letters.
  EXPECT_EQ(plain, (std::vector<std::string>{kNRRecentContactsSectionKey, "a", "b", "z"}));
}

std::shared_ptr<NRPersonSimpleInfo> person(NROptString id, NROptString nick, double time) {
  auto p = std::make_shared<NRPersonSimpleInfo>();
  p->setAccountId(std::move(id));
  p->setNickName(std::move(nick));
  p->setAccessTime(time);
  return p;
}

TEST(PersonSimpleInfoTest, NewestAccessFirst) {
  auto older = person("a", "A", 10);
  auto newer = person("b", "B", 30);
  // The comparison is reversed in time: the record accessed at 30 counts as smaller than the one
  // at 10, so an ascending sort lists the newest first. Equal times give 0 whoever the contacts
  // are.
  EXPECT_EQ(newer->compare(*older), -1);
  EXPECT_EQ(older->compare(*newer), 1);
  EXPECT_EQ(older->compare(*person("c", "C", 10)), 0);

  std::vector<std::shared_ptr<NRPersonSimpleInfo>> list = {person("x", "X", 10), person("y", "Y", 30),
                                                           person("z", "Z", 20)};
  // Testing for less than 0 keeps records with equal times equivalent, which std::sort requires of
  // its comparison.
  std::sort(list.begin(), list.end(), [](const auto& l, const auto& r) { return l->compare(*r) < 0; });
  EXPECT_EQ(list[0]->accessTime(), 30);
  EXPECT_EQ(list[1]->accessTime(), 20);
  EXPECT_EQ(list[2]->accessTime(), 10);
}

TEST(PersonSimpleInfoTest, EqualByAccountIdAndNickname) {
  struct Case {
    NROptString idA, nickA, idB, nickB;
    bool equal;
  };
  // Two missing ids or two missing nicknames do not count as a match, so such records are unequal
  // even when their other field agrees.
  const std::vector<Case> cases = {
      {"alice", "Alice", "alice", "Alice", true},
      {"alice", "Alice", "alice", "Ally", false},   // same id, other nickname
      {"alice", "Alice", "ALICE", "Alice", false},  // case counts
      {"alice", "Alice", "bob", "Alice", false},
      {std::nullopt, "Alice", std::nullopt, "Alice", false},
      {"alice", std::nullopt, "alice", std::nullopt, false},
  };
  for (const auto& c : cases) {
    // The two access times differ in all cases, so the one equal pair also shows that time plays
    // no part in equality.
    auto a = person(c.idA, c.nickA, 1);
    auto b = person(c.idB, c.nickB, 2);
    EXPECT_EQ(a->isEqual(*b), c.equal) << c.idA.value_or("<none>") << " " << c.nickB.value_or("<none>");
  }
  auto lone = person(std::nullopt, std::nullopt, 0);
  // Comparing a record with itself succeeds even though it has neither id nor nickname, which
  // would make two separate records unequal.
  EXPECT_TRUE(lone->isEqual(*lone));  // a record without an id equals itself
}

}  // namespace

// The layout cache: least-recently-used eviction, remembered heights and the
// shared instances.
#include <gtest/gtest.h>

#include "richtext/NRMsgCellLayoutCache.h"
#include "CellLayoutFixture.h"
#include "richtext/NRMsgTextStyle.h"

using namespace cell_test;

namespace {

class LayoutCacheTest : public CellLayoutTest {
 protected:
  // A laid-out primary cell; longer texts make taller cells.
  static std::shared_ptr<NRMsgDetailedCellLayout> cell(std::int64_t id, int lines = 1) {
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(message(longText(lines), id), 480, NRMsgTextTypeTimeline);
    // The cache tells heights from the cell rectangle, so a layout has to be laid out before it is
    // stored.
    layout->layoutPrimaryPageCellWithWidth(480);
    return layout;
  }
};

TEST_F(LayoutCacheTest, StoringOneMoreThanCapacityEvictsTheOldestButKeepsItsHeight) {
  NRMsgCellLayoutCache cache(NRMsgCellLayoutCache::kSharedCapacity);
  std::vector<std::shared_ptr<NRMsgDetailedCellLayout>> layouts;
  for (std::int64_t id = 1; id <= 31; ++id) {
    // Only id 1 gets three lines. Its height then differs from the rest, so the comparison at the
    // end shows that the remembered height is its own and not a neighbour's.
    layouts.push_back(cell(id, id == 1 ? 3 : 1));
    cache.setCellLayout(layouts.back(), id);
  }
  EXPECT_EQ(cache.count(), 30u);
  EXPECT_FALSE(cache.cellLayoutForMsgId(1));
  // Ids start at 1 and the vector at 0, hence id - 1. These lookups also refresh each entry, which
  // is harmless because nothing is stored afterwards.
  for (std::int64_t id = 2; id <= 31; ++id) EXPECT_EQ(cache.cellLayoutForMsgId(id), layouts[id - 1]) << id;
  ASSERT_TRUE(cache.cellHeightForMsgId(1));
  EXPECT_DOUBLE_EQ(*cache.cellHeightForMsgId(1), layouts[0]->cellRect().height());
  EXPECT_GT(*cache.cellHeightForMsgId(1), *cache.cellHeightForMsgId(2));
}

TEST_F(LayoutCacheTest, ALookupMakesAnIdTheMostRecentlyUsed) {
  NRMsgCellLayoutCache cache(3);
  // Capacity 3 with five cells forces two evictions. Without the lookup of id 1 in between, the
  // first would take 1 and not 2.
  auto a = cell(1), b = cell(2), c = cell(3), d = cell(4), e = cell(5);
  cache.setCellLayout(a, 1);
  cache.setCellLayout(b, 2);
  cache.setCellLayout(c, 3);
  EXPECT_EQ(cache.cellLayoutForMsgId(1), a);  // order now 2, 3, 1
  EXPECT_FALSE(cache.cellLayoutForMsgId(99));  // a miss changes nothing
  cache.setCellLayout(d, 4);                   // evicts 2
  EXPECT_FALSE(cache.cellLayoutForMsgId(2));
  EXPECT_EQ(cache.cellLayoutForMsgId(1), a);  // order 3, 4, 1
  cache.setCellLayout(e, 5);                  // evicts 3
  EXPECT_FALSE(cache.cellLayoutForMsgId(3));
  EXPECT_EQ(cache.cellLayoutForMsgId(4), d);
  EXPECT_EQ(cache.cellLayoutForMsgId(5), e);
}

TEST_F(LayoutCacheTest, StoringAnIdAgainKeepsItsPlaceAndTakesTheNewerLayout) {
  NRMsgCellLayoutCache cache(2);
  auto first = cell(1), newer = cell(1, 3), other = cell(2), third = cell(3);
  cache.setCellLayout(first, 1);
  cache.setCellLayout(other, 2);
  // Storing, unlike looking up, doesn't refresh an id that is already there: the order stays 1, 2,
  // while the layout and its remembered height are replaced.
  cache.setCellLayout(newer, 1);  // still the oldest
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_DOUBLE_EQ(*cache.cellHeightForMsgId(1), newer->cellRect().height());
  cache.setCellLayout(third, 3);  // evicts 1, not 2
  EXPECT_FALSE(cache.cellLayoutForMsgId(1));
  EXPECT_EQ(cache.cellLayoutForMsgId(2), other);
  auto all = cache.layoutEnumerator();
  EXPECT_EQ(all.size(), 2u);
  EXPECT_NE(std::find(all.begin(), all.end(), third), all.end());
}

// A list asking for the height of a row it never laid out (a new message at
// the top of a long list) must get a real height, not 0.
TEST_F(LayoutCacheTest, AMissingHeightIsAMissThatBuildsAndStoresTheLayout) {
  NRMsgCellLayoutCache cache(NRMsgCellLayoutCache::kListCapacity);
  // Without a builder the answer is an optional, so an unknown id can be told from a height of 0.
  // With a builder the answer is a plain number.
  EXPECT_FALSE(cache.cellHeightForMsgId(500));
  int built = 0;
  // Counts its calls, so the test can tell a remembered height from one that was built again.
  auto make = [&] {
    ++built;
    return cell(500, 2);
  };
  const double height = cache.cellHeightForMsgId(500, make);
  EXPECT_EQ(built, 1);
  EXPECT_GT(height, 50);
  ASSERT_TRUE(cache.cellLayoutForMsgId(500));
  EXPECT_DOUBLE_EQ(cache.cellLayoutForMsgId(500)->cellRect().height(), height);
  // Known now: no second build, even after the layout itself was evicted.
  for (std::int64_t id = 1; id <= 90; ++id) cache.setCellLayout(cell(id), id);
  // Ninety newer ids have pushed 500 out, which needs a list capacity of at most 90. Its height is
  // kept apart from the layouts and survives.
  EXPECT_FALSE(cache.cellLayoutForMsgId(500));
  EXPECT_DOUBLE_EQ(cache.cellHeightForMsgId(500, make), height);
  EXPECT_EQ(built, 1);
  // A builder that gives nothing leaves the id unknown.
  EXPECT_EQ(cache.cellHeightForMsgId(501, [] { return std::shared_ptr<NRMsgDetailedCellLayout>(); }), 0);
  EXPECT_FALSE(cache.cellHeightForMsgId(501));
}

TEST_F(LayoutCacheTest, CapacityZeroKeepsHeightsOnlyAndALoweredCapacityTrims) {
  NRMsgCellLayoutCache none(0);
  // Nothing can be held at capacity 0, but storing still records the height.
  none.setCellLayout(cell(1), 1);
  EXPECT_EQ(none.count(), 0u);
  EXPECT_TRUE(none.cellHeightForMsgId(1));

  NRMsgCellLayoutCache cache(4);
  for (std::int64_t id = 1; id <= 4; ++id) cache.setCellLayout(cell(id), id);
  cache.setCapacity(2);
  // Whether the surplus goes when the capacity is lowered or at this store isn't checked. After
  // it, only the two newest, 4 and 5, may remain.
  cache.setCellLayout(cell(5), 5);
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_TRUE(cache.cellLayoutForMsgId(4));
  EXPECT_TRUE(cache.cellLayoutForMsgId(5));
}

TEST_F(LayoutCacheTest, FreeInstanceReplacesOnlyTheOrdinarySharedCache) {
  auto shared = NRMsgCellLayoutCache::sharedInstance();
  auto wq = NRMsgCellLayoutCache::sharedWqInstance();
  EXPECT_EQ(shared->capacity(), 30u);
  EXPECT_EQ(wq->capacity(), 30u);
  EXPECT_NE(shared, wq);
  EXPECT_EQ(NRMsgCellLayoutCache::sharedInstance(), shared);
  shared->setCellLayout(cell(7), 7);
  std::weak_ptr<NRMsgDetailedCellLayout> held = shared->cellLayoutForMsgId(7);
  // The test's own pointer has to go first; otherwise it would keep the old cache and its layouts
  // alive, and the weak pointer below could not expire.
  shared.reset();

  NRMsgCellLayoutCache::freeInstance();
  EXPECT_TRUE(held.expired());  // the old layouts went with the old cache
  auto fresh = NRMsgCellLayoutCache::sharedInstance();
  EXPECT_EQ(fresh->count(), 0u);
  // Heights live in the cache object too, so they are forgotten with it, unlike after a plain
  // eviction.
  EXPECT_FALSE(fresh->cellHeightForMsgId(7));
  EXPECT_EQ(NRMsgCellLayoutCache::sharedWqInstance(), wq);
  // Leaves no filled shared cache behind for tests that run later in the same program.
  NRMsgCellLayoutCache::freeInstance();
}

}  // namespace

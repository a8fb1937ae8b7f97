// The own favourites list: message rows read from the favourites manager
// through the facade as the server pages them, their cells and heights, the
// counter bar as section head, the empty hint and taps.
#include "../timeline_ui/TimelineUiTestSupport.h"

#include "app_shell/NRNullContentView.h"
#include "foundation/MessageRecords.h"
#include "logic/NRCollectionManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRPersonalFavoriteAdapter.h"
#include "profiles_accounts/NRProfileStaticView.h"

namespace {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using pf::gfx::Rect;
using pf::ui::IndexPath;
using timeline_ui_test::WireMessage;

// Plays the server side of the favourites list: replies to getKeptMsg wait in a queue that the
// test fills, and kept() hands them out in order, one a request. The favourites manager is swapped
// out for the length of a test, so rows come from what the test queued.
class FavoritesAdapterTest : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // The manager in place before is held in previous_ and put back in TearDown, so the list built
    // here does not stay in the shared slot.
    previous_ = NRCollectionManager::setSharedManager(nullptr);
    server_.setHandler([this](const CommandRecord& c) { return kept(c); });
    start(pf::ui::kOrientationPortrait);
  }
  void TearDown() override {
    NRCollectionManager::setSharedManager(previous_);
    TimelineUiFixture::TearDown();
  }
  CommandReply kept(const CommandRecord& c) {
    if (c.functionName != "getKeptMsg") return CommandReply::answer(AnswerPacket());
    // The test body fills pages_ under the same mutex; both sides must take it, as requests are
    // answered while the test runs.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    // A request beyond the queued pages gets a bare answer, so no page is given twice.
    if (pages_.empty()) return CommandReply::answer(AnswerPacket());
    auto reply = pages_.front();
    pages_.erase(pages_.begin());
    return reply;
  }
  // Ids run from first to first + n - 1, so keptPage(100, 10, ...) holds 100 to 109. The total is
  // that of the whole list, not of the page.
  AnswerPacket keptPage(std::int64_t first, int n, bool hasNext, std::int32_t total) {
    std::vector<WireMessage> messages;
    for (int i = 0; i < n; ++i) {
      WireMessage m;
      m.id = first + i;
      m.content = "收藏的第" + std::to_string(first + i) + "条广播";
      messages.push_back(m);
    }
    AnswerPacket answer = pageOf(messages, {}, hasNext ? 1 : 0);
    answer.body().set("tNum", total);
    // The same time goes out with every page: kept() picks replies by queue order and reads no
    // cursor from the request.
    answer.body().set("nextReferTime", std::int64_t{1'700'000'000});
    answer.body().set("nextReferAmount", std::int32_t{n});
    return answer;
  }
  std::vector<CommandReply> pages_;
  std::shared_ptr<NRCollectionManager> previous_;
};

TEST_F(FavoritesAdapterTest, RowsPageFromTheManagerAndTapsReachThePage) {
  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    pages_.push_back(CommandReply::answer(keptPage(100, 10, true, 13)));
    pages_.push_back(CommandReply::answer(keptPage(110, 3, false, 13)));
  }
  auto page = NRBasePageView::initWithFrame(Rect(0, 0, 480, 900), 0, 0, 0);
  auto adapter = NRPersonalFavoriteAdapter::initWithMsgType(0, nullptr);
  EXPECT_EQ(adapter->getDataCountWithTableView(*page), 0);
  adapter->refreshDataWithTableView(*page);
  ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page) == 10; }));
  adapter->getMoreDataWithTableView(*page);
  ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page) == 13; }));

  auto table = page->timelineView();
  EXPECT_EQ(adapter->numberOfRowsInSection(*table, 0), 13);
  // Row 12 is the third of the second page: 10 rows come before it, so 110 + 2 = 112.
  EXPECT_EQ(adapter->itemIdAtIndexPath(IndexPath{0, 12}), "112");
  EXPECT_GT(adapter->getCellHeightWithIndex(0), 40);
  // Index 13 is one past the last row, and takes no height.
  EXPECT_DOUBLE_EQ(adapter->getCellHeightWithIndex(13), 0);
  EXPECT_TRUE(adapter->cellForRowAtIndexPath(*table, IndexPath{0, 3}));

  auto bar = NRProfileStaticView::initWithFrame(Rect(0, 0, 480, 41), nullptr);
  EXPECT_DOUBLE_EQ(adapter->heightForHeaderInSection(*table, 0), 0);
  adapter->setSectionHeadView(bar);
  EXPECT_EQ(adapter->viewForHeaderInSection(*table, 0), bar);
  // The head's height is that of the bar's frame, and 0 as long as no bar is set.
  EXPECT_DOUBLE_EQ(adapter->heightForHeaderInSection(*table, 0), 41);

  adapter->didSelectRowAtIndexPath(4u);
  EXPECT_EQ(adapter->selectedItemId(), "104");
  adapter->didSelectRowAtIndexPath(40u);  // outside the list: nothing changes
  EXPECT_EQ(adapter->selectedItemId(), "104");

  adapter->willShowNullContentView(*page, pf::ui::kOrientationPortrait);
  EXPECT_EQ(page->getNullContentView()->hintLabel()->text(),
            pf::core::Bundle::mainBundle()->localizedStringForKey("no_favorite_yet"));
}

}  // namespace

// An account's own posts in its profile: the engine registered under the
// page's name, rows read from it through the facade as the server pages
// them, profile post cells, the empty hint and taps.
#include "../timeline_ui/TimelineUiTestSupport.h"

#include "app_shell/NRNullContentView.h"
#include "foundation/MessageRecords.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRPersonalBroadcastListManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRPersonalBroadcastAdapter.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/GuestBroadcastCell.h"

namespace {

using nrtest::CommandReply;
using pf::gfx::Rect;
using pf::ui::IndexPath;

// Runs the adapter behind a profile's own posts against scripted server replies. Each test
// registers a config under the facade's service name for that page, gives the same config to the
// adapter, queues replies, then starts a load and pumps until the rows arrive. The fixture swaps
// out the shared list manager for the length of a test and keeps the config, so that teardown can
// unregister it.
class PostsAdapterTest : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    previous_ = NRPersonalBroadcastListManager::setSharedManager(nullptr);
    start(pf::ui::kOrientationPortrait);
  }
  void TearDown() override {
    // A test that stops before building its config leaves this null. Unregistering comes before
    // the earlier shared manager is put back, while the test's own setup is still in place.
    if (config_) NRLogicService::shareService()->broadcastManagerUnregisterService(config_);
    NRPersonalBroadcastListManager::setSharedManager(previous_);
    TimelineUiFixture::TearDown();
  }
  std::shared_ptr<NRPersonalBroadcastListManager> previous_;
  std::shared_ptr<NRManagerConfig> config_;
  std::shared_ptr<pf::core::Object> listener_ = std::make_shared<pf::core::Object>();
};

TEST_F(PostsAdapterTest, RowsComeFromThePagesOwnEngine) {
  auto facade = NRLogicService::shareService();
  const std::string name = facade->broadcastManagerSreviceName("ServiceName-alice", 1);
  config_ = std::make_shared<NRManagerConfig>(name, pf::core::Value(std::int32_t{1}), listener_);
  facade->broadcastManagerRegisterService(config_);
  auto adapter = NRPersonalBroadcastAdapter::initWithMsgType(1, nullptr, std::string("alice"), config_);
  EXPECT_EQ(adapter->serviceName(), name);

  // Both replies are queued before any load starts: the refresh takes ids 300 to 291, and the
  // request for more takes 290 to 287.
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(timeline_ui_test::plainMessages(300, 10), {}, 1)));
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(timeline_ui_test::plainMessages(290, 4), {}, 0)));
  auto page = NRBasePageView::initWithFrame(Rect(0, 0, 480, 900), 0, 1, 0);
  adapter->refreshDataWithTableView(*page);
  // Replies arrive only while the loop is pumped, so the first page must be in before more is
  // asked for. 10 rows and then 10 + 4 = 14 show that the second page is appended.
  ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page) == 10; }));
  adapter->getMoreDataWithTableView(*page);
  ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page) == 14; }));
  const auto requests = listRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body->string("hostId").value_or(""), "alice");

  auto table = page->timelineView();
  auto cell = std::dynamic_pointer_cast<GuestBroadcastCell>(adapter->cellForRowAtIndexPath(*table, IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), "NRBroadcastMsgCell");
  // Rows run from 0 to 13, so 14 is one past the end. It must still yield a cell, while its height
  // below is 0.
  EXPECT_TRUE(std::dynamic_pointer_cast<GuestBroadcastCell>(adapter->cellForRowAtIndexPath(*table, IndexPath{0, 14})));
  EXPECT_GT(adapter->getCellHeightWithIndex(0), 40);
  EXPECT_DOUBLE_EQ(adapter->getCellHeightWithIndex(14), 0);
  // Ids fall by one per row across the page boundary, so row 13 is 300 - 13 = 287.
  EXPECT_EQ(adapter->itemIdAtIndexPath(IndexPath{0, 13}), "287");

  adapter->didSelectRowAtIndexPath(2u);
  EXPECT_EQ(adapter->selectedItemId(), "298");
  adapter->willShowNullContentView(*page, pf::ui::kOrientationPortrait);
  EXPECT_EQ(page->getNullContentView()->hintLabel()->text(),
            pf::core::Bundle::mainBundle()->localizedStringForKey("no_broadcast_yet"));
}

// A row of 广播 shows the comment count of its message as the last refresh
// brought it, not as the row was first laid out (the list keeps layouts by
// message id, and a refresh brings new records).
TEST_F(PostsAdapterTest, ARowShowsTheCommentCountItsLatestRefreshBrings) {
  auto facade = NRLogicService::shareService();
  const std::string name = facade->broadcastManagerSreviceName("ServiceName-alice", 1);
  config_ = std::make_shared<NRManagerConfig>(name, pf::core::Value(std::int32_t{1}), listener_);
  facade->broadcastManagerRegisterService(config_);
  auto adapter = NRPersonalBroadcastAdapter::initWithMsgType(1, nullptr, std::string("alice"), config_);
  auto page = NRBasePageView::initWithFrame(Rect(0, 0, 480, 900), 0, 1, 0);
  auto table = page->timelineView();
  // Asks for the height before the cell, then searches the whole view tree for a label whose
  // entire text is the number, so "10" does not count as 1. A null cell gives false.
  auto countDrawn = [&](int count) {
    adapter->getCellHeightWithIndex(0);
    auto cell = adapter->cellForRowAtIndexPath(*table, IndexPath{0, 0});
    bool drawn = false;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(const pf::ui::View&)> find = [&](const pf::ui::View& v) {
      if (auto label = dynamic_cast<const pf::ui::Label*>(&v); label && label->text() == std::to_string(count))
        drawn = true;
      for (const auto& sub : v.subviews()) find(*sub);
    };
    if (cell) find(*cell);
    return drawn;
  };
  auto messages = timeline_ui_test::plainMessages(300, 3);
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(messages, {}, 0)));
  adapter->refreshDataWithTableView(*page);
  ASSERT_TRUE(pumpUntil([&] { return adapter->getDataCountWithTableView(*page) == 3; }));
  // Gives the later check its meaning, as no label may read "1" beforehand. It also lays the row
  // out with the old record, so a stale layout could show up after the second refresh.
  EXPECT_FALSE(countDrawn(1));

  messages[0].forwardTimes = 1;
  script({1, 0, 0, 0}, CommandReply::answer(pageOf(messages, {}, 0)));
  adapter->refreshDataWithTableView(*page);
  // The row count stays at 3 across this refresh and cannot signal its end, so the wait looks for
  // the second request and the changed record.
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() == 2u && adapter->getDataMsgRecordByIndex(0)->forwardTimes() == 1; }));
  EXPECT_TRUE(countDrawn(1)) << "the row shows no count";
  EXPECT_EQ(adapter->layoutCache()->cellLayoutForMsgId(300)->dataMsgRecord()->forwardTimes(), 1);
}

}  // namespace

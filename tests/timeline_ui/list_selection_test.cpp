// The selected row of a message list is the one showing the message whose
// detail is open, through changes of the list under the rows and turns: a
// tap on any row opens the message it shows, and only a second tap on the
// open message's row closes the panel. The kinds of list: those whose
// adapter keeps the open message (home, @我, the profiles' lists, 收藏, the
// group lists, search results, conversations) and those that keep none (the
// topic page), where the page itself remembers what it selected.
#include "TimelineUiTestSupport.h"

#include <algorithm>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/PrimaryTimelineCell.h"
#include "timeline_ui/PrimaryTimelineCellContentView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::ui::IndexPath;

// The list page's host: what a tap opened, and each request to close the panel.
class SelectionHost : public pf::core::Object, public NRMsgItemViewProtocol {
 public:
  std::uint64_t answeredOperations() const override { return kItemSelected | kCloseRight; }
  void itemSelected(const Record& record) override { opened.push_back(record ? record->msgId() : 0); }
  void CloseRight() override { ++closes; }
  std::vector<std::int64_t> opened;
  int closes = 0;
};

// A message list held here: rows leave it with or without a reload.
class HeldListAdapter : public NRBasePageViewAdapter {
 public:
  HeldListAdapter(bool keepsOpenMessage, const std::shared_ptr<NRMsgItemViewProtocol>& host)
      : NRBasePageViewAdapter(0, host), keepsOpenMessage_(keepsOpenMessage) {}
  std::uint64_t answeredOperations() const override {
    std::uint64_t ops = NRBasePageViewAdapter::answeredOperations() &
                        ~static_cast<std::uint64_t>(kLoadCacheData | kRefreshData | kGetMoreData);
    if (!keepsOpenMessage_) ops &= ~static_cast<std::uint64_t>(kItemIdAtIndexPath | kSelectedItemId | kClearSelectedItemId);
    return ops;
  }
  int getDataCountFromCore() override { return static_cast<int>(records.size()); }
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override {
    return index < records.size() ? records[index] : nullptr;
  }
  bool isNeedShowPushbunner() override { return false; }
  void drop(std::int64_t id) {
    std::erase_if(records, [id](const auto& r) { return r->msgId() == id; });
  }
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;

 private:
  bool keepsOpenMessage_;
};

std::shared_ptr<NRDataMsgRecord> heldMessage(std::int64_t id) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(id);
  r->setType(1);
  r->setTime(1'800'000'000 + static_cast<std::int32_t>(id));
  r->setContent("第" + std::to_string(id) + "条微博：今天也要开心");
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("carol"));
  account->setNickName(std::string("卡罗尔"));
  r->setAccount(account);
  return r;
}

constexpr double kTallList = 984;   // the list's height in portrait
constexpr double kShortList = 728;  // and in landscape

class ListSelectionTest : public TimelineUiFixture {
 protected:
  void TearDown() override {
    if (page_) page_->removeFromSuperview();
    page_.reset();
    adapter_.reset();
    host_.reset();
    TimelineUiFixture::TearDown();
  }
  // The list in a window tall enough for its portrait height; a turn is the
  // list's new height (its width stays 480 in the shell).
  void build(bool keepsOpenMessage, double height) {
    start(height == kTallList ? pf::ui::kOrientationPortrait : pf::ui::kOrientationLandscapeLeft);
    host_ = std::make_shared<SelectionHost>();
    adapter_ = std::make_shared<HeldListAdapter>(keepsOpenMessage, host_);
    for (std::int64_t id = 900; id > 870; --id) adapter_->records.push_back(heldMessage(id));
    page_ = NRBasePageView::initWithFrame(Rect(68, 20, 480, height), 2, 0, 8);
    page_->setNrDelegate(adapter_);
    page_->setTableViewDataSource(adapter_);
    window_->addSubview(page_);
    page_->reloadData();
    page_->layoutIfNeeded();
    settle();
  }
  void turnTo(double height) {
    page_->setFrame(Rect(68, 20, 480, height));
    page_->layoutIfNeeded();
    settle();
  }
  std::shared_ptr<pf::ui::TableView> table() const { return page_->timelineView(); }
  std::optional<std::int64_t> shown(const IndexPath& path) const {
    auto cell = std::dynamic_pointer_cast<BaseTimelineCell>(table()->cellForRowAtIndexPath(path));
    if (!cell || !cell->contentLayout()) return std::nullopt;
    return cell->contentLayout()->dataMsgRecord()->msgId();
  }
  std::shared_ptr<PrimaryTimelineCell> rowShowing(std::int64_t id) const {
    for (const auto& path : table()->indexPathsForVisibleRows()) {
      if (shown(path) == id) return std::dynamic_pointer_cast<PrimaryTimelineCell>(table()->cellForRowAtIndexPath(path));
    }
    return nullptr;
  }
  // Taps the row showing the message (past the half-second guard).
  bool tapRowShowing(std::int64_t id) {
    advance(0.7);
    auto cell = rowShowing(id);
    if (!cell) return false;
    touches_->tap(cell->content()->convertPointToView(Point{300, 20}, nullptr));
    settle();
    return true;
  }
  // The message of every selected row in view (a message row shows its
  // selection as the tint of its content).
  std::vector<std::int64_t> selectedInView() const {
    std::vector<std::int64_t> out;
    const auto selected = table()->indexPathsForSelectedRows();
    for (const auto& path : table()->indexPathsForVisibleRows()) {
      if (std::find(selected.begin(), selected.end(), path) == selected.end()) continue;
      auto cell = std::dynamic_pointer_cast<PrimaryTimelineCell>(table()->cellForRowAtIndexPath(path));
      const auto tint = cell ? cell->content()->backgroundColor() : std::nullopt;
      EXPECT_TRUE(tint && tint->a > 0) << "the row of " << shown(path).value_or(0) << " is tinted";
      out.push_back(shown(path).value_or(0));
    }
    return out;
  }
  // The row of the first message whose row lies wholly in the tall list and
  // wholly below the short one.
  long firstRowBelowShortList() {
    for (long r = 0; r < table()->numberOfRowsInSection(0); ++r) {
      const Rect rect = table()->rectForRowAtIndexPath({0, r});
      if (rect.minY() >= kShortList) return rect.maxY() <= kTallList ? r : -1;
    }
    return -1;
  }
  std::int64_t listedAt(long row) { return adapter_->records[static_cast<std::size_t>(row)]->msgId(); }

  std::shared_ptr<SelectionHost> host_;
  std::shared_ptr<HeldListAdapter> adapter_;
  std::shared_ptr<NRBasePageView> page_;
};

struct ListKind {
  const char* name;
  bool keepsOpenMessage;
};
constexpr ListKind kListKinds[] = {{"a list keeping the open message", true},
                                   {"a list keeping none (the topic page)", false}};

// A change told by a reload (a deletion heard, a refresh, a post): the
// selected row follows the open message, or is none when it left.
TEST_F(ListSelectionTest, AfterAReloadAndATurnTheSelectedRowShowsTheOpenMessageAndEveryRowOpensItsOwn) {
  struct Case {
    const char* name;
    std::int64_t leaves;
    std::vector<std::int64_t> selectedAfter;
  };
  const Case cases[] = {{"the message above the open one leaves", 897, {896}},
                        {"the open message leaves", 896, {}},
                        {"a message below it leaves", 893, {896}}};
  for (const auto& kind : kListKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      TearDown();
      SetUp();
      build(kind.keepsOpenMessage, kShortList);
      ASSERT_TRUE(tapRowShowing(896));
      ASSERT_EQ(host_->opened, std::vector<std::int64_t>{896});
      adapter_->drop(c.leaves);
      page_->reloadData();
      settle();
      EXPECT_EQ(selectedInView(), c.selectedAfter) << "after the reload";
      turnTo(kTallList);
      turnTo(kShortList);
      EXPECT_EQ(selectedInView(), c.selectedAfter) << "after two turns";
      // The next message opens from its row; a second tap on it closes.
      ASSERT_TRUE(tapRowShowing(895));
      EXPECT_EQ(host_->opened.back(), 895);
      EXPECT_EQ(host_->closes, 0);
      EXPECT_EQ(selectedInView(), std::vector<std::int64_t>{895});
      ASSERT_TRUE(tapRowShowing(895));
      EXPECT_EQ(host_->closes, 1);
      EXPECT_TRUE(selectedInView().empty());
    }
  }
}

// A change the rows were not told of: the selected place, out of view, comes
// back into view after a turn over another message. It is not shown selected,
// and a tap on it opens that message instead of closing the panel.
TEST_F(ListSelectionTest, AfterAChangeUnderTheRowsATurnSelectsTheOpenMessageNotItsOldPlace) {
  struct Case {
    const char* name;
    bool openLeaves;  // else the message above it leaves
  };
  const Case cases[] = {{"the message above the open one leaves", false}, {"the open message leaves", true}};
  for (const auto& kind : kListKinds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      TearDown();
      SetUp();
      build(kind.keepsOpenMessage, kTallList);
      const long row = firstRowBelowShortList();
      ASSERT_GT(row, 1);
      const std::int64_t open = listedAt(row);
      const std::int64_t above = listedAt(row - 1);
      const std::int64_t next = listedAt(row + 1);
      ASSERT_TRUE(tapRowShowing(open));
      ASSERT_EQ(host_->opened, std::vector<std::int64_t>{open});
      turnTo(kShortList);
      ASSERT_FALSE(rowShowing(open)) << "the open message's row left the view";
      adapter_->drop(c.openLeaves ? open : above);
      turnTo(kTallList);
      const std::vector<std::int64_t> expected =
          c.openLeaves ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{open};
      EXPECT_EQ(selectedInView(), expected);
      EXPECT_FALSE(rowShowing(c.openLeaves ? open : above)) << "the rows follow the list";
      ASSERT_TRUE(tapRowShowing(next));
      EXPECT_EQ(host_->opened.back(), next) << "the row opens the message it shows";
      EXPECT_EQ(host_->closes, 0);
      if (!c.openLeaves) {
        ASSERT_TRUE(tapRowShowing(open));
        EXPECT_EQ(host_->opened.back(), open);
        ASSERT_TRUE(tapRowShowing(open));
        EXPECT_EQ(host_->closes, 1) << "a second tap on the open message's row closes";
      }
    }
  }
}

}  // namespace
}  // namespace timeline_ui_test

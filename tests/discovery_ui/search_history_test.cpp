// The search history list over the account's real object store: filtered
// while typing with the typed word first, newest first, storing a searched
// word, deleting by button (the word the row shows), by swipe and all at
// once, the clear-all footer, picks and drags announced.
#include "DiscoveryUiTestSupport.h"

#include "discovery_ui/NRSearchHistoryDetailView.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/ui/Button.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TouchInjector.h"
#include "storage/NRUnityCacheManager.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Rect;
using pf::ui::IndexPath;
using Words = std::vector<std::string>;

class SearchHistoryTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
    start(pf::ui::kOrientationPortrait);
    view_ = host(NRSearchHistoryDetailView::initWithFrame(Rect(72, 120, 480, 600)));
    center().addObserver(this, NRSearchHistoryDetailView::kCleanNotification,
                         [this](const pf::core::Notification&) { ++cleans_; });
    center().addObserver(this, NRSearchHistoryDetailView::kDidSelectNotification,
                         [this](const pf::core::Notification& n) { picked_.push_back(n.object.string() ? *n.object.string() : std::string("<none>")); });
    center().addObserver(this, NRSearchHistoryDetailView::kDidScrollNotification,
                         [this](const pf::core::Notification&) { ++drags_; });
  }
  void TearDown() override {
    center().removeObserver(this);
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
    DiscoveryUiFixture::TearDown();
  }
  static pf::core::NotificationCenter& center() { return pf::core::NotificationCenter::defaultCenter(); }
  // Stores the words in order, one second apart (the last one newest).
  void store(const Words& words) {
    for (const auto& w : words) {
      advance(1);
      auto info = std::make_shared<NRSearchHistoryInfo>();
      info->setWord(w);
      view_->addRecent(info);
    }
  }
  Words rows() {
    auto table = view_->searchHistoryDetailTableView();
    table->reloadData();
    Words out;
    for (long r = 0; r < view_->numberOfRowsInSection(*table, 0); ++r) {
      auto cell = std::dynamic_pointer_cast<NRSearchHistoryDetailCell>(view_->cellForRowAtIndexPath(*table, IndexPath{0, r}));
      out.push_back(cell->searchHistoryTextLabel()->text() + (cell->deleteBtn()->isHidden() ? "*" : ""));
    }
    return out;
  }

  std::shared_ptr<NRSearchHistoryDetailView> view_;
  int cleans_ = 0;
  int drags_ = 0;
  Words picked_;
};

TEST_F(SearchHistoryTest, TypingFiltersWithTheTypedWordFirst) {
  store({"Apple", "pear", "apple pie", "京A车牌", "apple"});
  view_->updateWithWord(std::nullopt);
  EXPECT_EQ(rows(), (Words{"apple", "京A车牌", "apple pie", "pear", "Apple"}));
  EXPECT_EQ(view_->searchHistoryDetailTableView()->tableFooterView(), view_->footerView());
  // Capitals match lower case; the word stored exactly as typed shows once, first, in blue without a button.
  view_->updateWithWord(std::string("APPLE"));
  EXPECT_EQ(rows(), (Words{"APPLE*", "apple", "apple pie", "Apple"}));
  view_->updateWithWord(std::string("apple"));
  EXPECT_EQ(rows(), (Words{"apple*", "apple pie", "Apple"}));
  // Quote, percent and underscore match only themselves.
  store({"50%_off", "it's"});
  for (const auto& [typed, expected] : std::vector<std::pair<std::string, Words>>{
           {"%", {"%*", "50%_off"}}, {"_", {"_*", "50%_off"}}, {"'", {"'*", "it's"}}}) {
    view_->updateWithWord(typed);
    EXPECT_EQ(rows(), expected) << typed;
  }
  // Searching a stored word again moves it to the top.
  store({"pear"});
  view_->updateWithWord(std::string(""));
  EXPECT_EQ(rows().front(), "pear");
}

TEST_F(SearchHistoryTest, DeletingByButtonSwipeAndClearAll) {
  store({"one", "two", "three", "four"});
  view_->updateWithWord(std::string("o"));
  ASSERT_EQ(rows(), (Words{"o*", "four", "two", "one"}));
  auto table = view_->searchHistoryDetailTableView();
  // The typed-word row is never deletable.
  EXPECT_FALSE(view_->canEditRowAtIndexPath(*table, IndexPath{0, 0}));
  EXPECT_EQ(view_->editingStyleForRowAtIndexPath(*table, IndexPath{0, 0}), pf::ui::TableViewCellEditingStyle::None);
  EXPECT_TRUE(view_->canEditRowAtIndexPath(*table, IndexPath{0, 2}));
  // The button of the row showing "two" deletes "two", even with a stale row index.
  auto cell = std::dynamic_pointer_cast<NRSearchHistoryDetailCell>(view_->cellForRowAtIndexPath(*table, IndexPath{0, 2}));
  ASSERT_EQ(cell->searchHistoryTextLabel()->text(), "two");
  cell->setRowIndex(7);
  cell->deleteHistoryAction();
  EXPECT_EQ(cleans_, 1);
  EXPECT_EQ(rows(), (Words{"o*", "four", "one"}));
  // A word no longer listed deletes nothing.
  view_->deleteSearchHistoryByIndex(1, "two");
  EXPECT_EQ(cleans_, 1);
  // Swipe on the row of "four".
  view_->commitEditingStyle(*table, pf::ui::TableViewCellEditingStyle::Delete, IndexPath{0, 1});
  EXPECT_EQ(cleans_, 2);
  EXPECT_EQ(rows(), (Words{"o*", "one"}));
  view_->updateWithWord(std::nullopt);
  EXPECT_EQ(rows(), (Words{"three", "one"}));
  // The last entry deleted by its button takes the footer away.
  view_->deleteSearchHistoryByIndex(0, "three");
  EXPECT_EQ(table->tableFooterView(), view_->footerView());
  view_->deleteSearchHistoryByIndex(0, "one");
  EXPECT_EQ(table->tableFooterView(), nullptr);
  // Clear all.
  store({"x", "y"});
  view_->updateWithWord(std::nullopt);
  ASSERT_EQ(table->tableFooterView(), view_->footerView());
  view_->deleteAllBtn()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(table->tableFooterView(), nullptr);
  view_->updateWithWord(std::nullopt);
  EXPECT_TRUE(rows().empty()) << "gone from the store";
}

TEST_F(SearchHistoryTest, ATouchOnTheClearAllFooterClearsTheHistory) {
  store({"x", "y"});
  view_->updateWithWord(std::nullopt);
  auto table = view_->searchHistoryDetailTableView();
  table->reloadData();
  settle();
  ASSERT_EQ(table->tableFooterView(), view_->footerView());
  // A touch on the middle of the button's title, as a finger gives it.
  auto button = view_->deleteAllBtn();
  const auto label = button->titleLabel();
  const Rect b = label->bounds();
  const auto point = label->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr);
  pf::ui::TouchInjector touches(window_, clock_);
  touches.tap(point);
  settle();
  EXPECT_EQ(cleans_, 1);
  EXPECT_EQ(table->tableFooterView(), nullptr);
  EXPECT_TRUE(rows().empty());
}

TEST_F(SearchHistoryTest, PicksAndDragsAreAnnounced) {
  store({"天气", "电影"});
  view_->updateWithWord(std::string("天"));
  auto table = view_->searchHistoryDetailTableView();
  table->reloadData();
  settle();
  view_->didSelectRowAtIndexPath(*table, IndexPath{0, 0});
  view_->didSelectRowAtIndexPath(*table, IndexPath{0, 1});
  EXPECT_EQ(picked_, (Words{"天", "天气"}));
  view_->scrollViewWillBeginDragging(*table);
  EXPECT_EQ(drags_, 1);
}

}  // namespace
}  // namespace discovery_ui_test

// The receiver picker over the fans list from the loopback server: sections
// in code-point order with the recent contacts first and "最" in the index,
// the search's ordering, and a choice recorded as a recent contact and handed
// to the delegate.
#include "PmUiTestSupport.h"

#include "foundation/AccountRecords.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/SearchBar.h"
#include "pf/ui/SearchDisplayController.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TableView.h"
#include "private_messages_ui/NRPrivateMsgSelectedViewController.h"

namespace pmui_test {
namespace {

class RecordingChooser : public NRPrivateMsgSelectedViewControllerDelegate {
 public:
  void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) override {
    chosen.push_back(account->accountId().value_or(""));
  }
  std::vector<std::string> chosen;
};

using Picker = NRPrivateMsgSelectedViewController;

std::vector<std::string> keysOf(const Picker& picker) {
  std::vector<std::string> keys;
  for (auto& s : picker.sections()) keys.push_back(s.key);
  return keys;
}

std::vector<std::string> idsOf(const std::vector<Picker::Entry>& list) {
  std::vector<std::string> ids;
  for (auto& a : list) ids.push_back(a->accountId().value_or(""));
  return ids;
}

class ReceiverPicker : public PmUiFixture {
 protected:
  // The picker in a navigation controller, in a 320 x 480 box of the window.
  std::shared_ptr<Picker> show() {
    auto picker = Picker::privateSelectedViewController();
    nav_ = pf::ui::NavigationController::create(picker);
    nav_->view()->setFrame({100, 100, 320, 480});
    window_->addSubview(nav_->view());
    nav_->view()->layoutIfNeeded();
    advance(0.5);
    return picker;
  }
  std::shared_ptr<pf::ui::NavigationController> nav_;
};

TEST_F(ReceiverPicker, SectionsAreInCodePointOrderWithRecentContactsFirst) {
  start(1);
  loadFans();
  auto bare = Picker::privateSelectedViewController();
  // Without recent contacts: letters and digits in code-point order, no "最".
  EXPECT_EQ(keysOf(*bare), (std::vector<std::string>{"7", "a", "b", "l", "w", "z"}));
  bare->view();
  EXPECT_EQ(bare->sectionIndexTitlesForTableView(*bare->tableView()), keysOf(*bare));

  addRecentFan("wangwu", "王五");
  addRecentFan("bob", "Bob");
  auto picker = show();
  EXPECT_EQ(keysOf(*picker), (std::vector<std::string>{"最近联系人", "7", "a", "b", "l", "w", "z"}));
  EXPECT_EQ(idsOf(picker->sections()[0].rows), (std::vector<std::string>{"bob", "wangwu"}));
  const auto index = picker->sectionIndexTitlesForTableView(*picker->tableView());
  ASSERT_EQ(index.size(), 7u);
  EXPECT_EQ(index[0], "最");
  EXPECT_EQ(picker->title(), "好友列表");
  EXPECT_EQ(picker->tableView()->frame(), pf::gfx::Rect(0, 44, 320, 392));  // below the navigation bar
  writeWindow("picker_portrait.png");
}

TEST_F(ReceiverPicker, OrderKeysIsATotalOrder) {
  // Keys whose first bytes agree after cutting to 8 bits keep a strict order.
  std::vector<std::string> keys{"z", "最近联系人", "a", "#", "7", "张", "A"};
  Picker::orderSectionKeys(keys, true);
  EXPECT_EQ(keys, (std::vector<std::string>{"最近联系人", "#", "7", "A", "a", "z", "张"}));
  Picker::orderSectionKeys(keys, false);
  EXPECT_EQ(keys.back(), "最近联系人");
}

TEST_F(ReceiverPicker, SearchPutsPrefixHitsFirstAndSkipsRecentContacts) {
  start(1);
  fans_ = {{"bella", "小贝"}, {"abel", "阿贝"}, {"tom", "bel叔"}, {"kate", "凯特"}};
  loadFans();
  addRecentFan("bella", "小贝");
  auto picker = show();
  const struct {
    const char* text;
    std::vector<std::string> ids;
  } cases[] = {
      {"bel", {"tom", "bella", "abel"}},  // nickname prefix goes to the front
      {"BEL", {"tom", "bella", "abel"}},  // case does not count
      {"贝", {"bella", "abel"}},          // nickname hits, each put in front
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    picker->shouldReloadTableForSearchString(*picker->searchDisplayController(), c.text);
    EXPECT_EQ(idsOf(picker->searchResult()), c.ids) << c.text;
  }
}

TEST_F(ReceiverPicker, ChoosingARowRecordsTheContactAndTellsTheDelegate) {
  start(1);
  loadFans();
  auto picker = show();
  auto chooser = std::make_shared<RecordingChooser>();
  picker->setDelegate(chooser);
  // Section "l" holds lisi.
  const auto keys = keysOf(*picker);
  const long section = std::find(keys.begin(), keys.end(), "l") - keys.begin();
  auto table = picker->tableView();
  table->scrollToRowAtIndexPath({section, 0}, pf::ui::TableViewScrollPosition::Top, false);
  advance(0.1);
  const auto rect = table->rectForRowAtIndexPath({section, 0});
  touches_->tap(inWindow(*table, {150, rect.origin.y + 30}));
  advance(0.1);
  EXPECT_EQ(chooser->chosen, (std::vector<std::string>{"lisi"}));
  EXPECT_FALSE(table->indexPathForSelectedRow());
  auto recent = NRRelationChainManager::shareInstance()->fansManagerRecentContactList();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent.front()->accountId(), "lisi");
  // Search hits are chosen the same way.
  picker->shouldReloadTableForSearchString(*picker->searchDisplayController(), "zhao");
  picker->didSelectRowAtIndexPath(*picker->searchDisplayController()->searchResultsTableView(), {0, 0});
  EXPECT_EQ(chooser->chosen, (std::vector<std::string>{"lisi", "zhaoliu"}));
}

// The results of a search cover the whole list below the bar, also once the
// picker's box changed size (a turn): no row of the list stays live under
// them.
TEST_F(ReceiverPicker, SearchResultsCoverTheListAfterTheBoxChangedSize) {
  start(1);
  loadFans();
  auto picker = show();
  picker->searchBar()->textField()->becomeFirstResponder();
  picker->searchBar()->textField()->insertText("zhao");
  advance(0.5);
  auto display = picker->searchDisplayController();
  ASSERT_TRUE(display->isActive());
  auto results = display->searchResultsTableView();
  ASSERT_TRUE(results->superview());
  for (const pf::gfx::Rect box : {pf::gfx::Rect{100, 100, 320, 700}, pf::gfx::Rect{100, 100, 320, 300}}) {
    nav_->view()->setFrame(box);
    nav_->view()->layoutIfNeeded();
    advance(0.5);
    ASSERT_TRUE(display->isActive());
    EXPECT_EQ(results->frame(), picker->tableView()->frame()) << box.size.height;
  }
}

}  // namespace
}  // namespace pmui_test

// The search bar and its display controller: text changes, should-end and
// did-end editing, the return key, and a results table over the contents
// controller reloaded on each text and gone when the text is emptied.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

#include "pf/ui/SearchBar.h"
#include "pf/ui/SearchDisplayController.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"

using namespace pf::ui;

namespace {

// One object serves as bar delegate, display delegate and results data source, so a single set of
// counters and text logs covers the whole path from a typed character to a table reload.
class Listener : public SearchBarDelegate, public SearchDisplayDelegate, public TableViewDataSource {
 public:
  bool searchBarShouldEndEditing(SearchBar&) override {
    // Counted before the answer is given, so a refused attempt to end editing shows up here too,
    // while didEnd stays unchanged.
    ++shouldEnd;
    return allowEnd;
  }
  void searchBarTextDidEndEditing(SearchBar&) override { ++didEnd; }
  void searchBarTextDidChange(SearchBar&, const std::string& t) override { texts.push_back(t); }
  void searchBarSearchButtonClicked(SearchBar&) override { ++searched; }
  bool shouldReloadTableForSearchString(SearchDisplayController&, const std::string& t) override {
    // Logged before the decision: a refused string is still recorded as asked. Only the exact text
    // "skip" is refused, so "a" and "ab" both reload.
    asked.push_back(t);
    return t != "skip";
  }
  // Places the table directly below the 44-point bar; the test reads this frame back to prove that
  // the call took place.
  void willShowSearchResultsTableView(SearchDisplayController&, TableView& t) override { t.setFrame({0, 44, 320, 200}); }
  long numberOfRowsInSection(TableView&, long) override {
    // Stands in for a reload counter. One reload may ask for the row count more than once, so the
    // test compares before and after instead of expecting an exact number.
    ++rowQueries;
    return 3;
  }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) override {
    return std::make_shared<TableViewCell>(TableViewCellStyle::Default, "c");
  }
  int shouldEnd = 0, didEnd = 0, searched = 0, rowQueries = 0;
  bool allowEnd = true;
  std::vector<std::string> texts, asked;
};

using SearchDisplay = pf::ui::testing::UiTest;

TEST_F(SearchDisplay, TextChangesReloadTheResultsOverTheContents) {
  auto window = std::make_shared<Window>(pf::gfx::Rect{0, 0, 320, 480});
  auto contents = std::make_shared<ViewController>();
  ViewController::setRootViewController(window, contents);
  auto bar = SearchBar::create({0, 0, 320, 44});
  contents->view()->addSubview(bar);
  auto listener = std::make_shared<Listener>();
  bar->setDelegate(listener);
  bar->setReturnKeyType(ReturnKeyType::Done);
  EXPECT_EQ(bar->textField()->returnKeyType(), ReturnKeyType::Done);
  auto display = SearchDisplayController::create(bar, contents);
  display->setDelegate(listener);
  display->setSearchResultsDataSource(listener);

  EXPECT_TRUE(bar->textField()->becomeFirstResponder());
  bar->textField()->insertText("a");
  EXPECT_TRUE(display->isActive());
  auto table = display->searchResultsTableView();
  EXPECT_EQ(table->superview(), contents->view());
  EXPECT_EQ(table->frame(), pf::gfx::Rect(0, 44, 320, 200));
  // Lets pending layout run before the snapshot, so that its row queries are not mistaken for the
  // reload caused by "b".
  window->layoutIfNeeded();
  const int before = listener->rowQueries;
  bar->textField()->insertText("b");
  EXPECT_EQ(listener->texts, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(listener->asked, (std::vector<std::string>{"a", "ab"}));
  EXPECT_GT(listener->rowQueries, before);
  const int reloaded = listener->rowQueries;
  bar->setText("skip");
  EXPECT_EQ(listener->rowQueries, reloaded);  // the delegate said no reload

  // Should-end and did-end editing.
  listener->allowEnd = false;
  // The refusal leaves shouldEnd at 1 and didEnd at 0; the permitted attempt below brings them to
  // 2 and 1.
  EXPECT_FALSE(bar->textField()->resignFirstResponder());
  EXPECT_EQ(listener->didEnd, 0);
  listener->allowEnd = true;
  EXPECT_TRUE(bar->textField()->resignFirstResponder());
  EXPECT_EQ(listener->shouldEnd, 2);
  EXPECT_EQ(listener->didEnd, 1);

  // Editing has already ended, so this covers emptying the text from code, without a key press.
  bar->setText("");
  EXPECT_FALSE(display->isActive());
  EXPECT_FALSE(table->superview());
}

}  // namespace

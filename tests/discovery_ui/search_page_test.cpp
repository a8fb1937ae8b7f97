// The search page on the root page's left side (page type 5): at rest and
// while searching, the field's history and results of each type, Cancel,
// the keyword/topic switch, and keeping the typed word against the
// loopback command server (the kept look changes only when the server
// accepted). Pictures of the page in both orientations are written as
// artefacts and sampled.
#include "DiscoveryUiTestSupport.h"

#include <algorithm>

#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "discovery_ui/NRSearchHistoryDetailCell.h"
#include "discovery_ui/NRSearchHistoryDetailView.h"
#include "discovery_ui/NRSearchMainController.h"
#include "discovery_ui/NRSubscribeViewController.h"
#include "discovery_ui/NRSearchViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRAccountResultManager.h"
#include "logic/NRKeepSearchRecordManager.h"
#include "logic/NRMsgResultManager.h"
#include "logic/NRTopicResultManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "storage/NRUnityCacheManager.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

// Compares red, green and blue separately and ignores alpha. The default tolerance of 0.05 on the
// 0 to 1 scale is about 13 steps of 255, which leaves room for small drawing differences.
bool nearInSearchPage(Color a, Color b, double tolerance = 0.05) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Server answers are queued with enqueue() before the action that sends the command, and the sent
// commands are inspected afterwards. The search managers and the stored history are shared between
// tests, so both are cleared before and after each one.
class SearchPageTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    resetSearch();
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
  }
  void TearDown() override {
    // The observer goes first: the one in the keep test captures a local of the test body by
    // reference, and that local no longer exists when TearDown runs.
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    DiscoveryUiFixture::TearDown();
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
    resetSearch();
  }
  // Drops the shared managers, so results and kept words from an earlier search cannot show up in
  // the next one.
  static void resetSearch() {
    NRMsgResultManager::setSharedManager(nullptr);
    NRTopicResultManager::setSharedManager(nullptr);
    NRAccountResultManager::setSharedManager(nullptr);
    NRKeepSearchRecordManager::setSharedManager(nullptr);
  }
  void open(int orientation) {
    startRoot(orientation);
    major_->switchToPage(kNRPageTypeSearch, 0);
    settle();
  }
  // Looks the page up afresh on each call and gives null when the left side has no search page, so
  // open() has to come first.
  std::shared_ptr<NRSearchViewController> page() const {
    return std::dynamic_pointer_cast<NRSearchViewController>(major_->leftSideView()->msgView(kNRPageTypeSearch));
  }
  // The ASSERT leaves this helper and not the calling test, so a test that needs the search goes
  // on to check mainController() itself. The second of advance() lets the head view finish moving.
  void beginEditing() {
    ASSERT_TRUE(page()->searchField()->becomeFirstResponder());
    advance(1);
    settle();
  }
  // Inserts at the caret and does not replace what is there; tests that want a new word clear the
  // field first.
  void type(const std::string& text) {
    page()->searchField()->insertText(text);
    settle();
  }
  // The default is a touch released inside the button. The result type buttons are pressed with a
  // touch down event instead, which the callers pass.
  void press(const std::shared_ptr<pf::ui::Button>& b, unsigned events = pf::ui::kControlEventTouchUpInside) {
    b->sendActionsForControlEvents(events);
    settle();
  }
  // Builds a last page of topics, with hasNext 0. topicPage(4) gives ids 100 to 103 with 1200 to
  // 4800 messages; beyond six topics the names repeat.
  static AnswerPacket topicPage(int count) {
    AnswerPacket answer;
    std::vector<brisel::Topic> list;
    const char* names[] = {"春节回家", "年夜饭", "抢票攻略", "返乡见闻", "元宵灯会", "新年愿望"};
    for (int i = 0; i < count; ++i) {
      brisel::Topic t;
      t.topicId = 100 + i;
      t.text = names[i % 6];
      t.totalMessage = 1200 * (i + 1);
      list.push_back(t);
    }
    handler_test::putList(answer, "topicList", list);
    answer.body().set("hasNext", std::int8_t{0});
    return answer;
  }
  // Adds the account records to the messages under refAccList, so one answer carries both.
  AnswerPacket messagePage(int count) {
    AnswerPacket a = messagesAnswer(900, count, false);
    handler_test::putList(a, "refAccList", accounts());
    return a;
  }
};

TEST_F(SearchPageTest, RestSearchingAndCancel) {
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  ASSERT_TRUE(p) << "the left side builds the search page for type 5";
  EXPECT_FALSE(p->subscribeButton()->isEnabled());
  EXPECT_EQ(p->tabBar()->superview(), p->headView());
  // The controller for results and history does not exist at rest; it appears when editing begins.
  EXPECT_FALSE(p->mainController());

  beginEditing();
  auto main = p->mainController();
  ASSERT_TRUE(main);
  EXPECT_TRUE(p->isSearching());
  EXPECT_TRUE(p->subscribeButton()->isEnabled());
  EXPECT_FALSE(p->tabBar()->superview());
  // The head view gives up width while searching, 357 instead of the 462 it has at rest, and gets
  // it back after Cancel.
  EXPECT_EQ(p->headView()->frame(), Rect(9, 4, 357, 40));
  // The last subview is drawn on top, so this checks the drawing order.
  EXPECT_EQ(p->subviews().back(), p->headView()) << "the field stays above the type buttons";
  // The search area starts 93 below the top of the page and takes all the height that is left.
  EXPECT_EQ(main->frame(), Rect(0, 93, p->bounds().size.width, p->bounds().size.height - 93));

  // Return stores the word and searches messages; a type button searches it
  // again in its type.
  enqueue("searchMessage", CommandReply::answer(messagePage(6)));
  // The answer is already queued at this point, because the return key below sends the command.
  type("春运");
  EXPECT_TRUE(p->searchField()->returnKey());
  ASSERT_TRUE(waitIdle(main->shownList()));
  EXPECT_EQ(main->list(0)->timelineView()->numberOfRowsInSection(0), 6);
  enqueue("searchTopic", CommandReply::answer(topicPage(4)));
  // This press alone starts the topic search: the word is not typed again, and the command checked
  // below must carry it.
  press(p->resultTypeButton(1), pf::ui::kControlEventTouchDown);
  ASSERT_EQ(main->currentSearchType(), 1);
  ASSERT_TRUE(waitIdle(main->shownList()));
  EXPECT_EQ(main->list(1)->timelineView()->numberOfRowsInSection(0), 4);
  ASSERT_EQ(commandsNamed("searchTopic").size(), 1u);
  EXPECT_EQ(commandsNamed("searchTopic")[0].body->string("keyword"), "春运");

  // Cancel: back at rest, the next search starts with messages again.
  press(p->cancelButton());
  // The page has dropped its controller; the test's own pointer keeps the old one alive, so its
  // removal from the view tree can be checked.
  EXPECT_FALSE(p->mainController());
  EXPECT_FALSE(p->resultTypeHead());
  EXPECT_FALSE(main->superview());
  EXPECT_EQ(p->tabBar()->superview(), p->headView());
  EXPECT_EQ(p->searchField()->text(), "");
  EXPECT_FALSE(p->subscribeButton()->isEnabled());
  advance(1);
  EXPECT_EQ(p->headView()->frame(), Rect(9, 4, 462, 40));
  beginEditing();
  // The type was 1 when the search was cancelled. The new controller starts at 0, so the earlier
  // choice is not remembered.
  EXPECT_EQ(p->mainController()->currentSearchType(), 0);
}

TEST_F(SearchPageTest, AFieldBackgroundTapStartsEditingAndAHistoryScrollHidesTheKeyboard) {
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  // Right of the field, inside its rounded background.
  const Point inside = p->fieldBackground()->convertPointToView(Point{284, 20}, nullptr);
  // The tap lands beside the text field, so it is the background that has to pass the focus on to
  // the field.
  touches_->tap(inside);
  advance(1);
  settle();
  EXPECT_TRUE(p->searchField()->isFirstResponder());
  ASSERT_TRUE(p->mainController());
  EXPECT_FALSE(p->subscribeView()->superview()) << "the subscriptions page makes way for the search";

  // Scrolling the history while typing puts the keyboard away; the search stays.
  pf::core::NotificationCenter::defaultCenter().post(NRSearchHistoryDetailView::kDidScrollNotification);
  settle();
  // Keyboard focus and searching are separate states: the field loses the first, while the results
  // area stays until Cancel.
  EXPECT_FALSE(p->searchField()->isFirstResponder());
  EXPECT_TRUE(p->isSearching());
  // Without editing the notification changes nothing.
  pf::core::NotificationCenter::defaultCenter().post(NRSearchHistoryDetailView::kDidScrollNotification);
  EXPECT_TRUE(p->isSearching());
}

// The history as the search page shows it: the × of a row takes that row
// off the screen (the page reloads the list when told of the deletion), and
// 清空历史记录 stands centred under the rows, inside the list.
TEST_F(SearchPageTest, TheHistoryShowsWhatADeletionLeft) {
  open(pf::ui::kOrientationPortrait);
  // The words are stored before editing begins, a second apart, so their times differ and the
  // newest, "three", comes first.
  for (const char* word : {"one", "two", "three"}) {
    advance(1);
    auto info = std::make_shared<NRSearchHistoryInfo>();
    info->setWord(word);
    NRLogicService::shareService()->searchHistoryManagerAddRecent(info);
  }
  beginEditing();
  auto main = page()->mainController();
  ASSERT_TRUE(main);
  auto history = main->historyView();
  auto table = history->searchHistoryDetailTableView();
  // Reads the cells on the screen and not the data source, so a list that was never reloaded is
  // noticed. Layout is forced first to apply a pending reload, and the cells are sorted by their
  // top edge, so the result does not depend on the order of visibleCells().
  auto shown = [&] {
    table->window()->layoutIfNeeded();
    std::vector<std::string> words;
    auto cells = table->visibleCells();
    std::sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a->frame().minY() < b->frame().minY(); });
    for (auto& c : cells)
      if (auto row = std::dynamic_pointer_cast<NRSearchHistoryDetailCell>(c)) words.push_back(row->searchHistoryTextLabel()->text());
    return words;
  };
  ASSERT_EQ(shown(), (std::vector<std::string>{"three", "two", "one"}));

  auto footer = history->footerView();
  auto clearAll = history->deleteAllBtn();
  ASSERT_EQ(table->tableFooterView(), footer);
  EXPECT_NEAR(clearAll->frame().midX(), footer->bounds().midX(), 1);
  // The button's rectangle is converted to the table's coordinates first, because its own frame is
  // relative to the footer.
  EXPECT_TRUE(table->bounds().contains(clearAll->convertRectToView(clearAll->bounds(), table.get())));

  // The row is found by its text and not by its position, so the button pressed below belongs to
  // "two" whatever the order of the cells.
  std::shared_ptr<NRSearchHistoryDetailCell> two;
  for (auto& c : table->visibleCells())
    if (auto row = std::dynamic_pointer_cast<NRSearchHistoryDetailCell>(c); row && row->searchHistoryTextLabel()->text() == "two")
      two = row;
  ASSERT_TRUE(two);
  press(two->deleteBtn());
  EXPECT_EQ(shown(), (std::vector<std::string>{"three", "one"}));
}

// The bar is tested by itself, without the search page. The listener stays in a local pointer for
// the whole test.
TEST_F(SearchPageTest, TheTabBarSlidesItsHighlightAndTellsTheDelegate) {
  auto bar = NRSearchTabBar::initWithFrame(Rect(291, 5, 171, 40));
  struct Listener : NRSearchTabBarDelegate {
    std::vector<long> tags;
    void tabDidChanged(NRSearchTabBar&, long tag) override { tags.push_back(tag); }
  };
  auto listener = std::make_shared<Listener>();
  bar->setTabBarDelegate(listener);
  EXPECT_EQ(bar->currentTag(), NRSearchTabBar::kKeywordTag);
  bar->button(NRSearchTabBar::kTopicTag)->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(1);
  // The highlight is 89 wide in a bar of 171, so under the right button it starts at 171 - 89 =
  // 82.
  EXPECT_EQ(bar->highlight()->frame(), Rect(82, 0, 89, 40));
  EXPECT_EQ(bar->button(NRSearchTabBar::kTopicTag)->titleColorForState(pf::ui::kControlStateNormal), Color::white());
  bar->button(NRSearchTabBar::kKeywordTag)->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(1);
  EXPECT_EQ(bar->highlight()->frame(), Rect(0, 0, 89, 40));
  // Two presses give two calls in the order of the presses; the keyword tag selected at the start
  // is not announced.
  EXPECT_EQ(listener->tags, (std::vector<long>{NRSearchTabBar::kTopicTag, NRSearchTabBar::kKeywordTag}));
}

TEST_F(SearchPageTest, KeepingTheTypedWordFlipsOnlyOnSuccess) {
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  // Collects the posted results as pairs of word and kept state, so the checks can tell how many
  // were sent as well as what they said.
  std::vector<std::pair<std::string, bool>> posted;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRSearchViewController::kKeywordSubscribeResultNotification, [&](const pf::core::Notification& n) {
        // string() may give null when the value is not a string; the next line then records an
        // empty word and does not read through the pointer.
        const auto* word = n.userInfo[NRSearchViewController::kKeywordKey].string();
        posted.emplace_back(word ? *word : std::string(), n.userInfo[NRSearchViewController::kKeptKey].toBool());
      });
  beginEditing();
  // Blank text sends nothing.
  type("  ");
  press(p->subscribeButton());
  EXPECT_EQ(commandCount("keepSearchRecord"), 0u);
  // The two spaces have to go, or the next word would be inserted after them.
  page()->searchField()->clear();

  type("电影");
  // Refused: still not kept, the failure tip.
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket().ret(3)));
  press(p->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return tipText() == "操作失败"; }));
  EXPECT_FALSE(p->isSubscribeOrCancel());
  // Exactly one command in all: the blank press sent none and the refused one was not repeated.
  ASSERT_EQ(commandCount("keepSearchRecord"), 1u);
  // oprType 0 asks to keep the word and 1 to let it go. A missing field reads as -1 and fails the
  // check.
  EXPECT_EQ(commandsNamed("keepSearchRecord")[0].body->int8("oprType").value_or(-1), 0);

  // Accepted: kept, announced, the kept picture.
  advance(2);
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()));
  press(p->subscribeButton());
  // The state changes when the answer arrives and not at the press, so the event loop has to run
  // first.
  ASSERT_TRUE(pumpUntil([&] { return p->isSubscribeOrCancel(); }));
  // A single entry, which also proves that the refused attempt before it announced nothing.
  EXPECT_EQ(posted, (std::vector<std::pair<std::string, bool>>{{"电影", true}}));
  EXPECT_TRUE(pumpUntil([&] { return tipText() == text("str_subscribe_successful"); }));

  // Pressed again: un-kept.
  advance(2);
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()));
  press(p->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return !p->isSubscribeOrCancel(); }));
  // The same button now sends the opposite request, because the word was kept when it was pressed.
  EXPECT_EQ(commandsNamed("keepSearchRecord").back().body->int8("oprType").value_or(-1), 1);
  EXPECT_EQ(posted.back(), (std::pair<std::string, bool>{"电影", false}));

  // Typing clears the kept state.
  advance(2);
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()));
  press(p->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return p->isSubscribeOrCancel(); }));
  // The field now holds more than the word that was kept, so the kept look must go at once,
  // without a command or an answer.
  type("票");
  EXPECT_FALSE(p->isSubscribeOrCancel());
}

// The typed word let go in another program of the account: the ☆'s drop is
// answered "nothing to remove", reads as done, and the next tap keeps it.
TEST_F(SearchPageTest, AWordLetGoElsewhereIsLetGoAtTheFirstTap) {
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  beginEditing();
  type("电影");
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()));
  press(p->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return p->isSubscribeOrCancel(); }));

  advance(2);
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  press(p->subscribeButton());
  // The answer carries a return code other than success, yet the state flips as it does for an
  // accepted drop.
  ASSERT_TRUE(pumpUntil([&] { return !p->isSubscribeOrCancel(); }));
  EXPECT_TRUE(pumpUntil([&] { return tipText() == text("str_cancel_subscribe_success"); }));
  EXPECT_EQ(commandsNamed("keepSearchRecord").back().body->int8("oprType").value_or(-1), 1);

  advance(2);
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()));
  press(p->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return p->isSubscribeOrCancel(); }));
  // The last tap sends 0 again. Had the page still taken the word for kept, it would have sent a
  // second 1.
  EXPECT_EQ(commandsNamed("keepSearchRecord").back().body->int8("oprType").value_or(-1), 0);
}

TEST_F(SearchPageTest, PicturesInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const bool portrait = orientation == pf::ui::kOrientationPortrait;
    const std::string suffix = portrait ? "_portrait.png" : "_landscape.png";
    SCOPED_TRACE(suffix);
    // SetUp runs once for the whole test, so the second orientation needs its own clean managers
    // and empty history.
    resetSearch();
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
    open(orientation);
    auto p = page();
    ASSERT_TRUE(p);
    advance(1);
    settle();
    writeWindow("search_rest" + suffix);

    beginEditing();
    // Each return stores its word in the history. The field is cleared because typing appends, and
    // the second between words keeps their order clear.
    for (const char* w : {"春运", "春节晚会", "火车票", "电影"}) {
      type(w);
      p->searchField()->returnKey();
      settle();
      p->searchField()->clear();
      advance(1);
    }
    enqueue("searchMessage", CommandReply::answer(messagePage(8)));  // the returns above
    ASSERT_TRUE(p->searchField()->becomeFirstResponder());
    // The history is filtered while typing, so the picture has "春" first and then the stored words
    // that contain it, newest first: "春节晚会", "春运".
    type("春");
    advance(1);
    writeWindow("search_history" + suffix);

    enqueue("searchMessage", CommandReply::answer(messagePage(8)));
    p->searchField()->returnKey();
    auto main = p->mainController();
    ASSERT_TRUE(waitIdle(main->shownList()));
    advance(2);
    writeWindow("search_messages" + suffix);
    const std::string name = "search_messages" + suffix;
    // The check reads back the picture just written, so it covers the drawn result and not merely
    // the state of the button.
    auto picture = pf::gfx::decodeImageFile(artefact(name));
    ASSERT_TRUE(picture);
    // The selected type's bar under the messages button.
    auto msgBtn = p->resultTypeButton(0);
    // The point is given in the button's own coordinates and converted to the window, so the same
    // check holds in both orientations.
    const Point under = msgBtn->convertPointToView(Point{80, 35}, nullptr);
    EXPECT_TRUE(nearInSearchPage(pixelOf(*picture, under), Color::rgba(101 / 255.0, 154 / 255.0, 207 / 255.0, 1)));

    enqueue("searchTopic", CommandReply::answer(topicPage(6)));
    // The typed word stays in the field, so the topic and user pictures come from the same search
    // under other types.
    press(p->resultTypeButton(1), pf::ui::kControlEventTouchDown);
    ASSERT_TRUE(waitIdle(main->shownList()));
    advance(2);
    writeWindow("search_topics" + suffix);

    enqueue("searchAccount", CommandReply::answer(usersAnswer("accList", people(7))));
    press(p->resultTypeButton(2), pf::ui::kControlEventTouchDown);
    ASSERT_TRUE(waitIdle(main->shownList()));
    pumpFor(200);
    advance(2);
    writeWindow("search_users" + suffix);
    // Ends the search, so the page is back at rest before the next orientation begins.
    press(p->cancelButton());
    advance(1);
  }
}

}  // namespace
}  // namespace discovery_ui_test

// The subscriptions page inside the search page, against the loopback
// command server with the real managers: both item lists fetched whole, the
// current item's messages, bar subscribe and unsubscribe, a pick from the
// more list, a topic kept on the topic page, drag collapse and expand, an
// empty tab, and the search page taking the page away while searching.
// Pictures of the page in both orientations are written as artefacts.
#include "DiscoveryUiTestSupport.h"

#include <atomic>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "discovery_ui/NRSearchViewController.h"
#include "discovery_ui/NRSubscribeListMainView.h"
#include "discovery_ui/NRSubscribeViewController.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRAccountResultManager.h"
#include "logic/NRGetSearchRecordManager.h"
#include "logic/NRKeepSearchRecordManager.h"
#include "logic/NRKeepTopicManager.h"
#include "logic/NRMsgResultManager.h"
#include "logic/NRSubscribeManager.h"
#include "logic/NRTopicMsgListViewManager.h"
#include "logic/NRTopicResultManager.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ViewController.h"
#include "storage/NRUnityCacheManager.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTopicView.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

class SubscribePageTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    resetManagers();
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    DiscoveryUiFixture::TearDown();
    resetManagers();
    NRTopicMsgListViewManager::removeAllManagers();
  }
  static void resetManagers() {
    NRMsgResultManager::setSharedManager(nullptr);
    NRTopicResultManager::setSharedManager(nullptr);
    NRAccountResultManager::setSharedManager(nullptr);
    NRKeepSearchRecordManager::setSharedManager(nullptr);
    NRGetSearchRecordManager::setSharedManager(nullptr);
    NRSubscribeManager::setSharedManager(nullptr);
    NRKeepTopicManager::setSharedManager(nullptr);
  }

  // ---- Answers ----
  static AnswerPacket keptWords(const std::vector<std::string>& words, bool hasNext, std::int32_t lastPos) {
    AnswerPacket answer;
    std::vector<brisel::KeptRecordInf> records;
    for (const auto& w : words) {
      brisel::KeptRecordInf r;
      r.keyword = w;
      r.updtime = 1'700'000'000;
      records.push_back(r);
    }
    if (!records.empty()) handler_test::putList(answer, "keptRecordList", records);
    answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
    answer.body().set("lastPos", lastPos);
    return answer;
  }
  static AnswerPacket keptTopics(const std::vector<std::string>& names, std::int64_t firstId, std::int32_t total) {
    AnswerPacket answer;
    std::vector<brisel::Topic> list;
    for (std::size_t i = 0; i < names.size(); ++i) {
      brisel::Topic t;
      t.topicId = firstId + static_cast<std::int64_t>(i);
      t.text = names[i];
      t.time = 1'700'000'000 - static_cast<std::int32_t>(firstId + i);
      t.totalMessage = 300;
      list.push_back(t);
    }
    if (!list.empty()) handler_test::putList(answer, "topicList", list);
    answer.body().set("total", total);
    return answer;
  }
  AnswerPacket messagePage(std::int64_t from, int count) {
    AnswerPacket a = messagesAnswer(from, count, false);
    handler_test::putList(a, "refAccList", accounts());
    return a;
  }
  AnswerPacket topicMessages(std::int64_t from, int count, bool kept = true) {
    AnswerPacket a = messagesAnswer(from, count, false);
    a.body().set("isTopicExist", std::int8_t{1});
    a.body().set("isTopicKept", static_cast<std::int8_t>(kept ? 1 : 0));
    return a;
  }

  // ---- Page ----
  void open(int orientation) {
    startRoot(orientation);
    major_->switchToPage(kNRPageTypeSearch, 0);
    settle();
  }
  std::shared_ptr<NRSearchViewController> search() const {
    return std::dynamic_pointer_cast<NRSearchViewController>(major_->leftSideView()->msgView(kNRPageTypeSearch));
  }
  std::shared_ptr<NRSubscribeViewController> page() const { return search()->subscribeView(); }
  bool waitFor(const std::string& command, std::size_t count) {
    return pumpUntil([&] { return commandCount(command) >= count; });
  }
  void press(const std::shared_ptr<pf::ui::Button>& b) {
    b->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
    settle();
  }
  static std::vector<std::string> chips(const std::shared_ptr<NRKeptRecordView>& area) {
    std::vector<std::string> out;
    for (auto& chip : area->chips()) out.push_back(chip->titleLabel()->text());
    return out;
  }
  static std::string title(const NRSubscribeToolBar& bar) {
    return bar.subscribeButton()->titleForState(pf::ui::kControlStateNormal).value_or("");
  }
  long rows(std::int32_t type) { return page()->listView()->page(type)->timelineView()->numberOfRowsInSection(0); }
  void drag(bool up) {
    pf::core::Dictionary info;
    info[NRBasePageView::kNeedZoomInKey] = pf::core::Value(up);
    pf::core::NotificationCenter::defaultCenter().post(NRBasePageView::kDidEndDraggingNotification,
                                                       pf::core::Value(), pf::core::Value(std::move(info)));
    advance(1);
    settle();
  }
  // The keyword tab loaded in two pages, with messages for its first word.
  void openWithWords(int orientation) {
    enqueue("getSearchRecord", CommandReply::answer(keptWords({"春运", "电影", "火车票"}, true, 3)));
    enqueue("getSearchRecord", CommandReply::answer(keptWords({"世界杯", "天气"}, false, 5)));
    enqueue("searchMessage", CommandReply::answer(messagePage(600, 6)));
    open(orientation);
    ASSERT_TRUE(page());
    ASSERT_TRUE(pumpUntil([&] { return page()->keywordList().size() == 5; }));
    ASSERT_TRUE(waitIdle(page()->listView()->page(0)));
  }
  // Switches to the topics tab with two pages of topics on the server.
  void openTopics() {
    enqueue("getKeptTopicList", CommandReply::answer(keptTopics({"春节回家", "年夜饭", "抢票攻略"}, 10, 5)));
    enqueue("getKeptTopicList", CommandReply::answer(keptTopics({"元宵灯会", "新年愿望"}, 20, 5)));
    enqueue("getTopicMsgList", CommandReply::answer(topicMessages(700, 5)));
    search()->tabBar()->button(NRSearchTabBar::kTopicTag)->sendActionsForControlEvents(
        pf::ui::kControlEventTouchUpInside);
    ASSERT_TRUE(pumpUntil([&] { return page()->topicList().size() == 5; }));
    ASSERT_TRUE(waitIdle(page()->listView()->page(1)));
    advance(1);
    settle();
  }
};

TEST_F(SubscribePageTest, KeywordsArriveWholeAndTheFirstOnesMessagesAreListed) {
  openWithWords(pf::ui::kOrientationPortrait);
  auto p = page();
  EXPECT_EQ(p->frame(), Rect(0, 58, search()->bounds().size.width, 946));
  const auto asked = commandsNamed("getSearchRecord");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].body->int32("lastPos"), 3) << "the next page follows the cursor";

  auto main = p->mainView();
  EXPECT_EQ(chips(main->area(0)).front(), "春运");
  auto bar = main->toolBar(0);
  EXPECT_EQ(bar->superview(), main);
  EXPECT_EQ(bar->contentLabel()->text(), "春运");
  EXPECT_EQ(title(*bar), text("Search_SubscribeToolBar_Cancel_Subscribe_Btn"));
  const double areaHeight = main->area(0)->frame().size.height;
  EXPECT_EQ(main->frame(), Rect(0, 0, p->bounds().size.width, areaHeight + 5 + 50));
  EXPECT_EQ(bar->frame().origin.y, areaHeight + 5);
  EXPECT_EQ(p->listView()->frame(), Rect(0, areaHeight + 55, p->bounds().size.width, 946 - areaHeight - 55));
  ASSERT_EQ(commandsNamed("searchMessage").size(), 1u);
  EXPECT_EQ(commandsNamed("searchMessage")[0].body->string("keyword"), "春运");
  EXPECT_EQ(rows(0), 6);
  EXPECT_FALSE(p->listView()->waitToRefreshView());

  // A chip tapped: its messages.
  enqueue("searchMessage", CommandReply::answer(messagePage(800, 3)));
  auto chip = main->area(0)->chips()[1];
  touches_->tap(chip->convertPointToView(Point{20, 10}, nullptr));
  settle();
  EXPECT_EQ(bar->contentLabel()->text(), "电影");
  ASSERT_TRUE(pumpUntil([&] { return commandCount("searchMessage") == 2; }));
  EXPECT_EQ(commandsNamed("searchMessage")[1].body->string("keyword"), "电影");
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  EXPECT_EQ(rows(0), 3);
}

TEST_F(SubscribePageTest, BarUnsubscribesAndSubscribesOneRequestAtATime) {
  openWithWords(pf::ui::kOrientationPortrait);
  auto main = page()->mainView();
  auto bar = main->toolBar(0);
  const std::size_t searches = commandCount("searchMessage");

  // Unsubscribe: one request for two presses, the word stays in the bar with
  // the subscribe title, the area reloads without it, the messages stay.
  // The answer is held until the second press has been seen.
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"电影", "火车票", "世界杯", "天气"}, false, 4)));
  press(bar->subscribeButton());
  press(bar->subscribeButton());
  EXPECT_TRUE(bar->isProcessSubscribeRequest());
  ASSERT_TRUE(waitFor("keepSearchRecord", 1));
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !bar->isProcessSubscribeRequest(); }));
  ASSERT_EQ(commandCount("keepSearchRecord"), 1u);
  EXPECT_EQ(commandsNamed("keepSearchRecord")[0].body->string("keyword"), "春运");
  EXPECT_EQ(commandsNamed("keepSearchRecord")[0].body->int8("oprType").value_or(-1), 1);
  EXPECT_FALSE(bar->isContentSubscribe());
  EXPECT_EQ(title(*bar), text("Search_SubscribeToolBar_Subscribe_Btn"));
  ASSERT_TRUE(pumpUntil([&] { return page()->keywordList().size() == 4; }));
  settle();
  EXPECT_EQ(chips(main->area(0)).front(), "电影");
  EXPECT_EQ(bar->contentLabel()->text(), "春运");
  EXPECT_EQ(commandCount("searchMessage"), searches) << "the message list is left alone";

  // A refusal keeps the state and stops the spinner.
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket().ret(3)));
  press(bar->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return !bar->isProcessSubscribeRequest(); }));
  EXPECT_FALSE(bar->isContentSubscribe());
  EXPECT_FALSE(bar->waitingView()->superview());

  // Subscribe again: the cancel title returns.
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket()));
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"春运", "电影", "火车票", "世界杯", "天气"}, false, 5)));
  press(bar->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return bar->isContentSubscribe() && !bar->isProcessSubscribeRequest(); }));
  EXPECT_EQ(commandsNamed("keepSearchRecord").back().body->int8("oprType").value_or(-1), 0);
  EXPECT_EQ(title(*bar), text("Search_SubscribeToolBar_Cancel_Subscribe_Btn"));
  ASSERT_TRUE(pumpUntil([&] { return page()->keywordList().size() == 5; }));
}

TEST_F(SubscribePageTest, TopicsLoadOnFirstSwitchAndAPickNeverReadsAsUnsubscribe) {
  openWithWords(pf::ui::kOrientationLandscapeLeft);
  openTopics();
  auto p = page();
  auto main = p->mainView();
  EXPECT_EQ(main->type(), 1);
  EXPECT_EQ(commandCount("getKeptTopicList"), 2u) << "all pages";
  EXPECT_EQ(chips(main->area(1)).front(), "#春节回家#");
  EXPECT_FALSE(main->area(0)->superview());
  auto bar = main->toolBar(1);
  EXPECT_EQ(bar->superview(), main);
  EXPECT_FALSE(main->toolBar(0)->superview());
  EXPECT_EQ(bar->contentLabel()->text(), "春节回家");
  ASSERT_EQ(commandCount("getTopicMsgList"), 1u);
  EXPECT_EQ(commandsNamed("getTopicMsgList")[0].body->string("topicName"), "春节回家");
  EXPECT_EQ(p->listView()->shownPage(), p->listView()->page(1));
  EXPECT_EQ(rows(1), 5);

  // The opinion button opens the editor on the topic.
  std::vector<std::string> edits;
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Editor), [&](const NRScreenRequest& r) {
    edits.push_back(r.text.value_or(""));
    return std::make_shared<NRPlaceholderViewController>(r);
  });
  bar->opinionButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Editor), nullptr);
  EXPECT_EQ(edits, std::vector<std::string>{"#春节回家#"});

  // Later switches only swap the pages.
  search()->tabBar()->button(NRSearchTabBar::kKeywordTag)->sendActionsForControlEvents(
      pf::ui::kControlEventTouchUpInside);
  search()->tabBar()->button(NRSearchTabBar::kTopicTag)->sendActionsForControlEvents(
      pf::ui::kControlEventTouchUpInside);
  advance(1);
  settle();
  EXPECT_EQ(commandCount("getKeptTopicList"), 2u);
  EXPECT_EQ(main->type(), 1);

  // A topic chosen in the more list: kept at the front on the server (type
  // 2); the answer neither toggles the bar nor announces an unsubscribe.
  std::vector<bool> announced;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRTopicView::kTopicDidSubscribeNotification,
      [&](const pf::core::Notification& n) { announced.push_back(n.userInfo[NRTopicView::kSubscribedKey].toBool()); });
  ASSERT_FALSE(main->area(1)->moreRecordList().empty() && main->area(1)->chips().size() < 5);
  auto picked = p->topicList().back();
  enqueue("keepTopic", CommandReply::answer(AnswerPacket()));
  enqueue("getTopicMsgList", CommandReply::answer(topicMessages(900, 2)));
  main->didSelectedRecord(picked, 1);
  ASSERT_TRUE(waitFor("keepTopic", 1));
  const auto kept = commandsNamed("keepTopic")[0];
  EXPECT_EQ(kept.body->int8("keepType").value_or(-1), 2);
  EXPECT_EQ(kept.body->int64("topicId").value_or(0), 21);
  pumpFor(100);
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(bar->isContentSubscribe());
  EXPECT_EQ(bar->contentLabel()->text(), "新年愿望");
  ASSERT_TRUE(waitIdle(p->listView()->page(1)));
  EXPECT_EQ(commandsNamed("getTopicMsgList").back().body->string("topicName"), "新年愿望");

  // Unsubscribed from the bar: announced as not subscribed, the area reloads.
  enqueue("keepTopic", CommandReply::answer(AnswerPacket()));
  const std::size_t loads = commandCount("getKeptTopicList");
  bar->subscribeButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return !bar->isProcessSubscribeRequest(); }));
  EXPECT_EQ(commandsNamed("keepTopic").back().body->int8("keepType").value_or(-1), 1);
  EXPECT_EQ(announced, std::vector<bool>{false});
  EXPECT_FALSE(bar->isContentSubscribe()) << "its own announcement does not flip the bar back";
  EXPECT_TRUE(waitFor("getKeptTopicList", loads + 1));

  // Kept again on the topic page: the bar follows.
  pf::core::Dictionary info;
  info[NRTopicView::kTopicNameKey] = pf::core::Value(std::string("新年愿望"));
  info[NRTopicView::kTopicIdKey] = pf::core::Value(std::int64_t{21});
  info[NRTopicView::kSubscribedKey] = pf::core::Value(true);
  pf::core::NotificationCenter::defaultCenter().post(NRTopicView::kTopicDidSubscribeNotification, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
  EXPECT_TRUE(bar->isContentSubscribe());
}

// Topics let go in another program of the account. A pull on the messages of
// the bar's topic is answered "not kept": the strip reloads without it and
// the bar offers 订阅. The page's refresh (⟳) loads a list without the topic
// the bar shows as subscribed: the bar and the messages move to the list's
// first topic; when none is left, to none, beside 还没有订阅话题.
TEST_F(SubscribePageTest, ATopicLetGoElsewhereLeavesTheStripAndTheBar) {
  openWithWords(pf::ui::kOrientationLandscapeLeft);
  openTopics();
  auto p = page();
  auto main = p->mainView();
  auto bar = main->toolBar(1);
  ASSERT_EQ(bar->contentLabel()->text(), "春节回家");

  enqueue("getTopicMsgList", CommandReply::answer(topicMessages(820, 2, false)));
  enqueue("getKeptTopicList", CommandReply::answer(keptTopics({"年夜饭", "抢票攻略"}, 11, 2)));
  std::size_t lists = commandCount("getKeptTopicList");
  p->listView()->page(1)->startRefresh();
  ASSERT_TRUE(waitFor("getKeptTopicList", lists + 1));
  ASSERT_TRUE(pumpUntil([&] { return p->topicList().size() == 2; }));
  advance(1);
  settle();
  EXPECT_EQ(chips(main->area(1)), (std::vector<std::string>{"#年夜饭#", "#抢票攻略#"}));
  EXPECT_EQ(bar->contentLabel()->text(), "春节回家");
  EXPECT_FALSE(bar->isContentSubscribe());

  // 年夜饭 chosen, then let go elsewhere too: the ⟳ moves the bar on.
  enqueue("getTopicMsgList", CommandReply::answer(topicMessages(840, 2)));
  main->didSelectedRecord(p->topicList().front(), 0);
  ASSERT_TRUE(waitIdle(p->listView()->page(1)));
  ASSERT_TRUE(bar->isContentSubscribe());
  enqueue("getKeptTopicList", CommandReply::answer(keptTopics({"抢票攻略"}, 12, 1)));
  enqueue("getTopicMsgList", CommandReply::answer(topicMessages(800, 3)));
  const std::size_t loads = commandCount("getTopicMsgList");
  p->refresh();
  ASSERT_TRUE(pumpUntil([&] { return p->topicList().size() == 1; }));
  ASSERT_TRUE(waitFor("getTopicMsgList", loads + 1));
  ASSERT_TRUE(waitIdle(p->listView()->page(1)));
  EXPECT_EQ(chips(main->area(1)), (std::vector<std::string>{"#抢票攻略#"}));
  EXPECT_EQ(bar->contentLabel()->text(), "抢票攻略");
  EXPECT_TRUE(bar->isContentSubscribe());
  EXPECT_EQ(commandsNamed("getTopicMsgList").back().body->string("topicName"), "抢票攻略");
  EXPECT_EQ(rows(1), 3);

  enqueue("getKeptTopicList", CommandReply::answer(keptTopics({}, 0, 0)));
  p->refresh();
  ASSERT_TRUE(pumpUntil([&] { return p->topicList().empty(); }));
  advance(1);
  settle();
  EXPECT_TRUE(chips(main->area(1)).empty());
  EXPECT_EQ(bar->contentLabel()->text(), "");
  EXPECT_FALSE(bar->currentTopic());
  EXPECT_EQ(rows(1), 0);
}

// Keywords let go in another program of the account. A pull on the bar's
// word's messages asks the kept words again: the strip loses it and the bar
// offers 订阅. 取消订阅 on a word let go elsewhere is answered "nothing to
// remove" and done at the first tap. The page's refresh (⟳) loads a list
// without the word the bar shows as subscribed: the bar and the messages
// move to the list's first word; when none is left, the bar goes.
TEST_F(SubscribePageTest, AKeywordLetGoElsewhereLeavesTheStripAndTheBar) {
  openWithWords(pf::ui::kOrientationPortrait);
  auto p = page();
  auto main = p->mainView();
  auto bar = main->toolBar(0);
  ASSERT_EQ(bar->contentLabel()->text(), "春运");

  enqueue("searchMessage", CommandReply::answer(messagePage(610, 4)));
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"电影", "火车票", "世界杯", "天气"}, false, 4)));
  const std::size_t lists = commandCount("getSearchRecord");
  p->listView()->page(0)->startRefresh();
  ASSERT_TRUE(waitFor("getSearchRecord", lists + 1));
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 4; }));
  settle();
  EXPECT_EQ(chips(main->area(0)), (std::vector<std::string>{"电影", "火车票", "世界杯", "天气"}));
  EXPECT_EQ(bar->contentLabel()->text(), "春运");
  EXPECT_FALSE(bar->isContentSubscribe());
  EXPECT_EQ(rows(0), 4);

  // 电影 chosen, then let go elsewhere: the first 取消订阅 lets it go here.
  enqueue("searchMessage", CommandReply::answer(messagePage(800, 3)));
  main->didSelectedRecord(p->keywordList().front(), 0);
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  ASSERT_TRUE(bar->isContentSubscribe());
  enqueue("keepSearchRecord", CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"火车票", "世界杯", "天气"}, false, 3)));
  press(bar->subscribeButton());
  ASSERT_TRUE(pumpUntil([&] { return !bar->isProcessSubscribeRequest(); }));
  EXPECT_FALSE(bar->isContentSubscribe());
  EXPECT_EQ(title(*bar), text("Search_SubscribeToolBar_Subscribe_Btn"));
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 3; }));
  settle();
  EXPECT_EQ(chips(main->area(0)).front(), "火车票");

  // 火车票 chosen, let go elsewhere, then ⟳: the bar moves on.
  enqueue("searchMessage", CommandReply::answer(messagePage(840, 2)));
  main->didSelectedRecord(p->keywordList().front(), 0);
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  ASSERT_TRUE(bar->isContentSubscribe());
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"世界杯", "天气"}, false, 2)));
  enqueue("searchMessage", CommandReply::answer(messagePage(900, 5)));
  const std::size_t searches = commandCount("searchMessage");
  p->refresh();
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 2; }));
  ASSERT_TRUE(waitFor("searchMessage", searches + 1));
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  EXPECT_EQ(chips(main->area(0)), (std::vector<std::string>{"世界杯", "天气"}));
  EXPECT_EQ(bar->contentLabel()->text(), "世界杯");
  EXPECT_TRUE(bar->isContentSubscribe());
  EXPECT_EQ(commandsNamed("searchMessage").back().body->string("keyword"), "世界杯");
  EXPECT_EQ(rows(0), 5);

  enqueue("getSearchRecord", CommandReply::answer(keptWords({}, false, 0)));
  p->refresh();
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().empty(); }));
  advance(1);
  settle();
  EXPECT_TRUE(chips(main->area(0)).empty());
  EXPECT_FALSE(bar->currentWord());
  EXPECT_FALSE(bar->superview());
  // No word's messages stay listed under no bar.
  EXPECT_EQ(rows(0), 0);
}

// Keywords and topics subscribed in another program of the account: the
// page brought to the front again shows the service's subscriptions, the
// strip shown at once, the other one when its tab is next shown, and
// subscriptions covered by a search when the search is left.
TEST_F(SubscribePageTest, ThePageShownAgainShowsTheSubscriptionsMadeElsewhere) {
  enqueue("getSearchRecord", CommandReply::answer(keptWords({}, false, 0)));
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  auto main = p->mainView();
  ASSERT_TRUE(waitFor("getSearchRecord", 1));
  pumpFor(100);
  ASSERT_TRUE(p->keywordList().empty());
  ASSERT_TRUE(main->area(0)->noRecordLabel() && main->area(0)->noRecordLabel()->superview());

  // 春运 subscribed elsewhere; the page shown again.
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"春运"}, false, 1)));
  enqueue("searchMessage", CommandReply::answer(messagePage(600, 4)));
  search()->viewWillLoad();
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 1; }));
  ASSERT_TRUE(waitFor("searchMessage", 1));
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  advance(1);
  settle();
  EXPECT_EQ(chips(main->area(0)), (std::vector<std::string>{"春运"}));
  EXPECT_EQ(main->toolBar(0)->contentLabel()->text(), "春运");
  EXPECT_EQ(rows(0), 4);

  // On the topics: a topic subscribed elsewhere.
  openTopics();
  enqueue("getKeptTopicList",
          CommandReply::answer(keptTopics({"春节回家", "年夜饭", "抢票攻略", "元宵灯会", "新年愿望", "看花灯"}, 10, 6)));
  enqueue("getTopicMsgList", CommandReply::answer(topicMessages(720, 2)));
  search()->viewWillLoad();
  ASSERT_TRUE(pumpUntil([&] { return p->topicList().size() == 6; }));
  ASSERT_TRUE(waitIdle(p->listView()->page(1)));
  advance(1);
  settle();
  EXPECT_EQ(chips(main->area(1)).back(), "#看花灯#");

  // The keyword strip, not shown then, is asked again when its tab is.
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"春运", "电影"}, false, 2)));
  enqueue("searchMessage", CommandReply::answer(messagePage(640, 3)));
  const std::size_t words = commandCount("getSearchRecord");
  search()->tabBar()->button(NRSearchTabBar::kKeywordTag)->sendActionsForControlEvents(
      pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(waitFor("getSearchRecord", words + 1));
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 2; }));
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  advance(1);
  settle();
  EXPECT_EQ(chips(main->area(0)), (std::vector<std::string>{"春运", "电影"}));

  // Shown again while a search covers the subscriptions: asked when the
  // search is left.
  auto s = search();
  ASSERT_TRUE(s->searchField()->becomeFirstResponder());
  settle();
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"春运", "电影", "天气"}, false, 3)));
  enqueue("searchMessage", CommandReply::answer(messagePage(660, 2)));
  const std::size_t before = commandCount("getSearchRecord");
  s->viewWillLoad();
  pumpFor(100);
  EXPECT_EQ(commandCount("getSearchRecord"), before);
  s->cancelButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 3; }));
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  advance(1);
  settle();
  EXPECT_EQ(chips(main->area(0)), (std::vector<std::string>{"春运", "电影", "天气"}));
}

TEST_F(SubscribePageTest, DragsAndTheSameTabCollapseAndExpandTheArea) {
  openWithWords(pf::ui::kOrientationPortrait);
  auto p = page();
  auto main = p->mainView();
  const double backdrop = main->backdrop()->frame().size.height;
  const double full = main->frame().size.height;

  drag(true);
  EXPECT_TRUE(p->isSubcribeAreaZoomIn());
  EXPECT_EQ(main->frame().origin.y, -backdrop);
  EXPECT_EQ(p->listView()->frame().origin.y, 50) << "only the bar stays in sight";
  EXPECT_EQ(p->listView()->frame().size.height, 946 - 50);
  drag(true);
  EXPECT_EQ(main->frame().origin.y, -backdrop);
  drag(false);
  EXPECT_FALSE(p->isSubcribeAreaZoomIn());
  EXPECT_EQ(main->frame().origin.y, 0);
  EXPECT_EQ(p->listView()->frame().origin.y, full);

  // The shown tab tapped again toggles, animated in half a second.
  auto keywords = search()->tabBar()->button(NRSearchTabBar::kKeywordTag);
  keywords->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(0.25);
  const double halfway = main->presentationFrame().origin.y;
  EXPECT_LT(halfway, 0);
  EXPECT_GT(halfway, -backdrop);
  advance(0.5);
  EXPECT_EQ(main->frame().origin.y, -backdrop);
  keywords->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(1);
  EXPECT_EQ(main->frame().origin.y, 0);
}

TEST_F(SubscribePageTest, PushingTheMessageListUpCollapsesTheArea) {
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"春运", "电影"}, false, 2)));
  enqueue("searchMessage", CommandReply::answer(messagePage(600, 20)));
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 2; }));
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  ASSERT_EQ(rows(0), 20);
  const Point mid = p->listView()->convertPointToView(Point{240, 500}, nullptr);
  touches_->drag(mid, Point{mid.x, mid.y - 300}, 10, 0.3);
  advance(1);
  settle();
  EXPECT_TRUE(p->isSubcribeAreaZoomIn());
  EXPECT_EQ(p->listView()->frame().origin.y, 50);
  const Point again = p->listView()->convertPointToView(Point{240, 300}, nullptr);
  touches_->drag(again, Point{again.x, again.y + 120}, 10, 0.3);
  advance(1);
  settle();
  EXPECT_FALSE(p->isSubcribeAreaZoomIn());
  EXPECT_EQ(p->mainView()->frame().origin.y, 0);
}

// A keyword let go in another program while a search covers the
// subscriptions (the page stays in front all along): 取消 shows the
// service's strip, the bar and its messages on the first word left.
TEST_F(SubscribePageTest, AWordLetGoElsewhereDuringASearchIsGoneWhenItIsLeft) {
  openWithWords(pf::ui::kOrientationPortrait);
  auto s = search();
  auto p = page();
  auto main = p->mainView();
  auto bar = main->toolBar(0);
  ASSERT_EQ(bar->contentLabel()->text(), "春运");
  ASSERT_TRUE(bar->isContentSubscribe());
  ASSERT_TRUE(s->searchField()->becomeFirstResponder());
  settle();
  enqueue("getSearchRecord", CommandReply::answer(keptWords({"电影", "火车票", "世界杯", "天气"}, false, 4)));
  enqueue("searchMessage", CommandReply::answer(messagePage(900, 3)));
  const std::size_t searches = commandCount("searchMessage");
  s->cancelButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return p->keywordList().size() == 4; }));
  ASSERT_TRUE(waitFor("searchMessage", searches + 1));
  ASSERT_TRUE(waitIdle(p->listView()->page(0)));
  advance(1);
  settle();
  EXPECT_EQ(chips(main->area(0)), (std::vector<std::string>{"电影", "火车票", "世界杯", "天气"}));
  EXPECT_EQ(bar->contentLabel()->text(), "电影");
  EXPECT_TRUE(bar->isContentSubscribe());
  EXPECT_EQ(commandsNamed("searchMessage").back().body->string("keyword"), "电影");
  EXPECT_EQ(rows(0), 3);
}

TEST_F(SubscribePageTest, NoKeptWordLeavesTheBarAwayAndTheListCovered) {
  enqueue("getSearchRecord", CommandReply::answer(keptWords({}, false, 0)));
  open(pf::ui::kOrientationPortrait);
  auto p = page();
  ASSERT_TRUE(pumpUntil([&] { return commandCount("getSearchRecord") == 1; }));
  pumpFor(100);
  auto main = p->mainView();
  EXPECT_FALSE(main->toolBar(0)->superview());
  EXPECT_EQ(main->frame().size.height, main->area(0)->frame().size.height + 5);
  EXPECT_TRUE(main->area(0)->noRecordLabel() && main->area(0)->noRecordLabel()->superview());
  EXPECT_TRUE(p->listView()->waitToRefreshView());
  EXPECT_EQ(commandCount("searchMessage"), 0u);

  // A failed load counts as the end of the list too; refresh asks again.
  enqueue("getSearchRecord", CommandReply::answer(AnswerPacket().ret(5)));
  search()->startRefresh();
  EXPECT_TRUE(main->area(0)->gaugeView() && main->area(0)->gaugeView()->superview());
  ASSERT_TRUE(waitFor("getSearchRecord", 2));
  pumpFor(100);
  EXPECT_FALSE(main->area(0)->gaugeView() && main->area(0)->gaugeView()->superview());
  EXPECT_FALSE(main->toolBar(0)->superview());
}

// A strip whose read fails (the service away, or an error answer) says that
// the read failed, never that nothing is kept, and keeps the items it last
// had; ⟳ with the service back lists them.
TEST_F(SubscribePageTest, AFailedStripReadSaysItFailedAndKeepsWhatItHad) {
  struct Case {
    const char* name;
    int tab;
    bool dropped;
  };
  const Case cases[] = {{"keywords, service away", 0, true},
                        {"keywords, error answer", 0, false},
                        {"topics, service away", 1, true},
                        {"topics, error answer", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetManagers();
    NRTipsView::releaseSharedInstance();
    const std::string command = c.tab == 0 ? "getSearchRecord" : "getKeptTopicList";
    auto awayFlag = std::make_shared<std::atomic<bool>>(true);
    auto& away = *awayFlag;
    // Away, every command fails; an error answer fails only the strip's read.
    server_.setHandler([this, awayFlag, command, dropped = c.dropped](const CommandRecord& r) {
      if (*awayFlag && (dropped || r.functionName == command))
        return dropped ? CommandReply::dropped() : CommandReply::answer(AnswerPacket().ret(5));
      return reply(r);
    });
    if (c.tab == 1) enqueue("getSearchRecord", CommandReply::answer(keptWords({}, false, 0)));
    if (c.tab == 1) away = false;
    open(pf::ui::kOrientationPortrait);
    auto p = page();
    ASSERT_TRUE(p);
    auto area = p->mainView()->area(c.tab);
    if (c.tab == 1) {
      ASSERT_TRUE(pumpUntil([&] { return commandCount("getSearchRecord") >= 1; }));
      pumpFor(100);
      away = true;
      search()->tabBar()->button(NRSearchTabBar::kTopicTag)->sendActionsForControlEvents(
          pf::ui::kControlEventTouchUpInside);
    }
    const auto shown = [&] {
      auto label = area->noRecordLabel();
      return label && label->superview() ? label->text() : std::string("<none>");
    };
    ASSERT_TRUE(pumpUntil([&] { return commandCount(command) >= 1 && shown() != "<none>"; }));
    pumpFor(100);
    EXPECT_EQ(shown(), text("Load fail"));

    // Back: ⟳ lists the service's items.
    away = false;
    if (c.tab == 0) {
      enqueue(command, CommandReply::answer(keptWords({"春运", "电影"}, false, 2)));
      enqueue("searchMessage", CommandReply::answer(messagePage(600, 3)));
    } else {
      enqueue(command, CommandReply::answer(keptTopics({"春节回家", "年夜饭"}, 10, 2)));
      enqueue("getTopicMsgList", CommandReply::answer(topicMessages(700, 3)));
    }
    p->refresh();
    const auto count = [&] { return c.tab == 0 ? p->keywordList().size() : p->topicList().size(); };
    ASSERT_TRUE(pumpUntil([&] { return count() == 2; }));
    ASSERT_TRUE(waitIdle(p->listView()->page(c.tab)));
    const std::vector<std::string> items =
        c.tab == 0 ? std::vector<std::string>{"春运", "电影"} : std::vector<std::string>{"#春节回家#", "#年夜饭#"};
    EXPECT_EQ(chips(area), items);
    EXPECT_EQ(shown(), "<none>");

    // Away again: ⟳ keeps the items and says that the read failed.
    away = true;
    NRTipsView::releaseSharedInstance();
    const std::size_t reads = commandCount(command);
    p->refresh();
    ASSERT_TRUE(waitFor(command, reads + 1));
    ASSERT_TRUE(pumpUntil([&] { return !(area->gaugeView() && area->gaugeView()->superview()); }));
    ASSERT_TRUE(pumpUntil([&] { return tipText() != "<no tip>"; }));
    EXPECT_EQ(chips(area), items);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(shown(), "<none>");
    EXPECT_EQ(p->mainView()->toolBar(c.tab)->contentLabel()->text(), c.tab == 0 ? "春运" : "春节回家");
    if (!c.dropped) {
      EXPECT_EQ(tipText(), text("str_data_load_error"));
    }
    away = false;
    pumpFor(100);
    server_.setHandler([this](const CommandRecord& r) { return reply(r); });
  }
}

TEST_F(SubscribePageTest, SearchingTakesThePageAwayAndCancelBringsItBack) {
  openWithWords(pf::ui::kOrientationPortrait);
  auto s = search();
  auto p = page();
  ASSERT_TRUE(s->searchField()->becomeFirstResponder());
  settle();
  EXPECT_FALSE(p->superview());
  s->cancelButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(p->superview(), s);
  auto it = std::find(s->subviews().begin(), s->subviews().end(), p);
  auto head = std::find(s->subviews().begin(), s->subviews().end(), s->headView());
  EXPECT_LT(it, head) << "the page lies under the head";

  // Rotation gives it the landscape height.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  settle();
  EXPECT_EQ(p->frame().size.height, 690);
}

TEST_F(SubscribePageTest, PicturesInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const std::string suffix = orientation == pf::ui::kOrientationPortrait ? "_portrait.png" : "_landscape.png";
    SCOPED_TRACE(suffix);
    resetManagers();
    openWithWords(orientation);
    pumpFor(300);
    advance(2);
    writeWindow("subscribe_keywords" + suffix);
    auto picture = pf::gfx::decodeImageFile(artefact("subscribe_keywords" + suffix));
    ASSERT_TRUE(picture);
    // The selected chip (the bar's word) is blue, the next one is not.
    auto chipsShown = page()->mainView()->area(0)->chips();
    ASSERT_GE(chipsShown.size(), 2u);
    const Color selected = pixelOf(*picture, chipsShown[0]->convertPointToView(Point{6, 6}, nullptr));
    const Color plain = pixelOf(*picture, chipsShown[1]->convertPointToView(Point{6, 6}, nullptr));
    EXPECT_GT(selected.b - selected.r, 0.25);
    EXPECT_LT(std::abs(plain.b - plain.r), 0.1);
    openTopics();
    pumpFor(300);
    advance(2);
    writeWindow("subscribe_topics" + suffix);
    drag(true);
    advance(1);
    writeWindow("subscribe_collapsed" + suffix);
  }
}

}  // namespace
}  // namespace discovery_ui_test

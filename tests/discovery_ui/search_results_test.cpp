// The result area of the search page against the loopback command server:
// the history while typing, a returned word stored and searched, switching
// the result type (searching the text again without storing it, or showing
// the history for no text), the three lists' pages and failures, and taps
// on rows becoming tap payloads.
#include "DiscoveryUiTestSupport.h"

#include "app_shell/NRNullContentView.h"
#include "discovery_ui/NRSearchHistoryDetailView.h"
#include "discovery_ui/NRSearchMainController.h"
#include "discovery_ui/NRSearchUserAdapter.h"
#include "foundation/AccountRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRAccountResultManager.h"
#include "logic/NRMsgResultManager.h"
#include "logic/NRSearchHistoryManager.h"
#include "logic/NRTopicResultManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/IndexPath.h"
#include "storage/NRUnityCacheManager.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "pf/ui/Label.h"

namespace discovery_ui_test {
namespace {

using pf::gfx::Rect;

class SearchResultsTest : public DiscoveryUiFixture {
 protected:
  void SetUp() override {
    DiscoveryUiFixture::SetUp();
    resetSearch();
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
    start(pf::ui::kOrientationPortrait);
    pages_ = std::make_shared<RecordingPagesDelegate>();
    main_ = host(NRSearchMainController::initWithFrame(Rect(0, 93, 480, 911), pages_));
  }
  void TearDown() override {
    main_.reset();
    DiscoveryUiFixture::TearDown();
    NRUnityCacheManager::shareInstance()->deleteAllSearchHistory();
    resetSearch();
  }
  static void resetSearch() {
    NRMsgResultManager::setSharedManager(nullptr);
    NRTopicResultManager::setSharedManager(nullptr);
    NRAccountResultManager::setSharedManager(nullptr);
  }
  static AnswerPacket topicPage(std::int64_t from, int count, bool hasNext) {
    AnswerPacket answer;
    std::vector<brisel::Topic> list;
    for (int i = 0; i < count; ++i) {
      brisel::Topic t;
      t.topicId = from + i;
      t.text = "话题" + std::to_string(from + i);
      list.push_back(t);
    }
    handler_test::putList(answer, "topicList", list);
    answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
    return answer;
  }
  AnswerPacket messagePage(std::int64_t from, int count, bool hasNext) {
    AnswerPacket a = messagesAnswer(from, count, hasNext);
    handler_test::putList(a, "refAccList", accounts());
    return a;
  }
  // Each result type with its command and an answer of three rows.
  struct TypeAnswer {
    std::int32_t type;
    const char* command;
    CommandReply answer;
  };
  std::vector<TypeAnswer> threeRowsOfEachType() {
    return {{0, "searchMessage", CommandReply::answer(messagePage(300, 3, false))},
            {1, "searchTopic", CommandReply::answer(topicPage(1, 3, false))},
            {2, "searchAccount", CommandReply::answer(usersAnswer("accList", people(3)))}};
  }
  long rows(std::int32_t type) { return main_->list(type)->timelineView()->numberOfRowsInSection(0); }
  bool historyInFront() {
    auto h = main_->historyView();
    return h->superview() == main_ && main_->subviews().back() == h;
  }
  std::vector<std::string> history() {
    auto service = NRLogicService::shareService();
    service->searchHistoryManagerSetWord(std::nullopt);
    return service->searchHistoryManagerGetDataSource();
  }

  std::shared_ptr<RecordingPagesDelegate> pages_;
  std::shared_ptr<NRSearchMainController> main_;
};

TEST_F(SearchResultsTest, ReturnStoresAndSearchesAndTypeSwitchesSearchWithoutStoring) {
  main_->searchTextFieldBeginEditing("");
  EXPECT_TRUE(historyInFront());
  EXPECT_FALSE(main_->shownList());

  enqueue("searchMessage", CommandReply::answer(messagePage(500, 10, true)));
  main_->searchTextFieldShouldReturn("春运");
  ASSERT_TRUE(main_->shownList());
  ASSERT_TRUE(waitIdle(main_->shownList()));
  EXPECT_EQ(main_->currentSearchType(), 0);
  EXPECT_EQ(rows(0), 10);
  EXPECT_FALSE(main_->historyView()->superview()) << "the history leaves for the results";
  EXPECT_FALSE(main_->shownList()->isHidden());
  ASSERT_EQ(commandsNamed("searchMessage").size(), 1u);
  EXPECT_EQ(commandsNamed("searchMessage")[0].body->string("keyword"), "春运");
  EXPECT_EQ(history(), (std::vector<std::string>{"春运"}));

  // The next page of messages.
  enqueue("searchMessage", CommandReply::answer(messagePage(490, 4, false)));
  NRLogicService::shareService()->msgResultManagerGetMoreData();
  // Asked of the manager directly, so the page shows no loading state to wait
  // for: wait for the rows themselves.
  pumpUntil([&] { return rows(0) == 14; });
  EXPECT_EQ(rows(0), 14);

  // Topics: the same text searched in the new type, not stored again.
  enqueue("searchTopic", CommandReply::answer(topicPage(1, 3, false)));
  main_->switchSearchViewByViewType(1, "春运");
  ASSERT_EQ(main_->shownList(), main_->list(1));
  ASSERT_TRUE(waitIdle(main_->shownList()));
  EXPECT_EQ(rows(1), 3);
  EXPECT_FALSE(main_->list(0)->superview()) << "the old list leaves";
  EXPECT_EQ(main_->list(1)->nrDelegate()->getCellHeightWithIndex(0), 44);
  EXPECT_EQ(history(), (std::vector<std::string>{"春运"}));

  // The selected type again: nothing is asked.
  main_->switchSearchViewByViewType(1, "春运");
  settle();
  EXPECT_EQ(commandsNamed("searchTopic").size(), 1u);

  // Users with an empty field: the history in front, nothing searched.
  main_->switchSearchViewByViewType(2, "");
  settle();
  EXPECT_TRUE(historyInFront());
  EXPECT_TRUE(main_->list(2)->isHidden());
  EXPECT_EQ(commandsNamed("searchAccount").size(), 0u);

  // A history pick searches the word in the shown type.
  enqueue("searchAccount", CommandReply::answer(usersAnswer("accList", people(5))));
  main_->setSearchText("春运");
  main_->startRefresh();
  ASSERT_TRUE(waitIdle(main_->shownList()));
  EXPECT_EQ(rows(2), 5);
  EXPECT_EQ(main_->list(2)->nrDelegate()->getCellHeightWithIndex(0), 80);
  EXPECT_EQ(history(), (std::vector<std::string>{"春运"}));
}

TEST_F(SearchResultsTest, FailuresShowTheModalTipAndKeepTheRows) {
  for (const auto& c : threeRowsOfEachType()) {
    SCOPED_TRACE(c.command);
    enqueue(c.command, c.answer);
    main_->switchSearchViewByViewType(c.type, "旅行");
    ASSERT_TRUE(waitIdle(main_->shownList()));
    ASSERT_EQ(rows(c.type), 3);

    for (auto failure : {CommandReply::answer(AnswerPacket().ret(5)), CommandReply::dropped()}) {
      NRTipsView::releaseSharedInstance();
      for (int i = 0; i < 5; ++i) enqueue(c.command, failure);  // retries included
      main_->startRefresh();
      ASSERT_TRUE(waitIdle(main_->shownList()));
      EXPECT_EQ(tipText(), text("search_failed"));
      EXPECT_TRUE(NRTipsView::shareInstance()->isModal());
      EXPECT_TRUE(main_->shownList()->isRefreshFail());
      EXPECT_EQ(rows(c.type), 3) << "a failed refresh keeps the results on screen";
      advance(3);
    }
  }
}

// Another word searched: while its first page is awaited, the user list
// shows none of the last word's accounts (that search empties its list when
// it starts); the message and topic lists keep the last word's rows until the
// first page's answer replaces them.
TEST_F(SearchResultsTest, AnotherWordsUserSearchShowsNoneOfTheLastWordsAccountsWhileAwaited) {
  struct Case {
    std::int32_t type;
    const char* command;
    CommandReply first;
    CommandReply next;
    long rowsWhileAwaited;
  };
  const Case cases[] = {
      {0, "searchMessage", CommandReply::answer(messagePage(300, 3, false)),
       CommandReply::answer(messagePage(200, 2, false)), 3},
      {1, "searchTopic", CommandReply::answer(topicPage(1, 3, false)), CommandReply::answer(topicPage(9, 2, false)),
       3},
      {2, "searchAccount", CommandReply::answer(usersAnswer("accList", people(3))),
       CommandReply::answer(usersAnswer("accList", people(2))), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    enqueue(c.command, c.first);
    main_->switchSearchViewByViewType(c.type, "科技");
    ASSERT_TRUE(waitIdle(main_->shownList()));
    ASSERT_EQ(rows(c.type), 3);

    enqueue(c.command, c.next);
    main_->searchTextFieldShouldReturn("樱花");
    EXPECT_TRUE(main_->shownList()->isRefresh());
    EXPECT_EQ(rows(c.type), c.rowsWhileAwaited);
    ASSERT_TRUE(waitIdle(main_->shownList()));
    EXPECT_EQ(rows(c.type), 2);
  }
}

// A user search of another word empties its list and waits (a search that
// hangs): under the loading header nothing says the list was all loaded or
// found nothing; the answer brings the footer its rows call for.
TEST_F(SearchResultsTest, AnEmptiedListWaitingForItsAnswerSaysNothingBelowTheLoadingHeader) {
  enqueue("searchAccount", CommandReply::answer(usersAnswer("accList", people(3))));
  main_->switchSearchViewByViewType(2, "科技");
  auto page = main_->list(2);
  ASSERT_TRUE(waitIdle(page));
  ASSERT_EQ(rows(2), 3);
  const std::shared_ptr<pf::ui::View> finished = page->loadFinishCell();
  ASSERT_EQ(page->timelineView()->tableFooterView(), finished) << "three rows fit: all loaded";
  ASSERT_EQ(page->loadFinishCell()->label()->text(), text("Load finish"));
  advance(1);
  settle();

  const std::size_t before = commandsNamed("searchAccount").size();
  enqueue("searchAccount", CommandReply::stalled());
  main_->searchTextFieldShouldReturn("樱花");
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("searchAccount").size() == before + 1; }));
  for (int i = 0; i < 10; ++i) {
    advance(0.1);
    settle();
  }
  ASSERT_TRUE(page->isRefresh());
  ASSERT_EQ(rows(2), 0);
  const auto footer = page->timelineView()->tableFooterView();
  EXPECT_NE(footer, finished) << "已全部加载 under 正在加载";
  EXPECT_NE(footer, std::static_pointer_cast<pf::ui::View>(page->getNullContentView()))
      << "nothing found, while it is still looked for";

  enqueue("searchAccount", CommandReply::answer(usersAnswer("accList", people(2))));
  main_->searchTextFieldShouldReturn("科技");
  ASSERT_TRUE(waitIdle(page));
  ASSERT_EQ(rows(2), 2);
  EXPECT_EQ(page->timelineView()->tableFooterView(), finished);
  server_.release();
  settle();
}

TEST_F(SearchResultsTest, RowTapsBecomePayloadsAndEmptyResultsShowTheHint) {
  enqueue("searchTopic", CommandReply::answer(topicPage(70, 2, false)));
  main_->switchSearchViewByViewType(1, "猫");
  ASSERT_TRUE(waitIdle(main_->shownList()));
  main_->shownList()->nrDelegate()->didSelectRowAtIndexPath(1u);
  ASSERT_EQ(pages_->items.size(), 1u);
  auto topic = std::dynamic_pointer_cast<NRClickTopic>(pages_->items[0]);
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->topicData()->topicId(), 71);
  EXPECT_EQ(main_->shownList()->nrDelegate()->itemIdAtIndexPath(pf::ui::IndexPath{0, 1}), "71");
  EXPECT_FALSE(main_->shownList()->nrDelegate()->itemIdAtIndexPath(pf::ui::IndexPath{0, 2}));

  enqueue("searchAccount", CommandReply::answer(usersAnswer("accList", people(2))));
  main_->switchSearchViewByViewType(2, "猫");
  ASSERT_TRUE(waitIdle(main_->shownList()));
  main_->shownList()->nrDelegate()->didSelectRowAtIndexPath(0u);
  ASSERT_EQ(pages_->items.size(), 2u);
  auto user = std::dynamic_pointer_cast<NRClickUserInfo>(pages_->items[1]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->accountRecord()->accountId(), "user0");

  // No topics found: rows 0 high, the hint shown.
  enqueue("searchTopic", CommandReply::answer(topicPage(1, 0, false)));
  main_->switchSearchViewByViewType(1, "无结果");
  ASSERT_TRUE(waitIdle(main_->shownList()));
  EXPECT_EQ(main_->shownList()->nrDelegate()->getCellHeightWithIndex(0), 0);
  auto placeholder = std::dynamic_pointer_cast<NRNullContentView>(main_->shownList()->timelineView()->tableFooterView());
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->hintLabel()->text(), text("search_no_result"));
  // A tap on the empty list opens nothing.
  main_->shownList()->nrDelegate()->didSelectRowAtIndexPath(0u);
  EXPECT_EQ(pages_->items.size(), 2u);
}

// One text serves every result type: none of them may speak of accounts alone.
TEST_F(SearchResultsTest, EveryEmptyResultTypeSaysNothingWasFound) {
  struct Case {
    std::int32_t type;
    const char* command;
    AnswerPacket answer;
    const char* hint;
  };
  const Case cases[] = {
      {0, "searchMessage", messagePage(500, 0, false), "没有找到相关结果"},
      {1, "searchTopic", topicPage(1, 0, false), "没有找到相关结果"},
      {2, "searchAccount", usersAnswer("accList", people(0)), "没有找到相关结果"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    enqueue(c.command, CommandReply::answer(c.answer));
    main_->switchSearchViewByViewType(c.type, "无结果");
    ASSERT_EQ(main_->shownList(), main_->list(c.type));
    ASSERT_TRUE(waitIdle(main_->shownList()));
    EXPECT_EQ(rows(c.type), 0);
    auto placeholder =
        std::dynamic_pointer_cast<NRNullContentView>(main_->shownList()->timelineView()->tableFooterView());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->hintLabel()->text(), c.hint);
  }
}

// A search asked while the last one of the same list is still awaited (a
// service that hangs and goes on later) goes out at once in its place: the
// list shows its rows when the service answers, whatever became of the hung
// request.
TEST_F(SearchResultsTest, ASearchAskedWhileTheLastIsAwaitedGoesOutInItsPlace) {
  for (const auto& c : threeRowsOfEachType()) {
    SCOPED_TRACE(c.command);
    main_->switchSearchViewByViewType(c.type, "");
    const std::size_t before = commandsNamed(c.command).size();
    enqueue(c.command, CommandReply::stalled());
    main_->searchTextFieldShouldReturn("樱花");
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(c.command).size() == before + 1; }));
    ASSERT_TRUE(main_->shownList()->isRefresh());

    enqueue(c.command, c.answer);
    main_->searchTextFieldShouldReturn("科技");
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed(c.command).size() == before + 2; }))
        << "the new word is not asked while the last one hangs";
    EXPECT_EQ(commandsNamed(c.command).back().body->string("keyword"), "科技");
    ASSERT_TRUE(waitIdle(main_->shownList()));
    EXPECT_EQ(rows(c.type), 3);
    EXPECT_FALSE(main_->shownList()->isRefreshFail());
    server_.release();
    settle();
    EXPECT_EQ(rows(c.type), 3) << "the hung search's late end leaves the new rows";
  }
}

// A search that fails after its list was left for another type ends the
// loading of its own list, not of the one shown; back on its type, a second
// try shows the rows.
TEST_F(SearchResultsTest, AFailureEndsTheLoadingOfItsOwnListAndASecondTryWorks) {
  main_->switchSearchViewByViewType(2, "");
  enqueue("searchAccount", CommandReply::stalled());
  for (int i = 0; i < 4; ++i) enqueue("searchAccount", CommandReply::dropped());  // resends included
  main_->searchTextFieldShouldReturn("科技");
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("searchAccount").size() == 1; }));

  enqueue("searchTopic", CommandReply::answer(topicPage(1, 3, false)));
  main_->switchSearchViewByViewType(1, "科技");
  ASSERT_TRUE(waitIdle(main_->list(1)));
  ASSERT_EQ(rows(1), 3);
  ASSERT_TRUE(main_->list(2)->isRefresh());

  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !main_->list(2)->isRefresh(); })) << "the failed user search loads on";
  pumpFor(20);
  EXPECT_TRUE(main_->list(2)->isRefreshFail());
  EXPECT_FALSE(main_->list(1)->isRefreshFail()) << "the shown topics are marked by the users' failure";
  EXPECT_EQ(tipText(), text("search_failed"));

  {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    replies_["searchAccount"].clear();
  }
  enqueue("searchAccount", CommandReply::answer(usersAnswer("accList", people(2))));
  main_->switchSearchViewByViewType(2, "科技");
  ASSERT_TRUE(waitIdle(main_->shownList()));
  EXPECT_EQ(rows(2), 2);
  EXPECT_FALSE(main_->list(2)->isRefreshFail());
}

}  // namespace
}  // namespace discovery_ui_test

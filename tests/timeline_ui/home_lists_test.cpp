// The home page's lists against the loopback command server: cache, refresh,
// pull, load-more, hint, filters and groups, the sliding filter bar, unread
// counters, failures and the empty-list placeholder.
#include "TimelineUiTestSupport.h"

#include <functional>

#include "app_shell/NRLoadingDialog.h"
#include "app_shell/NRNullContentView.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRLoginManager.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "pf/core/Reachability.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/ViewController.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "storage/NRUnityCacheManager.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"
#include "timeline_ui/NRGroupNameViewController.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "timeline_ui/NRPullRefreshHeaderView.h"
#include "timeline_ui/NRTimeLineHeaderView.h"
#include "timeline_ui/NRTimelineHeaderSubClassView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;
using pf::gfx::Rect;

class HomeListsTest : public TimelineUiFixture {
 protected:
  std::shared_ptr<NRTimelineView> list() { return home()->curTimelineView(); }
  std::shared_ptr<NRBasePageView> page() { return list()->pageView(); }
  std::shared_ptr<pf::ui::TableView> table() { return page()->timelineView(); }
  std::string footerText() {
    auto footer = table()->tableFooterView();
    if (!footer) return "<none>";
    if (footer == page()->loadFinishCell()) return page()->loadFinishCell()->label()->text();
    if (footer == page()->getMoreCell()) return "getMore:" + page()->getMoreCell()->label()->text();
    if (std::dynamic_pointer_cast<NRNullContentView>(footer)) return "placeholder";
    return "<other>";
  }
  static std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }
  // The home list of 30 messages (so more may be loaded), refreshed. The
  // rows show a turn of the loop before the refresh ends (its header and
  // footer set): waited for too, or a loaded machine finds the refresh still
  // under way, which keeps a pull or a load-more from starting.
  void homeWith30() {
    script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(1000, 30))));
    startHome(pf::ui::kOrientationPortrait);
    ASSERT_TRUE(waitRows(list(), 30));
    ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
    advance(3);
  }
};

TEST_F(HomeListsTest, StoredListShowsWithoutRequestAndARefreshPutsNewRowsOnTop) {
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(500, 5))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitLoaded(list(), 5));
  caches_->saveMsgToLocalSync();
  home_->removeFromSuperview();
  home_.reset();
  NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
  const std::size_t before = listRequests().size();

  home_ = NRTimeLineRootViewController::initWithFrame(Rect(68, 20, 480, 1004), 2, pages_);
  window_->addSubview(home_);
  ASSERT_TRUE(waitRows(list(), 5));
  pumpFor(100);
  EXPECT_EQ(listRequests().size(), before) << "a stored list is shown without asking the server";

  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(510, 2))));
  home_->startRefresh();
  ASSERT_TRUE(waitRows(list(), 7));
  const auto sent = listRequests().back();
  EXPECT_EQ(sent.body->int8("navigation").value_or(-1), 0);
  auto adapter = list()->pageAdapter();
  EXPECT_EQ(adapter->getDataMsgRecordByIndex(0)->msgId(), 510);
  EXPECT_EQ(adapter->getDataMsgRecordByIndex(2)->msgId(), 500);
}

// A new run (or a new login) finds the stored list, which may lack the
// user's own posts of the last run: it is shown at once and refreshed once,
// so the new messages and those posts come on top; a list made again in the
// same login is not refreshed again.
TEST_F(HomeListsTest, AStoredListIsShownAtOnceAndRefreshedOncePerLogin) {
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(500, 5))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitRows(list(), 5));
  ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
  caches_->saveMsgToLocalSync();
  auto remake = [&] {
    home_->removeFromSuperview();
    home_.reset();
    NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
    home_ = NRTimeLineRootViewController::initWithFrame(Rect(68, 20, 480, 1004), 2, pages_);
    window_->addSubview(home_);
  };

  pf::core::NotificationCenter::defaultCenter().post(kNotificationForLogout);
  const std::size_t before = listRequests().size();
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(510, 2))));
  remake();
  // The stored rows before any answer, the refresh under way.
  EXPECT_EQ(table()->numberOfRowsInSection(0), 5);
  EXPECT_TRUE(page()->isRefresh());
  ASSERT_TRUE(waitRows(list(), 7));
  ASSERT_EQ(listRequests().size(), before + 1);
  EXPECT_EQ(listRequests().back().body->int8("navigation").value_or(-1), 0);
  EXPECT_EQ(list()->pageAdapter()->getDataMsgRecordByIndex(0)->msgId(), 510);
  ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));

  remake();
  ASSERT_TRUE(pumpUntil([&] { return table()->numberOfRowsInSection(0) >= 5; }));
  pumpFor(100);
  EXPECT_FALSE(page()->isRefresh());
  EXPECT_EQ(listRequests().size(), before + 1) << "refreshed once per login";
}

// A switch of account through the account list sends no login: the page
// caches are loaded again from what was stored when the account was left, so
// its home list is refreshed as after a login, each time the account comes
// back (here alice, then bob, then alice again).
TEST_F(HomeListsTest, EachSwitchOfAccountRefreshesTheHomeListOfTheAccountSwitchedTo) {
  for (const auto& entry : std::filesystem::directory_iterator(pf::core::Paths::documents(), ec_))
    if (entry.path().filename().string().rfind("bob_new.sqlite", 0) == 0) std::filesystem::remove(entry.path(), ec_);
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(500, 5))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitLoaded(list(), 5));
  // As the account list does: the lists are saved, the account changes, the
  // page caches are loaded from what is stored for it, the engines go.
  auto switchTo = [&](const std::string& id) {
    caches_->saveMsgToLocalSync();
    home_->removeFromSuperview();
    home_.reset();
    signIn(id);
    caches_->initCacheSystemForCurAccount(id);
    caches_->loadLocalMsgToCache();
    NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
    home_ = NRTimeLineRootViewController::initWithFrame(Rect(68, 20, 480, 1004), 2, pages_);
    window_->addSubview(home_);
  };

  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(800, 3))));
  switchTo("bob");
  ASSERT_TRUE(waitLoaded(list(), 3));
  EXPECT_EQ(list()->pageAdapter()->getDataMsgRecordByIndex(0)->msgId(), 800);

  const std::size_t before = listRequests().size();
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(510, 2))));
  switchTo("alice");
  // alice's stored rows at once, the refresh under way.
  EXPECT_EQ(table()->numberOfRowsInSection(0), 5);
  EXPECT_TRUE(page()->isRefresh());
  ASSERT_TRUE(waitLoaded(list(), 7));
  EXPECT_EQ(listRequests().size(), before + 1);
  EXPECT_EQ(list()->pageAdapter()->getDataMsgRecordByIndex(0)->msgId(), 510);
  EXPECT_EQ(list()->pageAdapter()->getDataMsgRecordByIndex(2)->msgId(), 500);
}

TEST_F(HomeListsTest, TheUsersNewPostComesOutOnTopAtTheTopOfTheListAndKeepsAReaderInPlaceBelow) {
  homeWith30();
  auto posted = [](std::int64_t id) {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(id);
    r->setType(1);
    r->setTime(1'800'000'000 + static_cast<std::int32_t>(id));
    r->setIsForged(1);
    r->setContent("刚发的微博 " + std::to_string(id));
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(std::string("alice"));
    account->setNickName(std::string("爱丽丝"));
    r->setAccount(account);
    return r;
  };
  auto firstVisibleRow = [&] {
    const auto rows = table()->indexPathsForVisibleRows();
    return rows.empty() ? -1L : static_cast<long>(rows.front().row);
  };
  // At the top of the list: the new post is the first row on screen.
  ASSERT_LE(table()->contentOffset().y, 0);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted(5000)));
  ASSERT_EQ(table()->numberOfRowsInSection(0), 31);
  EXPECT_LE(table()->contentOffset().y, 0);
  EXPECT_EQ(firstVisibleRow(), 0);

  // Scrolled down, the rows being read stay where they were.
  table()->setContentOffset(Point{0, 600}, false);
  const long reading = firstVisibleRow();
  ASSERT_GT(reading, 0);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted(5001)));
  ASSERT_EQ(table()->numberOfRowsInSection(0), 32);
  EXPECT_GT(table()->contentOffset().y, 600);
  EXPECT_EQ(firstVisibleRow(), reading + 1);
}

// The user's new face, saved in the profile editor, reaches the caches: the
// own post made in this run and the own messages of the list show it at once,
// other authors' rows keep theirs.
TEST_F(HomeListsTest, TheUsersNewFaceShowsAtOnceOnTheOwnRows) {
  homeWith30();
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(5100);
  posted->setType(1);
  posted->setTime(1'800'005'100);
  posted->setIsForged(1);
  posted->setContent("刚发的微博，换头像前");
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("Alice"));
  account->setNickName(std::string("爱丽丝"));
  account->setFaceUrl(pictureUrl("/face/alice"));
  posted->setAccount(account);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted));
  ASSERT_EQ(table()->numberOfRowsInSection(0), 31);
  pumpFor(50);
  auto faceOf = [&](long row) {
    auto cell = std::dynamic_pointer_cast<BaseTimelineCell>(table()->cellForRowAtIndexPath(pf::ui::IndexPath{0, row}));
    return cell && cell->faceIconUrl() ? *cell->faceIconUrl() : std::string("<none>");
  };
  ASSERT_EQ(faceOf(0), pictureUrl("/face/alice"));
  const std::string other = faceOf(1);
  const std::size_t fetched = pictureRequestCount("/face/alice-2");

  const std::string fresh = pictureUrl("/face/alice-2");
  EXPECT_TRUE(NRUnityCacheManager::shareInstance()->takeFaceOfAccount("alice", fresh));
  // The save step's one notice, once every list took the face.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForCachedAccountFaceChanged,
                                                     pf::core::Value(std::string("alice")));
  pumpFor(50);
  EXPECT_EQ(faceOf(0), fresh);
  EXPECT_EQ(list()->pageAdapter()->getDataMsgRecordByIndex(0)->account()->nickName(), std::string("爱丽丝"));
  EXPECT_EQ(faceOf(1), other);
  EXPECT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/alice-2") > fetched; }));
  // Nothing held with another face: nothing taken.
  EXPECT_FALSE(NRUnityCacheManager::shareInstance()->takeFaceOfAccount("alice", fresh));
}

// A message's comment count that changed in the caches shows on its row: a
// grown count, and a count on a row that had none. The count comes the way a
// comment page's answer brings it (the command handlers' cache services) and
// through the cache facade.
TEST_F(HomeListsTest, ARowShowsItsMessagesNewCommentCount) {
  homeWith30();
  auto adapter = list()->pageAdapter();
  struct Case {
    int row;
    int before;  // the count the row shows first
    bool throughHandlerServices;
  };
  for (const Case c : {Case{1, 1, true}, Case{3, 0, true}, Case{2, 1, false}, Case{4, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << (c.throughHandlerServices ? ", handler services" : ", facade"));
    auto record = adapter->getDataMsgRecordByIndex(static_cast<unsigned>(c.row));
    ASSERT_TRUE(record);
    const std::int64_t id = record->msgId();
    auto setCount = [&](int n) {
      if (c.throughHandlerServices)
        handlerCacheServices()->updateForwardTimes(id, record->msgType(), n, std::nullopt);
      else
        caches_->updateForwardTimes(id, record->msgType(), n, std::nullopt);
    };
    const int before = c.before;
    setCount(before);
    pumpFor(50);
    ASSERT_TRUE(adapter->layoutCache()->cellLayoutForMsgId(id));
    EXPECT_EQ(adapter->layoutCache()->cellLayoutForMsgId(id)->refTimesRect().isEmpty(), before == 0);

    setCount(before + 1);
    pumpFor(50);
    auto layout = adapter->layoutCache()->cellLayoutForMsgId(id);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->dataMsgRecord()->forwardTimes(), before + 1);
    EXPECT_FALSE(layout->refTimesRect().isEmpty());
    // The row on screen draws the count.
    auto cell = table()->cellForRowAtIndexPath(pf::ui::IndexPath{0, c.row});
    ASSERT_TRUE(cell);
    bool drawn = false;
    std::function<void(const pf::ui::View&)> find = [&](const pf::ui::View& v) {
      if (auto label = dynamic_cast<const pf::ui::Label*>(&v); label && label->text() == std::to_string(before + 1))
        drawn = true;
      for (const auto& sub : v.subviews()) find(*sub);
    };
    find(*cell);
    EXPECT_TRUE(drawn);
  }
  writeWindow("home_comment_counts_portrait.png");
}

// A row shows its message as the list holds it now, not as it was first laid
// out: a count that a comment page brings for the user's own post while it is
// still the one put on top in this run; that post taken from a refresh, then
// a refresh after the user changed the face (the row shows the new face), and
// another row whose comment count that answer changed.
TEST_F(HomeListsTest, RowsFollowTheirMessagesAfterACommentPageAndARefresh) {
  homeWith30();
  auto adapter = list()->pageAdapter();
  auto drawsCount = [&](int row, int count) {
    auto cell = table()->cellForRowAtIndexPath(pf::ui::IndexPath{0, row});
    if (!cell) return false;
    bool drawn = false;
    std::function<void(const pf::ui::View&)> find = [&](const pf::ui::View& v) {
      if (auto label = dynamic_cast<const pf::ui::Label*>(&v); label && label->text() == std::to_string(count))
        drawn = true;
      for (const auto& sub : v.subviews()) find(*sub);
    };
    find(*cell);
    return drawn;
  };
  auto layoutOf = [&](std::int64_t id) { return adapter->layoutCache()->cellLayoutForMsgId(id); };

  // The own post put on top.
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(1100);
  posted->setType(1);
  posted->setTime(timeOf(1100));
  posted->setIsForged(1);
  posted->setContent("刚发的微博");
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("alice"));
  account->setNickName(std::string("爱丽丝"));
  account->setFaceUrl(pictureUrl("/face/alice"));
  posted->setAccount(account);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted));
  ASSERT_EQ(table()->numberOfRowsInSection(0), 31);
  pumpFor(50);
  ASSERT_TRUE(layoutOf(1100));

  // A comment page answers for it while it is still the posted one.
  handlerCacheServices()->updateForwardTimes(1100, 0, 1, std::nullopt);
  pumpFor(50);
  ASSERT_TRUE(layoutOf(1100));
  EXPECT_FALSE(layoutOf(1100)->refTimesRect().isEmpty()) << "the own post's row shows no count";
  EXPECT_TRUE(drawsCount(0, 1));

  auto refresh = [&](const AnswerPacket& answer) {
    script({0, 0, 0, 0}, CommandReply::answer(answer));
    const std::size_t sent = listRequests().size();
    home_->startRefresh();
    ASSERT_TRUE(pumpUntil([&] { return listRequests().size() > sent && !page()->isRefresh(); }));
    pumpFor(50);
  };
  // A refresh lists it.
  auto messages = plainMessages(1000, 30);
  WireMessage own;
  own.id = 1100;
  own.content = "刚发的微博";
  own.forwardTimes = 1;
  messages.insert(messages.begin(), own);
  refresh(pageOf(messages));
  ASSERT_EQ(adapter->getDataMsgRecordByIndex(0)->msgId(), 1100);

  // The face changed, and three comments on the third row's message.
  const std::int64_t commented = messages[2].id;
  messages[2].forwardTimes = 3;
  AnswerPacket answer = pageOf(messages);
  auto people = accounts();
  people[0].faceUrl = pictureUrl("/face/alice-after");
  handler_test::putList(answer, "refAccountList", people);
  refresh(answer);
  ASSERT_EQ(adapter->getDataMsgRecordByIndex(0)->msgId(), 1100);
  ASSERT_TRUE(layoutOf(1100));
  EXPECT_EQ(layoutOf(1100)->dataMsgRecord()->account()->faceUrl(), pictureUrl("/face/alice-after"));
  EXPECT_TRUE(drawsCount(0, 1));
  ASSERT_EQ(adapter->getDataMsgRecordByIndex(2)->msgId(), commented);
  ASSERT_TRUE(layoutOf(commented));
  EXPECT_EQ(layoutOf(commented)->dataMsgRecord()->forwardTimes(), 3);
  EXPECT_TRUE(drawsCount(2, 3));
}

TEST_F(HomeListsTest, PullRefreshesOnlyBeyondTheThreshold) {
  homeWith30();
  auto header = page()->refreshHeaderView();
  ASSERT_TRUE(header);
  struct Case {
    double releaseAt;
    bool refreshes;
  };
  for (const Case& c : {Case{-78.0, false}, Case{-78.5, true}, Case{-40, false}, Case{-120, true}}) {
    SCOPED_TRACE(c.releaseAt);
    script({0, 0, 0, 0}, CommandReply::answer(pageOf({})));
    const std::size_t before = listRequests().size();
    page()->scrollViewWillBeginDragging(*table());
    EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Pulling);
    table()->setContentOffset(Point{0, c.releaseAt}, false);
    page()->scrollViewDidEndDragging(*table(), false);
    EXPECT_EQ(page()->isRefresh(), c.refreshes);
    EXPECT_EQ(header->state() == NRPullRefreshHeaderView::State::Loading, c.refreshes);
    if (c.refreshes) {
      ASSERT_TRUE(waitListRequests(before + 1));
      ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
      advance(1);  // the header's reset
      EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Normal);
    } else {
      pumpFor(50);
      EXPECT_EQ(listRequests().size(), before);
    }
    table()->setContentOffset(Point{0, 0}, false);
    advance(1);
  }
}

TEST_F(HomeListsTest, DraggingSwitchesTheHeaderAtTheTruncatedOffsets) {
  homeWith30();
  auto header = page()->refreshHeaderView();
  header->setState(NRPullRefreshHeaderView::State::Normal);
  // A real drag: the header shows "release" once pulled past 79 points.
  const Point from = home_->convertPointToView(Point{240, 200}, nullptr);
  const int id = touches_->down(from);
  for (int step = 1; step <= 12; ++step) touches_->move(id, Point{from.x, from.y + 20.0 * step});
  EXPECT_TRUE(table()->isDragging());
  EXPECT_LT(table()->contentOffset().y, -79);
  EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Pulling);
  writeWindow("home_pulled_portrait.png");
  // Back inside the pull zone: normal again.
  table()->setContentOffset(Point{0, -77}, false);
  EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Normal);
  table()->setContentOffset(Point{0, -78}, false);
  EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Normal);
  table()->setContentOffset(Point{0, -79.9}, false);
  EXPECT_EQ(header->state(), NRPullRefreshHeaderView::State::Pulling);
  touches_->up(id);
  ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
  advance(2);
}

TEST_F(HomeListsTest, TheBottomLoadsMoreAndTheFooterFollows) {
  homeWith30();
  EXPECT_EQ(footerText(), "getMore:" + text("获取更多"));
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(970, 10), {}, 0)));
  const std::size_t before = listRequests().size();
  const double bottom = table()->contentSize().height - table()->frame().size.height + 10;
  table()->setContentOffset(Point{0, bottom}, false);
  EXPECT_TRUE(page()->isGetMore());
  EXPECT_EQ(footerText(), "getMore:" + text("载入中..."));
  ASSERT_TRUE(waitRows(list(), 40));
  // The rows are in the shared list (and shown by any reload) before the
  // page hears that its page arrived.
  ASSERT_TRUE(pumpUntil([&] { return !page()->isGetMore(); }));
  const auto sent = listRequests()[before];
  EXPECT_EQ(sent.body->int8("navigation").value_or(-1), 1);
  EXPECT_EQ(sent.body->int64("refMsgId").value_or(0), 971);
  EXPECT_FALSE(page()->isGetMore());
  EXPECT_FALSE(page()->isHasMore());
  EXPECT_EQ(footerText(), text("Load finish"));
}

TEST_F(HomeListsTest, AListWhoseRowsAllFitSaysItIsAllLoadedAfterItsRefresh) {
  // No scroll comes to such a list: its footer says so when the refresh ends
  // (a refresh always reports that more may come).
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(4000, 3))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitRows(list(), 3));
  ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
  advance(2);
  EXPECT_LT(table()->contentSize().height, table()->frame().size.height);
  EXPECT_EQ(footerText(), text("Load finish"));
}

TEST_F(HomeListsTest, TheResultHintSlidesInAndOut) {
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(3000, 3))));
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(pumpUntil([&] { return page()->loadingDialog() != nullptr; }));
  auto dialog = page()->loadingDialog();
  EXPECT_EQ(dialog->titleLabel()->text(), "有3条新微博");
  advance(0.45);
  const double half = dialog->presentationFrame().origin.y;
  EXPECT_GT(half, -27);
  EXPECT_LT(half, -1);
  advance(0.5);
  EXPECT_NEAR(dialog->presentationFrame().origin.y, 0, 0.01);
  advance(0.5);
  EXPECT_NEAR(dialog->presentationFrame().origin.y, 0, 0.01) << "held for 0.6 s";
  advance(1.0);
  EXPECT_NEAR(dialog->presentationFrame().origin.y, -28, 0.01) << "slid back above the page";
}

// In the shell the list page keeps its width through a turn (only its
// height changes), so a strip shown when the window turns, sliding down,
// held or sliding back, stays in the middle of the page and slides away
// when it would have.
TEST_F(HomeListsTest, TheResultHintStaysInTheMiddleOfThePageThroughATurn) {
  script({0, 0, 0, 0}, CommandReply::answer(pageOf(plainMessages(3000, 3))));
  startRoot(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(home());
  ASSERT_TRUE(pumpUntil([&] { return page()->loadingDialog() != nullptr; }));
  auto dialog = page()->loadingDialog();
  advance(3);
  const double middle = (page()->frame().size.width - NRBasePageView::kHintWidth) / 2;
  struct Case {
    const char* name;
    double turnAfter;  // seconds after the strip starts to slide down
    int turnTo;
  };
  const Case cases[] = {
      {"sliding down, to landscape", 0.3, pf::ui::kOrientationLandscapeLeft},
      {"held, to portrait", 1.2, pf::ui::kOrientationPortrait},
      {"sliding back, to landscape", 1.8, pf::ui::kOrientationLandscapeRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page()->showLoadingResultView("有3条新微博", NRLoadingDialog::kStateSuccess);
    advance(c.turnAfter);
    const double y = dialog->presentationFrame().origin.y;
    ASSERT_GT(y, -28);
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(c.turnTo, 0));
    settle();
    EXPECT_EQ(page()->frame().size.width, 480);
    EXPECT_NEAR(dialog->presentationFrame().origin.x, middle, 0.01);
    EXPECT_NEAR(dialog->presentationFrame().origin.y, y, 0.01);
    advance(2.4 - c.turnAfter + 0.02);
    EXPECT_NEAR(dialog->presentationFrame().origin.y, -28, 0.01) << "slid back above the page in time";
    EXPECT_NEAR(dialog->presentationFrame().origin.x, middle, 0.01);
    advance(0.5);
  }
}

TEST_F(HomeListsTest, EachFilterAndGroupAsksForItsList) {
  // Groups: a fixed one, an ordinary one and one without a name.
  AnswerPacket groups;
  std::vector<brisel::GroupInf> list;
  for (auto [id, name] : {std::pair<std::int64_t, const char*>{3551, "特别关注"}, {88, ""}, {77, "同事"}}) {
    brisel::GroupInf g;
    g.groupId = id;
    g.groupName = name;
    list.push_back(g);
  }
  handler_test::putList(groups, "groupList", list);
  groups_ = groups;
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(waitListRequests(1));
  ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
  advance(3);

  struct Filter {
    int index;
    int contentType, subType;
  };
  for (const Filter& f : {Filter{1, 0, 1}, Filter{2, 4, 0}, Filter{3, 16, 0}, Filter{0, 0, 0}}) {
    SCOPED_TRACE(f.index);
    const std::size_t before = listRequests().size();
    auto bar = home_->filterBar(home_->curIndex());
    const Rect button = bar->buttons()[static_cast<std::size_t>(f.index)]->frame();
    touches_->tap(bar->convertPointToView(Point{button.midX(), button.midY()}, nullptr));
    advance(0.6);
    ASSERT_TRUE(waitListRequests(before + 1));
    const auto key = keyOf(listRequests()[before]);
    EXPECT_EQ(key.msgType, 0);
    EXPECT_EQ(key.contentType, f.contentType);
    EXPECT_EQ(key.subType, f.subType);
    EXPECT_EQ(home_->curIndex(), f.index);
    EXPECT_EQ(home_->filterBar(f.index)->curSelectIndex(), f.index);
    ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
    advance(1);
  }

  // The chooser lists all groups and the named ones, in the server's order.
  auto header = home_->headView();
  ASSERT_TRUE(pumpUntil([&] { return NRLogicService::shareService()->groupManagerGetGroupList().size() == 3; }));
  const Rect groupButton = header->groupButton()->frame();
  touches_->tap(header->convertPointToView(Point{groupButton.midX(), groupButton.midY()}, nullptr));
  advance(0.5);
  ASSERT_TRUE(header->popover() && header->popover()->isPopoverVisible());
  auto chooser = std::dynamic_pointer_cast<NRGroupNameViewController>(
      std::dynamic_pointer_cast<pf::ui::NavigationController>(header->popover()->contentViewController())
          ->viewControllers()
          .front());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->nameArray(), (std::vector<std::string>{text("str_timeline_allgroup"), "特别关注", "同事"}));
  EXPECT_EQ(header->groupIDArray(), (std::vector<int>{0, 0, 2}));
  writeWindow("home_group_chooser_portrait.png");

  struct Choice {
    int row;
    std::int64_t group;
    int index;
  };
  for (const Choice& c : {Choice{2, 77, 6}, Choice{1, 3551, 4}}) {
    SCOPED_TRACE(c.row);
    const std::size_t before = listRequests().size();
    header->showGroupNameList(true);
    advance(0.5);
    auto current = std::dynamic_pointer_cast<NRGroupNameViewController>(
        std::dynamic_pointer_cast<pf::ui::NavigationController>(header->popover()->contentViewController())
            ->viewControllers()
            .front());
    auto cell = current->tableView()->cellForRowAtIndexPath(pf::ui::IndexPath{0, c.row});
    ASSERT_TRUE(cell);
    touches_->tap(cell->convertPointToView(Point{120, 25}, nullptr));
    advance(0.5);
    ASSERT_TRUE(waitListRequests(before + 1));
    const auto key = keyOf(listRequests()[before]);
    EXPECT_EQ(key.msgType, 11);
    EXPECT_EQ(key.group, c.group);
    EXPECT_EQ(home_->curIndex(), c.index);
    ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
    advance(1);
  }
  EXPECT_EQ(home_->curGroupID(), 77) << "a fixed group is never the stored group";
}

TEST_F(HomeListsTest, TheFilterBarSlidesWithScrollingAndTheListGrowsIntoTheSpace) {
  homeWith30();
  auto bar = home_->filterBar(0);
  const double pageHeight = home_->bounds().size.height;
  struct Case {
    double offset;
    double barY;
  };
  for (const Case& c : {Case{20, -20}, Case{80, -52}, Case{52, -52}, Case{-10, 0}, Case{0, 0}, Case{30.5, -30.5}}) {
    SCOPED_TRACE(c.offset);
    table()->setContentOffset(Point{0, c.offset}, false);
    EXPECT_DOUBLE_EQ(bar->frame().origin.y, c.barY);
    const double listY = c.barY + 52;
    EXPECT_DOUBLE_EQ(list()->frame().origin.y, listY);
    EXPECT_DOUBLE_EQ(list()->frame().size.height, pageHeight - listY);
    EXPECT_EQ(page()->headViewHeight(), static_cast<int>(listY));
  }
}

TEST_F(HomeListsTest, OnlyTheListOnScreenMovesTheFilterBar) {
  homeWith30();
  // Another list page scrolling (an @-me list, a hidden home list) leaves the bar.
  auto other = NRTimelineView::initWithFrame(Rect(0, 0, 480, 600), 3, 2, pages_, 2);
  other->pageView()->timelineView()->setContentOffset(Point{0, 40}, false);
  pf::core::Dictionary info;
  info[NRBasePageView::kContentOffsetKey] = pf::core::Value(40.0);
  pf::core::NotificationCenter::defaultCenter().post(NRBasePageView::kContentOffsetNotification,
                                                     pf::core::Value(other->pageView()), pf::core::Value(info));
  EXPECT_DOUBLE_EQ(home_->filterBar(0)->frame().origin.y, 0);
  EXPECT_DOUBLE_EQ(list()->frame().origin.y, 52);
}

TEST_F(HomeListsTest, OnlyThePlainHomeListAndAllMentionsResetTheirCounters) {
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() >= 1 && !page()->isRefresh(); }));
  advance(3);
  struct Case {
    std::function<void()> choose;
    bool clearsHome;
  };
  const std::vector<Case> cases = {
      {[&] { home_->timelineSubClassDidSelected(0, 1); }, false},  // own posts
      {[&] { home_->timelineSubClassDidSelected(0, 2); }, false},  // pictures
      {[&] { home_->timelineClassDidSelected(77, 6); }, false},    // a group
      {[&] { home_->timelineClassDidSelected(0, 0); home_->timelineSubClassDidSelected(0, 0); }, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    setUnreadCounts(5, 3);
    const std::size_t before = listRequests().size();
    cases[i].choose();
    ASSERT_TRUE(waitListRequests(before + 1));
    ASSERT_TRUE(pumpUntil([&] { return !page()->isRefresh(); }));
    EXPECT_EQ(unreadHomeCount(), cases[i].clearsHome ? 0 : 5);
    EXPECT_EQ(unreadAtmeCount(), 3);
    advance(3);
  }
  // The @-me list of all mentions clears its counter; the followed-accounts tab does not.
  for (auto [msgType, clears] : {std::pair<int, bool>{9, false}, {2, true}}) {
    setUnreadCounts(5, 3);
    const std::size_t before = listRequests().size();
    auto mentions = NRTimelineView::initWithFrame(Rect(0, 0, 480, 600), 3, 0, pages_, static_cast<std::uint8_t>(msgType));
    ASSERT_TRUE(waitListRequests(before + 1));
    ASSERT_TRUE(pumpUntil([&] { return !mentions->pageView()->isRefresh(); }));
    EXPECT_EQ(unreadAtmeCount(), clears ? 0 : 3) << msgType;
    EXPECT_EQ(unreadHomeCount(), 5);
    advance(3);
  }
}

TEST_F(HomeListsTest, FailuresEndInTheFailureFooterAndTipWithRowsKept) {
  homeWith30();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void()> restore;
  };
  const std::vector<Case> cases = {
      // (the transport tries a failed command again: every try fails)
      {"server error", [&] { for (int i = 0; i < 10; ++i) script({0, 0, 0, 0}, CommandReply::httpError(500)); },
       [] {}},
      {"time-out",
       [&] {
         for (int i = 0; i < 10; ++i) script({0, 0, 0, 0}, CommandReply::stalled(nrtest::HttpHold::forSeconds(300)));
       },
       [] {}},
      {"no network", [] { pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable); },
       [] { pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi); }},
  };
  for (const Case& c : cases) {
    for (bool more : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (more ? " load-more" : " refresh"));
      NRTipsView::releaseSharedInstance();
      c.arrange();
      if (more) {
        page()->setIsHasMore(true);
        table()->setContentOffset(Point{0, table()->contentSize().height - table()->frame().size.height + 5}, false);
        ASSERT_TRUE(page()->isGetMore());
      } else {
        home_->startRefresh();
      }
      // Small steps, so that the one-second tip is still up when the list has ended.
      for (int i = 0; i < 800 && (page()->isRefresh() || page()->isGetMore()); ++i) {
        pumpFor(3);
        if (page()->isRefresh() || page()->isGetMore()) advance(0.5);
      }
      pumpFor(30);  // the tip is put up on a later turn of the main loop
      EXPECT_FALSE(page()->isRefresh());
      EXPECT_FALSE(page()->isGetMore());
      EXPECT_EQ(footerText(), text("Load fail"));
      EXPECT_EQ(table()->numberOfRowsInSection(0), 30) << "rows kept";
      // The tip comes with a failed command (the engine's system error); a
      // reply that carries an error code shows the footer alone.
      if (std::string(c.name) != "server error" || more) {
        auto tips = NRTipsView::shareInstance();
        EXPECT_TRUE(tips->isShown());
        EXPECT_EQ(tips->labelInfo()->text(),
                  text(std::string(c.name) == "no network" ? "str_net_error_retry" : "str_data_load_error"));
      }
      c.restore();
      server_.release();
      advance(3);
      table()->setContentOffset(Point{0, 0}, false);
      {
        std::lock_guard<std::mutex> lock(scriptMutex_);
        script_.clear();
      }
    }
  }
}

// A list failing behind a settings page does not take down what the page
// said about a write that was not kept.
TEST_F(HomeListsTest, AFailedRefreshLeavesATipAboutAWriteNotKeptUp) {
  homeWith30();
  const std::string notKept = "存储空间已满，声音设置未能保存";
  NRTipsView::shareInstance()->showFailedTips(notKept, 2.0, false);
  pumpFor(10);
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  home_->startRefresh();
  for (int i = 0; i < 50 && page()->isRefresh(); ++i) pumpFor(3);
  pumpFor(30);
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  EXPECT_FALSE(page()->isRefresh());
  EXPECT_EQ(footerText(), text("Load fail"));
  auto tips = NRTipsView::shareInstance();
  EXPECT_TRUE(tips->isShown());
  EXPECT_EQ(tips->labelInfo()->text(), notKept);
}

TEST_F(HomeListsTest, AnEmptyListShowsThePlaceholderAfterItsFirstRefreshAFailedOneDoesNot) {
  startHome(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(pumpUntil([&] { return listRequests().size() >= 1 && !page()->isRefresh(); }));
  advance(1);
  EXPECT_EQ(footerText(), "placeholder");
  auto placeholder = std::dynamic_pointer_cast<NRNullContentView>(table()->tableFooterView());
  EXPECT_EQ(placeholder->hintLabel()->text(), text("str_null_data_error_msg"));
  EXPECT_DOUBLE_EQ(placeholder->frame().size.height, 1004 - 52);
  writeWindow("home_empty_portrait.png");

  // A message that arrives without a refresh (the user's own post) takes the
  // placeholder away.
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(7000);
  posted->setType(1);
  posted->setTime(1'800'000'000);
  posted->setIsForged(1);
  posted->setContent("刚发的微博");
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("alice"));
  account->setNickName(std::string("爱丽丝"));
  posted->setAccount(account);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted));
  ASSERT_EQ(table()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(footerText(), "<none>");

  // A list whose first refresh failed shows the failure footer instead.
  for (int i = 0; i < 4; ++i) script({0, 4, 0, 0}, CommandReply::httpError(500));
  home_->timelineSubClassDidSelected(0, 2);
  ASSERT_TRUE(pumpUntil([&] { return home_->curIndex() == 2 && page()->isRefreshFail(); }));
  advance(1);
  EXPECT_EQ(footerText(), text("Load fail"));
  advance(3);
}

}  // namespace
}  // namespace timeline_ui_test

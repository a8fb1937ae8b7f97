// The picture-blog page from the root page: the main page's and channels'
// requests as the server decodes them, channel switches restoring offsets
// from the facade's lists, empty and failed loads, pull and load-more,
// closing that unregisters the page, the channel strip's slide, fade and
// rotation, and the pager opened from a picture with its fly-back.
#include <gtest/gtest.h>

#include "PictureFlowPageTestSupport.h"
#include "logic/NRMessageEngineV2.h"
#include "logic/NRMessageManager.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pictures_ui/NRRawImageView.h"

namespace picture_flow_test {
namespace {

// Adds the steps these tests share to PictureFlowFixture. The friend declaration lets
// channelsComeWith, a free function used by two tests, reach the protected members through the
// object it is given.
class PictureFlowPageTest : public PictureFlowFixture {
  friend void channelsComeWith(PictureFlowPageTest& t, const std::function<void()>& retry);

 protected:
  // The root page in the orientation, the page open on the main page with
  // `n` pictures shown.
  void openMain(int orientation, int n = 12, bool hasNext = true) {
    // The answer is scripted before the page opens, because the page asks for its list by itself
    // on opening.
    startWithChannels(orientation);
    script(mainKey(), CommandReply::answer(picturePage(pics(200, n), hasNext)));
    open(0);
    ASSERT_TRUE(waitPictures(std::size_t(n)));
    settle();
  }
  Point centreInWindow(const std::shared_ptr<pf::ui::View>& v) {
    // Takes the middle of the bounds with their origin, which need not be zero in a scrolled view.
    // The null target gives window coordinates, the ones the touches are sent in.
    const Rect b = v->bounds();
    return v->convertPointToView(Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
  }
  // Finds the button by tag: a channel's tag is the first channel tag plus its index in channels_,
  // so channel 11 at index 0 has the first tag itself. An id not in the list, such as 0, leaves
  // the main button's tag.
  void tapChannel(std::int32_t channelId) {
    long tag = NRPictureFlowToolBar::kMainButtonTag;
    for (std::size_t i = 0; i < channels_.size(); ++i)
      if (channels_[i].first == channelId) tag = NRPictureFlowToolBar::kFirstChannelTag + long(i);
    auto button = page_->toolbar()->viewWithTag(tag);
    ASSERT_TRUE(button);
    touches_->tap(centreInWindow(button));
    settle();
  }
  void setChannelsAway(bool away) {
    // channelsAway_ is shared with the scripted service, so it is written under the same mutex as
    // the scripts.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    channelsAway_ = away;
  }
  // The main page's engine, while it has a delegate.
  std::shared_ptr<NRMessageEngineV2> mainEngine() {
    // An engine that is still in the array but has lost its delegate is passed over. A null result
    // therefore means that nobody listens to the main page's list any more, not that the array is
    // empty.
    for (const auto& e : NRMessageManager::shareManager()->engineArray())
      if (e->msgContentType() == 4 && e->msgSubType() == 6 && e->msgType() == 0 && e->delegate()) return e;
    return nullptr;
  }
  void scrollTo(double y) {
    page_->waterfallView()->setContentOffset(Point{0, y});
    settle();
  }
  void scrollToEnd() {
    auto list = page_->waterfallView();
    // Content shorter than the list would give a negative offset, which is a pull on the header;
    // the floor of 0 keeps such a list at its top.
    scrollTo(std::max(0.0, list->contentSize().height - list->frame().size.height));
  }
};

void channelsComeWith(PictureFlowPageTest& t, const std::function<void()>& retry) {
  // The channel list has to be out of reach before the root page starts, so that no earlier
  // request can bring the channels in.
  t.setChannelsAway(true);
  t.startRoot(pf::ui::kOrientationPortrait);
  t.script(t.mainKey(), CommandReply::answer(t.picturePage(t.pics(200, 6), false)));
  t.open(0);
  ASSERT_TRUE(t.waitPictures(6));
  t.pumpFor(50);
  EXPECT_TRUE(t.page_->toolbar()->channelArray().empty());
  // Counted while the service is still away. After it returns, the count must stay the same until
  // retry runs, which shows that the page does not poll for the list.
  const std::size_t asked = t.requestsOf("getChannelList").size();
  t.setChannelsAway(false);
  t.pumpFor(50);
  EXPECT_EQ(t.requestsOf("getChannelList").size(), asked) << "nothing asked before the page's own control";
  // The caller's action has to make the page ask for the list again; the strip is then expected to
  // hold as many channels as the service offers.
  retry();
  ASSERT_TRUE(t.pumpUntil([&] { return t.page_->toolbar()->channelArray().size() == t.channels_.size(); }));
  EXPECT_FALSE(t.page_->channelsLacking());
  // A channel of the strip opens its own list.
  t.scriptChannel(12, CommandReply::answer(t.picturePage(t.pics(400, 3), false)));
  t.tapChannel(12);
  EXPECT_EQ(t.page_->currentChannelId(), 12);
  EXPECT_TRUE(t.waitPictures(3));
}

TEST_F(PictureFlowPageTest, OpensFromTheRootPageOnTheMainPagesPictures) {
  int cleared = 0;
  // The address of the counter serves as the observer's identity, and the block writes to that
  // local variable. The observer is removed as soon as the page is open, so no later notification
  // can be counted.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &cleared, NRPictureFlowViewController::kChannelListClearedNotification,
      [&](const pf::core::Notification&) { ++cleared; });
  openMain(pf::ui::kOrientationPortrait);
  pf::core::NotificationCenter::defaultCenter().removeObserver(&cleared);
  // The channel-list keeper hears that the channels were seen.
  EXPECT_EQ(cleared, 1);
  // One refresh of the main page's list, with the pictures key.
  auto main = mainRequests();
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(keyOf(main[0]).msgType, 0);
  EXPECT_EQ(keyOf(main[0]).subType, 6);
  EXPECT_EQ(keyOf(main[0]).group, 0);
  EXPECT_TRUE(requestsOf("getChannelMsgList").empty());
  EXPECT_EQ(page_->toolbar()->channelArray().size(), 3u);

  // Three columns of 251; every picture once, the load-more card last in one column.
  auto list = page_->waterfallView();
  ASSERT_EQ(list->numberOfColumnsFromCache(), 3);
  int rows = 0;
  for (int c = 0; c < 3; ++c) {
    // Three columns of 251 take 753 of the list's 755 points.
    EXPECT_EQ(list->widthForRowAtInColFromCache(c), 251);
    rows += list->numberOfCellInCulumnFromCache(c);
  }
  // 12 pictures and the load-more card. The sum is taken over the columns because the card may end
  // up in any of them.
  EXPECT_EQ(rows, 13);
  ASSERT_TRUE(waitImages());
  for (auto& cell : imageCells()) {
    // Goes from the cell on screen back to its data by index path, so a cell filled from the wrong
    // row shows up as a different URL or height.
    auto item = page_->getCellDataFromCache(*cell->indexPath());
    ASSERT_TRUE(item);
    EXPECT_EQ(cell->imageUrl(), item->imageUrl);
    EXPECT_EQ(cell->imageView()->frame().size.height, item->imageSize.height);
  }
}

// The request counts carry this test: one for the main page and one for channel 11 after several
// switches, and a second one for the channel only when its button is tapped while it is already
// current.
TEST_F(PictureFlowPageTest, ChannelSwitchesRestoreOffsetsFromTheFacadeWithoutARequest) {
  openMain(pf::ui::kOrientationPortrait, 16);
  scrollTo(400);
  scriptChannel(11, CommandReply::answer(picturePage(pics(300, 6), false)));
  tapChannel(11);
  ASSERT_TRUE(waitPictures(6));
  auto channelRequests = requestsOf("getChannelMsgList");
  ASSERT_EQ(channelRequests.size(), 1u);
  EXPECT_EQ(channelRequests[0].body->int32("channelId"), 11);
  EXPECT_EQ(page_->toolbar()->currentButton()->tag(), NRPictureFlowToolBar::kFirstChannelTag);
  // A first visit starts at the top and must not take over the 400 of the main page. Values below
  // 0 are allowed, since the refresh header lies above the content.
  EXPECT_LE(page_->waterfallView()->contentOffset().y, 0);

  // The button of a list already loaded brings back its 16 pictures and its own offset; no answer
  // is scripted for this switch.
  tapChannel(0);
  ASSERT_TRUE(waitPictures(16));
  EXPECT_EQ(page_->waterfallView()->contentOffset().y, 400);
  tapChannel(11);
  ASSERT_TRUE(waitPictures(6));
  EXPECT_EQ(mainRequests().size(), 1u);
  EXPECT_EQ(requestsOf("getChannelMsgList").size(), 1u);

  // A second tap on the current channel refreshes it.
  scriptChannel(11, CommandReply::answer(picturePage(pics(300, 7), false)));
  // Seven pictures instead of six tell the refreshed list from the one held before.
  tapChannel(11);
  ASSERT_TRUE(waitPictures(7));
  EXPECT_EQ(requestsOf("getChannelMsgList").size(), 2u);
}

// An empty list and a failed first load both replace the columns by a single row, with the same
// cell class, so the two can be told apart only by the text.
TEST_F(PictureFlowPageTest, AnEmptyListShowsOneFullWidthRowAndFailuresTheFailedRowAndTheTip) {
  startWithChannels(pf::ui::kOrientationPortrait);
  script(mainKey(), CommandReply::answer(picturePage({}, false)));
  open(0);
  ASSERT_TRUE(pumpUntil([&] { return page_->isNoDataForRefreshFinish(); }));
  settle();
  auto list = page_->waterfallView();
  ASSERT_EQ(list->numberOfColumnsFromCache(), 1);
  // The single column takes the list's full 755 points and not the 251 of a picture column.
  EXPECT_EQ(list->widthForRowAtInColFromCache(0), 755);
  EXPECT_EQ(list->heightForRowAtIndexPathFromCache(NRIndexPath(0, 0)), 72);
  auto cells = list->visibleCells();
  ASSERT_EQ(cells.size(), 1u);
  auto empty = std::dynamic_pointer_cast<NRWaterfallLoadFailedViewCell>(cells[0]);
  ASSERT_TRUE(empty);
  // Kept for comparison with the failed rows below, which have to say something else.
  const std::string noPosts = empty->errorLabel()->text();

  struct Case {
    const char* name;
    std::int32_t channel;
    bool offline;
  };
  // Each case uses a channel not visited before, because isFirstLoadFailed is about a list that
  // has nothing to show yet. Offline, no answer is scripted.
  for (const Case& c : {Case{"server error", 12, false}, Case{"no network", 13, true}}) {
    SCOPED_TRACE(c.name);
    // The tip is one shared object. Left showing from the former case, it would satisfy the check
    // without a new tip.
    NRTipsView::shareInstance()->hide();
    if (c.offline)
      pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
    else
      scriptChannel(c.channel, CommandReply::answer(AnswerPacket().ret(5)));
    tapChannel(c.channel);
    ASSERT_TRUE(pumpUntil([&] { return page_->isFirstLoadFailed(); }));
    settle();
    EXPECT_TRUE(tipShown());
    EXPECT_EQ(tipText(), "无法连接服务器，请检查网络后重试");
    cells = list->visibleCells();
    ASSERT_EQ(cells.size(), 1u);
    auto failed = std::dynamic_pointer_cast<NRWaterfallLoadFailedViewCell>(cells[0]);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->errorLabel()->text(), noPosts);
    // A failure must also end the loading state, not only put up the row.
    EXPECT_FALSE(page_->identifying(c.channel)->isLoadingData);
    // The network status is global, so it is put back before the next case or test loads anything.
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  }
}

// The header is 78 high and the limit is strict: an offset of exactly -78 leaves the list alone,
// while half a point more starts a refresh.
TEST_F(PictureFlowPageTest, ADragEndingBeyondTheHeaderRefreshes) {
  openMain(pf::ui::kOrientationPortrait);
  struct Case {
    double y;
    bool refreshes;
  };
  for (const Case& c : {Case{-78, false}, Case{-78.5, true}}) {
    SCOPED_TRACE(c.y);
    const auto before = mainRequests().size();
    script(mainKey(), CommandReply::answer(picturePage(pics(200, 12), true)));
    auto list = page_->waterfallView();
    list->setContentOffset(Point{0, c.y});
    // Called directly, as the list would do when the finger lifts; the offset set just before is
    // what decides.
    page_->scrollViewDidEndDragging(*list, false);
    if (c.refreshes) {
      EXPECT_EQ(page_->refreshHeaderView()->state(), NRRefreshWaterfallHeaderView::kStateLoading);
      ASSERT_TRUE(pumpUntil([&] { return mainRequests().size() == before + 1; }));
      // The request is awaited before the end of the refresh, so the flag is not read before the
      // refresh has got under way.
      ASSERT_TRUE(pumpUntil([&] { return !page_->identifying(0)->isRefresh; }));
      // Lets the header's closing animation run out before the resting state and the inset are
      // checked.
      advance(1);
      settle();
      EXPECT_EQ(page_->refreshHeaderView()->state(), NRRefreshWaterfallHeaderView::kStateNormal);
      EXPECT_EQ(list->contentInset().top, 0);
    } else {
      // Leaves time for an unwanted request to reach the server; comparing the counts at once
      // would miss it.
      pumpFor(50);
      EXPECT_EQ(mainRequests().size(), before);
    }
  }
}

// The pull-to-refresh header spans the whole page, as opened and after a
// turn; the pictures show it loading above the first pictures.
TEST_F(PictureFlowPageTest, TheRefreshHeaderIsAsWideAsThePage) {
  struct Case {
    int orientation;
    int turnedTo;
    const char* picture;
  };
  const auto widthIn = [](int orientation) { return pf::ui::isPortrait(orientation) ? 768.0 : 1024.0; };
  for (const Case& c : {Case{pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeRight,
                             "picture_flow_header_portrait.png"},
                        Case{pf::ui::kOrientationLandscapeRight, pf::ui::kOrientationPortrait,
                             "picture_flow_header_landscape.png"}}) {
    SCOPED_TRACE(c.picture);
    openMain(c.orientation);
    EXPECT_EQ(page_->refreshHeaderView()->frame(), Rect(0, -78, widthIn(c.orientation), 78))
        << page_->refreshHeaderView()->frame().size.width;

    script(mainKey(), CommandReply::answer(picturePage(pics(200, 12), true))
                          .holdBeforeHead(nrtest::HttpHold::untilReleased()));
    // Starts the refresh without a pull. Its answer is held back, so the header stays in the
    // loading state until the window has been written to the picture file.
    page_->requestMsgData(0, true);
    advance(1);
    settle();
    ASSERT_TRUE(waitImages());
    EXPECT_EQ(page_->refreshHeaderView()->state(), NRRefreshWaterfallHeaderView::kStateLoading);
    writeWindow(c.picture);
    // The page is held by the service before the release: a release that came
    // before it arrived would leave it held for good.
    ASSERT_TRUE(pumpUntil([&]() -> bool { return server_.http().heldCount() == 1; }));
    server_.release();
    ASSERT_TRUE(pumpUntil([&] { return !page_->identifying(0)->isRefresh; }));

    // The page turns only after the refresh has ended, so the width is checked on the resting
    // header.
    pf::ui::ViewController::rotateToInterfaceOrientation(c.turnedTo);
    advance(1);
    settle();
    EXPECT_EQ(page_->refreshHeaderView()->frame(), Rect(0, -78, widthIn(c.turnedTo), 78))
        << page_->refreshHeaderView()->frame().size.width;
    // gtest runs these only around the whole test, so the loop calls them itself to give each
    // orientation a fresh page. The last SetUp leaves a complete state for gtest's own TearDown.
    TearDown();
    SetUp();
  }
}

// Uses real touches where the drag test before it sets the offset by hand, so the list's own
// tracking takes part. The state is read while the finger is still down and again after it lifts.
TEST_F(PictureFlowPageTest, APullingFingerTurnsTheHeaderAndAFarPullRefreshes) {
  openMain(pf::ui::kOrientationLandscapeRight);
  advance(2);
  settle();
  auto list = page_->waterfallView();
  ASSERT_EQ(list->contentOffset().y, 0);
  struct Case {
    double pull;
    int state;
    bool refreshes;
  };
  for (const Case& c : {Case{50, NRRefreshWaterfallHeaderView::kStateNormal, false},
                        Case{500, NRRefreshWaterfallHeaderView::kStatePulling, true}}) {
    SCOPED_TRACE(c.pull);
    script(mainKey(), CommandReply::answer(picturePage(pics(200, 12), true)));
    const auto before = mainRequests().size();
    const int id = touches_->down(Point{560, 200});
    // Ten steps with time in between make a drag and not a jump. A pull of 500 moves the finger 50
    // points a step, from y 200 to 700.
    for (int i = 1; i <= 10; ++i) {
      touches_->move(id, Point{560, 200 + c.pull * i / 10});
      advance(0.02);
      settle();
    }
    if (c.refreshes)
      EXPECT_LT(list->contentOffset().y, -79);
    else
      EXPECT_GT(list->contentOffset().y, -77);
    EXPECT_EQ(page_->refreshHeaderView()->state(), c.state);
    // Until now the header has only turned to the pulling state. The loading state and the request
    // are expected after the finger lifts.
    touches_->up(id);
    settle();
    if (c.refreshes) {
      EXPECT_EQ(page_->refreshHeaderView()->state(), NRRefreshWaterfallHeaderView::kStateLoading);
      ASSERT_TRUE(pumpUntil([&] { return mainRequests().size() == before + 1; }));
      ASSERT_TRUE(waitPictures(12));
    } else {
      pumpFor(50);
      EXPECT_EQ(mainRequests().size(), before);
    }
    // The list must be back at rest before the next case puts its finger down.
    advance(2);
    settle();
  }
}

TEST_F(PictureFlowPageTest, TheLoadMoreCardLoadsByItselfAndIsRetriedByADrag) {
  openMain(pf::ui::kOrientationLandscapeRight, 12);
  // The next page fails first.
  script(mainKey(), CommandReply::answer(AnswerPacket().ret(5)));
  // Scrolling the card into view is all it takes to ask for the next page. The count of 2 is the
  // first load plus this one.
  scrollToEnd();
  ASSERT_TRUE(pumpUntil([&] { return mainRequests().size() == 2; }));
  ASSERT_TRUE(pumpUntil([&] { return page_->identifying(0)->isLoadFailed; }));
  settle();
  EXPECT_TRUE(tipShown());
  // A failed next page must leave the pictures already shown untouched.
  EXPECT_EQ(page_->dataCache()->flatList().size(), 12u);
  scrollToEnd();
  auto more = moreCell();
  ASSERT_TRUE(more);
  EXPECT_EQ(more->style(), NRPictureFlowMoreCell::kStyleFailed);
  const double cardRow = page_->waterfallView()->heightForRowAtIndexPathFromCache(*more->indexPath());
  EXPECT_EQ(cardRow, 72);

  // A drag while the failed card shows asks again; the last page ends the list.
  script(mainKey(), CommandReply::answer(picturePage(pics(188, 5), false)));
  // The list stands at its end and not above its top, so this drag cannot count as a pull to
  // refresh; it is the failed card that makes it ask.
  page_->scrollViewDidEndDragging(*page_->waterfallView(), false);
  ASSERT_TRUE(pumpUntil([&] { return mainRequests().size() == 3; }));
  // The 5 new pictures are added to the 12 already there.
  ASSERT_TRUE(waitPictures(17));
  scrollToEnd();
  more = moreCell();
  ASSERT_TRUE(more);
  EXPECT_EQ(more->style(), NRPictureFlowMoreCell::kStyleFinished);
  // The finished card is in view just as the card was that loaded by itself, but now no request
  // may follow.
  pumpFor(50);
  EXPECT_EQ(mainRequests().size(), 3u);
}

TEST_F(PictureFlowPageTest, ClosingUnregistersFromEveryListBeforeThePop) {
  openMain(pf::ui::kOrientationPortrait);
  scriptChannel(11, CommandReply::answer(picturePage(pics(300, 6), false)));
  tapChannel(11);
  ASSERT_TRUE(waitPictures(6));
  // The list and the engine are checked to exist first; otherwise finding them gone after the
  // close would mean nothing.
  ASSERT_EQ(service()->ChannelMsgListManagerGetChannelMsgList(11, 4).size(), 6u);
  ASSERT_TRUE(mainEngine());

  touches_->tap(centreInWindow(page_->closeButton()));
  // The time is not advanced between the tap and the checks below, so the unregistering has to
  // come from the tap and cannot wait for the pop to finish.
  settle();
  // The channel list dropped its data with its last delegate; the engine is gone.
  EXPECT_TRUE(service()->ChannelMsgListManagerGetChannelMsgList(11, 4).empty());
  EXPECT_FALSE(mainEngine());
  // Now the pop may run to its end and leave the root page on top.
  advance(1);
  settle();
  EXPECT_EQ(nav_->topViewController(), major_);
}

// Here the close button is never used, so the cleanup has to happen when the page itself is
// destroyed.
TEST_F(PictureFlowPageTest, APagePoppedOtherwiseUnregistersWhenItGoes) {
  openMain(pf::ui::kOrientationPortrait);
  scriptChannel(12, CommandReply::answer(picturePage(pics(300, 4), false)));
  tapChannel(12);
  ASSERT_TRUE(waitPictures(4));
  std::weak_ptr<NRPictureFlowViewController> weak = page_;
  // The test's own reference has to go, or the page would outlive the pop and weak would never
  // expire.
  page_.reset();
  nav_->popViewControllerAnimated(false);
  advance(1);
  settle();
  ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));
  EXPECT_TRUE(service()->ChannelMsgListManagerGetChannelMsgList(12, 4).empty());
  EXPECT_FALSE(mainEngine());
}

// The page opened while the channel list could not be had (the service
// away): no channel on the strip and nothing asked by itself; the page's own
// control asks for the list, and its channels join the strip and open.
void channelsComeWith(PictureFlowPageTest& t, const std::function<void()>& retry);

TEST_F(PictureFlowPageTest, AStripOpenedWithoutChannelsTakesThemAtAPull) {
  channelsComeWith(*this, [this] {
    auto list = page_->waterfallView();
    // An offset of -90 is beyond the 78 of the header, so this pull refreshes, and the same pull
    // must ask for the missing channels.
    list->setContentOffset(Point{0, -90});
    page_->scrollViewDidEndDragging(*list, false);
  });
}

TEST_F(PictureFlowPageTest, AStripOpenedWithoutChannelsTakesThemAtATurn) {
  // The page was opened in portrait, so this is a real turn.
  channelsComeWith(*this, [] { pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0); });
}

// In portrait the strip rests at x -4 when open and -142 when closed; in landscape it is fixed at
// 17. The frame holds the target at once while an animation runs, so the positions are checked
// without waiting.
TEST_F(PictureFlowPageTest, TheStripSlidesFadesAndFollowsRotation) {
  openMain(pf::ui::kOrientationPortrait);
  auto bar = page_->toolbar();
  const Rect open = bar->frame();
  EXPECT_EQ(open.origin.x, -4);
  EXPECT_EQ(open.origin.y, (1024 - open.size.height) / 2);
  EXPECT_EQ(bar->style(), NRPictureFlowToolBar::kStyleOpen);
  EXPECT_EQ(bar->alpha(), 1);

  // A drag of the waterfall closes it; 0.8 s later it fades to 0.4.
  touches_->drag(Point{500, 700}, Point{500, 600}, 5, 0.1);
  EXPECT_EQ(bar->frame().origin.x, -142);
  EXPECT_EQ(bar->style(), NRPictureFlowToolBar::kStyleClosed);
  advance(0.6);
  settle();
  EXPECT_EQ(bar->alpha(), 1);
  // 0.6 + 0.3 = 0.9 s is past the delay of 0.8 s: alpha already has its target of 0.4, while
  // presentationAlpha is still on the way there.
  advance(0.3);
  settle();
  EXPECT_EQ(bar->alpha(), 0.4);
  EXPECT_GT(bar->presentationAlpha(), 0.4);
  advance(0.5);
  settle();
  EXPECT_EQ(bar->presentationAlpha(), 0.4);

  // Releasing the handle: x + dx at -71 opens, below it closes.
  struct Case {
    double x;
    double dx;
    double ends;
  };
  // The sums are -71, -71.5, -71 and -72. The same limit holds from both ends, so it matters where
  // the strip is let go and not which way it was moving.
  for (const Case& c : {Case{-142, 71, -4}, Case{-142, 70.5, -142}, Case{-4, -67, -4}, Case{-4, -68, -142}}) {
    SCOPED_TRACE(c.x + c.dx);
    // Puts the strip at the start of the case by hand, so a case does not depend on where the
    // former one ended.
    Rect f = bar->frame();
    f.origin.x = c.x;
    bar->setFrame(f);
    page_->gestureEndEvent(Point{c.dx, 0});
    EXPECT_EQ(bar->frame().origin.x, c.ends);
    EXPECT_EQ(bar->alpha(), c.ends == -4 ? 1 : bar->alpha());
  }
  // A move beyond either end leaves the strip where it is.
  advance(1);
  // -142 - 1 would lie beyond the closed end, so the move is dropped.
  page_->gestureMoveEvent(Point{-1, 0});
  EXPECT_EQ(bar->frame().origin.x, -142);
  page_->gestureMoveEvent(Point{30, 0});
  EXPECT_EQ(bar->frame().origin.x, -112);
  EXPECT_EQ(bar->alpha(), 1);
  // Each move counts from where the strip is now: -112 + 109 = -3 passes the open end at -4 and is
  // refused as a whole, not cut to fit. The next move, by 108, lands exactly on -4 and is taken.
  page_->gestureMoveEvent(Point{109, 0});
  EXPECT_EQ(bar->frame().origin.x, -112);
  page_->gestureMoveEvent(Point{108, 0});
  EXPECT_EQ(bar->frame().origin.x, -4);

  // Landscape: fixed at 17 at full alpha, side backgrounds shown.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeRight);
  advance(1);
  settle();
  EXPECT_EQ(bar->frame().origin.x, 17);
  EXPECT_EQ(bar->style(), NRPictureFlowToolBar::kStyleFixed);
  EXPECT_EQ(bar->alpha(), 1);
  EXPECT_FALSE(page_->view()->viewWithTag(888)->isHidden());
  EXPECT_FALSE(page_->view()->viewWithTag(800)->isHidden());
  // The height is the screen's 768 less 20, as the portrait height at the end of this test is 1024
  // less 20. The width is 755 in both orientations.
  EXPECT_EQ(page_->waterfallView()->frame(), Rect(187.5, 0, 755, 748));
  // From 17 this would give -13, but a fixed strip does not follow the finger.
  page_->gestureMoveEvent(Point{-30, 0});
  EXPECT_EQ(bar->frame().origin.x, 17);

  // Back to portrait: closed after the rotation, side backgrounds hidden.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  settle();
  EXPECT_EQ(bar->frame().origin.x, -142);
  EXPECT_EQ(bar->style(), NRPictureFlowToolBar::kStyleClosed);
  EXPECT_TRUE(page_->view()->viewWithTag(888)->isHidden());
  EXPECT_TRUE(page_->view()->viewWithTag(800)->isHidden());
  EXPECT_EQ(page_->waterfallView()->frame(), Rect(7.5, 0, 755, 1004));
}

TEST_F(PictureFlowPageTest, APictureOpensThePagerAndFliesBackWhenItCloses) {
  // Forgets that the guide was ever shown, whatever an earlier run stored in the defaults, so that
  // opening the pager has to show it.
  NRConfig::sharedInstance()->defaults()->removeObjectForKey("IsNeedShowRawImageGuide");
  ASSERT_TRUE(NRConfig::isNeedShowRawImageGuide());
  openMain(pf::ui::kOrientationPortrait, 12);
  ASSERT_TRUE(waitImages());
  // A picture of the middle column (the open strip covers the first).
  auto cell = std::dynamic_pointer_cast<NRPictureFlowImageCell>(page_->waterfallView()->visibleCellsInColumn(1).at(1));
  ASSERT_TRUE(cell);
  const NRIndexPath path = *cell->indexPath();
  auto item = page_->getCellDataFromCache(path);
  const auto flat = page_->dataCache()->flatList();
  // The pager counts along the flat list, not by column and row, so the tapped item's position is
  // looked up there.
  const int index = int(std::find(flat.begin(), flat.end(), item) - flat.begin());
  // Measured before the tap in the page's coordinates, as the independent value for the check of
  // getImageViewFrame below.
  const Rect picture = cell->imageView()->convertRectToView(cell->imageView()->bounds(), page_->view().get());

  touches_->tap(centreInWindow(cell->imageView()));
  settle();
  auto pager = page_->rawImageView();
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->curDisplayIndex(), index);
  // The cell's picture is hidden while the pager shows it, so that it is not seen twice.
  EXPECT_TRUE(cell->imageView()->isHidden());
  ASSERT_TRUE(page_->indexPath());
  EXPECT_TRUE(path.compare(page_->indexPath().get()));
  // The guide shows over the pager once per version.
  ASSERT_TRUE(page_->guideView());
  EXPECT_FALSE(NRConfig::isNeedShowRawImageGuide());
  EXPECT_EQ(pager->picArray().size(), 12u);
  // The picture starts from where it stood in the waterfall.
  EXPECT_EQ(page_->waterfallView()->frame().origin.x + cell->getImageViewFrame().origin.x, picture.origin.x);
  EXPECT_EQ(cell->getImageViewFrame().origin.y - page_->waterfallView()->contentOffset().y, picture.origin.y);

  // Fly-back sizes: the cell's picture size unless clipped; then the
  // unclipped size when the pager had the whole picture.
  auto plain = std::make_shared<NRPictureFlowData>(*item);
  plain->isClipOfImage = false;
  auto clipped = std::make_shared<NRPictureFlowData>(*item);
  clipped->isClipOfImage = true;
  clipped->imageSize = Size{216, 706};
  clipped->imageSizeWithoutClip = Size{216, 1008};
  struct Case {
    const char* name;
    bool clip;
    bool loaded;
    Size size;
  };
  const Size shown = cell->imageView()->frame().size;
  // The size flown to depends on the clip flag and on whether the whole picture was loaded: a
  // clipped picture ends at 1008 high when it was and at 706 when it was not. An unclipped one
  // ends at the size of its cell's picture.
  for (const Case& c : {Case{"unclipped", false, true, shown}, Case{"clipped, loaded", true, true, {216, 1008}},
                        Case{"clipped, not loaded", true, false, {216, 706}}}) {
    SCOPED_TRACE(c.name);
    // The first case closes the pager opened by the tap. rawImageClosed drops it, so the later
    // cases open one again.
    if (!page_->rawImageView()) page_->openRawImageView(index, pf::gfx::Image::filled(20, 20, Color::white()), Rect());
    auto element = c.clip ? clipped : plain;
    page_->rawImageClosed(element, pf::gfx::Image::filled(40, 30, Color{0.2, 0.2, 0.2, 1}), Rect(0, 0, 768, 1004),
                          c.loaded);
    EXPECT_FALSE(page_->rawImageView());
    ASSERT_TRUE(page_->animationView());
    // The flying view has its final size as soon as it is made, before any time passes.
    EXPECT_EQ(page_->animationView()->frame().size, c.size);
    EXPECT_TRUE(page_->isAnimationForOriginalView());
    // While it flies, the waterfall and the strip take no touches.
    EXPECT_FALSE(page_->waterfallView()->isUserInteractionEnabled());
    EXPECT_FALSE(page_->toolbar()->isUserInteractionEnabled());
    // Long enough for the flight to end, after which the view must be gone and touches accepted
    // again.
    advance(0.6);
    settle();
    EXPECT_FALSE(page_->animationView());
    EXPECT_FALSE(page_->isAnimationForOriginalView());
    EXPECT_TRUE(page_->waterfallView()->isUserInteractionEnabled());
  }
}

// While the pager is open it takes the results of load-more in place of the page, both failures
// and new pictures.
TEST_F(PictureFlowPageTest, ThePagerFetchesMoreAndHearsFailuresInsteadOfTheTip) {
  openMain(pf::ui::kOrientationLandscapeRight, 9);
  ASSERT_TRUE(waitImages());
  page_->openRawImageView(8, pf::gfx::Image::filled(20, 20, Color::white()), Rect(300, 300, 20, 20));
  auto pager = page_->rawImageView();
  ASSERT_TRUE(pager);
  EXPECT_TRUE(pager->isHasMoreData());
  // Clears a tip left by something earlier, so that the check below speaks only of this failure.
  NRTipsView::shareInstance()->hide();

  // A failed next page goes to the pager; no tip over it.
  script(mainKey(), CommandReply::answer(AnswerPacket().ret(5)));
  page_->getMoreData();
  ASSERT_TRUE(pumpUntil([&] { return page_->identifying(0)->isLoadFailed; }));
  settle();
  EXPECT_FALSE(tipShown());
  EXPECT_EQ(mainRequests().size(), 2u);

  // The next try brings the last page; the pager pages through the longer list.
  script(mainKey(), CommandReply::answer(picturePage(pics(191, 4), false)));
  page_->getMoreData();
  ASSERT_TRUE(waitPictures(13));
  settle();
  EXPECT_EQ(mainRequests().size(), 3u);
  // This is the pager fetched before the loads, so the longer list of 9 + 4 = 13 has reached the
  // open pager and not a new one.
  EXPECT_EQ(pager->picArray().size(), 13u);
  EXPECT_FALSE(pager->isHasMoreData());
  // Nothing more to fetch: the pager is told at once, without a request.
  page_->getMoreData();
  // With no further page the request count has to stay at 3, even after time for a request to
  // arrive.
  pumpFor(50);
  EXPECT_EQ(mainRequests().size(), 3u);
}

TEST_F(PictureFlowPageTest, APictureNoLongerListedComesBackWithoutAFlight) {
  openMain(pf::ui::kOrientationPortrait, 8);
  ASSERT_TRUE(waitImages());
  auto stray = std::make_shared<NRPictureFlowData>();
  stray->imageUrl = pictureUrl("/pics/10x10/1.png");
  page_->openRawImageView(0, pf::gfx::Image::filled(20, 20, Color::white()), Rect());
  // The stray item is not in the list, so there is no cell to fly to. The page must tidy up at
  // once, with no animation to do it at the end.
  page_->rawImageClosed(stray, pf::gfx::Image::filled(20, 20, Color::white()), Rect(), true);
  EXPECT_FALSE(page_->animationView());
  EXPECT_FALSE(page_->isAnimationForOriginalView());
  EXPECT_TRUE(page_->waterfallView()->isUserInteractionEnabled());
  // The picture hidden when the pager opened has to be shown again, or its card would stay blank.
  for (auto& cell : imageCells()) EXPECT_FALSE(cell->imageView()->isHidden());
}

TEST_F(PictureFlowPageTest, PagePictures) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeRight}) {
    SCOPED_TRACE(orientation);
    const bool portrait = orientation == pf::ui::kOrientationPortrait;
    std::vector<Pic> list = pics(260, 14);
    list[2] = {list[2].id, 0, 0};  // no size sent
    list[5] = {list[5].id, 0, 0, 900};  // a repost of a picture
    startWithChannels(orientation);
    // The repost at index 5 has no size of its own; it points to 900, which the answer's extra
    // list supplies as 700 by 500.
    script(mainKey(), CommandReply::answer(picturePage(list, true, {{900, 700, 500}})));
    open(0);
    ASSERT_TRUE(waitPictures(14));
    ASSERT_TRUE(waitImages());
    advance(1);
    settle();
    // The header went back above the content once the refresh ended.
    EXPECT_EQ(page_->waterfallView()->contentOffset().y, 0);
    const std::string name = portrait ? "picture_flow_portrait_open.png" : "picture_flow_landscape.png";
    writeWindow(name);
    // A photo pixel inside the first picture, the strip's background at its left.
    auto first = page_->waterfallView()->visibleCellsInColumn(0).front();
    auto image = std::dynamic_pointer_cast<NRPictureFlowImageCell>(first);
    ASSERT_TRUE(image);
    const Point inPicture = centreInWindow(image->imageView());
    // Draws the whole window, so the pixel is read where the picture really lies on screen, under
    // whatever covers it.
    auto shot = pf::ui::Renderer::renderView(*window_);
    ASSERT_TRUE(shot);
    const Color px = shot->pixelColor(int(inPicture.x), int(inPicture.y));
    // Only a pixel nearly white in all three channels fails; the photo's exact colour does not
    // matter.
    EXPECT_FALSE(px.r > 0.97 && px.g > 0.97 && px.b > 0.97);
    if (portrait) {
      touches_->drag(Point{500, 700}, Point{500, 650}, 5, 0.1);
      // Two seconds cover the 0.8 s delay and the fade after it, so the written picture shows the
      // strip closed and faded.
      advance(2);
      settle();
      // The drag moved the list, and cells that came into view may still be loading.
      ASSERT_TRUE(waitImages());
      writeWindow("picture_flow_portrait_closed.png");
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace picture_flow_test

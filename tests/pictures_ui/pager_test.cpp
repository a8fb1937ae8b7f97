// The original-picture pager over a test owner on the real shell: the banner
// folded and unfolded in both orientations, live pages by position and
// network, swipes, the load-more page, closing and keeping.
#include "PagerBehaviourFixture.h"

namespace pager_test {
namespace {

class PagerTest : public PagerFixture {};

TEST_F(PagerTest, BannerFoldedAndUnfoldedInBothOrientations) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    const bool portrait = pf::ui::isPortrait(orientation);
    startRoot(orientation);
    commentCount_[0] = 4;
    fill(3);
    auto pager = open(1);
    settleOpen();
    auto banner = pager->banner();
    EXPECT_TRUE(banner->isFolded());
    // Folded, the banner sits on the pager's bottom edge: 873 + 131 = 1004 in portrait, 640 + 108
    // = 748 in landscape.
    EXPECT_EQ(banner->frame(), portrait ? Rect(0, 873, 768, 131) : Rect(0, 640, 1024, 108));
    EXPECT_EQ(banner->imageToolBar()->frame(), portrait ? Rect(768 - 219, 20, 212, 50) : Rect(1024 - 257, 20, 239, 50));
    pumpUntil([&] { return banner->isLoadCommentListFinish(); });
    writeWindow(std::string("pager_folded_") + (portrait ? "portrait" : "landscape") + ".png");
    const Size page = pagerSize();
    // The picture fills the width, fitted and centred: sky at its top, hill
    // at its bottom; the banner's dark grey strip below with the face.
    const Rect picture = pager->pageAt(1)->getImageRect();
    // getImageRect is relative to the page, while the screenshot is in window points; the pager
    // begins 20 points down, so 20 is added before sampling.
    const double top = 20 + picture.minY(), bottom = 20 + picture.maxY();
    auto shot = pf::ui::Renderer::renderView(*window_);
    ASSERT_TRUE(shot);
    const Color sky = shot->pixelColor(int(page.width / 2), int(top + 15));
    EXPECT_GT(sky.b, 0.8);
    EXPECT_LT(sky.r, 0.5);
    const Color hill = shot->pixelColor(20, int(bottom - 10));
    EXPECT_GT(hill.g, 0.45);
    EXPECT_LT(hill.b, 0.35);
    const double bannerTop = 20 + banner->frame().minY();
    const Color strip = shot->pixelColor(int(page.width / 2) - 60, int(bannerTop + 100));
    EXPECT_NEAR(strip.r, 0.123, 0.03);
    EXPECT_NEAR(strip.r, strip.b, 0.02);
    const Color face = shot->pixelColor(portrait ? 30 : 32, int(bannerTop + 30));
    EXPECT_GT(face.r, 0.8);  // the author's orange face
    EXPECT_LT(face.b, 0.4);
    banner->layoutSubviewsWhenUnFolded();
    advance(1);
    settle();
    EXPECT_FALSE(banner->isFolded());
    writeWindow(std::string("pager_unfolded_") + (portrait ? "portrait" : "landscape") + ".png");
    // Unfolded over the picture's lower part: the hill shows through the
    // banner darkened; four comment rows below the split line.
    shot = pf::ui::Renderer::renderView(*window_);
    // The same pixel as the hill sample above, where green was over 0.45. The banner now lies over
    // it, so green has to fall below 0.3.
    const Color covered = shot->pixelColor(20, int(bottom - 10));
    EXPECT_LT(covered.g, 0.3);
    EXPECT_EQ(banner->commentListView()->getTotalCellCount(), 4);
    // Unfolding grows the banner upwards: its bottom stays on the page's edge and its height is
    // capped for the orientation.
    EXPECT_DOUBLE_EQ(banner->frame().maxY(), page.height);
    EXPECT_LE(banner->frame().height(), portrait ? 630 : 530);
    // Rebuilds the fixture so the second orientation starts from a new root. The SetUp after the
    // last round leaves a live fixture for the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace pager_test

namespace pager_test {
namespace {

TEST_F(PagerBehaviourTest, LivePagesByPositionAndNetwork) {
  struct Case {
    bool wifi;
    int count, index;
    std::vector<int> pages;
  };
  // On Wi-Fi up to three pages live, with the shown one in the middle where possible. At an end
  // the window shifts inwards instead of shrinking: index 9 of 10 gives 7, 8, 9. With two pictures
  // both live, and on the cellular network only the shown page does.
  const Case cases[] = {
      {true, 10, 0, {0, 1, 2}}, {true, 10, 9, {7, 8, 9}}, {true, 10, 5, {4, 5, 6}},
      {true, 2, 0, {0, 1}},     {false, 10, 5, {5}},      {false, 10, 0, {0}},
  };
  startRoot(pf::ui::kOrientationPortrait);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.wifi ? "wifi " : "cell ") << c.index << "/" << c.count);
    // The network is set before the pager opens, so each case starts with its own page limit.
    pf::core::Reachability::setStatus(c.wifi ? pf::core::NetworkStatus::ReachableViaWiFi
                                             : pf::core::NetworkStatus::ReachableViaWWAN);
    fill(c.count);
    open(c.index);
    EXPECT_EQ(pager_->maxPreloadImageCount(), c.wifi ? 3 : 1);
    EXPECT_EQ(live(), c.pages);
    // Offsets and content width count all the pictures, not just the live pages: index 5 of 10
    // stands at 3840 in a width of 7680.
    EXPECT_EQ(pager_->pictureScroller()->contentOffset().x, 768.0 * c.index);
    EXPECT_EQ(pager_->pictureScroller()->contentSize().width, 768.0 * c.count);
    pager_->removeFromSuperview();
    pager_.reset();
    advance(1);
  }
}

TEST_F(PagerBehaviourTest, SwipesMakeAndDropPagesAndAMemoryWarningKeepsOne) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(6);
  open(0);
  settleOpen();
  EXPECT_EQ(live(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(shownMsgId(), 1000);
  swipe(true);
  EXPECT_EQ(pager_->curDisplayIndex(), 1);
  EXPECT_EQ(shownMsgId(), 1001);
  // Moving from 0 to 1 changes nothing, as 0, 1, 2 is already the window around 1. The next swipe
  // drops page 0 and makes page 3.
  EXPECT_EQ(live(), (std::vector<int>{0, 1, 2}));
  swipe(true);
  EXPECT_EQ(pager_->curDisplayIndex(), 2);
  EXPECT_EQ(live(), (std::vector<int>{1, 2, 3}));
  pager_->didReceiveMemoryWarning();
  EXPECT_EQ(live(), (std::vector<int>{2}));
  swipe(true);
  EXPECT_EQ(pager_->curDisplayIndex(), 3);
  EXPECT_EQ(live(), (std::vector<int>{3})) << "one page for good, even on Wi-Fi";
  swipe(false);
  EXPECT_EQ(pager_->curDisplayIndex(), 2);
  EXPECT_EQ(live(), (std::vector<int>{2}));
}

TEST_F(PagerBehaviourTest, LoadMorePageAsksFailsRetriesAndMakesRoom) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(3);
  open(2, true);
  settleOpen();
  // The load-more page takes one slot after the three pictures, so its index equals the picture
  // count and it starts at 768 * 3 = 2304.
  EXPECT_EQ(pager_->pictureScroller()->contentSize().width, 768.0 * 4);
  ASSERT_TRUE(pager_->getMoreLoadingPage());
  EXPECT_EQ(pager_->getMoreLoadingPage()->frame(), Rect(768 * 3, 0, 768, 1004));
  swipe(true);
  EXPECT_EQ(pager_->curDisplayIndex(), 3);
  EXPECT_TRUE(pager_->getMoreLoadingPage()->isActivityIndicatorAnimating());
  EXPECT_TRUE(pager_->isToolBarHidden());
  EXPECT_GE(owner_->moreAsked, 1) << "settling on the last page asks the owner";
  // The owner may have been asked more than once by now, so the retry is measured against this
  // count instead of a fixed number.
  const int asked = owner_->moreAsked;
  // A failed fetch shows the failure picture; tapping it asks again.
  pager_->getMoreFinish(true, -3);
  ASSERT_TRUE(pager_->getMoreLoadingPage()->loadFailedImageView());
  writeWindow("pager_loadmore_failed_portrait.png");
  // The middle of the 768 by 1004 page, moved down by the pager's 20 points.
  touches_->tap(Point{384, 20 + 502});
  advance(0.5);
  settle();
  EXPECT_EQ(owner_->moreAsked, asked + 1);
  EXPECT_FALSE(pager_->getMoreLoadingPage()->loadFailedImageView());
  // Two more pictures arrive, and no more after them.
  owner_->elements.push_back(item(2000, "more-a", "新来的第一张"));
  owner_->elements.push_back(item(2001, "more-b", "新来的第二张"));
  // The owner's list has to grow before this call, since the pager takes its new total from it: 3
  // + 2 = 5. The index stays 3, which was the load-more page and is now the first new picture, so
  // the view changes without a swipe.
  pager_->getMoreFinish(false, 0);
  settle();
  EXPECT_EQ(pager_->picTotalCount(), 5);
  EXPECT_EQ(pager_->curDisplayIndex(), 3);
  ASSERT_TRUE(pager_->pageAt(3));
  EXPECT_EQ(*pager_->pageAt(3)->imageUrl(), pictureUrl("/pics/more-a"));
  // The load-more page object is still there but out of the view tree, and its slot is gone from
  // the content width.
  EXPECT_FALSE(pager_->getMoreLoadingPage()->superview());
  EXPECT_EQ(pager_->pictureScroller()->contentSize().width, 768.0 * 5);
  EXPECT_EQ(shownMsgId(), 2000);
  EXPECT_FALSE(pager_->isToolBarHidden());
}

TEST_F(PagerBehaviourTest, ClosingHandsBackThePictureOrNothing) {
  startRoot(pf::ui::kOrientationLandscapeLeft);
  fill(2);
  open(1);
  settleOpen();
  // The back button.
  touches_->tap(Point{1024 - 30, 20 + 30});
  settle();
  // The test owner only records the close and leaves the pager up, which is why the gestures below
  // can go on using it.
  ASSERT_EQ(owner_->closes.size(), 1u);
  EXPECT_EQ(owner_->closes[0].element, owner_->elements[1]);
  EXPECT_TRUE(owner_->closes[0].loaded);
  ASSERT_TRUE(owner_->closes[0].image);
  // The owner gets the picture at its full pixel size, while the rectangle tells where it was
  // shown on the page.
  EXPECT_EQ(owner_->closes[0].image->size(), (Size{1600, 1000}));
  EXPECT_EQ(owner_->closes[0].rect, pager_->pageAt(1)->getImageRect());
  // A small pinch fades the pager while it lasts and springs back.
  const int closesBefore = int(owner_->closes.size());
  // The fingers close to 270 / 300 = 0.9 of their distance, not enough to close. The later pinch
  // to 240 is 0.8 and does close.
  touches_->pinch(centre(), 300, 270);
  settle();
  EXPECT_EQ(int(owner_->closes.size()), closesBefore);
  EXPECT_NEAR(pager_->background()->alpha(), 1.0, 1e-9);
  EXPECT_NEAR(pager_->backButton()->alpha(), 1.0, 1e-9);
  EXPECT_TRUE(pager_->backButton()->isEnabled());
  advance(1);
  // Pinching far in, and a two-finger tap.
  touches_->pinch(centre(), 300, 240);
  // Checked before settling, while the fade from the pinch is still on.
  EXPECT_LT(pager_->background()->alpha(), 1.0);
  settle();
  EXPECT_EQ(owner_->closes.size(), 2u);
  advance(1);
  touches_->tap(centre(), 1, 2);
  settle();
  EXPECT_EQ(owner_->closes.size(), 3u);
  pager_->removeFromSuperview();
  // An empty pager still reports the close, with nothing in it.
  owner_->elements.clear();
  owner_->closes.clear();
  // With no pictures the load-more page is the only one, and index 0 is that page.
  open(0, true);
  pager_->getMoreFinish(true, 0);  // still nothing
  EXPECT_TRUE(pager_->getMoreLoadingPage()->loadFailedImageView());
  touches_->tap(Point{1024 - 30, 20 + 30});
  settle();
  ASSERT_EQ(owner_->closes.size(), 1u);
  // A close can therefore arrive with a null element, a null image and an empty rectangle, and an
  // owner has to cope with all three.
  EXPECT_FALSE(owner_->closes[0].element);
  EXPECT_FALSE(owner_->closes[0].image);
  EXPECT_TRUE(owner_->closes[0].rect.isEmpty());
}

TEST_F(PagerBehaviourTest, KeepStateIsPerMessage) {
  enum class Outcome { Ok, Refused, Dropped, Held };
  // Read on the server's handler thread.
  std::atomic<Outcome> outcome{Outcome::Ok};
  server_.setCommandHandler("keepMsg", [&outcome](const nrtest::CommandRecord&) {
    switch (outcome.load()) {
      case Outcome::Ok: return CommandReply::answer();
      case Outcome::Refused: return CommandReply::answer(nrtest::AnswerPacket().ret(3));
      case Outcome::Dropped: return CommandReply::dropped();
      // Leaves the switch for the stalled reply below, so the request stays open and the keep goes
      // on running.
      case Outcome::Held: break;
    }
    return CommandReply::stalled();
  });
  int favourites = 0;
  // The watcher's value is never read; it only identifies the observer for removal. The callback
  // writes to a local by reference, so it has to be removed before the test returns.
  auto watcher = std::make_shared<int>(0);
  pf::core::NotificationCenter::defaultCenter().addObserver(watcher, NRRawImageView::kFavoriteChangedNotification,
                                                            [&](const pf::core::Notification&) { ++favourites; });
  startRoot(pf::ui::kOrientationPortrait);
  fill(2);
  open(0);
  settleOpen();
  auto keepButton = [&] {
    auto b = pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kCollect);
    // A point inside the button, converted to window coordinates because touches are given in
    // those. The button is looked up at each tap.
    touches_->tap(b->convertPointToView({25, 25}, nullptr));
    settle();
  };
  keepButton();
  EXPECT_EQ(tipText(), pf::core::Bundle::mainBundle()->localizedStringForKey("msg_detail_waiting"));
  ASSERT_TRUE(waitTip("msg_detail_success_to_kept"));
  EXPECT_TRUE(pager_->isKept(1000));
  EXPECT_EQ(favourites, 1);
  // Keeping another picture's message is a keep, not an un-keep.
  swipe(true);
  keepButton();
  ASSERT_TRUE(waitTip("msg_detail_success_to_kept"));
  auto sent = keeps();
  ASSERT_EQ(sent.size(), 2u);
  // keepType 0 keeps and 1 un-keeps. Message 1001 was not kept yet, so its first tap sends 0
  // although 1000 is already kept.
  EXPECT_EQ(sent[0].body->int8("keepType"), 0);
  EXPECT_EQ(sent[1].body->int8("keepType"), 0);
  EXPECT_EQ(sent[1].body->int64("messageId"), 1001);
  // The same message again: un-keep, refused by the server.
  outcome = Outcome::Refused;
  advance(2);
  keepButton();
  ASSERT_TRUE(waitTip("msg_detail_fail_to_unkeep"));
  // A refused un-keep leaves the message kept; the state follows the server's answer, not the tap.
  EXPECT_TRUE(pager_->isKept(1001));
  EXPECT_EQ(keeps().back().body->int8("keepType"), 1);
  // A network error.
  outcome = Outcome::Dropped;
  advance(2);
  keepButton();
  ASSERT_TRUE(waitTip("str_net_error_retry"));
  // A failed request has to clear the running flag too, or the next tap would be ignored as a
  // second one.
  EXPECT_FALSE(pager_->isKeepRunning());
  // A second tap while one runs is ignored.
  outcome = Outcome::Held;
  advance(2);
  const std::size_t before = keeps().size();
  // The wait below counts commands of all kinds, so it needs its own starting count beside that of
  // the keeps.
  const std::size_t commandsBefore = server_.commands().size();
  keepButton();
  ASSERT_TRUE(server_.waitForCommands(commandsBefore + 1));
  keepButton();
  // A request that should not come cannot be waited for, so a wrongly sent second one is given
  // time to reach the server before the count.
  pumpFor(100);
  EXPECT_EQ(keeps().size(), before + 1);
  EXPECT_TRUE(pager_->isKeepRunning());
  // Only the two successful keeps posted the notification; the refused, dropped and held requests
  // added nothing.
  EXPECT_EQ(favourites, 2);
  pf::core::NotificationCenter::defaultCenter().removeObserver(watcher);
  // The handler reads a local of this test: it goes before the local does.
  server_.setCommandHandler("keepMsg", nullptr);
}

}  // namespace
}  // namespace pager_test

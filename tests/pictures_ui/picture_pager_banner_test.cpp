// The original-picture pager's banner and list: the shown picture when the
// owner's list changes, the count line, the folded banner, names and faces,
// the guide and the comment list's height limit.
#include "PagerBehaviourFixture.h"

namespace pager_test {
namespace {

// The owner's list changes under an open pager (a refresh brings a newer
// picture, a message is deleted here or elsewhere, as a comment on it finds):
// the picture on screen stays the current one, with its caption and its page,
// also when its own message left the list; it goes once the user has turned
// the page and the list is read again.
TEST_F(PagerBehaviourTest, TheShownPictureStaysWhenTheOwnersListChanges) {
  struct Case {
    const char* what;
    std::vector<int> after;  // the owner's list afterwards, by message id
    std::vector<int> shown;  // the pager's pictures then
    int index;               // the one shown, by place
  };
  const Case cases[] = {
      {"a newer picture on top", {999, 1000, 1001, 1002}, {999, 1000, 1001, 1002}, 2},
      {"an earlier message deleted", {1001, 1002}, {1001, 1002}, 0},
      {"the shown message deleted", {1000, 1002}, {1000, 1001, 1002}, 1},
  };
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(orientation) + " " + c.what);
      startRoot(orientation);
      std::map<int, std::shared_ptr<NRPictureFlowData>> items;
      for (int id : {999, 1000, 1001, 1002}) items[id] = item(id, "p" + std::to_string(id), "第" + std::to_string(id) + "张");
      owner_->elements = {items[1000], items[1001], items[1002]};
      open(1);
      settleOpen();
      ASSERT_EQ(pager_->banner()->msgRecord()->msgId(), 1001);
      // The owner's list afterwards, read again as the album page does.
      owner_->elements.clear();
      for (int id : c.after) owner_->elements.push_back(items[id]);
      pager_->getMoreFinish(false, 0);
      settle();
      std::vector<int> ids;
      for (const auto& e : pager_->picArray())
        ids.push_back(int(std::static_pointer_cast<NRPictureFlowData>(e)->msgRecord->msgId()));
      EXPECT_EQ(ids, c.shown);
      ASSERT_EQ(pager_->curDisplayIndex(), c.index);
      EXPECT_EQ(pager_->banner()->msgRecord()->msgId(), 1001) << "the caption of another picture";
      const Size s = pagerSize();
      EXPECT_DOUBLE_EQ(pager_->pictureScroller()->contentOffset().x, s.width * c.index);
      // Every live page shows the picture of its place.
      for (int i : pager_->livePageIndexes()) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pager_->pageAt(i)->imageUrl(), items[ids[std::size_t(i)]]->imageUrl);
        EXPECT_DOUBLE_EQ(pager_->pageAt(i)->frame().origin.x, s.width * i);
      }
      // 评论 is about the picture shown.
      auto comment = pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kComment);
      touches_->tap(comment->convertPointToView({25, 25}, nullptr));
      settle();
      auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
      ASSERT_TRUE(editor);
      ASSERT_TRUE(editor->msgData());
      EXPECT_EQ(editor->msgData()->msgId(), 1001);
      major_->setPostViewController(nullptr);
      advance(1);
      settle();
      // Turned to the next picture and read again: a deleted one has gone.
      swipe(true);
      ASSERT_EQ(pager_->banner()->msgRecord()->msgId(), 1002);
      pager_->getMoreFinish(false, 0);
      settle();
      EXPECT_EQ(pager_->picArray().size(), c.after.size());
      EXPECT_EQ(pager_->banner()->msgRecord()->msgId(), 1002);
      ASSERT_TRUE(pager_->pageAt(pager_->curDisplayIndex()));
      EXPECT_EQ(pager_->pageAt(pager_->curDisplayIndex())->imageUrl(), items[1002]->imageUrl);
      pager_->removeFromSuperview();
      pager_.reset();
    }
  }
}

TEST_F(PagerBehaviourTest, TheCountLineFollowsTheThreadWhenItIsFetchedAgainAfterAComment) {
  // Another page may hold the same message (its own record) in the thread's list first.
  struct OtherPage : NRMessageDetailCommentListDelegate {};
  for (bool heldElsewhere : {false, true}) {
    SCOPED_TRACE(heldElsewhere);
    startRoot(pf::ui::kOrientationPortrait);
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      commentCount_[0] = 1;
    }
    fill(1);
    auto other = std::make_shared<OtherPage>();
    const auto shown = std::static_pointer_cast<NRPictureFlowData>(owner_->elements[0])->msgRecord;
    if (heldElsewhere) nrfacade::facade()->msgCmtListManagerAddDelegate(other, shown->copy());
    open(0);
    settleOpen();
    auto banner = pager_->banner();
    touches_->tap(Point{300, 20 + 1004 - 40});
    advance(1);
    settle();
    ASSERT_FALSE(banner->isFolded());
    auto list = banner->commentListView();
    ASSERT_TRUE(pumpUntil([&] { return banner->isLoadCommentListFinish() && list->getTotalCellCount() == 1; }));
    auto countText = [&] {
      auto label = std::dynamic_pointer_cast<pf::ui::Label>(list->viewWithTag(NRRawImageCommentListView::kCountLabelTag));
      return label ? label->text() : std::string("no count line");
    };
    EXPECT_EQ(countText(), "转播和评论（1）");
    // A comment was sent: the thread, fetched again, holds two entries and says so.
    {
      std::lock_guard<std::mutex> lock(scriptMutex_);
      commentCount_[0] = 2;
    }
    nrfacade::facade()->msgCmtListManagerRefreshData(10, list->msgRecord());
    ASSERT_TRUE(pumpUntil([&] { return list->getTotalCellCount() == 2; }));
    settle();
    EXPECT_EQ(countText(), "转播和评论（2）");
    EXPECT_EQ(list->msgRecord()->forwardTimes(), 2);
    pager_->removeFromSuperview();
    pager_.reset();
    if (heldElsewhere) nrfacade::facade()->msgCmtListManagerRemoveDelegate(other, shown);
    advance(1);
    settle();
  }
}

TEST_F(PagerBehaviourTest, ATapHidesTheFoldedBannerWhichStaysHiddenAcrossPages) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(3);
  open(0);
  settleOpen();
  EXPECT_FALSE(pager_->isToolBarHidden());
  touches_->tap(centre());
  advance(0.5);
  settle();
  EXPECT_TRUE(pager_->isToolBarHidden());
  advance(0.5);
  EXPECT_DOUBLE_EQ(pager_->banner()->alpha(), 0.0);
  swipe(true);
  EXPECT_TRUE(pager_->isToolBarHidden());
  touches_->tap(centre());
  advance(0.5);
  settle();
  EXPECT_FALSE(pager_->isToolBarHidden());
}

TEST_F(PagerBehaviourTest, BannerFoldsByTapAndSwipesNotByTwoFingers) {
  startRoot(pf::ui::kOrientationPortrait);
  commentCount_[0] = 0;
  fill(2);
  open(0);
  settleOpen();
  auto banner = pager_->banner();
  pumpUntil([&] { return banner->isLoadCommentListFinish(); });
  const Point inBanner{300, 20 + 1004 - 40};
  touches_->tap(inBanner);
  advance(1);
  settle();
  ASSERT_FALSE(banner->isFolded());
  // No comments: the list reports 55 and the banner fits it, bottom kept.
  const double split = banner->spliteView()->frame().maxY();
  EXPECT_DOUBLE_EQ(banner->frame().height(), std::round(split + 8 + 55));
  EXPECT_DOUBLE_EQ(banner->frame().maxY(), 1004);
  ASSERT_TRUE(banner->commentListView()->noDataLabel());
  EXPECT_EQ(banner->commentListView()->noDataLabel()->text(),
            pf::core::Bundle::mainBundle()->localizedStringForKey("str_rawImage_noComment"));
  writeWindow("pager_unfolded_nocomments_portrait.png");
  // A count but no entries: the finished note under the count line.
  swipe(true);
  auto second = banner->msgRecord();
  ASSERT_TRUE(second);
  ASSERT_TRUE(pumpUntil([&] { return banner->isLoadCommentListFinish(); }));
  banner->layoutSubviewsWhenUnFolded();
  advance(1);
  settle();
  {
    // The thread's answer states a total its entries do not show.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    threadTotal_ = 3;
  }
  second->setForwardTimes(3);
  banner->commentListView()->reloadCommentList();
  ASSERT_TRUE(pumpUntil([&] { return banner->commentListView()->noDataLabel() != nullptr; }));
  EXPECT_EQ(banner->commentListView()->noDataLabel()->text(),
            pf::core::Bundle::mainBundle()->localizedStringForKey("Load finish"));
  EXPECT_EQ(banner->commentListView()->noDataLabel()->frame(),
            Rect(0, 40, banner->commentListView()->bounds().width(), 15));
  swipe(false);
  EXPECT_TRUE(banner->isFolded()) << "a page change folds the banner";
  touches_->tap(inBanner);
  advance(1);
  settle();
  ASSERT_FALSE(banner->isFolded());
  // Two fingers do nothing; a swipe down folds, up unfolds.
  const Point top{300, banner->frame().minY() + 20 + 30};
  touches_->tap(top, 1, 2);
  advance(1);
  settle();
  EXPECT_FALSE(banner->isFolded());
  touches_->swipe(top, Point{top.x, top.y + 120});
  advance(1);
  settle();
  EXPECT_TRUE(banner->isFolded());
  touches_->swipe(inBanner, Point{inBanner.x, inBanner.y - 120});
  advance(1);
  settle();
  EXPECT_FALSE(banner->isFolded());
  // Turned while unfolded: still unfolded, the toolbar at the landscape edge.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeLeft);
  pager_->setFrame(Rect(0, 20, 1024, 748));
  pager_->willAnimateRotationToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  settle();
  EXPECT_FALSE(banner->isFolded());
  EXPECT_EQ(banner->imageToolBar()->frame(), Rect(1024 - 257, 20, 239, 50));
  EXPECT_EQ(pager_->backButton()->frame(), Rect(1024 - 60, 0, 60, 60));
  for (int i : live()) EXPECT_EQ(pager_->pageAt(i)->frame(), Rect(1024.0 * i, 0, 1024, 748));
  EXPECT_EQ(pager_->pictureScroller()->contentOffset().x, 1024.0 * pager_->curDisplayIndex());
  EXPECT_EQ(pager_->pictureScroller()->contentSize().width, 1024.0 * 2);
  EXPECT_EQ(pager_->background()->frame(), Rect(0, 0, 1024, 768));
  EXPECT_DOUBLE_EQ(banner->frame().maxY(), 748);
}

TEST_F(PagerBehaviourTest, NamesOpenAlbumsLinksOnlyWebAddressesAndALateFaceIsDropped) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(2);
  std::dynamic_pointer_cast<NRPictureFlowData>(owner_->elements[0])
      ->msgRecord->account()
      ->setFaceUrl(pictureUrl("/face/held-1000"));
  open(0);
  settleOpen();
  auto banner = pager_->banner();
  ASSERT_TRUE(banner->faceIconRequest());
  // The held face reaches the picture server before the swipe: the release
  // below lets go only of what the server holds by then.
  ASSERT_TRUE(waitForPictureRequest("/face/held-1000"));
  swipe(true);
  ASSERT_EQ(pager_->curDisplayIndex(), 1);
  ASSERT_TRUE(pumpUntil([&] { return !banner->faceIconRequest(); }));
  auto shown = banner->faceImageView()->image();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size(), (Size{50, 50}));  // decoded at the size it is shown
  EXPECT_GT(shown->pixelColor(25, 25).r, 0.9) << "the second author's (orange) face, not the held (green) one";
  pictures_.release();
  pumpFor(200);
  EXPECT_EQ(banner->faceImageView()->image(), shown);

  // Links: only web addresses open the panel.
  auto content = banner->imageContentView();
  content->urlClicked(nullptr, std::string("javascript:alert(1)"));
  content->urlClicked(nullptr, std::string("file:///etc/passwd"));
  EXPECT_FALSE(major_->webView());
  content->urlClicked(nullptr, std::string("HTTPS://t.example.com/a"));
  EXPECT_TRUE(major_->webView());
  // The face opens the author's album.
  touches_->tap(banner->faceIconView()->convertPointToView({25, 25}, nullptr));
  advance(1);
  settle();
  auto album = std::dynamic_pointer_cast<NRPlaceholderViewController>(nav_->topViewController());
  ASSERT_TRUE(album);
  EXPECT_EQ(album->screenKind(), NRScreenKind::PhotoAlbum);
  EXPECT_EQ(album->request().accountId, std::optional<std::string>("author1001"));
}

// The user's new face, saved in the profile editor while the user's picture
// is open: the banner's message takes it and the face is fetched again; the
// new face of an author not shown changes nothing.
TEST_F(PagerBehaviourTest, TheBannerShowsTheAuthorsNewFaceAtOnce) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(2);
  open(0);
  settleOpen();
  auto banner = pager_->banner();
  ASSERT_EQ(shownMsgId(), 1000);
  ASSERT_TRUE(pumpUntil([&] { return !banner->faceIconRequest() && banner->faceImageView()->image(); }));
  banner->faceImageView()->setImage(nullptr);

  NRPostAccountFaceSaved("author1001", pictureUrl("/face/new-1001"));
  EXPECT_FALSE(banner->faceIconRequest());
  EXPECT_EQ(banner->msgRecord()->account()->faceUrl(), pictureUrl("/face/1000"));

  NRPostAccountFaceSaved("Author1000", pictureUrl("/face/new-1000"));
  EXPECT_EQ(banner->msgRecord()->account()->faceUrl(), pictureUrl("/face/new-1000"));
  EXPECT_EQ(banner->msgRecord()->account()->nickName(), std::string("摄影师1000"));
  ASSERT_TRUE(pumpUntil([&] { return !banner->faceIconRequest() && banner->faceImageView()->image(); }));
  EXPECT_GT(banner->faceImageView()->image()->pixelColor(25, 25).r, 0.9);
}

TEST_F(PagerBehaviourTest, GuideLaysOutByOrientationAndReportsItsClose) {
  struct Closed : NRRawImageGuideViewDelegate {
    int count = 0;
    void rawImageGuideViewClosed() override { ++count; }
  };
  auto closed = std::make_shared<Closed>();
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    startRoot(orientation);
    fill(2);
    open(0);
    const Size s = pagerSize();
    auto guide = NRRawImageGuideView::create(Rect(Point{}, s));
    guide->setRawImageGuideViewDelegate(closed);
    pager_->addSubview(guide);
    if (pf::ui::isPortrait(orientation)) {
      EXPECT_EQ(guide->guideView()->frame(), Rect(0, (s.height - 768) / 2, 768, 768));
      EXPECT_EQ(guide->closeButton()->frame(), Rect(s.width - 97, (s.height - 768) / 2 + 41, 100, 100));
    } else {
      EXPECT_EQ(guide->guideView()->frame(), Rect((s.width - 768) / 2, 0, 768, 768));
      EXPECT_EQ(guide->closeButton()->frame(), Rect((s.width + 768) / 2 - 100, 40, 100, 100));
    }
    settleOpen();
    writeWindow(std::string("pager_guide_") + (pf::ui::isPortrait(orientation) ? "portrait" : "landscape") + ".png");
    const int before = closed->count;
    touches_->tap(guide->closeButton()->convertPointToView({50, 50}, nullptr));
    settle();
    EXPECT_EQ(closed->count, before + 1);
    TearDown();
    SetUp();
  }
}

TEST_F(PagerBehaviourTest, ManyCommentsStopAtTheHeightLimitAndAFailureRetries) {
  startRoot(pf::ui::kOrientationLandscapeLeft);
  commentCount_[0] = 10;
  fill(1);
  failComments_ = true;
  open(0);
  settleOpen();
  auto banner = pager_->banner();
  ASSERT_TRUE(pumpUntil([&] { return banner->commentListView()->reLoadCommentListView() != nullptr; }));
  banner->layoutSubviewsWhenUnFolded();
  advance(1);
  settle();
  writeWindow("pager_comments_failed_landscape.png");
  failComments_ = false;
  const auto retry = banner->commentListView()->reLoadCommentListView();
  touches_->tap(retry->convertPointToView({200, 20}, nullptr));
  ASSERT_TRUE(pumpUntil([&] { return banner->commentListView()->getTotalCellCount() == 10; }));
  advance(1);
  settle();
  EXPECT_FALSE(banner->commentListView()->reLoadCommentListView());
  EXPECT_DOUBLE_EQ(banner->frame().height(), 530);
  EXPECT_DOUBLE_EQ(banner->frame().maxY(), 748);
  writeWindow("pager_many_comments_landscape.png");
}

}  // namespace
}  // namespace pager_test

// The photo album page with its side panel: the topics handed to the panel,
// the highlight of the shown album and the topic marker, the follow title,
// the panel laid out with the owner's record (also when it comes late), the
// panel sliding away on scroll and on rotation, the head picture full size,
// sharing into the editor, rotation with the pager open, the fly-back sizes
// and the load-more card.
#include <gtest/gtest.h>

#include "PhotoAlbumPageTestSupport.h"
#include "compose/NREditViewController.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageAttachments.h"
#include "pf/ui/Layer.h"
#include "foundation/NRConfig.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/web/WebView.h"
#include "pictures_ui/NRLargerImageController.h"
#include "pictures_ui/NRPhotoAlbumProfileView.h"
#include "pictures_ui/NRRawImageView.h"
#include "pictures_ui/NRTopicPanel.h"
#include "pictures_ui/NRTopicPhotoAlbumButton.h"

namespace picture_flow_test {
namespace {

using pf::core::localized;

class PhotoAlbumPanelTest : public PhotoAlbumFixture {
 protected:
  void openWithPictures(int orientation, const std::vector<Pic>& pictures, bool hasNext = true) {
    script(userAlbumKey(), CommandReply::answer(picturePage(pictures, hasNext)));
    openAlbum(orientation);
    ASSERT_TRUE(waitAlbum(pictures.size()));
    ASSERT_TRUE(pumpUntil([&]() -> bool {
      return album_->account() != nullptr && album_->topics().size() == std::size_t(topicCount_);
    }));
    ASSERT_TRUE(waitSummary());
    settle();
  }
  bool waitSummary() {
    return pumpUntil([&]() -> bool { return !panel()->summaryWebView()->webView()->isLoading(); });
  }
  std::shared_ptr<NRPhotoAlbumProfileView> panel() { return album_->profileView(); }
  std::size_t indexIn(const std::shared_ptr<pf::ui::View>& v) {
    const auto& all = album_->view()->subviews();
    return std::size_t(std::find(all.begin(), all.end(), v) - all.begin());
  }
  std::shared_ptr<pf::ui::Button> followButton() { return panel()->followButton(); }
};

TEST_F(PhotoAlbumPanelTest, PageLaysThePanelOutInBothOrientations) {
  struct Case {
    int orientation;
    Rect panel, list;
    bool shareAbovePanel;
  } cases[] = {
      {pf::ui::kOrientationLandscapeLeft, Rect(0, 0, 256, 748), Rect(256, 0, 768, 748), true},
      {pf::ui::kOrientationPortrait, Rect(0, 0, 279, 1004), Rect(0, 0, 768, 1004), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    openWithPictures(c.orientation, pics(500, 6));
    EXPECT_EQ(panel()->frame(), c.panel);
    EXPECT_EQ(album_->waterfallView()->frame(), c.list);
    EXPECT_EQ(panel()->delegate(), album_);
    // Another user's album: the follow button with the record's state.
    EXPECT_EQ(panel()->type(), 1);
    EXPECT_FALSE(followButton()->isHidden());
    EXPECT_EQ(followButton()->titleForState(pf::ui::kControlStateNormal),
              localized("setting_official_quxiaoshouting"));
    EXPECT_EQ(panel()->nameLable()->text(), "鲍勃");
    EXPECT_EQ(panel()->numberLabelOf(NRPhotoAlbumProfileView::kBroadcastButtonTag)->text(), "326");
    EXPECT_FALSE(panel()->summaryWebView()->isHidden());
    EXPECT_FALSE(panel()->carriageView()->isHidden());
    // The share button over the panel in landscape, under it in portrait.
    auto share = shareButton();
    ASSERT_FALSE(share->isHidden());
    EXPECT_EQ(indexIn(share) > indexIn(panel()), c.shareAbovePanel);
    // The user album is shown: its button highlighted, no topic marker.
    ASSERT_TRUE(panel()->photoAlbumFocusView());
    EXPECT_TRUE(panel()->topicPanel()->vernierView()->isHidden());
    TearDown();
    SetUp();
  }
}

TEST_F(PhotoAlbumPanelTest, TopicsGoToThePanelAndItsTapsSwitchAlbums) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 6));
  auto topicPanel = panel()->topicPanel();
  EXPECT_FALSE(topicPanel->isHidden());
  EXPECT_EQ(topicPanel->topicArray(), album_->topics());
  auto buttons = topicPanel->topicButtons();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[1]->titleForState(pf::ui::kControlStateNormal), "美食");
  EXPECT_EQ(buttons[1]->numLable()->text(), "4");

  // A touch on a topic: its album, the marker on it, the user album's highlight gone.
  scriptTopic(1001, CommandReply::answer(topicPage(pics(900, 5), 5)));
  const Rect hit = buttons[1]->convertRectToView(buttons[1]->bounds(), nullptr);
  touches_->tap(Point{hit.midX(), hit.midY()});
  ASSERT_TRUE(waitAlbum(5));
  EXPECT_EQ(album_->currentId(), 1001);
  EXPECT_EQ(album_->waterfallView()->titleLable()->text(), "#美食#");
  EXPECT_FALSE(topicPanel->vernierView()->isHidden());
  EXPECT_EQ(topicPanel->vernierView()->frame(), buttons[1]->frame());
  EXPECT_FALSE(panel()->photoAlbumFocusView());

  // The user album button: back to it, highlighted, the marker hidden.
  const Rect user = panel()->photoAlbumButton()->convertRectToView(panel()->photoAlbumButton()->bounds(), nullptr);
  touches_->tap(Point{user.midX(), user.midY()});
  settle();
  EXPECT_EQ(album_->currentId(), 0);
  EXPECT_EQ(album_->columns().order().size(), 6u);
  EXPECT_TRUE(panel()->photoAlbumFocusView());
  EXPECT_TRUE(topicPanel->vernierView()->isHidden());
}

TEST_F(PhotoAlbumPanelTest, FollowTitleFollowsTheAnswersAndTheOwnAlbumHasNoButton) {
  following_ = false;
  openWithPictures(pf::ui::kOrientationPortrait, pics(500, 3));
  EXPECT_FALSE(album_->isFollow());
  EXPECT_EQ(followButton()->titleForState(pf::ui::kControlStateNormal), localized("setting_official_shouting"));
  // The button asks to follow; the server's answer flips the title.
  followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return !requestsOf("followUser").empty(); }));
  EXPECT_EQ(requestsOf("followUser")[0].body->int8("followType"), 0);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->isFollow(); }));
  EXPECT_EQ(followButton()->titleForState(pf::ui::kControlStateNormal),
            localized("setting_official_quxiaoshouting"));
  EXPECT_EQ(album_->account()->isFollowing(), 1);
  // A failed answer changes nothing; a good unfollow flips it back.
  album_->followManagerDidFollowUser(kOwner, 1, false);
  EXPECT_EQ(followButton()->titleForState(pf::ui::kControlStateNormal),
            localized("setting_official_quxiaoshouting"));
  album_->followManagerDidFollowUser(kOwner, 1, true);
  EXPECT_EQ(followButton()->titleForState(pf::ui::kControlStateNormal), localized("setting_official_shouting"));
  EXPECT_EQ(album_->account()->isFollowing(), 0);
  TearDown();
  SetUp();

  // One's own album (the account id in any case).
  signIn("alice");
  ASSERT_EQ(NRConfig::unOfCurrentUser(), "alice");
  script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, 3), false)));
  openAlbum(pf::ui::kOrientationPortrait, "ALICE");
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->account() != nullptr; }));
  ASSERT_TRUE(waitSummary());
  EXPECT_EQ(panel()->type(), 0);
  EXPECT_TRUE(followButton()->isHidden());
  // The summary starts below the counts.
  EXPECT_EQ(panel()->summaryWebView()->frame().minY(), 110 + 4);
}

TEST_F(PhotoAlbumPanelTest, ListenersCountFollowsTheFollowAnswerAtOnce) {
  following_ = false;
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 3));
  auto listeners = [&] { return panel()->numberLabelOf(NRPhotoAlbumProfileView::kFansButtonTag)->text(); };
  EXPECT_EQ(listeners(), "1288");
  followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->isFollow(); }));
  EXPECT_EQ(listeners(), "1289");
  EXPECT_EQ(album_->account()->followerAmount(), 1289);
  writeWindow("album_listeners_after_follow_landscape.png");
  // A turn shows the same figure.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  settle();
  EXPECT_EQ(listeners(), "1289");
  writeWindow("album_listeners_after_follow_portrait.png");
  // A failed answer changes nothing; a good unfollow takes him off again.
  album_->followManagerDidFollowUser(kOwner, 1, false);
  EXPECT_EQ(listeners(), "1289");
  album_->followManagerDidFollowUser(kOwner, 1, true);
  EXPECT_EQ(listeners(), "1288");
  // A record shared with another page that has flipped and counted it
  // already is not counted twice.
  album_->account()->setIsFollowing(1);
  album_->account()->setFollowerAmount(1290);
  album_->followManagerDidFollowUser(kOwner, 0, true);
  EXPECT_EQ(listeners(), "1290");
  EXPECT_EQ(album_->account()->followerAmount(), 1290);
}

TEST_F(PhotoAlbumPanelTest, WithoutTheRecordThePanelWaitsAndFillsWhenItComesLate) {
  failAccount_ = true;
  script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, 6), true)));
  openAlbum(pf::ui::kOrientationLandscapeLeft);
  ASSERT_TRUE(waitAlbum(6));
  ASSERT_TRUE(pumpUntil([&]() -> bool { return !requestsOf("getAccount").empty(); }));
  settle();
  EXPECT_FALSE(album_->account());
  EXPECT_EQ(panel()->nameLable()->text(), "");
  EXPECT_EQ(panel()->numberLabelOf(NRPhotoAlbumProfileView::kFansButtonTag)->text(), "--");
  EXPECT_TRUE(panel()->summaryWebView()->isHidden());
  EXPECT_TRUE(panel()->carriageView()->isHidden());
  EXPECT_TRUE(followButton()->isHidden());
  EXPECT_TRUE(album_->waterfallView()->shareNumLable()->isHidden());
  // The head picture does nothing without the record.
  panel()->headerButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  settle();
  EXPECT_EQ(nav_->topViewController(), album_);

  // Pulling the list asks for the record again; it fills the panel.
  failAccount_ = false;
  script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, 6), true)));
  album_->startRefresh();
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->account() != nullptr; }));
  ASSERT_TRUE(waitSummary());
  settle();
  EXPECT_EQ(panel()->nameLable()->text(), "鲍勃");
  EXPECT_EQ(panel()->numberLabelOf(NRPhotoAlbumProfileView::kFansButtonTag)->text(), "1288");
  EXPECT_FALSE(panel()->summaryWebView()->isHidden());
  EXPECT_FALSE(panel()->carriageView()->isHidden());
  EXPECT_FALSE(followButton()->isHidden());
  EXPECT_FALSE(album_->waterfallView()->shareNumLable()->isHidden());
  EXPECT_EQ(panel()->carriageView()->frame().minY(), panel()->summaryWebView()->frame().maxY() + 5);
}

TEST_F(PhotoAlbumPanelTest, HeadPictureOpensFullSizeAndAFailedOneKeepsTheDefault) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 3));
  ASSERT_TRUE(pumpUntil([&]() -> bool {
    return panel()->headImage() != pf::gfx::imageNamed(NRPhotoAlbumProfileView::kDefaultFace);
  }));
  EXPECT_EQ(panel()->headerButton()->layer()->cornerRadius(), 5);
  auto head = panel()->headImage();
  const Rect hit = panel()->headerButton()->convertRectToView(panel()->headerButton()->bounds(), nullptr);
  touches_->tap(Point{hit.midX(), hit.midY()});
  settle();
  auto viewer = std::dynamic_pointer_cast<NRLargerImageController>(nav_->topViewController());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->imageType(), 3);
  EXPECT_EQ(viewer->imageUrl(), album_->account()->faceUrl());
  ASSERT_TRUE(viewer->defaultImageView());
  EXPECT_EQ(viewer->defaultImageView()->image(), head);
  TearDown();
  SetUp();

  // A head picture the server does not have: the default face stays.
  facePath_ = "/pics/0x0/1.png";
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 3));
  ASSERT_TRUE(pumpUntil([&]() -> bool { return !panel()->imageRequestContext(); }));
  settle();
  EXPECT_EQ(panel()->headImage(), pf::gfx::imageNamed(NRPhotoAlbumProfileView::kDefaultFace));
}

TEST_F(PhotoAlbumPanelTest, InPortraitThePanelSlidesAwayOnScrollAndAfterRotation) {
  openWithPictures(pf::ui::kOrientationPortrait, pics(500, 18));
  ASSERT_EQ(panel()->frame().minX(), 0);
  // A drag on the pictures right of the panel.
  touches_->drag(Point{500, 800}, Point{500, 500});
  EXPECT_EQ(panel()->frame().minX(), NRPhotoAlbumProfileView::kOutX);
  advance(1);
  settle();
  EXPECT_EQ(panel()->alpha(), NRPhotoAlbumProfileView::kFadedAlpha);

  // Landscape: laid out again beside the list, fully shown; scrolling leaves it.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  settle();
  EXPECT_EQ(panel()->frame(), Rect(0, 0, 256, 748));
  EXPECT_EQ(panel()->alpha(), 1.0);
  EXPECT_TRUE(panel()->handleButton()->isHidden());
  touches_->drag(Point{600, 600}, Point{600, 300});
  advance(1);
  settle();
  EXPECT_EQ(panel()->frame().minX(), 0);
  EXPECT_EQ(panel()->alpha(), 1.0);

  // Back to portrait: after the turn the panel slides out.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  settle();
  EXPECT_EQ(panel()->frame(), Rect(-256, 0, 279, 1004));
  EXPECT_FALSE(panel()->handleButton()->isHidden());
  EXPECT_EQ(album_->waterfallView()->frame(), Rect(0, 0, 768, 1004));
}

TEST_F(PhotoAlbumPanelTest, ScrolledToItsEndTheListTurnedToPortraitShowsNoBlankRoomBelow) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 18));
  auto list = album_->waterfallView()->waterfallView();
  ASSERT_GT(list->contentSize().height, 1004);
  // At the end of the pictures in landscape.
  list->setContentOffset(list->maximumContentOffset());
  settle();
  const double end = list->contentSize().height + list->contentInset().bottom;
  EXPECT_DOUBLE_EQ(list->contentOffset().y + list->bounds().height(), end);
  // Turned, the taller list still ends at the bottom of the window, its top
  // rows above in sight as far as they go.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  settle();
  ASSERT_EQ(album_->waterfallView()->frame(), Rect(0, 0, 768, 1004));
  EXPECT_DOUBLE_EQ(list->contentOffset().y, list->maximumContentOffset().y);
  EXPECT_DOUBLE_EQ(list->contentOffset().y + list->bounds().height(),
                   list->contentSize().height + list->contentInset().bottom);
}

// The share button's title stands whole inside the button and the window, and
// a tap on it reaches the button: in landscape above the panel, in portrait
// beside the strip the slid-out panel keeps on screen.
TEST_F(PhotoAlbumPanelTest, ShareTitleShowsWholeAndTakesTapsInBothOrientations) {
  for (const int orientation : {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait}) {
    SCOPED_TRACE(orientation);
    openWithPictures(orientation, pics(500, 18));
    if (pf::ui::isPortrait(orientation)) {
      touches_->drag(Point{500, 800}, Point{500, 500});
      advance(1);
      settle();
      ASSERT_EQ(panel()->frame().minX(), NRPhotoAlbumProfileView::kOutX);
    }
    auto share = std::dynamic_pointer_cast<pf::ui::Button>(shareButton());
    ASSERT_TRUE(share);
    ASSERT_FALSE(share->isHidden());
    auto title = share->titleLabel();
    ASSERT_EQ(title->text(), localized("str_photoAlbum_share"));
    const Rect button = share->convertRectToView(share->bounds(), nullptr);
    const Rect text = title->convertRectToView(title->bounds(), nullptr);
    EXPECT_GT(text.width(), 20);
    EXPECT_GE(text.minX(), 0);
    EXPECT_GE(text.minX(), button.minX());
    EXPECT_LE(text.maxX(), button.maxX());
    EXPECT_GE(text.minY(), button.minY());
    EXPECT_LE(text.maxY(), button.maxY());
    auto hit = album_->view()->window()->hitTest(Point{text.midX(), text.midY()}, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->isDescendantOfView(share.get())) << hit->className();
    TearDown();
    SetUp();
  }
}

TEST_F(PhotoAlbumPanelTest, ShareSendsAPictureOfTheListWithTagOneAndTheOwner) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 9));
  ASSERT_TRUE(waitCards());
  auto share = std::dynamic_pointer_cast<pf::ui::Button>(shareButton());
  ASSERT_TRUE(share);
  const auto expected = album_->waterfallView()->snapshot();
  ASSERT_TRUE(expected);
  share->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  settle();
  // Over the album page, the top page.
  auto editor = std::dynamic_pointer_cast<NREditViewController>(album_->postViewController());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(editor->shareInfo());
  EXPECT_EQ(editor->shareInfo()->tagNo(), 1);
  EXPECT_EQ(editor->shareInfo()->shareAccId(), std::string(kOwner));
  ASSERT_TRUE(editor->picImage());
  EXPECT_EQ(editor->picImage()->size(), expected->size());
  EXPECT_EQ(editor->picImage()->size(), (Size{list()->frame().width() - 15, list()->frame().height()}));
  // The same picture of the list, pixel for pixel at a few points.
  for (const Point p : {Point{100, 200}, Point{400, 500}, Point{700, 300}}) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(editor->picImage()->pixelColor(int(p.x), int(p.y)), expected->pixelColor(int(p.x), int(p.y)));
  }
  editor->close();
  advance(1);
  settle();
}

TEST_F(PhotoAlbumPanelTest, RotatingWithThePagerOpenLaysOutThePageAndThePager) {
  openWithPictures(pf::ui::kOrientationPortrait, pics(500, 9));
  ASSERT_TRUE(waitCards());
  auto card = cards().front();
  album_->cellClicked(*list(), *card->indexPath());
  auto pager = album_->rawImageView();
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->backButton()->frame().minX(), 768 - 60);
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  settle();
  // The page: landscape frames; the pager: still open, its pages at the new width.
  EXPECT_EQ(album_->waterfallView()->frame(), Rect(256, 0, 768, 748));
  EXPECT_EQ(panel()->frame(), Rect(0, 0, 256, 748));
  ASSERT_EQ(album_->rawImageView(), pager);
  EXPECT_EQ(pager->bounds().size, (Size{1024, 748}));
  EXPECT_EQ(pager->backButton()->frame().minX(), 1024 - 60);
  EXPECT_EQ(pager->pictureScroller()->contentOffset().x, 0);
  // Still on top of the panel and the list.
  EXPECT_GT(indexIn(pager), indexIn(panel()));
}

TEST_F(PhotoAlbumPanelTest, AMemoryWarningLeavesTheOpenPagerOnePage) {
  openWithPictures(pf::ui::kOrientationPortrait, pics(500, 9));
  ASSERT_TRUE(waitCards());
  // Without a pager the warning changes nothing.
  pf::ui::Application::sharedApplication().simulateMemoryWarning();
  EXPECT_FALSE(album_->rawImageView());
  album_->cellClicked(*list(), *cards()[1]->indexPath());
  auto pager = album_->rawImageView();
  ASSERT_TRUE(pager);
  advance(1);
  settle();
  ASSERT_GT(pager->livePageIndexes().size(), 1u);
  const int shown = pager->curDisplayIndex();
  pf::ui::Application::sharedApplication().simulateMemoryWarning();
  EXPECT_EQ(pager->livePageIndexes(), (std::vector<int>{shown}));
}

TEST_F(PhotoAlbumPanelTest, FlyBackTargetsTheRightSizeForClippedAndUnclippedPictures) {
  // A tall picture (cut at 706) and a plain one.
  openWithPictures(pf::ui::kOrientationLandscapeLeft, {Pic{601, 1000, 5000}, Pic{602, 640, 480}});
  ASSERT_TRUE(waitCards());
  struct Case {
    std::int64_t id;
    bool loaded;
    Size size;
  } cases[] = {
      {601, true, Size{216, 1080}},   // clipped, full picture loaded: the unclipped height
      {601, false, Size{216, 706}},   // clipped, not loaded: the clipped height
      {602, true, Size{216, 162}},    // not clipped: the card's picture size
      {602, false, Size{216, 162}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.loaded ? " loaded" : " not loaded"));
    std::shared_ptr<NRPhotoAlbumWaterfallViewCell> card;
    for (auto& k : cards())
      if (k->imageUrl() && k->imageUrl()->find("/" + std::to_string(c.id) + ".png") != std::string::npos) card = k;
    ASSERT_TRUE(card);
    const auto path = *card->indexPath();
    auto item = album_->getLayoutDataWithIndexPath(path);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->isClipOfImage, c.id == 601);
    album_->cellClicked(*list(), path);
    ASSERT_TRUE(album_->rawImageView());
    album_->rawImageClosed(item, card->getImageForAnimation(), Rect(100, 100, 500, 500), c.loaded);
    ASSERT_TRUE(album_->animationView());
    const Rect target = album_->animationView()->frame();
    EXPECT_EQ(target.size, c.size);
    // Where the card's picture is on the page.
    const Rect picture = card->getImageViewFrame();
    EXPECT_EQ(target.origin, (Point{256 + 7.5 + picture.minX(), picture.minY() - list()->contentOffset().y}));
    if (c.id == 602) { EXPECT_EQ(c.size, card->imageView()->frame().size); }
    advance(0.6);
    settle();
    EXPECT_FALSE(album_->animationView());
    EXPECT_FALSE(album_->indexPath());
  }
}

TEST_F(PhotoAlbumPanelTest, TappingTheLoadMoreCardOpensNothing) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, pics(500, 3), false);
  std::shared_ptr<NRPictureFlowMoreCell> more;
  for (auto& c : list()->visibleCells())
    if (auto m = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(c)) more = m;
  ASSERT_TRUE(more);
  const Rect hit = more->convertRectToView(more->bounds(), nullptr);
  touches_->tap(Point{hit.midX(), hit.midY()});
  settle();
  EXPECT_FALSE(album_->rawImageView());
  EXPECT_FALSE(album_->indexPath());
  album_->cellClicked(*list(), *more->indexPath());
  EXPECT_FALSE(album_->rawImageView());
  EXPECT_FALSE(album_->indexPath());
}

}  // namespace
}  // namespace picture_flow_test

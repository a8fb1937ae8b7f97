// The photo album page from the root page: the owner's record, topics and
// user album as the server decodes their requests; topic albums gathered up
// to 30; switching albums keeping offsets without a request; empty and
// failed albums; the load-more card's retry; follow; closing unregisters
// everything; the pager and its fly-back; pictures of both orientations.
#include <gtest/gtest.h>

#include "PhotoAlbumPageTestSupport.h"
#include "foundation/AccountFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRMsgDeleteNotification.h"
#include "logic/NRTopicPicListManager.h"
#include "logic/NRTopicPicsManager.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Renderer.h"
#include "pictures_ui/NRRawImageView.h"
#include "pictures_ui/NRTopicPhotoAlbumButton.h"
#include "pf/gfx/ImageCache.h"
#include "pf/web/WebView.h"
#include "pf/gfx/DrawnText.h"
#include "pictures_ui/NRRawImageContentBannerView.h"

namespace picture_flow_test {
namespace {

class PhotoAlbumPageTest : public PhotoAlbumFixture {
 protected:
  void openWithPictures(int orientation, int n, bool hasNext = true) {
    script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, n), hasNext)));
    openAlbum(orientation);
    ASSERT_TRUE(waitAlbum(std::size_t(n)));
    ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->account() != nullptr && album_->topics().size() == std::size_t(topicCount_); }));
    settle();
  }
  std::vector<CommandRecord> userAlbumRequests() const {
    std::vector<CommandRecord> out;
    for (auto& c : listRequests())
      if (keyOf(c).msgType == 6 && keyOf(c).contentType == 4) out.push_back(c);
    return out;
  }
};

TEST_F(PhotoAlbumPageTest, AlbumPictures) {
  // A summary taller than its collapsed height, with markup characters that
  // must show as text.
  summary_ =
      "摄影爱好者 & 旅行者。常用镜头 <35mm> 和 <85mm>，口头禅是\"再等五分钟，光线会更好\"。"
      "去过二十几个城市，最喜欢在老街和菜市场里拍人，也拍猫。周末常去湖边等日落，"
      "冬天会去北方拍雪。欢迎交流器材和后期，私信必回。";
  topicCount_ = 6;
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    const bool portrait = orientation == pf::ui::kOrientationPortrait;
    script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, 18), true)));
    openAlbum(orientation);
    ASSERT_TRUE(waitAlbum(18));
    ASSERT_TRUE(pumpUntil([&]() -> bool {
      return album_->account() != nullptr && album_->topics().size() == 6u &&
             !album_->profileView()->summaryWebView()->webView()->isLoading();
    }));
    ASSERT_TRUE(waitCards());
    auto panel = album_->profileView();
    ASSERT_TRUE(pumpUntil([&]() -> bool {
      return panel->headImage() != pf::gfx::imageNamed(NRPhotoAlbumProfileView::kDefaultFace);
    }));
    advance(1);
    settle();
    // The header went back above the title once the refresh ended.
    EXPECT_EQ(list()->contentOffset().y, -NRPhotoAlbumWaterfallView::kNormalInset);
    EXPECT_EQ(album_->waterfallView()->titleLable()->text(), "相册");
    // The summary expanded by a touch on its button.
    auto summary = panel->summaryWebView();
    ASSERT_TRUE(summary->showButton()->superview());
    const Rect more = summary->showButton()->convertRectToView(summary->showButton()->bounds(), nullptr);
    touches_->tap(Point{more.midX(), more.midY()});
    advance(1);
    settle();
    ASSERT_TRUE(summary->isShow());
    EXPECT_GT(summary->webView()->frame().height(), NRPhotoAlbumWebView::kCollapsedHeight);
    EXPECT_LE(summary->webView()->frame().height(), NRPhotoAlbumWebView::kMaxHeight);
    EXPECT_EQ(panel->carriageView()->frame().minY(), summary->frame().maxY() + 5);
    writeWindow(portrait ? "picture_album_page_portrait.png" : "picture_album_page_landscape.png");
    auto shot = pf::ui::Renderer::renderView(*window_);
    ASSERT_TRUE(shot);
    const auto at = [&](const std::shared_ptr<pf::ui::View>& v, Point p) {
      const Point w = v->convertPointToView(p, nullptr);
      return shot->pixelColor(int(w.x), int(w.y));
    };
    // A photo pixel inside a card's picture (right of the side panel), not the white page.
    int sampled = 0;
    for (auto& card : cards()) {
      const Rect b = card->imageView()->bounds();
      const Point inCard = card->imageView()->convertPointToView(Point{b.size.width / 2, b.size.height / 3}, nullptr);
      if (inCard.x < 300 || inCard.y < 40 || inCard.y > window_->bounds().size.height) continue;
      const Color px = shot->pixelColor(int(inCard.x), int(inCard.y));
      EXPECT_FALSE(px.r > 0.97 && px.g > 0.97 && px.b > 0.97);
      ++sampled;
    }
    EXPECT_GT(sampled, 0);
    // The panel: a dark ground below the topics, the blue follow button, the
    // head picture from the server (not the grey default), the lighter
    // highlight behind the user album button.
    const Color ground = at(panel, Point{128, panel->frame().height() - 20});
    EXPECT_LT(ground.r + ground.g + ground.b, 0.8);
    const Color follow = at(panel->followButton(), Point{8, 18});
    EXPECT_GT(follow.b, follow.r + 0.3);
    const Color face = at(panel->headerButton(), Point{25, 25});
    EXPECT_FALSE(std::abs(face.r - face.g) < 0.05 && std::abs(face.g - face.b) < 0.05);
    const Color highlight = at(panel->carriageView(), Point{200, 23});
    const Color besides = at(panel->carriageView(), Point{200, 46 + 8 + 30});
    EXPECT_GT(highlight.r, besides.r);
    // The topic buttons lie below the expanded summary, on screen.
    auto buttons = panel->topicPanel()->topicButtons();
    ASSERT_EQ(buttons.size(), 6u);
    const Rect first = buttons[0]->convertRectToView(buttons[0]->bounds(), nullptr);
    EXPECT_GT(first.minY(), summary->convertRectToView(summary->bounds(), nullptr).maxY());
    EXPECT_LT(first.maxY(), window_->bounds().height());
    TearDown();
    SetUp();
  }
}

// The owner's new face saved in the profile editor: the head takes it at once
// and fetches it; the record shown before is left to its other holders, and
// another account's face leaves the head alone.
TEST_F(PhotoAlbumPageTest, TheOwnersNewFaceShowsOnTheHeadAtOnce) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, 4, false);
  auto panel = album_->profileView();
  ASSERT_TRUE(pumpUntil([&]() -> bool {
    return panel->headImage() != pf::gfx::imageNamed(NRPhotoAlbumProfileView::kDefaultFace);
  }));
  const auto heldBefore = album_->account();
  const std::string fresh = pictureUrl("/face/bob-2");
  const std::size_t fetched = pictureRequestCount("/face/bob-2");
  NRPostAccountFaceSaved("BOB", fresh);
  ASSERT_TRUE(album_->account());
  EXPECT_EQ(album_->account()->faceUrl(), fresh);
  EXPECT_EQ(album_->account()->nickName(), std::optional<std::string>("鲍勃"));
  EXPECT_EQ(heldBefore->faceUrl(), pictureUrl("/face/bob"));
  EXPECT_TRUE(pumpUntil([&] { return pictureRequestCount("/face/bob-2") > fetched; }));
  NRPostAccountFaceSaved("carol", pictureUrl("/face/carol"));
  EXPECT_EQ(album_->account()->faceUrl(), fresh);
}

TEST_F(PhotoAlbumPageTest, OpensFromTheRootPageWithTheOwnersRecordTopicsAndPictures) {
  openWithPictures(pf::ui::kOrientationLandscapeLeft, 10);
  // One request each, for the owner.
  auto account = requestsOf("getAccount");
  ASSERT_EQ(account.size(), 1u);
  EXPECT_EQ(account[0].body->string("accountId"), kOwner);
  auto topics = requestsOf("getTopicPics");
  ASSERT_EQ(topics.size(), 1u);
  EXPECT_EQ(topics[0].body->string("hostId"), kOwner);
  EXPECT_EQ(topics[0].body->int32("pNo"), 1);
  auto user = userAlbumRequests();
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user[0].body->string("hostId"), kOwner);
  EXPECT_TRUE(requestsOf("getTopicPicList").empty());

  // Another user's album; the record, the title, the share count and button.
  EXPECT_EQ(album_->type(), 1);
  EXPECT_TRUE(album_->isFollow());
  EXPECT_EQ(album_->account()->photoSharedNum(), 58);
  EXPECT_EQ(album_->waterfallView()->titleLable()->text(),
            pf::core::Bundle::mainBundle()->localizedStringForKey("str_photoAlbum_text"));
  EXPECT_FALSE(album_->waterfallView()->shareNumLable()->isHidden());
  EXPECT_EQ(album_->waterfallView()->shareNumLable()->text().rfind("58", 0), 0u);
  EXPECT_FALSE(shareButton()->isHidden());
  // One topic album per topic, each registered under the topic and the owner.
  ASSERT_EQ(album_->topicConfigs().size(), 4u);
  for (const auto& [id, config] : album_->topicConfigs()) {
    EXPECT_EQ(config->name(), NRLogicService::shareService()->topicPicListManagerSreviceName(id, std::string(kOwner)));
    EXPECT_TRUE(album_->identifying(id));
  }

  // Landscape: the list beside the 256-point panel, three columns of 251.
  EXPECT_EQ(album_->waterfallView()->frame(), Rect(256, 0, 768, 748));
  EXPECT_EQ(album_->view()->viewWithTag(NRPhotoAlbumViewController::kCloseButtonTag)->frame(), Rect(971, 0, 53, 53));
  ASSERT_EQ(list()->numberOfColumnsFromCache(), 3);
  int rows = 0;
  for (int c = 0; c < 3; ++c) rows += list()->numberOfCellInCulumnFromCache(c);
  EXPECT_EQ(rows, 11);  // ten pictures and the load-more card
  ASSERT_TRUE(waitCards());
  for (auto& card : cards()) {
    auto item = album_->getLayoutDataWithIndexPath(*card->indexPath());
    ASSERT_TRUE(item);
    EXPECT_EQ(card->imageUrl(), item->imageUrl);
  }
}

// A turn while the owner's record and topics are on their way asks for
// neither again (only what failed is asked again at a turn).
TEST_F(PhotoAlbumPageTest, ATurnBeforeTheRecordAndTopicsCameAsksForNothingAgain) {
  startRoot(pf::ui::kOrientationLandscapeLeft);
  major_->openPhotoAlbum(nullptr, kOwner);
  // No turn of the run loop yet: nothing has been answered.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  settle();
  album_ = std::dynamic_pointer_cast<NRPhotoAlbumViewController>(nav_->topViewController());
  ASSERT_TRUE(album_);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->account() && album_->topics().size() == 4u; }));
  advance(1);
  settle();
  EXPECT_EQ(requestsOf("getAccount").size(), 1u);
  EXPECT_EQ(requestsOf("getTopicPics").size(), 1u);
}

TEST_F(PhotoAlbumPageTest, TopicsAreGatheredPageByPageUpToThirty) {
  // 45 topics, 12 a page: the page asks for pages until it holds 30 or more,
  // and keeps the first 30.
  topicCount_ = 45;
  topicPageSize_ = 12;
  script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, 3), false)));
  openAlbum(pf::ui::kOrientationPortrait);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->topics().size() == 30u; }));
  auto pages = requestsOf("getTopicPics");
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i].body->int32("pNo"), std::int32_t(i + 1));
  EXPECT_EQ(album_->topicConfigs().size(), 30u);
  EXPECT_EQ(album_->topics().front()->topicId(), 1000);
  EXPECT_EQ(album_->topics().back()->topicId(), 1029);
  EXPECT_FALSE(album_->identifying(1030));
}

TEST_F(PhotoAlbumPageTest, SwitchingAlbumsKeepsEachOffsetAndAsksOnlyForAnEmptyAlbum) {
  openWithPictures(pf::ui::kOrientationPortrait, 24);
  list()->setContentOffset(Point{0, 600});
  settle();
  scriptTopic(1002, CommandReply::answer(topicPage(pics(900, 5), 5)));
  album_->topicPhotoAlbumClicked(album_->topics()[2]);
  ASSERT_TRUE(waitAlbum(5));
  auto asked = requestsOf("getTopicPicList");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].body->int64("topicId"), 1002);
  EXPECT_EQ(asked[0].body->string("hostId"), kOwner);
  EXPECT_EQ(album_->currentId(), 1002);
  EXPECT_EQ(album_->waterfallView()->titleLable()->text(), "#猫#");
  EXPECT_TRUE(shareButton()->isHidden());
  EXPECT_TRUE(album_->waterfallView()->shareNumLable()->isHidden());

  // Back to the user album: its pictures at the saved offset, no request.
  album_->photoAlbumClicked();
  settle();
  EXPECT_EQ(album_->columns().order().size(), 24u);
  EXPECT_EQ(list()->contentOffset().y, 600);
  EXPECT_EQ(userAlbumRequests().size(), 1u);
  EXPECT_FALSE(shareButton()->isHidden());
  // And to the topic again: also without a request.
  album_->topicPhotoAlbumClicked(album_->topics()[2]);
  settle();
  EXPECT_EQ(album_->columns().order().size(), 5u);
  EXPECT_EQ(requestsOf("getTopicPicList").size(), 1u);
  // Tapping the shown album refreshes it.
  scriptTopic(1002, CommandReply::answer(topicPage(pics(900, 6), 6)));
  album_->topicPhotoAlbumClicked(album_->topics()[2]);
  ASSERT_TRUE(waitAlbum(6));
  EXPECT_EQ(requestsOf("getTopicPicList").size(), 2u);
}

// The topics listed again (an answer that comes after the user opened one of
// them from the list shown before) leave a topic album on its way in place:
// its pictures come.
TEST_F(PhotoAlbumPageTest, ATopicAlbumOnItsWayGetsItsPicturesWhenTheTopicsAreListedAgain) {
  openWithPictures(pf::ui::kOrientationPortrait, 24);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return album_->topics().size() == 4u; }));
  auto reply = CommandReply::answer(topicPage(pics(900, 5), 5));
  reply.holdBeforeHead(nrtest::HttpHold::untilReleased());
  scriptTopic(1002, reply);
  album_->topicPhotoAlbumClicked(album_->topics()[2]);
  ASSERT_TRUE(pumpUntil([&]() -> bool { return requestsOf("getTopicPicList").size() == 1u; }));
  album_->topicPicsManagerDidRefreshMsgListWithContext();
  EXPECT_EQ(album_->topicConfigs().size(), 4u);
  server_.release();
  ASSERT_TRUE(waitAlbum(5));
  EXPECT_EQ(album_->currentId(), 1002);
  EXPECT_EQ(requestsOf("getTopicPicList").size(), 1u);
}

TEST_F(PhotoAlbumPageTest, EmptyAndFailedAlbumsShowOneFullWidthRow) {
  struct Case {
    const char* name;
    CommandReply reply;
    int style;
    bool tip;
  } cases[] = {
      {"empty", CommandReply::answer(topicPage({}, 0)), NRWaterfallLoadFailedViewCell::kStyleNoAlbum, false},
      {"failed", CommandReply::answer(AnswerPacket().ret(5)), NRWaterfallLoadFailedViewCell::kStyleLoadFailed, true},
  };
  openWithPictures(pf::ui::kOrientationPortrait, 6);
  std::size_t topic = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    NRTipsView::shareInstance()->hide();
    const auto id = album_->topics()[topic]->topicId();
    scriptTopic(id, c.reply);
    album_->topicPhotoAlbumClicked(album_->topics()[topic++]);
    ASSERT_TRUE(pumpUntil([&]() -> bool {
      auto s = album_->identifying(id);
      return s && !s->isRefreshing;
    }));
    settle();
    ASSERT_EQ(list()->numberOfColumnsFromCache(), 1);
    EXPECT_EQ(list()->widthForRowAtInColFromCache(0), list()->frame().size.width);
    auto cells = list()->visibleCells();
    ASSERT_EQ(cells.size(), 1u);
    auto row = std::dynamic_pointer_cast<NRWaterfallLoadFailedViewCell>(cells[0]);
    ASSERT_TRUE(row);
    // The row shows the style's message: set the same style on a fresh row.
    auto expected = NRWaterfallLoadFailedViewCell::create("x");
    expected->setStyle(c.style);
    EXPECT_EQ(row->errorLabel()->text(), expected->errorLabel()->text());
    EXPECT_EQ(tipShown(), c.tip);
  }
}

TEST_F(PhotoAlbumPageTest, AFailedNextPageIsMarkedAndRetriedByADragOnlyWithTwoPictures) {
  for (int n : {1, 4}) {
    SCOPED_TRACE(n);
    // The server keeps the requests of earlier rounds.
    const auto earlier = userAlbumRequests().size();
    script(userAlbumKey(), CommandReply::answer(picturePage(pics(500, n), true)));
    script(userAlbumKey(), CommandReply::answer(AnswerPacket().ret(5)));
    openAlbum(pf::ui::kOrientationPortrait);
    // The load-more card asks by itself, and the answer fails.
    ASSERT_TRUE(pumpUntil([&]() -> bool {
      auto s = album_->identifying(0);
      return s && s->isLoadFailed && !s->isLoadingData;
    }));
    settle();
    const auto before = userAlbumRequests().size();
    EXPECT_EQ(before - earlier, 2u);
    std::shared_ptr<NRPictureFlowMoreCell> more;
    for (auto& c : list()->visibleCells())
      if (auto m = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(c)) more = m;
    ASSERT_TRUE(more);
    EXPECT_EQ(more->style(), NRPictureFlowMoreCell::kStyleFailed);
    album_->scrollViewDidEndDragging(*list(), false);
    EXPECT_EQ(album_->identifying(0)->isLoadingData, n >= 2);
    if (n >= 2) { EXPECT_TRUE(pumpUntil([&]() -> bool { return userAlbumRequests().size() == before + 1; })); }
    settle();
    EXPECT_EQ(userAlbumRequests().size(), n >= 2 ? before + 1 : before);
    TearDown();
    SetUp();
  }
}

TEST_F(PhotoAlbumPageTest, FollowAnswersFlipTheStateOnlyOnSuccess) {
  openWithPictures(pf::ui::kOrientationPortrait, 3);
  ASSERT_TRUE(album_->isFollow());
  album_->followManagerDidFollowUser(kOwner, 1, false);
  EXPECT_TRUE(album_->isFollow());
  album_->followManagerDidFollowUser(kOwner, 1, true);
  EXPECT_FALSE(album_->isFollow());
  EXPECT_EQ(album_->account()->isFollowing(), 0);
  album_->followManagerDidFollowUser(kOwner, 0, true);
  EXPECT_TRUE(album_->isFollow());
  EXPECT_EQ(album_->account()->isFollowing(), 1);
  // The button asks to unfollow while following.
  album_->followButtonClicked();
  ASSERT_TRUE(pumpUntil([&]() -> bool { return !requestsOf("followUser").empty(); }));
  EXPECT_EQ(requestsOf("followUser")[0].body->int8("followType"), 1);
}

TEST_F(PhotoAlbumPageTest, ClosingUnregistersEveryListBeforeThePop) {
  openWithPictures(pf::ui::kOrientationPortrait, 3);
  auto topicName = album_->topicConfigs().begin()->second->name();
  auto topicsName = album_->topicPicsConfig()->name();
  ASSERT_TRUE(NRTopicPicListManager::shareInstance()->getEngineForRegisterName(topicName));
  ASSERT_TRUE(NRTopicPicsManager::shareInstance()->getEngineForRegisterName(topicsName));
  auto close = std::dynamic_pointer_cast<pf::ui::Button>(
      album_->view()->viewWithTag(NRPhotoAlbumViewController::kCloseButtonTag));
  ASSERT_TRUE(close);
  std::weak_ptr<NRPhotoAlbumViewController> weak = album_;
  album_.reset();
  close->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(1);
  settle();
  EXPECT_FALSE(NRTopicPicListManager::shareInstance()->getEngineForRegisterName(topicName));
  EXPECT_FALSE(NRTopicPicsManager::shareInstance()->getEngineForRegisterName(topicsName));
  EXPECT_NE(nav_->topViewController(), weak.lock());
}

// The user album opened while the service is paused, its records already
// held under the same registration (here by an album page beneath, as by the
// own profile's photo strip): the records are not on the list yet, so 分享
// (which sends a picture of the list) is not offered over an empty list; it
// comes with the pictures.
TEST_F(PhotoAlbumPageTest, ShareIsOfferedOnlyOverPicturesShown) {
  openWithPictures(pf::ui::kOrientationPortrait, 6);
  EXPECT_FALSE(shareButton()->isHidden());
  auto beneath = album_;

  const std::size_t asked = userAlbumRequests().size();
  CommandReply held = CommandReply::answer(picturePage(pics(600, 4), true));
  held.holdBeforeHead(nrtest::HttpHold::untilReleased());
  script(userAlbumKey(), held);
  major_->openPhotoAlbum(nullptr, kOwner);
  settle();
  album_ = std::dynamic_pointer_cast<NRPhotoAlbumViewController>(nav_->topViewController());
  ASSERT_TRUE(album_ && album_ != beneath);
  ASSERT_TRUE(pumpUntil([&] { return userAlbumRequests().size() > asked; }));
  advance(2);
  settle();
  auto state = album_->identifying(0);
  ASSERT_TRUE(state && state->isRefreshing);
  ASSERT_FALSE(album_->getDataFromLogicService(0).empty());
  EXPECT_TRUE(album_->columns().order().empty());
  EXPECT_TRUE(shareButton()->isHidden());

  // The service back: the pictures come, and 分享 with them.
  server_.release();
  ASSERT_TRUE(waitAlbum(4));
  settle();
  EXPECT_FALSE(shareButton()->isHidden());
}

TEST_F(PhotoAlbumPageTest, APictureOpensThePagerAndFliesBackWhenItCloses) {
  openWithPictures(pf::ui::kOrientationPortrait, 9);
  ASSERT_TRUE(waitCards());
  auto card = cards().front();
  const auto path = *card->indexPath();
  album_->cellClicked(*list(), path);
  ASSERT_TRUE(album_->rawImageView());
  EXPECT_TRUE(album_->indexPath() && album_->indexPath()->compare(&path));
  EXPECT_TRUE(card->imageView()->isHidden());
  auto item = album_->getLayoutDataWithIndexPath(path);
  auto picture = card->getImageForAnimation();
  album_->rawImageClosed(item, picture, Rect(100, 100, 300, 300), true);
  EXPECT_FALSE(album_->rawImageView());
  ASSERT_TRUE(album_->animationView());
  advance(0.6);
  settle();
  EXPECT_FALSE(album_->animationView());
  EXPECT_FALSE(album_->indexPath());
  for (auto& c : cards()) EXPECT_FALSE(c->imageView()->isHidden());
}

// A topic album's picture whose text mentions an account the answer names:
// the pager's caption shows that account's name, not its handle.
TEST_F(PhotoAlbumPageTest, ATopicPicturesCaptionShowsTheMentionedAccountsName) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    AnswerPacket page = topicPage({}, 3);
    std::vector<brisel::SmpMsg> msgs;
    for (const auto& p : pics(900, 3)) {
      brisel::SmpMsg m{};
      m.msgId = p.id;
      m.time = 1'700'000'000 - static_cast<std::int32_t>(p.id);
      m.author = kOwner;
      m.content = "#旅行# 和 @yueliang 一起看日落";
      brisel::PicInf pic{};
      pic.picUrl = photoUrl(p);
      pic.picWidth = p.w;
      pic.picHeight = p.h;
      m.picUrls = {pic};
      msgs.push_back(m);
    }
    handler_test::putList(page, "msgList", msgs);
    brisel::SmpAcc bob{}, moon{};
    bob.accId = kOwner;
    bob.nickName = "鲍勃";
    bob.faceUrl = pictureUrl("/face/bob");
    moon.accId = "yueliang";
    moon.nickName = "月亮船";
    moon.faceUrl = pictureUrl("/face/yueliang");
    handler_test::putList(page, "accList", std::vector<brisel::SmpAcc>{bob, moon});
    scriptTopic(1000, CommandReply::answer(page));
    openWithPictures(orientation, 6);
    album_->switchPhotoAlbum(1000, "旅行");
    ASSERT_TRUE(waitAlbum(3));
    ASSERT_TRUE(waitCards());
    album_->cellClicked(*list(), *cards().front()->indexPath());
    ASSERT_TRUE(album_->rawImageView());
    advance(1);
    settle();
    auto pager = album_->rawImageView();
    auto banner = pager->banner();
    ASSERT_TRUE(pumpUntil([&] { return banner->msgRecord() != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] {
      auto shown = pager->pageAt(pager->curDisplayIndex());
      return shown && shown->loadFinish();
    }));
    advance(1.2);
    settle();
    std::string drawn;
    auto previous = pf::gfx::setDrawnTextObserver(
        [&](std::string_view line, const pf::gfx::Rect&) { drawn += std::string(line) + "\n"; });
    pf::ui::Renderer::renderView(*banner);
    pf::gfx::setDrawnTextObserver(std::move(previous));
    EXPECT_NE(drawn.find("月亮船"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("@yueliang"), std::string::npos) << drawn;
    writeWindow(pf::ui::isPortrait(orientation) ? "picture_album_topic_caption_portrait.png"
                                                : "picture_album_topic_caption_landscape.png");
    TearDown();
    SetUp();
  }
}

// A message of the album deleted while its picture is shown in the pager (as
// a comment refused with 原消息已被删除 finds): the album drops it, and the
// pager stays on that picture and its caption instead of turning to the next
// one under the tip; turned to the next and read again, it has gone.
TEST_F(PhotoAlbumPageTest, APictureWhoseMessageIsDeletedStaysShownInThePager) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    openWithPictures(orientation, 4, false);
    ASSERT_TRUE(waitCards());
    const auto before = album_->getMsgDataCacheForOriginalImageArray();
    ASSERT_EQ(before.size(), 4u);
    const auto messageAt = [](const NRRawImageElement& e) {
      return std::static_pointer_cast<NRPictureFlowData>(e)->msgRecord->msgId();
    };
    const std::int64_t gone = messageAt(before[1]), next = messageAt(before[2]);
    std::shared_ptr<NRIndexPath> path;
    for (const auto& card : cards()) {
      auto data = card->indexPath() ? album_->getLayoutDataWithIndexPath(*card->indexPath()) : nullptr;
      if (data && data->msgRecord && data->msgRecord->msgId() == gone) path = card->indexPath();
    }
    ASSERT_TRUE(path);
    album_->cellClicked(*list(), *path);
    auto pager = album_->rawImageView();
    ASSERT_TRUE(pager);
    advance(1);
    settle();
    ASSERT_TRUE(pumpUntil([&] { return pager->banner()->msgRecord() != nullptr; }));
    ASSERT_EQ(pager->banner()->msgRecord()->msgId(), gone);
    const auto loaded = [&] {
      return pumpUntil([&] {
        auto shown = pager->pageAt(pager->curDisplayIndex());
        return shown && shown->loadFinish();
      });
    };
    ASSERT_TRUE(loaded());
    advance(1.2);
    settle();

    postMsgGoneNotification(gone);
    ASSERT_TRUE(pumpUntil([&] { return album_->getMsgDataCacheForOriginalImageArray().size() == 3u; }));
    settle();
    EXPECT_EQ(messageAt(pager->picArray()[std::size_t(pager->curDisplayIndex())]), gone);
    EXPECT_EQ(pager->banner()->msgRecord()->msgId(), gone) << "the pager turned to another picture";
    auto page = pager->pageAt(pager->curDisplayIndex());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->imageUrl(), std::static_pointer_cast<NRPictureFlowData>(before[1])->imageUrl);
    ASSERT_TRUE(loaded());
    advance(1.2);
    settle();
    EXPECT_DOUBLE_EQ(pager->pictureScroller()->contentOffset().x, pager->bounds().width() * pager->curDisplayIndex());
    writeWindow(pf::ui::isPortrait(orientation) ? "picture_album_pager_deleted_portrait.png"
                                                : "picture_album_pager_deleted_landscape.png");
    // Turned to the next picture; the album read again: the deleted one has gone.
    pager->pictureScroller()->setContentOffset(Point{pager->bounds().width() * (pager->curDisplayIndex() + 1), 0});
    pager->scrollViewDidEndDecelerating(*pager->pictureScroller());
    settle();
    ASSERT_EQ(pager->banner()->msgRecord()->msgId(), next);
    pager->getMoreFinish(false, 0);
    settle();
    EXPECT_EQ(pager->picArray().size(), 3u);
    EXPECT_EQ(pager->banner()->msgRecord()->msgId(), next);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace picture_flow_test

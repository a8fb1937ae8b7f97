// A tap on each kind of tap payload reaches its target: the right panel's
// detail pages, the web panel, the picture viewers, the album, the player.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShellUiTestSupport.h"
#include "app_shell_ui/NRDetailRequest.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRPlaceholderMidImageViewer.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRPlaceholderWebPanel.h"
#include "app_shell_ui/NRRightSideView.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/NotificationCenter.h"
#include "richtext/NRClickItem.h"

namespace {

using pf::gfx::Rect;
using shell_ui_test::ShellFixture;

// A record with nothing but its id, which is enough for the detail page to name itself "message
// 42".
std::shared_ptr<NRDataMsgRecord> message(std::int64_t id) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(id);
  return r;
}

// Fixture that hands tap payloads directly to the main controller, without simulated touches, and
// looks up where they ended: on the right panel or on the navigation stack.
class TapDispatchTest : public ShellFixture {
 protected:
  // The detail page the right panel shows, or null.
  std::shared_ptr<NRPlaceholderDetailView> detail() {
    // Null covers three cases: there is no panel yet, the panel has no detail, or its top page is
    // of another class. The checks therefore assert the page before they read its request.
    auto right = major_->existingRightSide();
    if (!right || !right->navigationView()) return nullptr;
    return std::dynamic_pointer_cast<NRPlaceholderDetailView>(right->navigationView()->topView());
  }
  std::shared_ptr<NRPlaceholderViewController> topScreen() {
    // Null when the top screen is not a placeholder, as when no screen has been pushed over the
    // main controller.
    return std::dynamic_pointer_cast<NRPlaceholderViewController>(nav_->topViewController());
  }
  void tap(const std::shared_ptr<NRClickItem>& item) {
    major_->OnItemClick(item);
    // Taps less than half a second after an accepted one are dropped. Without this wait the next
    // tap of a test could vanish without any sign.
    advance(0.6);  // past the tap interval and the animations
  }
};

// The cases run one after another in a single shell, so each payload also meets what the earlier
// ones left open, such as the web panel of the video case when the picture is tapped.
TEST_F(TapDispatchTest, EachPayloadOpensItsTarget) {
  start(pf::ui::kOrientationLandscapeLeft);
  // The payload is built when its case is reached. The check is a lambda, so a failed ASSERT in it
  // ends that check alone and the loop goes on with the next payload.
  struct Case {
    std::string name;
    std::function<std::shared_ptr<NRClickItem>()> make;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"message",
       [] {
         auto t = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
         t->setMsgRecord(message(42));
         t->setIsKept(true);
         // The three flags must all arrive in the page's request; this one appears there as
         // invokedByMicrogroup.
         t->setIsFromWq(true);
         t->setIsFromAtMe(true);
         return t;
       },
       [&] {
         auto page = detail();
         ASSERT_TRUE(page);
         EXPECT_EQ(NRDetailKind::MsgDetail, page->request().kind);
         EXPECT_EQ("message 42", page->subject());
         EXPECT_TRUE(page->request().isKept);
         EXPECT_TRUE(page->request().invokedByMicrogroup);
         EXPECT_TRUE(page->request().isFromAtMe);
       }},
      {"user by record",
       [] {
         auto u = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
         auto account = std::make_shared<NRDataSimpleAccount>();
         account->setAccountId(std::string("zhang"));
         account->setNickName(std::string("Zhang"));
         // The id and nick come inside an account record here. The next case sets them on the
         // payload itself, and both forms must lead to the same kind of page.
         u->setAccountRecord(account);
         return u;
       },
       [&] {
         auto page = detail();
         ASSERT_TRUE(page);
         EXPECT_EQ(NRDetailKind::GuestProfile, page->request().kind);
         EXPECT_EQ("@Zhang", page->subject());
       }},
      {"user by id",
       [] {
         auto u = std::make_shared<NRClickUserInfo>(NRClickItemTypeUserInfo);
         u->setAccountId(std::string("li"));
         u->setNickName(std::string("Li"));
         return u;
       },
       [&] {
         auto page = detail();
         ASSERT_TRUE(page);
         EXPECT_EQ(NRDetailKind::GuestProfile, page->request().kind);
         EXPECT_EQ(std::optional<std::string>("li"), page->request().accountId);
         EXPECT_EQ("@Li", page->subject());
       }},
      {"topic",
       [] {
         auto t = std::make_shared<NRClickTopic>(NRClickItemTypeTopic);
         auto topic = std::make_shared<NRDataTopic>();
         // The topic is given without marks; the page puts it between two # signs.
         topic->setText(std::string("spring"));
         t->setTopicData(topic);
         return t;
       },
       [&] {
         auto page = detail();
         ASSERT_TRUE(page);
         EXPECT_EQ(NRDetailKind::Topic, page->request().kind);
         EXPECT_EQ("#spring#", page->subject());
       }},
      {"private message",
       [] {
         auto p = std::make_shared<NRClickPrivateMessage>(NRClickItemTypePrivateMessage);
         p->setMsgRecord(std::make_shared<NRDataPrivateMsgRecord>());
         // Passed on to the page as replyFlag.
         p->setReplyBtnFlag(true);
         return p;
       },
       [&] {
         auto page = detail();
         ASSERT_TRUE(page);
         EXPECT_EQ(NRDetailKind::PrivateMessage, page->request().kind);
         EXPECT_TRUE(page->request().replyFlag);
       }},
      {"micro-group",
       [] {
         auto g = std::make_shared<NRClickPeltoGroup>(NRClickItemTypePeltoGroup);
         auto info = std::make_shared<NRDataWQSmpInf>();
         info->setWqId(7);
         info->setWqName(std::string("hikers"));
         g->setGroupInfo(info);
         return g;
       },
       [&] {
         auto page = detail();
         ASSERT_TRUE(page);
         EXPECT_EQ(NRDetailKind::MicroGroupProfile, page->request().kind);
         EXPECT_EQ("group 7 hikers", page->subject());
       }},
      {"video",
       [] {
         auto v = std::make_shared<NRClickVideo>(NRClickItemTypeVideo);
         v->setVideoUrl(std::string("http://127.0.0.1:9/video"));
         return v;
       },
       [&] {
         auto panel = std::dynamic_pointer_cast<NRPlaceholderWebPanel>(major_->webView());
         ASSERT_TRUE(panel);
         EXPECT_EQ("http://127.0.0.1:9/video", panel->initialUrl());
         EXPECT_FALSE(panel->isFullScreen());
         // The panel ends at the window's right edge: 168 + 856 = 1024.
         EXPECT_EQ(Rect(168, 0, 856, 748), panel->frame());  // three-quarter, landscape
       }},
      {"picture (landscape: middle-size viewer)",
       [] {
         auto p = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
         p->setPicUrl(std::string("http://127.0.0.1:9/p.jpg"));
         return p;
       },
       [&] {
         auto viewer = std::dynamic_pointer_cast<NRPlaceholderMidImageViewer>(major_->midImageController());
         // In landscape the picture opens in a viewer laid over the main view. In portrait the
         // same payload pushes a screen instead, as a later test shows.
         ASSERT_TRUE(viewer);
         EXPECT_EQ(std::optional<std::string>("http://127.0.0.1:9/p.jpg"), viewer->midImageUrl());
         EXPECT_EQ(major_->view(), viewer->superview());
       }},
      {"album",
       [] {
         auto a = std::make_shared<NRClickAlbum>(NRClickItemTypeAlbum);
         a->setAccountId(std::string("wang"));
         return a;
       },
       [&] {
         // Albums are screens on the navigation stack, so this case looks there and not at the
         // right panel.
         auto screen = topScreen();
         ASSERT_TRUE(screen);
         EXPECT_EQ(NRScreenKind::PhotoAlbum, screen->screenKind());
         EXPECT_EQ(std::optional<std::string>("wang"), screen->request().accountId);
       }},
      {"audio",
       [] {
         auto a = std::make_shared<NRClickAudio>(NRClickItemTypeAudio);
         a->setAudioUrl(std::string("http://127.0.0.1:9/song.mp3"));
         a->setAudioName(std::string("Song"));
         a->setAudioAuthor(std::string("Singer"));
         a->setMsgRecord(message(9));
         return a;
       },
       [&] {
         // Playback is observed through the song the page factory was last asked for, so no player
         // has to run.
         ASSERT_TRUE(NRPageFactory::lastSong());
         EXPECT_EQ("http://127.0.0.1:9/song.mp3", NRPageFactory::lastSong()->url);
         EXPECT_EQ(std::optional<std::string>("Singer"), NRPageFactory::lastSong()->singerName);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tap(c.make());
    c.check();
  }
}

TEST_F(TapDispatchTest, TheBannerTapClosesTheWebPanel) {
  start(pf::ui::kOrientationLandscapeLeft);
  major_->showWebViewController(std::string("http://127.0.0.1:9/page"));
  advance(0.5);
  auto panel = major_->webView();
  ASSERT_TRUE(panel);
  int closed = 0;
  // Its address alone is used, as the observer's key. The handler writes to the local `closed`, so
  // the observer has to be removed before the test returns; after the registration there are only
  // EXPECT checks, which let the test reach that removal.
  int key = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &key, kNRiPadWebViewCloseNotification, [&](const pf::core::Notification&) { ++closed; });
  tap(std::make_shared<NRClickTimelineBanner>(NRClickItemTypeTimelineBanner));
  EXPECT_EQ(1, closed);
  EXPECT_FALSE(major_->webView());  // hidden, then removed
  EXPECT_FALSE(panel->panelView()->superview());
  // The banner must not open a detail. Either there is no right panel at all or it is empty.
  EXPECT_FALSE(major_->existingRightSide() && major_->existingRightSide()->navigationView());
  pf::core::NotificationCenter::defaultCenter().removeObserver(&key);
}

TEST_F(TapDispatchTest, TapsAreTakenAtMostEveryHalfSecond) {
  start(pf::ui::kOrientationLandscapeLeft);
  int made = 0;
  // Replaces the maker of message pages with one that counts. It still returns a working page, so
  // the panel behaves as usual, and each accepted tap shows up as exactly one page made.
  NRPageFactory::registerDetailPage(static_cast<int>(NRDetailKind::MsgDetail),
                                    [&](const NRDetailRequest& r, const Rect& frame) -> std::shared_ptr<YLView> {
                                      ++made;
                                      return NRPlaceholderDetailView::make(r, frame);
                                    });
  // Seconds after the start at which taps come, and whether each is taken.
  struct Tap {
    double at;
    bool taken;
  };
  // The interval runs from the last accepted tap, not from the last tap. After 1.81 the tap at
  // 2.30 is refused (0.49 s), but the one at 2.32 is accepted (0.51 s) although a refused tap came
  // just 0.02 s earlier.
  const std::vector<Tap> taps = {{1.0, true},  {1.3, false}, {1.81, true},
                                 {2.10, false}, {2.30, false}, {2.32, true}, {2.95, true}};
  const double start = pf::core::monotonicNow();
  int expected = 0;
  for (const Tap& t : taps) {
    SCOPED_TRACE(t.at);
    // Advances to an absolute moment and not by a step, so time spent in earlier passes cannot
    // shift the later taps, some of which lie 0.01 s from the limit.
    advance(start + t.at - pf::core::monotonicNow());
    // Asked before the tap, since an accepted tap changes the answer. The double negation turns
    // both sides into plain booleans.
    EXPECT_EQ(!t.taken, !major_->itemCanSelect());
    auto item = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
    item->setMsgRecord(message(1));
    major_->OnItemClick(item);
    if (t.taken) ++expected;
    EXPECT_EQ(expected, made);
  }
}

TEST_F(TapDispatchTest, SamePictureTwiceInLandscapeOpensThenCloses) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto picture = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  picture->setPicUrl(std::string("http://127.0.0.1:9/a.jpg"));
  tap(picture);
  // Held here so that its view can still be examined after the controller has let go of the
  // viewer.
  auto viewer = major_->midImageController();
  ASSERT_TRUE(viewer);
  // The second tap carries the same picture, which closes the viewer and does not open it anew.
  tap(picture);
  EXPECT_FALSE(major_->midImageController());
  EXPECT_FALSE(viewer->viewerView()->superview());
}

TEST_F(TapDispatchTest, PicturesInPortraitPushTheFullSizeViewer) {
  start(pf::ui::kOrientationPortrait);
  auto picture = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  picture->setPicUrl(std::string("http://127.0.0.1:9/a.jpg"));
  tap(picture);
  tap(picture);
  // The main controller and one viewer for each tap. Unlike in landscape, a repeated picture is
  // not a request to close, so both taps push a screen.
  ASSERT_EQ(3u, nav_->viewControllers().size());
  // Starts at 1 because index 0 is the main controller.
  for (std::size_t i = 1; i < 3; ++i) {
    auto screen = std::dynamic_pointer_cast<NRPlaceholderViewController>(nav_->viewControllers()[i]);
    ASSERT_TRUE(screen);
    EXPECT_EQ(NRScreenKind::LargerImage, screen->screenKind());
  }
  EXPECT_FALSE(major_->midImageController());
}

TEST_F(TapDispatchTest, RotatingToPortraitRemovesTheMiddleSizeViewer) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto picture = std::make_shared<NRClickPicture>(NRClickItemTypePicture);
  picture->setPicUrl(std::string("http://127.0.0.1:9/a.jpg"));
  tap(picture);
  ASSERT_TRUE(major_->midImageController());
  // The middle-size viewer belongs to landscape, so the turn has to take it away without any tap.
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  EXPECT_FALSE(major_->midImageController());
}

TEST_F(TapDispatchTest, AudioTapWhileItsIconBouncesDoesNothing) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto icon = std::make_shared<pf::ui::View>(Rect(10, 10, 20, 20));
  major_->view()->addSubview(icon);
  auto audio = std::make_shared<NRClickAudio>(NRClickItemTypeAudio);
  audio->setMsgRecord(message(5));
  audio->setImageView(icon);
  audio->setAudioUrl(std::string("http://127.0.0.1:9/first.mp3"));
  major_->OnItemClick(audio);
  // The message's id marks its icon as bouncing. While it is in this list, another tap on the same
  // message is ignored.
  EXPECT_EQ(std::vector<std::int64_t>{5}, major_->arrayAudioAnimating());
  advance(0.25);
  // The icon starts at y = 10 and moves down by its height of 20, towards 30. After 0.25 s it is
  // about half way, near 20.
  EXPECT_NEAR(20, icon->presentationFrame().origin.y, 1.5);  // on its way down by its height
  // Another tap 0.6 s later, still bouncing: not even playback.
  advance(0.35);
  // By now 0.6 s have passed, more than the tap interval, so the bounce is the reason for the
  // refusal. The new address makes it visible: had the tap been taken, the last song would be the
  // second one.
  audio->setAudioUrl(std::string("http://127.0.0.1:9/second.mp3"));
  major_->OnItemClick(audio);
  EXPECT_EQ("http://127.0.0.1:9/first.mp3", NRPageFactory::lastSong()->url);
  advance(0.5);
  // 1.1 s after the first tap the bounce is over, the id is off the list and the icon is back
  // where it was. The next tap then plays the second address.
  EXPECT_TRUE(major_->arrayAudioAnimating().empty());
  EXPECT_EQ(Rect(10, 10, 20, 20), icon->frame());
  advance(0.1);
  major_->OnItemClick(audio);
  EXPECT_EQ("http://127.0.0.1:9/second.mp3", NRPageFactory::lastSong()->url);
}

TEST_F(TapDispatchTest, ASeventhAlbumDropsTheSixthFromTop) {
  start(pf::ui::kOrientationLandscapeLeft);
  // Six albums above the main controller make seven screens. The wait lets each push finish before
  // the next one.
  for (int i = 0; i < 6; ++i) {
    major_->showPhotoAlbum(nullptr, "account" + std::to_string(i));
    advance(0.6);
  }
  ASSERT_EQ(7u, nav_->viewControllers().size());
  // Index 1 is the first album opened, directly above the main controller. It is the one that must
  // go, while the main controller keeps index 0 and the total stays at seven.
  auto oldest = nav_->viewControllers()[1];
  major_->showPhotoAlbum(nullptr, std::string("account6"));
  advance(0.6);
  const auto& stack = nav_->viewControllers();
  ASSERT_EQ(7u, stack.size());
  EXPECT_EQ(major_, stack[0]);
  for (const auto& screen : stack) EXPECT_NE(oldest, screen);
  auto top = std::dynamic_pointer_cast<NRPlaceholderViewController>(stack.back());
  ASSERT_TRUE(top);
  EXPECT_EQ(std::optional<std::string>("account6"), top->request().accountId);
}

TEST_F(TapDispatchTest, AMapPointGoesToTheMapShown) {
  start(pf::ui::kOrientationLandscapeLeft);
  major_->showMapViewWithLatitude(31.2, 121.5);
  advance(0.6);
  auto map = topScreen();
  ASSERT_TRUE(map);
  EXPECT_EQ(NRScreenKind::Map, map->screenKind());
  EXPECT_EQ(std::optional<double>(31.2), map->request().latitude);
  // A second point is added to the map shown, no second map.
  major_->showMapViewWithLatitude(30.0, 120.0);
  EXPECT_EQ(2u, nav_->viewControllers().size());
  EXPECT_EQ((std::vector<std::pair<double, double>>{{30.0, 120.0}}), map->points);
}

}  // namespace

namespace {

TEST_F(TapDispatchTest, ADraggedListPutsTheWebPanelInHalfModeAndATapClosesIt) {
  start(pf::ui::kOrientationLandscapeLeft);
  major_->showWebViewController(std::string("http://127.0.0.1:9/page"));
  advance(0.4);
  auto panel = std::dynamic_pointer_cast<NRPlaceholderWebPanel>(major_->webView());
  ASSERT_TRUE(panel);
  // A list outside this page's view changes nothing; one inside moves the panel aside.
  auto elsewhere = std::make_shared<pf::ui::View>(Rect(0, 0, 10, 10));
  auto list = std::make_shared<pf::ui::View>(Rect(0, 0, 10, 10));
  major_->leftSideView()->currentMsgView()->addSubview(list);
  // The order matters: the foreign list has to come first, because after the page's own list the
  // panel is already in half mode and could no longer show that nothing changed.
  for (const auto& dragged : {elsewhere, list}) {
    pf::core::Dictionary info;
    // The dragged view travels in the notification's info under this key, and the receiver decides
    // by it whether the drag concerns its page.
    info[kKeyOfTimelineBeginDraggingNotification] = pf::core::Value(dragged);
    pf::core::NotificationCenter::defaultCenter().post(kTimelineBeginDraggingNotification, pf::core::Value(),
                                                       pf::core::Value(info));
    advance(0.4);
    EXPECT_EQ(dragged == list, panel->isAlignWithDetailPage());
  }
  // Only the origin moves, from 168 to 544; the width of 856 stays and reaches past the window's
  // edge, leaving 1024 - 544 = 480 points visible.
  EXPECT_EQ(Rect(544, 0, 856, 748), panel->frame());  // 480 points on screen, beside the right panel
  // A tap on a message closes a half-mode panel and opens the detail.
  auto tweet = std::make_shared<NRClickTweeter>(NRClickItemTypeTweeter);
  tweet->setMsgRecord(message(3));
  // One tap has to do both: remove the half-mode panel and show the message, so the detail is not
  // left hidden and no second tap is needed.
  tap(tweet);
  EXPECT_FALSE(major_->webView());
  EXPECT_FALSE(panel->superview());
  ASSERT_TRUE(detail());
  EXPECT_EQ("message 3", detail()->subject());
}

}  // namespace

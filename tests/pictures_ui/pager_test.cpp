// The original-picture pager over a test owner on the real shell: live
// pages by position and network, swipes, the load-more page, closing,
// keeping, saving, and the banner folded and unfolded in both orientations.

#include "PagerTestSupport.h"
#include "foundation/AccountFace.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <fstream>

#include "../pictures/GifWriter.h"
#include "app_shell/NRTipsView.h"
#include "compose/NREditViewController.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Label.h"
#include "pf/ui/PhotoAlbum.h"
#include "no_room.h"

#include "pf/ui/Button.h"
#include "pictures_ui/NRRawImageCommentListView.h"
#include "pictures_ui/NRRawImageGuideView.h"
#include "pictures_ui/NRRawImageContentView.h"
#include "pictures_ui/NRRawImageToolBar.h"
#include "pictures_ui/NRImageToolBarButton.h"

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
    EXPECT_EQ(banner->frame(), portrait ? Rect(0, 873, 768, 131) : Rect(0, 640, 1024, 108));
    EXPECT_EQ(banner->imageToolBar()->frame(), portrait ? Rect(768 - 219, 20, 212, 50) : Rect(1024 - 257, 20, 239, 50));
    pumpUntil([&] { return banner->isLoadCommentListFinish(); });
    writeWindow(std::string("pager_folded_") + (portrait ? "portrait" : "landscape") + ".png");
    const Size page = pagerSize();
    // The picture fills the width, fitted and centred: sky at its top, hill
    // at its bottom; the banner's dark grey strip below with the face.
    const Rect picture = pager->pageAt(1)->getImageRect();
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
    const Color covered = shot->pixelColor(20, int(bottom - 10));
    EXPECT_LT(covered.g, 0.3);
    EXPECT_EQ(banner->commentListView()->getTotalCellCount(), 4);
    EXPECT_DOUBLE_EQ(banner->frame().maxY(), page.height);
    EXPECT_LE(banner->frame().height(), portrait ? 630 : 530);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace pager_test

namespace pager_test {
namespace {

class PagerBehaviourTest : public PagerFixture {
 protected:
  std::vector<int> live() const { return pager_->livePageIndexes(); }
  std::int64_t shownMsgId() const {
    auto msg = pager_->banner()->msgRecord();
    return msg ? msg->msgId() : 0;
  }
  std::vector<nrtest::CommandRecord> keeps() const {
    std::vector<nrtest::CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == "keepMsg") out.push_back(c);
    return out;
  }
  std::string tipText() {
    auto tips = NRTipsView::shareInstance();
    return tips->isShown() && tips->labelInfo() ? tips->labelInfo()->text() : std::string();
  }
  bool waitTip(const char* key) {
    const std::string want = pf::core::Bundle::mainBundle()->localizedStringForKey(key);
    return pumpUntil([&] { return tipText() == want; });
  }
  Point centre() const { return Point{pagerSize().width / 2, pagerSize().height / 2 - 100 + 20}; }
};

TEST_F(PagerBehaviourTest, LivePagesByPositionAndNetwork) {
  struct Case {
    bool wifi;
    int count, index;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {true, 10, 0, {0, 1, 2}}, {true, 10, 9, {7, 8, 9}}, {true, 10, 5, {4, 5, 6}},
      {true, 2, 0, {0, 1}},     {false, 10, 5, {5}},      {false, 10, 0, {0}},
  };
  startRoot(pf::ui::kOrientationPortrait);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.wifi ? "wifi " : "cell ") << c.index << "/" << c.count);
    pf::core::Reachability::setStatus(c.wifi ? pf::core::NetworkStatus::ReachableViaWiFi
                                             : pf::core::NetworkStatus::ReachableViaWWAN);
    fill(c.count);
    open(c.index);
    EXPECT_EQ(pager_->maxPreloadImageCount(), c.wifi ? 3 : 1);
    EXPECT_EQ(live(), c.pages);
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
  EXPECT_EQ(pager_->pictureScroller()->contentSize().width, 768.0 * 4);
  ASSERT_TRUE(pager_->getMoreLoadingPage());
  EXPECT_EQ(pager_->getMoreLoadingPage()->frame(), Rect(768 * 3, 0, 768, 1004));
  swipe(true);
  EXPECT_EQ(pager_->curDisplayIndex(), 3);
  EXPECT_TRUE(pager_->getMoreLoadingPage()->isActivityIndicatorAnimating());
  EXPECT_TRUE(pager_->isToolBarHidden());
  EXPECT_GE(owner_->moreAsked, 1) << "settling on the last page asks the owner";
  const int asked = owner_->moreAsked;
  // A failed fetch shows the failure picture; tapping it asks again.
  pager_->getMoreFinish(true, -3);
  ASSERT_TRUE(pager_->getMoreLoadingPage()->loadFailedImageView());
  writeWindow("pager_loadmore_failed_portrait.png");
  touches_->tap(Point{384, 20 + 502});
  advance(0.5);
  settle();
  EXPECT_EQ(owner_->moreAsked, asked + 1);
  EXPECT_FALSE(pager_->getMoreLoadingPage()->loadFailedImageView());
  // Two more pictures arrive, and no more after them.
  owner_->elements.push_back(item(2000, "more-a", "新来的第一张"));
  owner_->elements.push_back(item(2001, "more-b", "新来的第二张"));
  pager_->getMoreFinish(false, 0);
  settle();
  EXPECT_EQ(pager_->picTotalCount(), 5);
  EXPECT_EQ(pager_->curDisplayIndex(), 3);
  ASSERT_TRUE(pager_->pageAt(3));
  EXPECT_EQ(*pager_->pageAt(3)->imageUrl(), pictureUrl("/pics/more-a"));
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
  ASSERT_EQ(owner_->closes.size(), 1u);
  EXPECT_EQ(owner_->closes[0].element, owner_->elements[1]);
  EXPECT_TRUE(owner_->closes[0].loaded);
  ASSERT_TRUE(owner_->closes[0].image);
  EXPECT_EQ(owner_->closes[0].image->size(), (Size{1600, 1000}));
  EXPECT_EQ(owner_->closes[0].rect, pager_->pageAt(1)->getImageRect());
  // A small pinch fades the pager while it lasts and springs back.
  const int closesBefore = int(owner_->closes.size());
  touches_->pinch(centre(), 300, 270);
  settle();
  EXPECT_EQ(int(owner_->closes.size()), closesBefore);
  EXPECT_NEAR(pager_->background()->alpha(), 1.0, 1e-9);
  EXPECT_NEAR(pager_->backButton()->alpha(), 1.0, 1e-9);
  EXPECT_TRUE(pager_->backButton()->isEnabled());
  advance(1);
  // Pinching far in, and a two-finger tap.
  touches_->pinch(centre(), 300, 240);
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
  open(0, true);
  pager_->getMoreFinish(true, 0);  // still nothing
  EXPECT_TRUE(pager_->getMoreLoadingPage()->loadFailedImageView());
  touches_->tap(Point{1024 - 30, 20 + 30});
  settle();
  ASSERT_EQ(owner_->closes.size(), 1u);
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
      case Outcome::Held: break;
    }
    return CommandReply::stalled();
  });
  int favourites = 0;
  auto watcher = std::make_shared<int>(0);
  pf::core::NotificationCenter::defaultCenter().addObserver(watcher, NRRawImageView::kFavoriteChangedNotification,
                                                            [&](const pf::core::Notification&) { ++favourites; });
  startRoot(pf::ui::kOrientationPortrait);
  fill(2);
  open(0);
  settleOpen();
  auto keepButton = [&] {
    auto b = pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kCollect);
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
  EXPECT_EQ(sent[0].body->int8("keepType"), 0);
  EXPECT_EQ(sent[1].body->int8("keepType"), 0);
  EXPECT_EQ(sent[1].body->int64("messageId"), 1001);
  // The same message again: un-keep, refused by the server.
  outcome = Outcome::Refused;
  advance(2);
  keepButton();
  ASSERT_TRUE(waitTip("msg_detail_fail_to_unkeep"));
  EXPECT_TRUE(pager_->isKept(1001));
  EXPECT_EQ(keeps().back().body->int8("keepType"), 1);
  // A network error.
  outcome = Outcome::Dropped;
  advance(2);
  keepButton();
  ASSERT_TRUE(waitTip("str_net_error_retry"));
  EXPECT_FALSE(pager_->isKeepRunning());
  // A second tap while one runs is ignored.
  outcome = Outcome::Held;
  advance(2);
  const std::size_t before = keeps().size();
  const std::size_t commandsBefore = server_.commands().size();
  keepButton();
  ASSERT_TRUE(server_.waitForCommands(commandsBefore + 1));
  keepButton();
  pumpFor(100);
  EXPECT_EQ(keeps().size(), before + 1);
  EXPECT_TRUE(pager_->isKeepRunning());
  EXPECT_EQ(favourites, 2);
  pf::core::NotificationCenter::defaultCenter().removeObserver(watcher);
  // The handler reads a local of this test: it goes before the local does.
  server_.setCommandHandler("keepMsg", nullptr);
}

TEST_F(PagerBehaviourTest, CommentAndRebroadcastOpenTheEditorWithTheMessage) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(2);
  open(1);
  settleOpen();
  struct Case {
    int kind, editorType;
  };
  for (const Case c : {Case{NRRawImageToolBar::kComment, 2}, Case{NRRawImageToolBar::kReBroadcast, 5}}) {
    SCOPED_TRACE(c.kind);
    auto b = pager_->banner()->imageToolBar()->button(c.kind);
    touches_->tap(b->convertPointToView({25, 25}, nullptr));
    settle();
    auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->type(), c.editorType);
    ASSERT_TRUE(editor->msgData());
    EXPECT_EQ(editor->msgData()->msgId(), 1001);
    major_->setPostViewController(nullptr);
    advance(1);
    settle();
  }
}

TEST_F(PagerBehaviourTest, SaveButtonFollowsThePageAndSaves) {
  picturestest::GifSpec spec{160, 100, picturestest::testPalette(), {}};
  spec.frames.push_back(picturestest::solidFrame(0, 0, 160, 100, 3, 1, 10));
  spec.frames.push_back(picturestest::solidFrame(20, 20, 40, 40, 1, 1, 10));
  const std::string file = (std::filesystem::current_path() / "pager.gif").string();
  ASSERT_TRUE(picturestest::writeGif(file, spec));
  std::ifstream in(file, std::ios::binary);
  gif_ = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto album = std::filesystem::current_path() / ("pager-album-" + runTag_);
  pf::ui::PhotoAlbum::setFolder(album.string());
  startRoot(pf::ui::kOrientationPortrait);
  owner_->elements = {item(1, "still", "一张照片"), item(2, "anim-gif", "一张动图"), item(3, "missing", "一张坏图"),
                      item(4, "held", "一张很慢的图")};
  open(0);
  settleOpen();
  auto save = [&] { return pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kSave); };
  EXPECT_TRUE(save()->isEnabled());
  EXPECT_DOUBLE_EQ(save()->alpha(), 1.0);
  touches_->tap(save()->convertPointToView({25, 25}, nullptr));
  ASSERT_TRUE(waitTip("largerImg_SaveImageSuccessed"));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(album)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    swipe(true);
    ASSERT_EQ(pager_->curDisplayIndex(), i);
    if (i < 3) {
      ASSERT_TRUE(pumpUntil([&] { return pager_->pageAt(i)->loadFinish() || !pager_->pageAt(i)->isLoadImageSuccess(); }));
      EXPECT_EQ(bool(pager_->pageAt(i)->gifPath()), i == 1);
      EXPECT_EQ(pager_->pageAt(i)->isLoadImageSuccess(), i == 1);
    } else {
      pumpFor(100);
      EXPECT_FALSE(pager_->pageAt(i)->loadFinish());  // still loading
    }
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_DOUBLE_EQ(save()->alpha(), 0.4);
  }
  pf::ui::PhotoAlbum::setFolder(std::nullopt);
}

// A picture is written to the album once: a second tap, before or after the
// first save has ended, and a return to the page write nothing more; another
// picture still saves.
TEST_F(PagerBehaviourTest, SavingAPictureTwiceWritesOneFile) {
  const auto album = std::filesystem::current_path() / ("pager-twice-album-" + runTag_);
  pf::ui::PhotoAlbum::setFolder(album.string());
  auto files = [&] {
    std::size_t n = 0;
    if (std::filesystem::exists(album))
      for (const auto& e : std::filesystem::directory_iterator(album)) n += e.is_regular_file();
    return n;
  };
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    std::filesystem::remove_all(album);
    startRoot(orientation);
    owner_->elements = {item(1, "still", "一张照片"), item(2, "other", "另一张照片")};
    open(0);
    settleOpen();
    auto save = [&] { return pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kSave); };
    ASSERT_TRUE(pumpUntil([&] { return save()->isEnabled(); }));
    const Point at = save()->convertPointToView({25, 25}, nullptr);
    touches_->tap(at);
    touches_->tap(at);
    ASSERT_TRUE(waitTip("largerImg_SaveImageSuccessed"));
    EXPECT_EQ(files(), 1u);
    EXPECT_FALSE(save()->isEnabled());
    advance(2);
    settle();
    touches_->tap(at);
    pager_->saveBtnClicked();
    settle();
    EXPECT_EQ(files(), 1u);
    // The next picture saves; back on the first, it is still saved.
    swipe(true);
    ASSERT_EQ(pager_->curDisplayIndex(), 1);
    ASSERT_TRUE(pumpUntil([&] { return save()->isEnabled(); }));
    touches_->tap(save()->convertPointToView({25, 25}, nullptr));
    ASSERT_TRUE(waitTip("largerImg_SaveImageSuccessed"));
    EXPECT_EQ(files(), 2u);
    advance(2);
    settle();
    swipe(false);
    ASSERT_EQ(pager_->curDisplayIndex(), 0);
    settle();
    EXPECT_FALSE(save()->isEnabled());
    pager_->saveBtnClicked();
    settle();
    EXPECT_EQ(files(), 2u);
    pager_->removeFromSuperview();
    pager_.reset();
  }
  pf::ui::PhotoAlbum::setFolder(std::nullopt);
}

// The pager's save on a full disk says the disk is full and leaves nothing
// in the album; with room again the same picture saves.
TEST_F(PagerBehaviourTest, SavingOnAFullDiskSaysSoAndLeavesNoFileBehind) {
  const auto album = std::filesystem::current_path() / ("pager-full-album-" + runTag_);
  pf::ui::PhotoAlbum::setFolder(album.string());
  startRoot(pf::ui::kOrientationLandscapeLeft);
  owner_->elements = {item(1, "still", "一张照片")};
  open(0);
  settleOpen();
  auto save = pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kSave);
  ASSERT_TRUE(pumpUntil([&] { return save->isEnabled(); }));
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    pager_->saveBtnClicked();
  }
  ASSERT_TRUE(waitTip("largerImg_SaveImageFail_disk_full"));
  std::size_t entries = 0;
  if (std::filesystem::exists(album))
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(album)) ++entries;
  EXPECT_EQ(entries, 0u);
  advance(2);
  settle();
  touches_->tap(save->convertPointToView({25, 25}, nullptr));
  ASSERT_TRUE(waitTip("largerImg_SaveImageSuccessed"));
  pf::ui::PhotoAlbum::setFolder(std::nullopt);
}

TEST_F(PagerBehaviourTest, AShortQuickDragTurnsThePageAndTheBannerSaveAndCommentFollowIt) {
  // One colour per picture, so that a saved file tells which page it came from.
  const std::map<std::string, Color> tones{{"tone-red", Color{0.9, 0.1, 0.1, 1}},
                                           {"tone-blue", Color{0.1, 0.2, 0.9, 1}},
                                           {"tone-green", Color{0.1, 0.8, 0.2, 1}}};
  pictures_.setHandler([this, tones](const nrtest::HttpRequestRecord& r) {
    for (const auto& [name, colour] : tones)
      if (r.path().find("/pics/" + name) != std::string::npos)
        return nrtest::HttpReply::ok(timeline_ui_test::pngBytes(800, 500, colour));
    return rawPicture(r);
  });
  const auto album = std::filesystem::current_path() / ("pager-flick-album-" + runTag_);
  pf::ui::PhotoAlbum::setFolder(album.string());
  auto savedColour = [&]() -> std::optional<Color> {
    std::optional<std::filesystem::path> newest;
    for (const auto& e : std::filesystem::directory_iterator(album))
      if (e.is_regular_file() && (!newest || e.last_write_time() >= std::filesystem::last_write_time(*newest)))
        newest = e.path();
    if (!newest) return std::nullopt;
    auto image = pf::gfx::decodeImageFile(newest->string());
    if (!image) return std::nullopt;
    std::filesystem::remove(*newest);
    return image->pixelColor(image->pixelWidth() / 2, image->pixelHeight() / 2);
  };
  struct Step {
    double by;      // the finger's way across (negative: toward the next picture)
    double seconds; // how long it takes
    int shown;      // the page shown afterwards
    const char* tone;
  };
  // Short drags of 80 to 100 points: quick ones turn the page either way, a
  // slow one puts the picture back where it was.
  const Step steps[] = {{-90, 0.06, 1, "tone-blue"}, {-80, 0.05, 2, "tone-green"}, {100, 0.06, 1, "tone-blue"},
                        {85, 3.0, 1, "tone-blue"}};
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    startRoot(orientation);
    owner_->elements = {item(1000, "tone-red", "红色的那张"), item(1001, "tone-blue", "蓝色的那张"),
                        item(1002, "tone-green", "绿色的那张")};
    open(0);
    settleOpen();
    const Size s = pagerSize();
    std::set<std::string> savedTones;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.shown);
      const Point from{s.width / 2 - step.by / 2, s.height / 2 + 20};
      touches_->drag(from, Point{from.x + step.by, from.y}, 4, step.seconds);
      advance(1);
      settle();
      // The picture shown is the one the pager counts as current.
      EXPECT_DOUBLE_EQ(pager_->pictureScroller()->contentOffset().x, s.width * step.shown);
      ASSERT_EQ(pager_->curDisplayIndex(), step.shown);
      ASSERT_TRUE(pager_->banner()->msgRecord());
      EXPECT_EQ(pager_->banner()->msgRecord()->msgId(), 1000 + step.shown) << "the caption follows the picture";
      auto page = pager_->pageAt(step.shown);
      ASSERT_TRUE(page);
      ASSERT_TRUE(pumpUntil([&] { return page->loadFinish(); }));
      settle();
      // Saving saves the picture shown (once: a picture saved on an earlier
      // step is not offered again).
      auto save = pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kSave);
      const bool savedBefore = !savedTones.insert(step.tone).second;
      ASSERT_EQ(save->isEnabled(), !savedBefore);
      if (!savedBefore) {
        touches_->tap(save->convertPointToView({25, 25}, nullptr));
        ASSERT_TRUE(waitTip("largerImg_SaveImageSuccessed"));
        const auto colour = savedColour();
        ASSERT_TRUE(colour);
        const Color want = tones.at(step.tone);
        EXPECT_NEAR(colour->r, want.r, 0.05);
        EXPECT_NEAR(colour->g, want.g, 0.05);
        EXPECT_NEAR(colour->b, want.b, 0.05);
        advance(2);
        settle();
      }
      // Commenting comments on the message shown.
      auto comment = pager_->banner()->imageToolBar()->button(NRRawImageToolBar::kComment);
      touches_->tap(comment->convertPointToView({25, 25}, nullptr));
      settle();
      auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
      ASSERT_TRUE(editor);
      ASSERT_TRUE(editor->msgData());
      EXPECT_EQ(editor->msgData()->msgId(), 1000 + step.shown);
      major_->setPostViewController(nullptr);
      advance(1);
      settle();
    }
    pager_->removeFromSuperview();
    pager_.reset();
  }
  pf::ui::PhotoAlbum::setFolder(std::nullopt);
}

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

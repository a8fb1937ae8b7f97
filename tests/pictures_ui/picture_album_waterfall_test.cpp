// The photo album's waterfall and its picture card: card geometry for known,
// narrow, cut and boxed pictures, the GIF tag, the pull thresholds, a reused
// card that never shows its old picture, and the snapshot of the visible album.
#include <gtest/gtest.h>

#include "PictureFlowPageTestSupport.h"
#include "pf/gfx/Image.h"
#include "pictures_ui/NRPhotoAlbumWaterfallView.h"
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"

namespace picture_flow_test {
namespace {

// Three columns of cards of the given picture sizes, dealt in turn.
class AlbumSource : public NRPhotoAlbumWaterfallViewDataSource, public NRPhotoAlbumWaterfallViewDelegate {
 public:
  // Counts every third picture starting at the column's own number. With 8 pictures, column 0 gets
  // 0, 3 and 6, while column 2 gets only 2 and 5.
  int numberOfRowsInColumn(int column) override {
    int n = 0;
    for (std::size_t i = column; i < urls.size(); i += 3) ++n;
    return n;
  }
  int numberOfColumns() override { return 3; }
  // The height has to come from the same scaling that the card uses, or card and row would
  // disagree. getImageHeightFromCell rewrites s in place: 640x480 becomes 216x162, which gives a
  // row of 202.
  double heightForRowAtIndexPath(const NRIndexPath& path) override {
    Size s = sizes[index(path)];
    NRPhotoAlbumWaterfallViewCell::getImageHeightFromCell(&s);
    return NRPhotoAlbumWaterfallViewCell::getCellHeight(s);
  }
  // A column is the 236 wide card with 7.5 on either side. Three of them make 753, which is 15
  // less than the 768 wide list.
  double widthForRowAtInCol(int) override { return 251; }
  std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                             const NRIndexPath& path) override {
    auto cell = std::dynamic_pointer_cast<NRPhotoAlbumWaterfallViewCell>(view.dequeueReusableCellWithIdentifier("card"));
    if (!cell) cell = NRPhotoAlbumWaterfallViewCell::create("card");
    Size s = sizes[index(path)];
    // This call returns whether the picture is cut and also shrinks s, so it has to run before the
    // layout that uses s. All the flags are set each time, because a reused card still carries
    // those of its previous picture.
    cell->setIsClip(NRPhotoAlbumWaterfallViewCell::getImageHeightFromCell(&s));
    cell->setIsProductNeed(false);
    cell->setIsGif(false);
    cell->layoutWithImageSize(s);
    cell->setImageUrl(urls[index(path)]);
    return cell;
  }
  void startRefresh() override { ++refreshes; }
  void cellClicked(NRWaterfallTableView&, const NRIndexPath& path) override { clicked.push_back(index(path)); }
  // Undoes the dealing: row 2 of column 1 is picture 2 * 3 + 1 = 7.
  static std::size_t index(const NRIndexPath& p) { return std::size_t(p.row() * 3 + p.column()); }

  // urls and sizes run in parallel, so an index has to be valid in both.
  std::vector<std::string> urls;
  std::vector<Size> sizes;
  std::vector<std::size_t> clicked;
  int refreshes = 0;
};

class AlbumWaterfallTest : public PictureFlowFixture {
 protected:
  void SetUp() override {
    PictureFlowFixture::SetUp();
    // The handler is set after the base SetUp so that it is the one in force. It keeps its own
    // copy of photos_ as store.
    pictures_.setHandler([this, store = photos_](const nrtest::HttpRequestRecord& r) {
      auto reply = photoReply(*store, r);
      // "/stall/" pictures wait until the test releases them.
      if (reply && r.path().find("/stall/") != std::string::npos) reply->holdBeforeHead = nrtest::HttpHold::untilReleased();
      // Requests that photoReply has no answer for fall through to the plain picture handler.
      return reply ? *reply : picture(r);
    });
  }
  std::shared_ptr<NRPhotoAlbumWaterfallView> album(int n) {
    start(pf::ui::kOrientationPortrait);
    source_ = std::make_shared<AlbumSource>();
    for (int i = 0; i < n; ++i) {
      // The sizes repeat in the same rhythm as the columns, so each column holds a single kind:
      // wide pictures in column 0, tall cut ones in column 1 and narrow ones in column 2. The
      // snapshot test relies on column 2 being uncut.
      const Size s = i % 3 == 1 ? Size{432, 2000} : i % 3 == 2 ? Size{100, 80} : Size{640, 480};
      source_->sizes.push_back(s);
      source_->urls.push_back(photoUrl({i + 1, int(s.width), int(s.height)}));
    }
    auto view = NRPhotoAlbumWaterfallView::create();
    view->setDataSource(source_);
    view->setDelegate(source_);
    view->layoutWithFrame(Rect(0, 20, 768, 1004));
    window_->addSubview(view);
    view->resetStatusForHeader();
    view->reloadData();
    settle();
    return view;
  }
  std::shared_ptr<AlbumSource> source_;
};

TEST_F(AlbumWaterfallTest, CardGeometry) {
  struct Case {
    const char* name;
    Size picture;
    bool productNeed;
    Size downloaded;
    bool cut;
    Rect pictureFrame;
    double cellHeight;
  };
  // 432x2000 scales to 216x1000 and is cut at 706. A 100 wide picture is not enlarged but centred:
  // (216 - 100) / 2 = 58. In the 216x160 box a 300x100 download keeps its height and sits at (160
  // - 100) / 2 = 30, while a 120x200 one is limited to 160 high and sits at (216 - 120) / 2 = 48.
  // Each cell is 40 higher than its picture area.
  const Case cases[] = {
      {"tall, cut", {432, 2000}, false, {}, true, Rect(0, 0, 216, 706), 746},
      {"narrow, centred", {100, 80}, false, {}, false, Rect(58, 0, 100, 80), 120},
      {"wide, scaled", {640, 480}, false, {}, false, Rect(0, 0, 216, 162), 202},
      {"unknown size, low picture", {216, 160}, true, {300, 100}, false, Rect(0, 30, 216, 100), 200},
      {"unknown size, narrow picture", {216, 160}, true, {120, 200}, false, Rect(48, 0, 120, 160), 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a copy, because the call overwrites the size with the one to show.
    Size shown = c.picture;
    EXPECT_EQ(NRPhotoAlbumWaterfallViewCell::getImageHeightFromCell(&shown), c.cut);
    EXPECT_EQ(NRPhotoAlbumWaterfallViewCell::getCellHeight(shown), c.cellHeight);
    auto cell = NRPhotoAlbumWaterfallViewCell::create("card");
    // The origin is not zero, so getImageViewFrame can pass only if it adds the card's own
    // position.
    cell->setFrame(Rect(251, 300, 251, c.cellHeight));
    cell->setIsProductNeed(c.productNeed);
    cell->setIsClip(c.cut);
    cell->layoutWithImageSize(shown);
    // For a picture of unknown size the placing depends on the downloaded image, so the image
    // arrives after the box has been laid out.
    if (c.productNeed) cell->setImageToImageView(pf::gfx::Image::filled(int(c.downloaded.width), int(c.downloaded.height), Color::white()));
    EXPECT_EQ(cell->imageView()->frame(), c.pictureFrame);
    EXPECT_EQ(cell->cardView()->frame(), Rect(7.5, 10, 236, shown.height + 20));
    EXPECT_EQ(cell->pictureHolder()->frame(), Rect(10, 10, 216, shown.height));
    EXPECT_EQ(bool(cell->clipView()), c.cut);
    if (c.cut) { EXPECT_EQ(cell->clipView()->frame().maxY(), 706); }
    // The expected frame adds up every level: cell origin, card inset, holder inset and the
    // picture's place in the holder. For the narrow picture x is 251 + 7.5 + 10 + 58 = 326.5.
    EXPECT_EQ(cell->getImageViewFrame(), Rect(251 + 7.5 + 10 + c.pictureFrame.minX(), 300 + 10 + 10 + c.pictureFrame.minY(),
                                              c.pictureFrame.width(), c.pictureFrame.height()));
  }
  // The GIF tag 2 points from the top-right corner, gone again when not a GIF.
  auto cell = NRPhotoAlbumWaterfallViewCell::create("card");
  cell->setIsGif(true);
  cell->layoutWithImageSize(Size{216, 300});
  ASSERT_TRUE(cell->gifTagView());
  const Rect tag = cell->gifTagView()->frame();
  EXPECT_EQ(tag.maxX(), 214);
  EXPECT_EQ(tag.minY(), 2);
  // The same card is laid out a second time, as happens on reuse, so a tag left from the first
  // layout has to go.
  cell->setIsGif(false);
  cell->layoutWithImageSize(Size{216, 300});
  EXPECT_FALSE(cell->gifTagView());
}

TEST_F(AlbumWaterfallTest, PullingAndReleasingAgainstTheThresholds) {
  auto view = album(9);
  auto list = view->waterfallView();
  EXPECT_EQ(list->contentInset().top, 60);
  // The header is 78 high and ends at -60, just above the resting inset. It is fully uncovered at
  // -(60 + 78) = -138, which is also the refresh threshold.
  EXPECT_EQ(view->headerView()->frame(), Rect(0, -138, 768, 78));
  // A finger pulls the list down and lets go.
  struct Case {
    double pull;
    int state;
    bool refresh;
  };
  // A pull of 70 from the resting offset of -60 reaches -130 at most if the list follows the
  // finger one to one, so it stays short of -138. The pull of 500 leaves plenty of room to pass
  // it.
  for (const Case& c : {Case{70, NRRefreshWaterfallHeaderView::kStateNormal, false},
                        Case{500, NRRefreshWaterfallHeaderView::kStatePulling, true}}) {
    SCOPED_TRACE(c.pull);
    view->resetStatusForHeader();
    // Each case starts from the resting offset, so the distance pulled does not depend on the case
    // before.
    list->setContentOffset(Point{0, -60});
    advance(1);
    settle();
    const int before = source_->refreshes;
    const int id = touches_->down(Point{400, 200});
    // The finger moves in ten steps of 0.02 seconds each, so the list sees a drag and not a single
    // jump.
    for (int i = 1; i <= 10; ++i) {
      touches_->move(id, Point{400, 200 + c.pull * i / 10});
      advance(0.02);
      settle();
    }
    // Offset and state are read while the finger is still down, since the release may change both.
    const double y = list->contentOffset().y;
    if (c.refresh)
      EXPECT_LT(y, -138);
    else
      EXPECT_GT(y, -138);
    EXPECT_EQ(view->headerView()->state(), c.state);
    touches_->up(id);
    settle();
    EXPECT_EQ(source_->refreshes - before, c.refresh ? 1 : 0);
    advance(2);
    settle();
  }
  // Exactly at -138 no refresh.
  const int before = source_->refreshes;
  // A finger can hardly stop exactly on the threshold, so the offset is set directly and the end
  // of the drag is reported by hand. The threshold has to be passed, not just met.
  list->setContentOffset(Point{0, -138});
  view->scrollViewDidEndDragging(*list, false);
  EXPECT_EQ(source_->refreshes, before);

  // Refresh mode and back.
  view->startRefreshForManul(false);
  // While loading, the inset grows by the header's height, 60 + 78 = 138, which keeps the header
  // in view.
  EXPECT_EQ(list->contentInset().top, 138);
  EXPECT_EQ(list->contentOffset().y, -138);
  EXPECT_EQ(view->headerView()->state(), NRRefreshWaterfallHeaderView::kStateLoading);
  view->stopRefreshForHeader();
  // The inset is back as soon as the refresh stops, but the header's state is checked only after
  // the clock has moved on.
  EXPECT_EQ(list->contentInset().top, 60);
  advance(1);
  settle();
  EXPECT_EQ(view->headerView()->state(), NRRefreshWaterfallHeaderView::kStateNormal);
}

TEST_F(AlbumWaterfallTest, ACardReusedForANewPictureNeverShowsTheOldOne) {
  start(pf::ui::kOrientationPortrait);
  auto cell = NRPhotoAlbumWaterfallViewCell::create("card");
  cell->layoutWithImageSize(Size{216, 162});
  window_->addSubview(cell);
  // Each stalled picture reaches the picture server before the card moves on:
  // the release below lets go only of what the server holds by then.
  cell->setImageUrl(pictureUrl("/stall/pics/640x480/3.png"));
  EXPECT_TRUE(cell->hasPendingRequest());
  ASSERT_TRUE(waitForPictureRequest("/stall/pics/640x480/3.png"));
  const std::string fresh = photoUrl({1, 640, 480});
  // The card moves to a new picture while the first request is still held at the server, so the
  // only picture that can arrive now is the fresh one.
  cell->setImageUrl(fresh);
  ASSERT_TRUE(pumpUntil([&] { return cell->imageView()->image() != nullptr; }));
  // The first request is still unanswered at the server, yet the card must no longer count it as
  // pending.
  EXPECT_FALSE(cell->hasPendingRequest());
  // Picture 1 has the orange sky; 3 (still on its way) the green one.
  const Color top = cell->imageView()->image()->pixelColor(2, 2);
  EXPECT_GT(top.r, 0.8);
  // Leaving the screen cancels a pending request.
  cell->setImageUrl(pictureUrl("/stall/pics/640x480/7.png"));
  EXPECT_TRUE(cell->hasPendingRequest());
  // The shown picture goes away as soon as a new address is set, not when the new picture arrives.
  EXPECT_FALSE(cell->imageView()->image());
  ASSERT_TRUE(waitForPictureRequest("/stall/pics/640x480/7.png"));
  cell->willUnloadInScreen();
  EXPECT_FALSE(cell->hasPendingRequest());
  // The card shows picture 1 again before the held replies are let go, so a late picture would
  // have something to overwrite.
  cell->setImageUrl(fresh);
  ASSERT_TRUE(pumpUntil([&] { return cell->imageView()->image() != nullptr; }));
  // The old pictures arrive late and change nothing.
  pictures_.release();
  // That nothing happens can only be seen by waiting, so the late replies get time to arrive
  // before the colour is checked.
  pumpFor(300);
  EXPECT_GT(cell->imageView()->image()->pixelColor(2, 2).r, 0.8);
}

TEST_F(AlbumWaterfallTest, TheSnapshotShowsTheVisibleAlbumAndLeavesTheListAsItWas) {
  auto view = album(30);
  auto list = view->waterfallView();
  // The snapshot is compared with the cards' own pictures, so every visible card needs its picture
  // first.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto& c : list->visibleCells())
      if (!std::static_pointer_cast<NRPhotoAlbumWaterfallViewCell>(c)->imageView()->image()) return false;
    return true;
  }));
  // With the list scrolled, a snapshot taken from the top of the content, or a list left at
  // another offset, would be noticed.
  list->setContentOffset(Point{0, 300});
  settle();
  const Rect frame = list->frame();
  const Size content = list->contentSize();
  auto shot = view->snapshot();
  ASSERT_TRUE(shot);
  // The picture leaves out the 15 points that the three columns do not fill: 768 - 15 = 753. The
  // extra parentheses keep the macro from splitting the size at its comma.
  EXPECT_EQ(shot->size(), (Size{frame.width() - 15, frame.height()}));
  EXPECT_EQ(list->frame(), frame);
  EXPECT_EQ(list->contentSize(), content);
  EXPECT_EQ(list->contentOffset().y, 300);
  // A card of column 2 below content y 300 shows 300 higher in the picture, 7.5 further left.
  bool compared = false;
  for (auto& c : list->visibleCellsInColumn(2)) {
    auto card = std::static_pointer_cast<NRPhotoAlbumWaterfallViewCell>(c);
    const Rect r = card->getImageViewFrame();
    // Only a card whose picture lies wholly inside the visible part can be compared, and scrolling
    // may have brought in cards that are still without one.
    if (r.minY() > 300 && r.maxY() < 300 + frame.height() && card->imageView()->image()) {
      const Color want = card->imageView()->image()->pixelColor(5, 5);
      // For a 100 wide picture the x step is 5 * 100 / 216, about 2.3, so the two samples lie
      // close together near the corner and not on the same pixel. The comparison therefore allows
      // a difference of 0.15.
      const Color got = shot->pixelColor(int(r.minX() - 7.5 + 5 * r.width() / 216), int(r.minY() - 300 + 3));
      EXPECT_NEAR(got.b, want.b, 0.15);
      EXPECT_NEAR(got.r, want.r, 0.15);
      compared = true;
      break;
    }
  }
  // Without this check the test would pass even if no card had qualified for the comparison.
  EXPECT_TRUE(compared);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("album_waterfall_portrait.png")));
}

}  // namespace
}  // namespace picture_flow_test

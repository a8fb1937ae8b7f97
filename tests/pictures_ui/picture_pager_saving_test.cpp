// The original-picture pager's comment, rebroadcast and save buttons: the
// editor opened with the message, pictures saved once (or refused on a full
// disk), and a short quick drag that the banner's buttons follow.
#include "PagerBehaviourFixture.h"

namespace pager_test {
namespace {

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

}  // namespace
}  // namespace pager_test

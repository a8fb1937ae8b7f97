// The picture picker's screen: a title over a grid of thumbnails decoded off
// the main thread, files that are not pictures left out, the empty library
// saying so and naming its folder, the album that saving writes to listed
// (with the earlier folders still read), a tap picking, the grid loading only
// the rows in sight of a large folder, and the picker inside the window in a
// popover in both orientations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImagePickerController.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"

namespace fs = std::filesystem;
using namespace pf::ui;
using pf::gfx::Color;

namespace {

class Picked : public ImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&, const ImagePickerInfo& info) override {
    infos.push_back(info);
  }
  std::vector<ImagePickerInfo> infos;
};

class PickerGrid : public pf::ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    home_ = fs::temp_directory_path() / ("nr-picker-grid-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    pf::core::Paths::setHome(home_.string());
    album_ = ImagePickerSource::photoLibraryFolder();
    window_ = makeWindow();
  }
  void TearDown() override {
    picker_.reset();
    window_.reset();
    PhotoAlbum::setFolder(std::nullopt);
    pf::core::Paths::setHome(std::nullopt);
    fs::remove_all(home_);
    UiTest::TearDown();
  }
  static void writePng(const fs::path& p, int w, int h, Color c) {
    auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(w, h, c));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  // The picker at its popover size in the window, laid out (its thumbnails asked for).
  std::shared_ptr<ImagePickerController> open() {
    picker_ = std::make_shared<ImagePickerController>();
    picker_->setDelegate(picked_);
    const auto size = picker_->contentSizeForViewInPopover();
    picker_->view()->setFrame(pf::ui::testing::R(100, 100, size.width, size.height));
    window_->addSubview(picker_->view());
    window_->layoutIfNeeded();
    return picker_;
  }
  static std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (auto& p : paths) out.push_back(fs::path(p).filename().string());
    return out;
  }
  // The colour the window shows in the middle of a tile's thumbnail.
  Color shownAt(const ImagePickerTile& tile) {
    auto shot = Renderer::renderView(*window_);
    const auto f = tile.imageView()->convertRectToView(tile.imageView()->bounds(), nullptr);
    return shot->pixelColor(int(f.midX()), int(f.midY()));
  }
  static bool near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.04 && std::abs(a.g - b.g) < 0.04 && std::abs(a.b - b.b) < 0.04;
  }

  fs::path home_;
  fs::path album_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<ImagePickerController> picker_;
  std::shared_ptr<Picked> picked_ = std::make_shared<Picked>();
};

const Color kRed = Color::rgb255(200, 30, 40);
const Color kBlue = Color::rgb255(30, 60, 210);

TEST_F(PickerGrid, ThumbnailsOfThePicturesUnderATitleOthersLeftOut) {
  writePng(album_ / "wide.png", 400, 100, kRed);
  writePng(album_ / "tall.png", 90, 300, kBlue);
  std::ofstream(album_ / "broken.jpg") << "not a picture at all";
  std::ofstream(album_ / "notes.txt") << "words";
  auto picker = open();
  EXPECT_EQ(picker->titleLabel()->text(), "照片");
  EXPECT_TRUE(picker->emptyLabel()->isHidden());
  EXPECT_EQ(names(picker->shownItems()), (std::vector<std::string>{"broken.jpg", "tall.png", "wide.png"}));
  // Decoded off the main thread: nothing is shown before the loop turns.
  auto tiles = picker->visibleTiles();
  ASSERT_EQ(tiles.size(), 3u);
  for (auto& tile : tiles) EXPECT_FALSE(tile->imageView()->image());
  EXPECT_TRUE(picker->isLoadingThumbnails());

  picker->waitForThumbnails();
  EXPECT_FALSE(picker->isLoadingThumbnails());
  // The file that is not a picture left the grid; the rest show their thumbnails.
  EXPECT_EQ(names(picker->shownItems()), (std::vector<std::string>{"tall.png", "wide.png"}));
  window_->layoutIfNeeded();
  tiles = picker->visibleTiles();
  ASSERT_EQ(tiles.size(), 2u);
  for (auto& tile : tiles) {
    ASSERT_TRUE(tile->imageView()->image());
    // Reduced to the thumbnail's square, whatever the picture's size.
    EXPECT_EQ(tile->imageView()->image()->pixelWidth(), int(ImagePickerController::kThumbnailSide));
    EXPECT_EQ(tile->imageView()->image()->pixelHeight(), int(ImagePickerController::kThumbnailSide));
  }
  EXPECT_EQ(tiles[0]->captionLabel()->text(), "tall.png");
  EXPECT_TRUE(near(shownAt(*tiles[0]), kBlue));
  EXPECT_TRUE(near(shownAt(*tiles[1]), kRed));

  // A tap on a tile picks its picture at full size.
  tiles[1]->sendActionsForControlEvents(kControlEventTouchUpInside);
  ASSERT_EQ(picked_->infos.size(), 1u);
  EXPECT_EQ(picked_->infos[0].originalImage->pixelWidth(), 400);
}

TEST_F(PickerGrid, AnEmptyLibrarySaysSoAndNamesItsFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // written with text that is no picture
  };
  for (const Case& c : {Case{"no file", {}}, Case{"only files that are not pictures", {"a.png", "b.jpeg"}}}) {
    SCOPED_TRACE(c.what);
    for (auto& e : fs::directory_iterator(album_)) fs::remove_all(e.path());
    for (auto& name : c.files) std::ofstream(album_ / name) << "garbage";
    auto picker = open();
    picker->waitForThumbnails();
    window_->layoutIfNeeded();
    EXPECT_TRUE(picker->shownItems().empty());
    EXPECT_TRUE(picker->visibleTiles().empty());
    EXPECT_FALSE(picker->emptyLabel()->isHidden());
    EXPECT_EQ(picker->emptyLabel()->text(), "相册里还没有照片");
    EXPECT_FALSE(picker->emptyDetailLabel()->isHidden());
    EXPECT_NE(picker->emptyDetailLabel()->text().find(album_.string()), std::string::npos);
    // Both texts lie inside the picker, below its title.
    const auto bounds = picker->view()->bounds();
    for (auto& label : {picker->emptyLabel(), picker->emptyDetailLabel()}) {
      EXPECT_TRUE(bounds.contains(label->frame())) << label->text();
      EXPECT_GE(label->frame().minY(), ImagePickerController::kTitleHeight);
      EXPECT_GE(label->sizeThatFits({label->frame().size.width, 1e6}).height, 1.0);
      EXPECT_LE(label->sizeThatFits({label->frame().size.width, 1e6}).height, label->frame().size.height + 0.5)
          << label->text();
    }
    picker->view()->removeFromSuperview();
  }
}

TEST_F(PickerGrid, PicturesSavedToTheAlbumAndThoseOfEarlierFoldersAreOffered) {
  // Saved as the picture viewer saves, and as the editor saves a camera picture.
  std::string viewerSaved;
  ASSERT_EQ(PhotoAlbum::saveImageNow(*pf::gfx::Image::filled(50, 40, kRed), &viewerSaved), kPhotoAlbumOK);
  auto editorSaved = ImagePickerController::saveImageToSavedPhotosAlbum(*pf::gfx::Image::filled(30, 30, kBlue));
  ASSERT_TRUE(editorSaved);
  EXPECT_EQ(fs::path(viewerSaved).parent_path(), fs::path(*editorSaved).parent_path());
  EXPECT_EQ(fs::path(viewerSaved).parent_path(), album_.parent_path());
  // Pictures kept in the folders of an earlier version are still there.
  fs::create_directories(home_ / "Pictures" / "PhotoLibrary");
  fs::create_directories(home_ / "Pictures" / "SavedPhotos");
  writePng(home_ / "Pictures" / "PhotoLibrary" / "kept.png", 20, 20, kBlue);
  writePng(home_ / "Pictures" / "SavedPhotos" / "IMG_old.png", 20, 20, kRed);

  auto picker = open();
  picker->waitForThumbnails();
  window_->layoutIfNeeded();
  const auto shown = picker->shownItems();
  EXPECT_EQ(shown.size(), 4u);
  for (const auto& path : {viewerSaved, *editorSaved, (home_ / "Pictures/PhotoLibrary/kept.png").string(),
                           (home_ / "Pictures/SavedPhotos/IMG_old.png").string()})
    EXPECT_NE(std::find(shown.begin(), shown.end(), path), shown.end()) << path;
  auto tiles = picker->visibleTiles();
  ASSERT_EQ(tiles.size(), 4u);
  for (auto& tile : tiles) EXPECT_TRUE(tile->imageView()->image()) << tile->path();

  // The album folder is a setting: the library follows it.
  PhotoAlbum::setFolder((home_ / "elsewhere").string());
  EXPECT_EQ(fs::path(ImagePickerSource::photoLibraryFolder()), fs::path((home_ / "elsewhere/").string()));
  std::string moved;
  ASSERT_EQ(PhotoAlbum::saveImageNow(*pf::gfx::Image::filled(8, 8, kRed), &moved), kPhotoAlbumOK);
  auto again = std::make_shared<ImagePickerController>();
  EXPECT_EQ(names(again->libraryItems()), (std::vector<std::string>{fs::path(moved).filename().string(), "IMG_old.png",
                                                                    "kept.png"}));
}

TEST_F(PickerGrid, ALargeFolderDecodesTheRowsInSightFirst) {
  for (int i = 0; i < 60; ++i) writePng(album_ / ("p" + std::to_string(100 + i) + ".png"), 30, 20, kBlue);
  auto picker = open();
  picker->waitForThumbnails();
  window_->layoutIfNeeded();
  auto withPicture = [&] {
    std::size_t n = 0;
    for (auto& tile : picker->visibleTiles()) n += tile->imageView()->image() ? 1 : 0;
    return n;
  };
  const auto inSight = picker->visibleTiles().size();
  EXPECT_GT(inSight, 0u);
  EXPECT_LT(inSight, 30u);
  EXPECT_EQ(withPicture(), inSight);
  // The last rows were not decoded yet; scrolled to, they are.
  std::shared_ptr<TableView> table;
  for (auto& v : picker->view()->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(v)) table = t;
  ASSERT_TRUE(table);
  table->setContentOffset({0, table->contentSize().height - table->bounds().size.height});
  window_->layoutIfNeeded();
  ASSERT_EQ(picker->visibleTiles().back()->path(), picker->shownItems().back());
  EXPECT_FALSE(picker->visibleTiles().back()->imageView()->image());
  picker->waitForThumbnails();
  EXPECT_EQ(withPicture(), picker->visibleTiles().size());
}

TEST_F(PickerGrid, InAPopoverItStaysInsideTheWindowInBothOrientations) {
  writePng(album_ / "a.png", 30, 20, kRed);
  for (int orientation : {kOrientationPortrait, kOrientationLandscapeLeft}) {
    SCOPED_TRACE(orientation);
    Application::sharedApplication().setStatusBarOrientation(orientation, false);
    auto window = std::make_shared<Window>(Application::screenBounds(orientation));
    window->makeKeyAndVisible();
    auto anchor = std::make_shared<View>(pf::ui::testing::R(window->bounds().size.width - 60, window->bounds().size.height - 300, 40, 40));
    window->addSubview(anchor);
    auto picker = std::make_shared<ImagePickerController>();
    auto popover = std::make_shared<PopoverController>(picker);
    ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, kPopoverArrowDirectionRight, false));
    window->layoutIfNeeded();
    const auto frame = popover->popoverFrame();
    EXPECT_TRUE(window->bounds().contains(frame)) << frame.origin.x << "," << frame.origin.y << " " << frame.size.width
                                                  << "x" << frame.size.height;
    const auto content = picker->view()->convertRectToView(picker->view()->bounds(), nullptr);
    EXPECT_TRUE(window->bounds().contains(content));
    EXPECT_EQ(content.size, pf::gfx::Size(ImagePickerController::kPopoverWidth, ImagePickerController::kPopoverHeight));
    popover->dismissPopoverAnimated(false);
  }
}

}  // namespace

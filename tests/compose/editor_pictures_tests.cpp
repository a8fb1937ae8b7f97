// Pictures in the real editor: the album and camera stand-ins lead to the
// preview, turns, OK attaches the turned picture as the thumbnail, delete
// drops it, a camera picture is saved to the album first, the share editor
// refuses both and confirms on a tap; the camera overlay's videos.
#include "EditorTestSupport.h"

#include <fstream>

#include "../support/no_room.h"
#include "app_shell/NRTipsView.h"
#include "pf/ui/Label.h"

#include "compose/NREditPicView.h"
#include "compose/NREditToolBarView.h"
#include "compose/NRPreviewView.h"
#include "compose/OverlayViewController.h"
#include "foundation/MessageAttachments.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Paths.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImagePickerController.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/ImageView.h"

namespace fs = std::filesystem;

namespace compose_test {
namespace {

// Draws a picture whose orientation can be told from its pixels: red on the left, blue on the
// right and a white ellipse in the middle.
std::shared_ptr<pf::gfx::Image> halves(int w, int h) {
  auto c = pf::gfx::BitmapContext::create(w, h);
  c->setFillColor(pf::gfx::Color::rgba(0.85, 0.25, 0.2, 1));
  c->fillRect({0, 0, w / 2.0, double(h)});
  c->setFillColor(pf::gfx::Color::rgba(0.2, 0.45, 0.85, 1));
  c->fillRect({w / 2.0, 0, w / 2.0, double(h)});
  c->setFillColor(pf::gfx::Color::white());
  // The ellipse is centred, since 0.35 + 0.3 / 2 and 0.3 + 0.4 / 2 are both 0.5. At 300 x 200 it
  // covers x from 105 to 195 and y from 60 to 140.
  c->fillEllipseInRect({w * 0.35, h * 0.3, w * 0.3, h * 0.4});
  return c->snapshot();
}

// Works in the picker's real library folder, which may hold other files. Whatever the tests put
// there starts with tag_, by which it is found again and removed afterwards.
class EditorPictures : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The process id keeps two runs at the same time from using or deleting each other's files.
    tag_ = "nr-editor-pictures-" + std::to_string(::getpid()) + "-";
    library_ = pf::ui::ImagePickerSource::photoLibraryFolder();
    writePng(library_ / (tag_ + "a.png"), *halves(300, 200));
  }
  void TearDown() override {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, so the rest of the clean-up still runs.
    for (auto& e : fs::directory_iterator(library_, ec))
      if (e.path().filename().string().rfind(tag_, 0) == 0) fs::remove_all(e.path(), ec);
    // The camera setting and its file are static and would carry over into the next test, so both
    // are put back.
    pf::ui::ImagePickerSource::setCameraAvailable(false);
    pf::ui::ImagePickerSource::setCameraFile(std::nullopt);
    EditorTest::TearDown();
  }
  static void writePng(const fs::path& p, const pf::gfx::Image& image) {
    auto png = pf::gfx::encodePNG(image);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a picker reads it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  // Searches by file name, because other files in the library can shift the position. A missing
  // file gives the item count, an index past the end, so that the caller's check on picking can
  // fail.
  std::size_t ownLibraryIndex(pf::ui::ImagePickerController& picker, const std::string& name) {
    const auto items = picker.libraryItems();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (fs::path(items[i]).filename() == tag_ + name) return i;
    return items.size();
  }
  // Counts regular files only, and gives 0 when the folder does not exist yet. Tests compare the
  // count before and after, since the album need not be empty.
  static std::size_t albumCount() {
    std::size_t n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(pf::ui::ImagePickerSource::savedPhotosFolder(), ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  // Taps the real toolbar button and returns the picker in the popover. The result is null if no
  // popover opens, which is how the share editor's refusal is checked.
  std::shared_ptr<pf::ui::ImagePickerController> openPicker(const std::shared_ptr<NREditViewController>& editor, bool camera) {
    auto bar = editor->editView()->toolBarView();
    tapView(camera ? bar->cameraButton() : bar->picButton());
    advance(1);
    if (!editor->popover()) return nullptr;
    EXPECT_TRUE(editor->popover()->isPopoverVisible());
    return std::dynamic_pointer_cast<pf::ui::ImagePickerController>(editor->popover()->contentViewController());
  }
  std::string tag_;
  fs::path library_;
};

TEST_F(EditorPictures, AlbumLeadsToThePreviewTurnsAndOkAttachesTheTurnedPicture) {
  start(1);
  auto editor = NREditViewController::shareShowNewEditViewController("看看这张照片");
  advance(1);
  const auto albumBefore = albumCount();
  auto picker = openPicker(editor, false);
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), pf::ui::ImagePickerSourceType::PhotoLibrary);
  ASSERT_TRUE(picker->pickItemAtIndex(ownLibraryIndex(*picker, "a.png")));
  advance(1);
  // Picking closes the popover by itself and the preview takes its place.
  EXPECT_FALSE(editor->popover());
  auto preview = editor->preview();
  ASSERT_TRUE(preview);
  // The picture area is the top 638 x 638 of this frame, so a 300 x 200 picture starts at (638 -
  // 300) / 2 = 169 and (638 - 200) / 2 = 219.
  EXPECT_EQ(preview->frame(), pf::gfx::Rect(65, 134, 638, 713));
  // 300 x 200 fits the 638-point square as it is, centred.
  EXPECT_EQ(preview->imageView()->frame(), pf::gfx::Rect(169, 219, 300, 200));
  EXPECT_EQ(albumCount(), albumBefore);  // an album picture is not saved again
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("preview_portrait.png")), 0);
  // The dim layer sits over the panel, the preview over it.
  auto shot = pf::ui::Renderer::renderView(*window_);
  // In the window the picture covers x from 65 + 169 = 234 to 534 and the ellipse x from 339 to
  // 429. The probe at 284, 453 is thus in the red half and clear of the white.
  const auto red = shot->pixelColor(65 + 319 - 100, 134 + 319);
  // The red half is drawn with red 0.85 and blue 0.2; a dimmed picture or the blue half would miss
  // these bounds.
  EXPECT_GT(red.r, 0.7);
  EXPECT_LT(red.b, 0.4);

  auto bar = preview->toolbar();
  tapView(bar->rightRotation());
  advance(1);
  EXPECT_EQ(preview->orientation(), 1);
  // A quarter turn swaps width and height, which shows that the image itself is turned and not
  // just its view.
  EXPECT_EQ(preview->getImage()->size(), pf::gfx::Size(200, 300));
  tapView(bar->leftRotation());
  advance(1);
  EXPECT_EQ(preview->getImage()->size(), pf::gfx::Size(300, 200));
  tapView(bar->leftRotation());
  advance(1);
  // The right turn gave 1 and the first left turn undid it; one more to the left wraps round to 3
  // instead of going to -1.
  EXPECT_EQ(preview->orientation(), 3);
  EXPECT_EQ(preview->getImage()->size(), pf::gfx::Size(200, 300));
  tapView(bar->ok());
  advance(1);
  EXPECT_FALSE(editor->preview());
  ASSERT_TRUE(editor->picImage());
  EXPECT_EQ(editor->picImage()->size(), pf::gfx::Size(200, 300));
  ASSERT_TRUE(editor->editView()->picView());

  // The thumbnail reopens the preview; delete there drops the picture.
  editor->picViewImageButtonClicked();
  advance(1);
  ASSERT_TRUE(editor->preview());
  // Reopening the preview takes the thumbnail away, but the editor keeps the picture until the
  // preview is answered.
  EXPECT_FALSE(editor->editView()->picView());
  EXPECT_TRUE(editor->picImage());
  // In a reopened preview this button deletes: afterwards the editor has neither a preview nor a
  // picture.
  tapView(editor->preview()->cancelButton());
  advance(1);
  EXPECT_FALSE(editor->preview());
  EXPECT_FALSE(editor->picImage());
}

TEST_F(EditorPictures, CameraPictureIsSavedToTheAlbumFirstInLandscape) {
  start(3);
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  // The camera setting says yes but no file is configured: the picker opens and takes nothing.
  auto empty = openPicker(editor, true);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->takePicture());
  empty->cancel();  // the editor closes the popover
  advance(1);
  EXPECT_FALSE(editor->popover());
  // Stored under the tag in the library folder only so that TearDown removes it; the camera finds
  // it through the path set next.
  writePng(library_ / (tag_ + "camera.png"), *halves(1600, 1200));
  pf::ui::ImagePickerSource::setCameraFile((library_ / (tag_ + "camera.png")).string());
  auto picker = openPicker(editor, true);
  ASSERT_TRUE(picker);
  // Counted after the picker is open and just before the shot, so the difference is the one
  // picture the shot saves.
  const auto albumBefore = albumCount();
  ASSERT_TRUE(picker->takePicture());
  advance(1);
  EXPECT_EQ(albumCount(), albumBefore + 1);
  auto preview = editor->preview();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->frame(), pf::gfx::Rect(194, 10, 638, 713));
  // 1600 x 1200 times 0.64 is 1024 x 768, so the limit is met without changing the proportions.
  EXPECT_EQ(preview->scaledSize(), pf::gfx::Size(1024, 768));  // this machine's limit
  // The scaled picture fills the width of 638, which makes its height 638 x 768 / 1024 = 478.5;
  // the remaining height is split evenly above and below.
  EXPECT_EQ(preview->imageView()->frame(), pf::gfx::Rect(0, (638 - 478.5) / 2, 638, 478.5));
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("preview_landscape.png")), 0);
  tapView(preview->toolbar()->ok());
  advance(1);
  EXPECT_EQ(editor->picImage()->size(), pf::gfx::Size(1024, 768));
}

// A camera picture the album has no room for: said at once, nothing left in
// the album, and the picture still offered for attaching.
TEST_F(EditorPictures, CameraPictureTheAlbumHasNoRoomForIsSaidNotSaved) {
  start(3);
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  auto editor = NREditViewController::shareShowNewEditViewController();
  advance(1);
  // Written before the space runs out, since the camera file itself needs room on the disk.
  writePng(library_ / (tag_ + "camera.png"), *halves(300, 200));
  pf::ui::ImagePickerSource::setCameraFile((library_ / (tag_ + "camera.png")).string());
  auto picker = openPicker(editor, true);
  ASSERT_TRUE(picker);
  const auto albumBefore = albumCount();
  {
    // The shortage lasts only for the shot and ends with the block, so the waiting and the checks
    // afterwards run under normal conditions.
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    ASSERT_TRUE(picker->takePicture());
  }
  auto tips = NRTipsView::shareInstance();
  // The tips view is shared, so the text is tested together with its visibility; another message
  // showing there would not count.
  EXPECT_TRUE(pumpUntil([&] { return tips->isShown() && tips->labelInfo()->text() == "存储空间已满，图片未能保存"; }));
  EXPECT_EQ(albumCount(), albumBefore);
  EXPECT_TRUE(editor->preview());
}

TEST_F(EditorPictures, ShareEditorRefusesPickersAndConfirmsOnATapOutsideThePanel) {
  start(1);
  auto share = std::make_shared<NRDataShareInfo>();
  share->setShareAccId(std::string("owner"));
  auto editor = NREditViewController::shareShowShareInfoViewController(std::nullopt, halves(400, 800), share);
  advance(1);
  EXPECT_FALSE(openPicker(editor, false));
  // The camera is made available first, so that the refusal comes from the share editor and not
  // from a missing camera.
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  EXPECT_FALSE(openPicker(editor, true));
  editor->picViewImageButtonClicked();
  advance(1);
  auto preview = editor->preview();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->frame(), pf::gfx::Rect(167.5, 207, 433, 601.5));
  // The toolbar object still exists but is in no view, so a shared picture cannot be turned here.
  EXPECT_FALSE(preview->toolbar()->superview());
  const auto f = preview->imageView()->frame();
  // Width over height must stay 400 / 800 = 0.5; the picture is fitted into the smaller frame, not
  // stretched to it.
  EXPECT_NEAR(f.size.width / f.size.height, 0.5, 1e-9);
  ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, artefact("preview_share_portrait.png")), 0);
  // The preview ends at x = 167.5 + 433 = 600.5 and y = 207 + 601.5 = 808.5, so this point is to
  // the left of it and below it.
  touches_->tap({20, 1000});  // outside the panel and the preview
  advance(1);
  EXPECT_FALSE(editor->preview());
  // The tap closes the preview as a confirmation: the picture stays, whereas the delete button in
  // the album test drops it.
  EXPECT_TRUE(editor->picImage());
}

// Keeps what the overlay reports, in order of arrival, so that one recorder can serve several
// overlays and shots.
class OverlayRecorder : public OverlayViewControllerDelegate {
 public:
  void didFinishWithCamera() override { ++finished; }
  void didTakePicture(const std::shared_ptr<const pf::gfx::Image>& p, std::int32_t type) override {
    pictures.push_back({p, type});
  }
  void didTakeVideo(const std::string& path) override { videos.push_back(path); }
  int finished = 0;
  std::vector<std::pair<std::shared_ptr<const pf::gfx::Image>, int>> pictures;
  std::vector<std::string> videos;
};

TEST_F(EditorPictures, OverlayReportsPicturesAndVideos) {
  auto overlay = std::make_shared<OverlayViewController>();
  auto rec = std::make_shared<OverlayRecorder>();
  overlay->setOverlayDelegate(rec);
  overlay->setAllowsEditing(true);
  overlay->setupImagePicker(pf::ui::ImagePickerSourceType::PhotoLibrary, false);
  EXPECT_TRUE(overlay->needDirectDismiss());
  ASSERT_TRUE(overlay->pickItemAtIndex(ownLibraryIndex(*overlay, "a.png")));
  // Checked without letting time pass: the picture is reported before the pick call returns.
  ASSERT_EQ(rec->pictures.size(), 1u);
  EXPECT_EQ(rec->pictures[0].second, 1);
  EXPECT_TRUE(overlay->isDismissed());
  overlay->cancel();
  EXPECT_EQ(rec->finished, 1);

  // A camera video: copied to the temporary folder.
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  // A few plain bytes are enough, because the test only follows the file through copying and
  // compares its content.
  std::ofstream(library_ / (tag_ + "clip.mov")) << "recorded frames";
  pf::ui::ImagePickerSource::setCameraFile((library_ / (tag_ + "clip.mov")).string());
  auto camera = std::make_shared<OverlayViewController>();
  camera->setOverlayDelegate(rec);
  camera->setupImagePicker(pf::ui::ImagePickerSourceType::Camera, true);
  EXPECT_EQ(camera->cameraDevice(), pf::ui::ImagePickerCameraDevice::Rear);
  EXPECT_EQ(camera->videoMaximumDuration(), 120);
  std::error_code ec;
  // Clears a copy left by an earlier run, so the one found below must come from this shot.
  fs::remove_all(OverlayViewController::tempVideoCopyPath(), ec);
  const auto albumBefore = albumCount();
  ASSERT_TRUE(camera->takePicture());
  ASSERT_EQ(rec->videos.size(), 1u);
  EXPECT_EQ(rec->videos[0], OverlayViewController::tempVideoCopyPath());
  EXPECT_EQ(*pf::core::readWholeFile(rec->videos[0]), "recorded frames");
  EXPECT_EQ(albumCount(), albumBefore + 1);

  // The copy fails (a folder is in the way): the recorded path, no partial file.
  fs::remove(OverlayViewController::tempVideoCopyPath(), ec);
  // The old copy had to go first, as a folder cannot be made where a file stands. The entry inside
  // keeps the folder from being empty, so it cannot simply be replaced by the new copy.
  fs::create_directories(fs::path(OverlayViewController::tempVideoCopyPath()) / "busy");
  ASSERT_TRUE(camera->takePicture());
  ASSERT_EQ(rec->videos.size(), 2u);
  // When copying fails, the video is still reported, with the path of a file that exists instead
  // of the copy's.
  EXPECT_NE(rec->videos[1], OverlayViewController::tempVideoCopyPath());
  EXPECT_TRUE(fs::is_regular_file(rec->videos[1]));
  const std::string copyName = fs::path(OverlayViewController::tempVideoCopyPath()).filename().string();
  // The copy is written under a hidden temporary name first; rfind with position 0 tests for that
  // prefix, and no such file may stay behind.
  for (const auto& entry : fs::directory_iterator(fs::path(OverlayViewController::tempVideoCopyPath()).parent_path()))
    EXPECT_NE(entry.path().filename().string().rfind("." + copyName + ".tmp-", 0), 0u) << entry.path();
  fs::remove_all(OverlayViewController::tempVideoCopyPath(), ec);
}

// A camera video the album cannot take (here a file stands where its folder
// should be): said at once, and the recording still reaches the editor. (A
// full disk is told as such: the picker's save reports it.)
TEST_F(EditorPictures, CameraVideoTheAlbumCannotTakeIsSaidNotSaved) {
  start(1);
  auto rec = std::make_shared<OverlayRecorder>();
  pf::ui::ImagePickerSource::setCameraAvailable(true);
  std::ofstream(library_ / (tag_ + "clip.mov")) << "recorded frames";
  pf::ui::ImagePickerSource::setCameraFile((library_ / (tag_ + "clip.mov")).string());
  auto camera = std::make_shared<OverlayViewController>();
  camera->setOverlayDelegate(rec);
  camera->setupImagePicker(pf::ui::ImagePickerSourceType::Camera, true);
  // No folder can be created below a regular file, so saving to blocked/album must fail however
  // much room there is.
  const fs::path blocked = fs::path(pf::core::Paths::tmp()) / (tag_ + "blocked");
  std::ofstream(blocked) << "a file, not a folder";
  pf::ui::PhotoAlbum::setFolder((blocked / "album").string());
  const bool taken = camera->takePicture();
  // Put back before the result is asserted: a failed ASSERT leaves the test at once and would
  // leave later tests with the blocked folder.
  pf::ui::PhotoAlbum::setFolder(std::nullopt);
  ASSERT_TRUE(taken);
  auto tips = NRTipsView::shareInstance();
  EXPECT_TRUE(pumpUntil([&] { return tips->isShown() && tips->labelInfo()->text() == "视频未能保存到相册"; }));
  ASSERT_EQ(rec->videos.size(), 1u);
  // The failed save does not cost the user the recording: it is still reported once, with its
  // content whole.
  EXPECT_EQ(*pf::core::readWholeFile(rec->videos[0]), "recorded frames");
  std::error_code ec;
  // This file is in the temporary folder and not in the library, so TearDown would not remove it.
  fs::remove(blocked, ec);
  fs::remove_all(OverlayViewController::tempVideoCopyPath(), ec);
}

}  // namespace
}  // namespace compose_test

// The picture picker stand-in: the photo library folder (regular files only,
// by media type, decoding failures), the camera's configured file (pictures
// and a fresh recording for videos), editing, cancel and saving to the album.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImagePickerController.h"
#include "pf/ui/PhotoAlbum.h"
#include "../support/no_room.h"

namespace fs = std::filesystem;
using namespace pf::ui;

namespace {

// Runs the picker on real files in a scratch home and checks what it hands its delegate. The
// fixture points the home at a temporary folder before each test and afterwards undoes that and
// the camera settings, which are set through static calls and so outlive a picker. The picking
// tests write files, ask for an item or a shot, and read the outcome from the returned flag and
// from the recorder, which keeps each reported info and counts cancels. The album tests use
// neither picker object nor delegate: static saves return a path or nothing, with an optional
// error code.
class Recorder : public ImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&, const ImagePickerInfo& info) override {
    infos.push_back(info);
  }
  void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
  std::vector<ImagePickerInfo> infos;
  int cancels = 0;
};

class ImagePicker : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; clearing the folder first
    // drops what an aborted run with the same id left.
    home_ = fs::temp_directory_path() / ("nr-picker-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    pf::core::Paths::setHome(home_.string());
    // Asked for only after setHome, so that it lies in the scratch home. Tests write into it
    // without creating it, and an ofstream makes no folders, so it must exist by then.
    library_ = ImagePickerSource::photoLibraryFolder();
  }
  void TearDown() override {
    ImagePickerSource::setCameraAvailable(false);
    ImagePickerSource::setCameraFile(std::nullopt);
    pf::core::Paths::setHome(std::nullopt);
    fs::remove_all(home_);
  }
  void writePng(const fs::path& p, int w, int h) {
    auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(w, h, pf::gfx::Color::rgba(0.2, 0.4, 0.8, 1)));
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the next line reads it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  fs::path home_;
  fs::path library_;
};

TEST_F(ImagePicker, LibraryListsRegularFilesOfTheWantedTypes) {
  writePng(library_ / "b.png", 30, 20);
  writePng(library_ / "a.png", 10, 10);
  std::ofstream(library_ / "clip.mov") << "not really a movie";
  std::ofstream(library_ / "broken.jpg") << "not a picture";
  // Both names end like pictures yet must stay off the list: one is a folder, the other a link,
  // even though its target is a regular file.
  fs::create_directories(library_ / "folder.png");
  fs::create_symlink(library_ / "a.png", library_ / "link.png");
  auto picker = std::make_shared<ImagePickerController>();
  auto rec = std::make_shared<Recorder>();
  picker->setDelegate(rec);
  // Asks the picker afresh on each call, so a change of media types shows. The expected order is
  // by name, not by writing: b.png was written before a.png.
  auto names = [&] {
    std::vector<std::string> out;
    for (auto& p : picker->libraryItems()) out.push_back(fs::path(p).filename().string());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.png", "broken.jpg"}));
  picker->setMediaTypes({kMediaTypeImage, kMediaTypeMovie});
  EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.png", "broken.jpg", "clip.mov"}));

  // Indexes count in the list as now filtered: a.png 0, b.png 1, broken.jpg 2, clip.mov 3. So 1
  // gives the picture 30 wide, and 9 lies past the end.
  ASSERT_TRUE(picker->pickItemAtIndex(1));
  ASSERT_EQ(rec->infos.size(), 1u);
  EXPECT_EQ(rec->infos[0].mediaType, kMediaTypeImage);
  EXPECT_EQ(rec->infos[0].originalImage->pixelWidth(), 30);
  EXPECT_FALSE(rec->infos[0].editedImage);
  EXPECT_FALSE(picker->pickItemAtIndex(2));  // cannot be decoded: nothing reported
  EXPECT_FALSE(picker->pickItemAtIndex(9));
  ASSERT_TRUE(picker->pickItemAtIndex(3));
  EXPECT_EQ(rec->infos.back().mediaType, kMediaTypeMovie);
  EXPECT_EQ(rec->infos.back().mediaURL, (library_ / "clip.mov").string());
  picker->setAllowsEditing(true);
  ASSERT_TRUE(picker->pickItemAtIndex(0));
  EXPECT_TRUE(rec->infos.back().editedImage);
  picker->cancel();
  EXPECT_EQ(rec->cancels, 1);
}

TEST_F(ImagePicker, CameraTakesItsConfiguredFile) {
  auto picker = std::make_shared<ImagePickerController>();
  auto rec = std::make_shared<Recorder>();
  picker->setDelegate(rec);
  // Choosing the camera while it is unavailable is accepted here; the refusal comes from
  // takePicture, which needs both the setting and a configured file.
  picker->setSourceType(ImagePickerSourceType::Camera);
  EXPECT_FALSE(ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  EXPECT_TRUE(ImagePickerSource::availableMediaTypesForSourceType(ImagePickerSourceType::Camera).empty());
  EXPECT_FALSE(picker->takePicture());
  ImagePickerSource::setCameraAvailable(true);
  EXPECT_FALSE(picker->takePicture());  // no file configured
  writePng(home_ / "shot.png", 40, 30);
  ImagePickerSource::setCameraFile((home_ / "shot.png").string());
  EXPECT_EQ(ImagePickerSource::availableMediaTypesForSourceType(ImagePickerSourceType::Camera),
            (std::vector<std::string>{kMediaTypeImage}));
  ASSERT_TRUE(picker->takePicture());
  EXPECT_EQ(rec->infos.back().originalImage->pixelHeight(), 30);

  std::ofstream(home_ / "rec.mov") << "frames";
  ImagePickerSource::setCameraFile((home_ / "rec.mov").string());
  EXPECT_FALSE(picker->takePicture());  // videos not asked for
  // The types offered follow the configured file: a picture alone for shot.png, and now, with
  // rec.mov, what the picker needs to accept a video.
  picker->setMediaTypes(ImagePickerSource::availableMediaTypesForSourceType(ImagePickerSourceType::Camera));
  ASSERT_TRUE(picker->takePicture());
  ASSERT_TRUE(rec->infos.back().mediaURL);
  EXPECT_NE(*rec->infos.back().mediaURL, (home_ / "rec.mov").string());
  EXPECT_TRUE(fs::is_regular_file(*rec->infos.back().mediaURL));
}

TEST_F(ImagePicker, SavingToTheAlbumWritesIntoItsFolder) {
  auto path = ImagePickerController::saveImageToSavedPhotosAlbum(*pf::gfx::Image::filled(8, 6, pf::gfx::Color::white()));
  ASSERT_TRUE(path);
  // For a folder written as "x/album/", parent_path drops just the separator and gives "x/album";
  // without the separator it would give "x".
  EXPECT_EQ(fs::path(*path).parent_path(), fs::path(ImagePickerSource::savedPhotosFolder()).parent_path());
  EXPECT_EQ(pf::gfx::decodeImageFile(*path)->pixelWidth(), 8);
  std::ofstream(home_ / "v.mov") << "video";
  auto video = ImagePickerController::saveVideoToSavedPhotosAlbum((home_ / "v.mov").string());
  ASSERT_TRUE(video);
  EXPECT_TRUE(fs::is_regular_file(*video));
  EXPECT_FALSE(ImagePickerController::saveVideoToSavedPhotosAlbum((home_ / "missing.mov").string()));
}

// A save that finds the disk full says so (not a plain write failure) and
// leaves nothing in the album; with room again the same save goes through.
TEST_F(ImagePicker, SavingToTheAlbumOnAFullDiskSaysSoAndLeavesNothing) {
  std::ofstream(home_ / "v.mov") << "video";
  const fs::path album = fs::path(ImagePickerSource::savedPhotosFolder()).parent_path();
  // Created up front because entries() runs before the first save, and directory_iterator throws
  // on a folder that does not exist.
  fs::create_directories(album);
  const auto entries = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(album)) ++n;
    return n;
  };
  struct Case {
    const char* what;
    std::function<std::optional<std::string>(int*)> save;
  };
  const std::vector<Case> cases{
      {"picture",
       [](int* error) {
         return ImagePickerController::saveImageToSavedPhotosAlbum(*pf::gfx::Image::filled(8, 6, pf::gfx::Color::white()),
                                                                   error);
       }},
      {"video",
       [&](int* error) { return ImagePickerController::saveVideoToSavedPhotosAlbum((home_ / "v.mov").string(), error); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted anew for each case, since the picture saved in the first round is still in the album
    // when the video's turn comes.
    const std::size_t before = entries();
    int error = -1;
    {
      // The disk counts as full only while this object lives; the closing brace gives the room
      // back before the retry. ok() is asserted first, as without the shortage the save would
      // prove nothing.
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      EXPECT_FALSE(c.save(&error));
    }
    EXPECT_EQ(error, kPhotoAlbumErrorNoRoom);
    EXPECT_EQ(entries(), before);
    error = -1;
    const auto saved = c.save(&error);
    ASSERT_TRUE(saved);
    EXPECT_EQ(error, kPhotoAlbumOK);
    // The entry count alone would also accept an empty file, so the size is checked too.
    EXPECT_GT(fs::file_size(*saved), 0u);
    EXPECT_EQ(entries(), before + 1);
  }
  int error = -1;
  // With room on the disk, a missing source has its own code, so a caller can tell it from a full
  // disk.
  EXPECT_FALSE(ImagePickerController::saveVideoToSavedPhotosAlbum((home_ / "missing.mov").string(), &error));
  EXPECT_EQ(error, kPhotoAlbumErrorNoImage);
}

}  // namespace

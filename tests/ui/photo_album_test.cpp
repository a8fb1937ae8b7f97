// Saving to the photo album: a PNG under a unique name in the folder of the
// setting, no temporary file left, an error for an unwritable folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "UiTestSupport.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/PhotoAlbum.h"

namespace {

class PhotoAlbumTest : public pf::ui::testing::UiTest {
 protected:
  void TearDown() override {
    pf::ui::PhotoAlbum::setFolder(std::nullopt);
    UiTest::TearDown();
  }
};

TEST_F(PhotoAlbumTest, WritesUniqueFilesAndReportsFailure) {
  // In the test's scratch home, never in the folder the test was started from.
  const std::filesystem::path scratch = pf::core::Paths::tmp();
  const auto dir = scratch / "album";
  std::filesystem::remove_all(dir);
  pf::ui::PhotoAlbum::setFolder(dir.string());
  auto picture = pf::gfx::Image::filled(6, 4, pf::gfx::Color{0, 0, 1});
  std::vector<std::string> paths;
  int errors = 0;
  for (int i = 0; i < 3; ++i)
    pf::ui::PhotoAlbum::saveImage(picture, [&](int error, const std::string& path) {
      errors += error;
      paths.push_back(path);
    });
  EXPECT_TRUE(paths.empty());  // reported on the next pass
  settle();
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(errors, 0);
  EXPECT_NE(paths[0], paths[1]);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".png");
  }
  EXPECT_EQ(files, 3u);
  auto back = pf::gfx::decodeImageFile(paths[0]);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixelColor(2, 2), (pf::gfx::Color{0, 0, 1}));

  // A folder that cannot be made (a file stands in its way) and no picture.
  const auto blocked = scratch / "album-file";
  { std::ofstream(blocked) << "x"; }
  pf::ui::PhotoAlbum::setFolder((blocked / "inner").string());
  int failure = -1;
  pf::ui::PhotoAlbum::saveImage(picture, [&](int error, const std::string&) { failure = error; });
  int none = -1;
  pf::ui::PhotoAlbum::saveImage(nullptr, [&](int error, const std::string&) { none = error; });
  settle();
  EXPECT_EQ(failure, pf::ui::kPhotoAlbumErrorWrite);
  EXPECT_EQ(none, pf::ui::kPhotoAlbumErrorNoImage);
}

}  // namespace

// Picture sources: the folders are always there, the camera only by setting.
#include <gtest/gtest.h>

#include "pf/ui/ImagePickerSource.h"

namespace {

using pf::ui::ImagePickerSource;
using pf::ui::ImagePickerSourceType;

// Reads one statically held setting back through the availability query: the camera answers no
// until the setting is turned on, while both folder sources answer yes from the start. The first
// check needs it still off, so the last step turns it off again.
TEST(ImagePickerSource, CameraIsASourceOnlyWhenSet) {
  EXPECT_FALSE(ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  EXPECT_TRUE(ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
  EXPECT_TRUE(ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType::SavedPhotosAlbum));
  ImagePickerSource::setCameraAvailable(true);
  EXPECT_TRUE(ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  ImagePickerSource::setCameraAvailable(false);
  EXPECT_FALSE(ImagePickerSource::isSourceTypeAvailable(ImagePickerSourceType::Camera));
}

}  // namespace

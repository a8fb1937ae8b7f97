#pragma once
// The device's photo library as a picker: the pictures (.jpg, .jpeg, .png) of
// the photo folder, in name order, as a grid of thumbnails; a tap hands the
// picture to the delegate. A file that does not decode (not a picture, or
// beyond the limits of local pictures) is left out once the view is loaded. The photo folder is NR_PHOTO_LIBRARY when set,
// else "Pictures" in the home folder. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "pf/ui/ViewController.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Control;
}

class NRSkinPhotoPicker;

class NRSkinPhotoPickerDelegate {
 public:
  virtual ~NRSkinPhotoPickerDelegate() = default;
  virtual void imagePickerDidFinishPickingImage(NRSkinPhotoPicker& picker,
                                                const std::shared_ptr<pf::gfx::Image>& image) = 0;
};

class NRSkinPhotoPicker : public pf::ui::ViewController {
 public:
  static constexpr double kThumbWidth = 96;
  static constexpr double kThumbHeight = 72;
  static constexpr double kGap = 8;
  static constexpr int kColumns = 3;
  // The two labels of an empty library.
  static constexpr long kEmptyTitleTag = 90;
  static constexpr long kEmptyHintTag = 91;
  static constexpr long kFirstPhotoTag = 1000;

  static std::shared_ptr<NRSkinPhotoPicker> create();
  NRSkinPhotoPicker();

  static std::string photoFolder();
  const std::vector<std::string>& photoPaths() const { return paths_; }
  void setDelegate(std::weak_ptr<NRSkinPhotoPickerDelegate> delegate) { delegate_ = std::move(delegate); }

  void loadView() override;

 private:
  void photoTapped(pf::ui::Control& control);
  std::vector<std::string> paths_;
  std::weak_ptr<NRSkinPhotoPickerDelegate> delegate_;
};

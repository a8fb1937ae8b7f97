#pragma once
// A picture picker set up for the camera or the photo library, for still
// pictures or video, reporting to its own delegate protocol. The profile
// screens take head pictures with it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/ui/ImagePickerController.h"

namespace pf::gfx {
class Image;
}

class OverlayViewControllerDelegate {
 public:
  virtual ~OverlayViewControllerDelegate() = default;
  virtual void didFinishWithCamera() = 0;
  // type 0: from the camera; 1: from a library.
  virtual void didTakePicture(const std::shared_ptr<const pf::gfx::Image>& picture, std::int32_t carmeraType) = 0;
  virtual void didTakeVideo(const std::string& path) = 0;
};

class OverlayViewController : public pf::ui::ImagePickerController, public pf::ui::ImagePickerControllerDelegate {
 public:
  static constexpr double kVideoMaximumDuration = 120;

  OverlayViewController();
  ~OverlayViewController() override;

  void setupImagePicker(pf::ui::ImagePickerSourceType sourceType, bool takeVideo);
  std::shared_ptr<OverlayViewControllerDelegate> overlayDelegate() const { return overlayDelegate_.lock(); }
  void setOverlayDelegate(std::weak_ptr<OverlayViewControllerDelegate> d) { overlayDelegate_ = std::move(d); }
  bool needDirectDismiss() const { return needDirectDismiss_; }

  // Where a camera video is copied ("<temporary video folder>temp.mov").
  static std::string tempVideoCopyPath();

  void imagePickerControllerDidFinishPickingMediaWithInfo(pf::ui::ImagePickerController& picker,
                                                          const pf::ui::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(pf::ui::ImagePickerController& picker) override;

 private:
  std::weak_ptr<OverlayViewControllerDelegate> overlayDelegate_;
  bool needDirectDismiss_ = false;
};

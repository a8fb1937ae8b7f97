#pragma once
// The picture preview: one chosen picture, scaled to the device's longest
// side and shown in the square at the top of the view (or framed, in the
// share editor), turned by quarter turns, handed back turned on OK. The
// editor shows it after a picture was picked or taken; the app shell's
// picture overlay shows it too (registerWithPicPreview). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "compose/NRPreviewToolBar.h"
#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NRPreviewViewDelegate {
 public:
  virtual ~NRPreviewViewDelegate() = default;
  virtual void previewButtonOkClicked() = 0;
  virtual void previewButtonCancelClicked() = 0;
};

class NRPreviewView : public pf::ui::View, public NRPreviewToolBarDelegate {
 public:
  static constexpr double kDesignWidth = 638;
  static constexpr double kDesignHeight = 713;
  static constexpr double kMinSide = 80;

  static std::shared_ptr<NRPreviewView> initWithFrame(const pf::gfx::Rect& frame);
  static std::shared_ptr<NRPreviewView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t editType);
  explicit NRPreviewView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRPreviewView() override;

  // The app shell's picture overlay shows this preview from now on.
  static void registerWithPicPreview();
  // The longest side a picture keeps on a device of this model identifier.
  static double longestSideForModel(const std::string& model);

  std::shared_ptr<NRPreviewViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRPreviewViewDelegate> d) { delegate_ = std::move(d); }
  std::int32_t editType() const { return editType_; }
  std::int32_t orientation() const { return orientation_; }
  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<pf::ui::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<pf::ui::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<NRPreviewToolBar>& toolbar() const { return toolbar_; }
  // The picture as scaled for the device (what getImage turns).
  const std::shared_ptr<const pf::gfx::Image>& scaledImage() const { return shown_; }
  pf::gfx::Size scaledSize() const { return scaledSize_; }

  void addImage(const std::shared_ptr<const pf::gfx::Image>& image);
  std::shared_ptr<pf::gfx::Image> getImage() const;
  void rotateImage(int direction);  // 0 left, 1 right

  // NRPreviewToolBarDelegate.
  void okButtonClicked() override;
  void leftRotationButtonClicked() override { rotateImage(0); }
  void rightRotationButtonClicked() override { rotateImage(1); }
  void cancelButtonClicked();

  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  void build(bool share);

  std::int32_t editType_ = 0;
  std::int32_t orientation_ = 0;
  std::shared_ptr<pf::ui::ImageView> imageView_;
  std::shared_ptr<pf::ui::ImageView> bgImageView_;
  std::shared_ptr<pf::ui::Button> cancelButton_;
  std::shared_ptr<NRPreviewToolBar> toolbar_;
  std::shared_ptr<const pf::gfx::Image> shown_;
  pf::gfx::Size scaledSize_;
  std::weak_ptr<NRPreviewViewDelegate> delegate_;
};

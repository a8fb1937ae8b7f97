#pragma once
// The attached picture's thumbnail: the picture cut to fill its frame, a
// transparent button over it (reopens the preview) and a delete button on
// its corner (not for the picture and background shares, types 9 and 10).

#include <cstdint>
#include <memory>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NREditPicViewDelegate {
 public:
  virtual ~NREditPicViewDelegate() = default;
  virtual void picViewImageButtonClicked() = 0;
  virtual void picViewCancelButtonClicked() = 0;
};

class NREditPicView : public pf::ui::View {
 public:
  static std::shared_ptr<NREditPicView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t editType);
  explicit NREditPicView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NREditPicView() override;

  // The picture scaled to fill the image view and cut to its size.
  void setImageToImageView(const std::shared_ptr<const pf::gfx::Image>& image);
  // The thumbnail an image view of size (a, b) shows of a picture of size (c, d).
  static pf::gfx::Rect thumbnailCut(pf::gfx::Size view, pf::gfx::Size picture, std::int32_t editType,
                                    pf::gfx::Size* scaled);
  void relayoutViewsWithType(std::int32_t type);
  void imageButtonClicked();
  void buttonClicked();

  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<pf::ui::Button>& imageButton() const { return imageButton_; }
  const std::shared_ptr<pf::ui::Button>& cancelButton() const { return cancelButton_; }
  std::int32_t editType() const { return editType_; }
  std::shared_ptr<NREditPicViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NREditPicViewDelegate> d) { delegate_ = std::move(d); }

 private:
  void build();
  std::shared_ptr<pf::ui::ImageView> imageView_;
  std::shared_ptr<pf::ui::ImageView> background_;
  std::shared_ptr<pf::ui::Button> imageButton_;
  std::shared_ptr<pf::ui::Button> cancelButton_;
  std::int32_t editType_ = 1;
  std::weak_ptr<NREditPicViewDelegate> delegate_;
};

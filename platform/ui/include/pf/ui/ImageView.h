#pragma once
// An image view: draws a picture by its content mode, a highlighted picture
// while highlighted, and plays a list of pictures as a frame animation on the
// injectable clock. It takes no touches by default.

#include <memory>
#include <vector>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::core {
class Timer;
}

namespace pf::ui {

using ImageRef = std::shared_ptr<const pf::gfx::Image>;

// Where a picture of `imageSize` goes in `bounds` for a content mode.
pf::gfx::Rect rectForContentMode(ContentMode mode, pf::gfx::Size imageSize, const pf::gfx::Rect& bounds);

class ImageView : public View {
 public:
  ImageView();
  explicit ImageView(const pf::gfx::Rect& frame);
  // A view the size of the picture.
  explicit ImageView(ImageRef image, ImageRef highlightedImage = nullptr);
  ~ImageView() override;

  const ImageRef& image() const { return image_; }
  void setImage(ImageRef image);
  const ImageRef& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImageRef image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);

  // Frame animation: the pictures shown one after another over the duration
  // (0: 1/30 second per picture), repeated `repeatCount` times (0: for ever).
  const std::vector<ImageRef>& animationImages() const { return animationImages_; }
  void setAnimationImages(std::vector<ImageRef> images);
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  int animationRepeatCount() const { return repeatCount_; }
  void setAnimationRepeatCount(int n) { repeatCount_ = n < 0 ? 0 : n; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The picture on screen now (an animation frame while animating).
  ImageRef displayedImage() const;
  // The animation frame on screen now; -1 when not animating.
  int currentAnimationFrame() const;

  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  double frameDuration() const;
  ImageRef image_;
  ImageRef highlightedImage_;
  bool highlighted_ = false;
  std::vector<ImageRef> animationImages_;
  double animationDuration_ = 0;
  int repeatCount_ = 0;
  bool animating_ = false;
  double startTime_ = 0;
  std::shared_ptr<pf::core::Timer> timer_;
};

}  // namespace pf::ui

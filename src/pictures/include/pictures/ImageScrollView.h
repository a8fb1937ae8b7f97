#pragma once
// The zoomable picture surface of the picture viewers: one image view in a
// scroll view, fitted to the bounds (never enlarged), centred while smaller
// than the view, zoomed between fixed limits, toggled between 1.0 and 2.0 by
// a double tap on the picture; single taps go to the owner, which may close
// the viewer, once no second tap followed (a double tap is no single tap). The scroll-view delegate (the owner) names the image view as
// the view to zoom.

#include <memory>

#include "pf/ui/ScrollView.h"

namespace pf::gfx {
class Image;
}
namespace pf::core {
class Timer;
}
namespace pf::ui {
class ImageView;
}

class ImageScrollViewDelegate;

class ImageScrollView : public pf::ui::ScrollView {
 public:
  explicit ImageScrollView(const pf::gfx::Rect& frame);
  ~ImageScrollView() override;

  bool spaceClickCloseView() const { return spaceClickCloseView_; }
  void setSpaceClickCloseView(bool v) { spaceClickCloseView_ = v; }
  std::shared_ptr<ImageScrollViewDelegate> imageScrollDelegate() const { return imageScrollDelegate_.lock(); }
  void setImageScrollDelegate(std::weak_ptr<ImageScrollViewDelegate> d) { imageScrollDelegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::ImageView>& imageView() const { return imageView_; }

  // Replaces the picture view and fits the picture whole; with `animation`
  // it fades in from half alpha in 0.5 seconds.
  void displayImage(const std::shared_ptr<const pf::gfx::Image>& image, bool animation);
  // Fits the picture whole (never enlarged); limits max(2, s) and min(0.5, s).
  void setImageFullScreen();
  // The same, fitting the width only.
  void setImageFitScreenHorizontally();
  // Fits the width, shrinks the frame to a shorter picture (plus 2 points,
  // centred where it was) and locks the zoom at that scale.
  void lockTheMidImageScale();
  // Shows the top of the picture.
  void scrollImageToTop();

  void layoutSubviews() override;
  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 protected:
  // A zoom (a double tap, a pinch) gives the content a new size: the picture
  // is centred again at the next layout.
  void contentSizeDidChange() override;

 private:
  void applyFit(double scale);
  // The owner's answer to a single tap (click, then close).
  void singleTapped();
  void cancelSingleTap();
  bool spaceClickCloseView_ = true;
  std::shared_ptr<pf::core::Timer> singleTap_;
  std::weak_ptr<ImageScrollViewDelegate> imageScrollDelegate_;
  std::shared_ptr<pf::ui::ImageView> imageView_;
};

#pragma once
// The page control of the emoticon keyboard: its dots are pictures (a normal
// and a highlighted one), shown by one image view per page placed over the
// dot rectangles. Without either picture it draws the usual dots. Main thread only.

#include <memory>

#include "pf/ui/PageControl.h"

namespace pf::gfx {
class Image;
}

class JoloPageControl : public pf::ui::PageControl {
 public:
  using ImageRef = std::shared_ptr<const pf::gfx::Image>;

  static std::shared_ptr<JoloPageControl> initWithFrame(const pf::gfx::Rect& frame);
  explicit JoloPageControl(const pf::gfx::Rect& frame);  // use initWithFrame
  ~JoloPageControl() override;

  const ImageRef& normalImage() const { return normal_; }
  void setNormalImage(ImageRef image);
  const ImageRef& highLightImage() const { return highlighted_; }
  // Ignored when the picture is the same.
  void setHighLightImage(ImageRef image);
  // Each ends with update.
  void setCurrentPage(long page);
  void setNumberOfPages(long pages);

  // Gives every dot view the highlighted picture on the current page and the
  // normal one elsewhere; nothing without pictures.
  void update();

  void layoutSubviews() override;
  void endTrackingWithTouch(const pf::ui::Touch* touch, const pf::ui::Event* event) override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void syncDotViews();
  ImageRef normal_;
  ImageRef highlighted_;
};

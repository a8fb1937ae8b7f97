#pragma once
// A toolbar that draws a background picture over its whole frame (after
// filling its bounds with its background colour).

#include <memory>

#include "pf/ui/NavigationBar.h"

namespace pf::gfx {
class Image;
}

class YLToolbar : public pf::ui::Toolbar {
 public:
  explicit YLToolbar(const pf::gfx::Rect& frame);
  ~YLToolbar() override;
  const std::shared_ptr<const pf::gfx::Image>& klBackgroundImage() const { return backgroundImage_; }
  void setKlBackgroundImage(std::shared_ptr<const pf::gfx::Image> image);
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  std::shared_ptr<const pf::gfx::Image> backgroundImage_;
};

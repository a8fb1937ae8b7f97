/*
 * Paints the toolbar as an optional solid colour with an optional image over it; storing a new
 * image requests a redraw.
 */
#include "app_shell_ui/YLToolbar.h"

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"

YLToolbar::YLToolbar(const pf::gfx::Rect& frame) : pf::ui::Toolbar(frame) {}

YLToolbar::~YLToolbar() = default;

void YLToolbar::setKlBackgroundImage(std::shared_ptr<const pf::gfx::Image> image) {
  backgroundImage_ = std::move(image);
  setNeedsDisplay();
}

void YLToolbar::drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect&) {
  if (auto colour = backgroundColor()) {
    context.setFillColor(*colour);
    context.fillRect(bounds());
  }
  if (backgroundImage_) {
    // Drawing uses the view's own coordinates, hence the origin 0,0 and only the size of the
    // frame.
    context.drawImage(*backgroundImage_, pf::gfx::Rect(0, 0, frame().size.width, frame().size.height));
  }
}

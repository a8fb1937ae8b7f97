/*
 * Shows a picture with a hint text below it, for use where there is no content. build() creates
 * both at fixed offsets, and setNullContentViewFrame() moves them down together to centre them in
 * a given area.
 */
#include "app_shell/NRNullContentView.h"

#include <cmath>

#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRNullContentView> NRNullContentView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRNullContentView>(frame);
  view->build();
  return view;
}

NRNullContentView::NRNullContentView(const Rect& frame) : pf::ui::View(frame) {
  setBackgroundColor(pf::gfx::Color::clear());
}

NRNullContentView::~NRNullContentView() = default;

void NRNullContentView::build() {
  const double w = frame().size.width;
  // The floor keeps the left edge on a whole coordinate when the spare width is odd.
  picture_ = std::make_shared<pf::ui::ImageView>(
      Rect(std::floor((w - kPictureWidth) / 2), kPictureTop, kPictureWidth, kPictureHeight));
  picture_->setImage(pf::gfx::imageNamed(kPictureName));
  addSubview(picture_);

  hint_ = std::make_shared<pf::ui::Label>(Rect(0, kHintTop, w, kHintHeight));
  hint_->setFont(pf::gfx::Font::systemFont(18));
  hint_->setTextColor(pf::gfx::Color::rgb255(118, 150, 168));
  hint_->setTextAlignment(pf::gfx::TextAlignment::Center);
  hint_->setNumberOfLines(0);
  hint_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(hint_);

  setNullContentViewFrame(frame());
}

void NRNullContentView::setNullContentViewFrame(const Rect& rect) {
  const double d = (rect.size.height - height()) / 2;
  // With height() at 200, a rect 300 tall shifts by 50; a shorter rect gives no shift, so nothing
  // moves above its fixed offset.
  const double shift = d < 0 ? 0 : d;
  Rect p = picture_->frame();
  // Counted from the constant, not the current position, so repeated calls do not add up.
  p.origin.y = kPictureTop + shift;
  picture_->setFrame(p);
  Rect h = hint_->frame();
  h.origin.y = kHintTop + shift;
  hint_->setFrame(h);
}

void NRNullContentView::setHintText(const std::string& text) { hint_->setText(text); }

/*
 * Builds a button with an unread badge and a background image view that can each be shown or
 * hidden. Both views are created once in build() and kept as members; showing or hiding them adds
 * them to or removes them from the button.
 */
#include "app_shell/NRNavigationButton.h"

#include "app_shell/NRUnReadView.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

std::shared_ptr<NRNavigationButton> NRNavigationButton::initWithFrame(const Rect& frame, const Rect& iconFrame,
                                                                      const Rect& textFrame) {
  auto button = std::make_shared<NRNavigationButton>(frame, iconFrame, textFrame);
  button->build();
  return button;
}

NRNavigationButton::NRNavigationButton(const Rect& frame, const Rect& iconFrame, const Rect& textFrame)
    : pf::ui::Button(frame), iconFrame_(iconFrame), textFrame_(textFrame) {}

NRNavigationButton::~NRNavigationButton() = default;

void NRNavigationButton::build() {
  backgroundView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, frame().size.width, frame().size.height));
  // Sits 8 above the icon's top: an icon at y 20 puts the badge at y 12. It is not attached until
  // setUnRead() gets a text.
  unReadView_ = NRUnReadView::initWithFrame(Rect(5, iconFrame_.origin.y - 8, 52, 20));
}

void NRNavigationButton::setUnRead(const std::optional<std::string>& text) {
  if (text) {
    unReadView_->setUnRead(*text);
    addSubview(unReadView_);
    bringSubviewToFront(unReadView_);
  } else {
    unReadView_->removeFromSuperview();
  }
}

void NRNavigationButton::setBackgroundViewShow(bool show) {
  if (show == backgroundShown_) return;
  backgroundShown_ = show;
  if (show) {
    addSubview(backgroundView_);
    sendSubviewToBack(backgroundView_);
    // Keeps an attached badge above the other subviews after the background joins them.
    if (unReadView_->superview().get() == this) bringSubviewToFront(unReadView_);
  } else {
    backgroundView_->removeFromSuperview();
  }
}

/*
 * Wraps a plain view around one tap recognizer so that it acts like a button. build() attaches the
 * recognizer, and addTapGestureTarget() registers actions on it.
 */
#include "app_shell/NRTapGestureButton.h"

#include "pf/ui/GestureRecognizers.h"

std::shared_ptr<NRTapGestureButton> NRTapGestureButton::initWithFrame(const pf::gfx::Rect& frame) {
  auto view = std::make_shared<NRTapGestureButton>(frame);
  view->build();
  return view;
}

NRTapGestureButton::NRTapGestureButton(const pf::gfx::Rect& frame) : pf::ui::View(frame) {}

NRTapGestureButton::~NRTapGestureButton() {
  if (tap_) removeGestureRecognizer(tap_);
}

void NRTapGestureButton::build() {
  tap_ = std::make_shared<pf::ui::TapGestureRecognizer>();
  addGestureRecognizer(tap_);
}

// Needs the recognizer from build(), so create the view through initWithFrame().
void NRTapGestureButton::addTapGestureTarget(std::weak_ptr<const void> owner,
                                             pf::ui::GestureRecognizer::Action action) {
  tap_->addTarget(std::move(owner), std::move(action));
}

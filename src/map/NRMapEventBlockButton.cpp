/*
 * A map button that carries its own tap recogniser, to which callers attach their actions. Create
 * it through initWithFrame, since the constructor alone leaves the recogniser unset and
 * addTapGestureTarget dereferences it.
 */
#include "map/NRMapEventBlockButton.h"

#include "pf/ui/GestureRecognizers.h"

std::shared_ptr<NRMapEventBlockButton> NRMapEventBlockButton::initWithFrame(const pf::gfx::Rect& frame) {
  auto button = std::make_shared<NRMapEventBlockButton>(frame);
  button->build();
  return button;
}

NRMapEventBlockButton::NRMapEventBlockButton(const pf::gfx::Rect& frame) : pf::ui::Button(frame) {}

NRMapEventBlockButton::~NRMapEventBlockButton() {
  // The recogniser is null if build never ran.
  if (tap_) removeGestureRecognizer(tap_);
}

void NRMapEventBlockButton::build() {
  tap_ = std::make_shared<pf::ui::TapGestureRecognizer>();
  addGestureRecognizer(tap_);
}

void NRMapEventBlockButton::addTapGestureTarget(std::weak_ptr<const void> owner,
                                                pf::ui::GestureRecognizer::Action action) {
  tap_->addTarget(std::move(owner), std::move(action));
}

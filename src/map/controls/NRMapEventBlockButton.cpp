/*
 * Gives a button its own tap recogniser, attached on construction and detached on destruction;
 * actions added later go to that same recogniser.
 */
#include "map/NRMapEventBlockButton.h"

#include "pf/ui/GestureRecognizers.h"

std::shared_ptr<NRMapEventBlockButton> NRMapEventBlockButton::initWithFrame(const pf::gfx::Rect& frame) {
  return std::make_shared<NRMapEventBlockButton>(frame);
}

NRMapEventBlockButton::NRMapEventBlockButton(const pf::gfx::Rect& frame) : pf::ui::Button(frame) {
  tapGR_ = std::make_shared<pf::ui::TapGestureRecognizer>();
  addGestureRecognizer(tapGR_);
}

NRMapEventBlockButton::~NRMapEventBlockButton() {
  if (tapGR_) removeGestureRecognizer(tapGR_);
}

void NRMapEventBlockButton::addTapGestureTarget(std::weak_ptr<const void> owner, pf::ui::GestureRecognizer::Action action) {
  // No null check is needed: the constructor sets tapGR_ and nothing reassigns it.
  tapGR_->addTarget(std::move(owner), std::move(action));
}

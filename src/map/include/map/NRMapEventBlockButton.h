#pragma once
// A button that reports taps through a tap recogniser of its own (so that a
// map underneath, which tracks touches itself, does not see them as drags).
// Main thread only.

#include <memory>

#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizer.h"

namespace pf::ui {
class TapGestureRecognizer;
}

class NRMapEventBlockButton : public pf::ui::Button {
 public:
  static std::shared_ptr<NRMapEventBlockButton> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMapEventBlockButton(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMapEventBlockButton() override;

  // The action runs for each tap while its owner lives (not retained); it
  // receives the recogniser.
  void addTapGestureTarget(std::weak_ptr<const void> owner, pf::ui::GestureRecognizer::Action action);

  const std::shared_ptr<pf::ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }

 private:
  void build();
  std::shared_ptr<pf::ui::TapGestureRecognizer> tap_;
};

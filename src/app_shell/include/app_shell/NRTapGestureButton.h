#pragma once
// A view that reports taps through a tap recogniser of its own. Main thread only.

#include <memory>

#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/View.h"

namespace pf::ui {
class TapGestureRecognizer;
}

class NRTapGestureButton : public pf::ui::View {
 public:
  static std::shared_ptr<NRTapGestureButton> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRTapGestureButton(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRTapGestureButton() override;

  // The action runs for each tap while its owner lives (not retained).
  void addTapGestureTarget(std::weak_ptr<const void> owner, pf::ui::GestureRecognizer::Action action);

  const std::shared_ptr<pf::ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }

 private:
  void build();
  std::shared_ptr<pf::ui::TapGestureRecognizer> tap_;
};

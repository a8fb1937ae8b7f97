#pragma once
// A button with a tap recogniser of its own, so that a tap on it is taken
// by the button even where the views around it (a map, a message body)
// recognise taps too. Used for the close buttons of the map's cards and
// over the picture, video and album frames of a message body.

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

  // Adds an action to the button's recogniser, called while the owner lives.
  void addTapGestureTarget(std::weak_ptr<const void> owner, pf::ui::GestureRecognizer::Action action);
  const std::shared_ptr<pf::ui::TapGestureRecognizer>& tapRecognizer() const { return tapGR_; }

 private:
  std::shared_ptr<pf::ui::TapGestureRecognizer> tapGR_;
};

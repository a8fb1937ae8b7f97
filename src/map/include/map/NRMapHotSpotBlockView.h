#pragma once
// An invisible backdrop of a map card that swallows the taps on the card
// outside its text elements and close button, so they do not reach the map.

#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class GestureRecognizer;
class TapGestureRecognizer;
}  // namespace pf::ui

class NRMapHotSpotBlockView : public pf::ui::View {
 public:
  static std::shared_ptr<NRMapHotSpotBlockView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMapHotSpotBlockView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMapHotSpotBlockView() override;

  // Taps it took (its handler does nothing else).
  int swallowedTaps() const { return swallowed_; }

 private:
  void handleTap(pf::ui::GestureRecognizer& g);
  std::shared_ptr<pf::ui::TapGestureRecognizer> tap_;
  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
  int swallowed_ = 0;
};

#pragma once
// An on/off switch of the pad's fixed size. A tap flips it with the thumb
// sliding across on the clock and sends the value-changed event; setting the
// value in code sends nothing.

#include <optional>

#include "pf/ui/Control.h"

namespace pf::ui {

class Switch : public Control {
 public:
  static constexpr double kWidth = 94;
  static constexpr double kHeight = 27;
  static constexpr double kAnimationDuration = 0.25;

  Switch();
  // The size is always kWidth x kHeight; only the origin is taken.
  explicit Switch(const pf::gfx::Rect& frame);
  ~Switch() override;

  bool isOn() const { return on_; }
  void setOn(bool on, bool animated = false);
  // Absent: the standard blue.
  std::optional<pf::gfx::Color> onTintColor() const { return onTint_; }
  void setOnTintColor(std::optional<pf::gfx::Color> c);

  // The thumb (its frame follows the value; presentation values show the slide).
  std::shared_ptr<View> thumbView() const;

  void setFrame(const pf::gfx::Rect& frame) override;
  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void endTrackingWithTouch(const Touch* touch, const Event* event) override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  void layoutSubviews() override;
  void didMoveToSuperview() override;

 private:
  // The thumb joins the view tree once the switch is held by a shared pointer.
  void attachThumb() const;
  pf::gfx::Rect thumbFrame(bool on) const;
  bool on_ = false;
  std::optional<pf::gfx::Color> onTint_;
  std::shared_ptr<View> thumb_;
};

}  // namespace pf::ui

#pragma once
// A busy indicator: twelve spokes that turn one step at a time (a full turn
// a second) on the clock while animating. With hidesWhenStopped (the
// default) it is hidden whenever it is not animating, from creation on.

#include <optional>

#include "pf/ui/View.h"

namespace pf::ui {

enum class ActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
 public:
  static constexpr double kLargeSize = 37;
  static constexpr double kSmallSize = 20;
  static constexpr double kTurnDuration = 1;
  static constexpr int kSpokes = 12;
  // The key of the turning animation on the layer.
  static constexpr const char* kSpinAnimationKey = "spin";

  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
  ActivityIndicatorView(const pf::gfx::Rect& frame, ActivityIndicatorViewStyle style);
  ~ActivityIndicatorView() override;

  ActivityIndicatorViewStyle style() const { return style_; }
  // Resizes the view to the style's size about its centre.
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
  // Absent: the style's colour.
  std::optional<pf::gfx::Color> color() const { return color_; }
  void setColor(std::optional<pf::gfx::Color> c);
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool v);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  static double sizeForStyle(ActivityIndicatorViewStyle style);
  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  ActivityIndicatorViewStyle style_;
  std::optional<pf::gfx::Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace pf::ui

#pragma once
// A progress bar: a track with a filled part for the progress (0 to 1).
// Values outside the range are clamped (NaN counts as 0). An animated change
// moves the filled part on the clock; progress() answers the new value at once.

#include <optional>

#include "pf/ui/View.h"

namespace pf::ui {

enum class ProgressViewStyle : int { Default = 0, Bar = 1 };

class ProgressView : public View {
 public:
  static constexpr double kDefaultHeight = 9;
  static constexpr double kBarHeight = 11;
  static constexpr double kAnimationDuration = 0.25;

  explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
  ProgressView(const pf::gfx::Rect& frame, ProgressViewStyle style = ProgressViewStyle::Default);
  ~ProgressView() override;

  ProgressViewStyle progressViewStyle() const { return style_; }
  void setProgressViewStyle(ProgressViewStyle style);
  double progress() const { return progress_; }
  void setProgress(double progress, bool animated = false);
  // Absent: the style's colours.
  std::optional<pf::gfx::Color> progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<pf::gfx::Color> c);
  std::optional<pf::gfx::Color> trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<pf::gfx::Color> c);

  // The filled part (its frame follows the progress; presentation values show an animated change).
  std::shared_ptr<View> progressBarView() const;
  pf::gfx::Rect fillFrame() const;

  pf::gfx::Size sizeThatFits(pf::gfx::Size size) const override;
  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;
  void didMoveToSuperview() override;

 private:
  // The filled part joins the view tree once the bar is held by a shared pointer.
  void attachFill() const;
  void applyColors();
  ProgressViewStyle style_;
  double progress_ = 0;
  std::optional<pf::gfx::Color> progressTint_, trackTint_;
  std::shared_ptr<View> fill_;
};

}  // namespace pf::ui

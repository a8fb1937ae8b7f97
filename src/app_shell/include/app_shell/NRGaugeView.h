#pragma once
// A text with an optional small grey busy indicator in front of it, the two
// centred as one group 5 points apart (the web panel's loading gauge).
// Main thread only.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Label;
}  // namespace pf::ui

class NRGaugeView : public pf::ui::View {
 public:
  static constexpr double kGap = 5;

  static std::shared_ptr<NRGaugeView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRGaugeView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRGaugeView() override;

  void setTitle(const std::string& title, bool presentActivityIndicator);

  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityView() const { return activity_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return title_; }

  void layoutSubviews() override;

 private:
  void build();
  std::shared_ptr<pf::ui::ActivityIndicatorView> activity_;
  std::shared_ptr<pf::ui::Label> title_;
};

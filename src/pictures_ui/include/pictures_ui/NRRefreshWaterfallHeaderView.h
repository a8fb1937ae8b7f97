#pragma once
// The pull-to-refresh indicator above a waterfall list: an arrow that turns
// over when releasing would refresh, a status line, a spinner and the
// last-update line. The owner switches the states while it watches the
// scrolling; the last-update text is one value for the whole application,
// kept in the user defaults across launches.

#include <memory>
#include <optional>

#include "pf/core/Value.h"
#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Label;
class Layer;
}  // namespace pf::ui

class NRRefreshWaterfallHeaderView : public pf::ui::View {
 public:
  static constexpr const char* kLastRefreshKey = "NRRefreshWaterfallHeaderView_LastRefresh";
  static constexpr const char* kArrowImage = "img_pull_arrow.png";
  static constexpr double kArrowTurnDuration = 0.18;
  enum State { kStatePulling = 0, kStateNormal = 1, kStateLoading = 2 };

  // Builds the subviews; ends in the normal state.
  static std::shared_ptr<NRRefreshWaterfallHeaderView> create(const pf::gfx::Rect& frame);
  explicit NRRefreshWaterfallHeaderView(const pf::gfx::Rect& frame);  // use create()
  ~NRRefreshWaterfallHeaderView() override;

  int state() const { return state_; }
  void setState(int state);
  const std::optional<pf::core::Date>& lastUpdateTime() const { return lastUpdateTime_; }
  void setLastUpdateTime(std::optional<pf::core::Date> date) { lastUpdateTime_ = date; }
  // The line shows the new time at the next switch to the normal state.
  void setCurrentDate();

  const std::shared_ptr<pf::ui::Label>& lastUpdatedLabel() const { return lastUpdatedLabel_; }
  const std::shared_ptr<pf::ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<pf::ui::Layer>& arrowImage() const { return arrowImage_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityView() const { return activityView_; }

 private:
  void setUp();
  std::shared_ptr<pf::ui::Label> lastUpdatedLabel_;
  std::shared_ptr<pf::ui::Label> statusLabel_;
  std::shared_ptr<pf::ui::Layer> arrowImage_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activityView_;
  int state_ = kStateNormal;
  std::optional<pf::core::Date> lastUpdateTime_;
};

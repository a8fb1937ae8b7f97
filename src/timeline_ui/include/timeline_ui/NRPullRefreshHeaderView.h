#pragma once
// The pull-to-refresh header above a list: an arrow and "pull down" text
// (normal), the arrow turned and "release" text (release), a spinner and
// "loading" text (loading), with the time of the last refresh on a second
// line, refreshed whenever the header returns to normal. It has no delegate:
// the list page drives every state change. Main thread only.

#include <memory>
#include <optional>

#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Label;
}  // namespace pf::ui

class NRPullRefreshHeaderView : public pf::ui::View {
 public:
  enum class State { Normal, Pulling, Loading };

  static std::shared_ptr<NRPullRefreshHeaderView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRPullRefreshHeaderView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRPullRefreshHeaderView() override;

  State state() const { return state_; }
  void setState(State state);
  // Records the current date as the time of the last refresh.
  void refreshLastUpdatedDate();
  std::optional<double> lastUpdated() const { return lastUpdated_; }

  const std::shared_ptr<pf::ui::Label>& statusLabel() const { return status_; }
  const std::shared_ptr<pf::ui::Label>& lastUpdatedLabel() const { return updated_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activity() const { return activity_; }

  // The arrow (hidden while loading).
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void build();
  void showLastUpdated();

  State state_ = State::Normal;
  std::optional<double> lastUpdated_;
  std::shared_ptr<pf::ui::Label> status_;
  std::shared_ptr<pf::ui::Label> updated_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activity_;
};

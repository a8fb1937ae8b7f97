#pragma once
// The music panel's play bar: play and pause buttons (or the music logo in
// their place), a one-line hint with a moving copy for texts wider than the
// hint, the progress bar (0 to 10) and the hide button. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::core {
class Timer;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class MusicUIProgressBar;

class NRPanelViewDeleGate {
 public:
  virtual ~NRPanelViewDeleGate() = default;
  virtual void playorPauseMusic() = 0;
  virtual void onTouch() = 0;
  virtual void ontouchesEnded() = 0;
};

class NRPanelView : public pf::ui::View {
 public:
  static constexpr double kScrollStartDelay = 2.0;
  static constexpr double kScrollInterval = 0.1;

  // Laid out for the orientation (1, 2 portrait; 3, 4 landscape).
  static std::shared_ptr<NRPanelView> create(const pf::gfx::Rect& frame, int orientation);
  explicit NRPanelView(const pf::gfx::Rect& frame);  // use create
  ~NRPanelView() override;

  using Action = std::function<void()>;
  void addPlayButtonTarget(Action action);
  void addPauseButtonTarget(Action action);
  void addHideButtonTarget(Action action);
  void addPlayBarTispButtonTarget(Action action);

  // YES shows the pause button, NO the play button; the logo goes either way.
  void setPlayOrPauseState(bool playing);
  // Shows the logo in place of both buttons.
  void setAlbum();
  void setProgress(double value);
  double curprogress() const { return curprogress_; }
  // Nothing for an absent text.
  void setPlayBarTips(const std::optional<std::string>& text);
  void stopTimer();
  void layoutForOrientation(int orientation);

  void setPanelViewDeleGate(std::weak_ptr<NRPanelViewDeleGate> d) { delegate_ = std::move(d); }
  std::shared_ptr<NRPanelViewDeleGate> panelViewDeleGate() const { return delegate_.lock(); }

  bool canBecomeFirstResponder() const override { return true; }
  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  // Parts, for the controller and the tests.
  const std::shared_ptr<pf::ui::View>& playbarView() const { return playbarView_; }
  const std::shared_ptr<pf::ui::ImageView>& playbarBg() const { return playbarBg_; }
  const std::shared_ptr<MusicUIProgressBar>& uiprogressBar() const { return progressBar_; }
  const std::shared_ptr<pf::ui::Button>& playButton() const { return playButton_; }
  const std::shared_ptr<pf::ui::Button>& pauseButton() const { return pauseButton_; }
  const std::shared_ptr<pf::ui::Label>& playbarTipsView() const { return tipsView_; }
  const std::shared_ptr<pf::ui::Label>& scrollTipsView() const { return scrollTipsView_; }
  const std::shared_ptr<pf::ui::Button>& playbarTipsButton() const { return tipsButton_; }
  const std::shared_ptr<pf::ui::Button>& hideButton() const { return hideButton_; }
  const std::shared_ptr<pf::ui::ImageView>& albumImageView() const { return albumImageView_; }
  bool isScrolling() const;
  // The text last given to setPlayBarTips.
  const std::optional<std::string>& playBarTips() const { return tips_; }

 private:
  void build(int orientation);
  void touched();
  void startScroll();
  void scrollTick();
  void stopScrollTimer();

  std::shared_ptr<pf::ui::View> playbarView_;
  std::shared_ptr<pf::ui::ImageView> playbarBg_;
  std::shared_ptr<MusicUIProgressBar> progressBar_;
  std::shared_ptr<pf::ui::Button> playButton_;
  std::shared_ptr<pf::ui::Button> pauseButton_;
  std::shared_ptr<pf::ui::Label> tipsView_;
  std::shared_ptr<pf::ui::Label> scrollTipsView_;
  std::shared_ptr<pf::ui::Button> tipsButton_;
  std::shared_ptr<pf::ui::Button> hideButton_;
  std::shared_ptr<pf::ui::ImageView> albumImageView_;
  double curprogress_ = 0;
  std::shared_ptr<pf::core::Timer> animationTimer_;
  std::optional<std::string> tips_;
  std::weak_ptr<NRPanelViewDeleGate> delegate_;
};

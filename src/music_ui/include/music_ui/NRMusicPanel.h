#pragma once
// The music panel placed on a page: a round icon in the corner that unfolds
// into the play bar (NRPanelView). Folded, the icon shows and the bar sits
// below it, transparent; unfolded, the reverse. Main thread only.

#include <functional>
#include <memory>

#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class NRPanelView;

class NRMusicPanelDeleGate {
 public:
  virtual ~NRMusicPanelDeleGate() = default;
  virtual void hideMusicPanelWithView() = 0;
};

class NRMusicPanel : public pf::ui::View {
 public:
  static constexpr const char* kPanelStateChangedNotification = "kMini_PlayerPanelStateChangedNotification";
  static constexpr double kFoldDuration = 0.5;

  // The panel's frame in the page for an orientation.
  static pf::gfx::Rect frameForOrientation(int orientation);
  // The icon's x for an orientation.
  static double iconX(int orientation);

  // initPanel: laid out for the current status-bar orientation, icon below
  // the panel, with the right-swipe recogniser.
  static std::shared_ptr<NRMusicPanel> initPanel();
  NRMusicPanel();
  ~NRMusicPanel() override;

  void addIconButtonTarget(std::function<void()> action);
  void addMusicView(const std::shared_ptr<NRPanelView>& panelView);
  // Unfolds, folds (animated), folds at once.
  void showMainPanel();
  void hideMusicPanel();
  void hideMusicStaticPanel();
  // Adds the panel to the view, folded.
  void showPanel(const std::shared_ptr<pf::ui::View>& view);
  void setProgress(double value);
  // YES while folded.
  bool isVisiable() const { return visiable_; }
  // Panel frame, play bar and icon for the current status-bar orientation.
  void layoutPanel();

  void setMusicPanelDeleGate(std::weak_ptr<NRMusicPanelDeleGate> d) { delegate_ = std::move(d); }
  std::shared_ptr<NRMusicPanelDeleGate> musicPanelDeleGate() const { return delegate_.lock(); }

  const std::shared_ptr<pf::ui::ImageView>& bgView() const { return bgView_; }
  const std::shared_ptr<pf::ui::Button>& iConButton() const { return iconButton_; }
  const std::shared_ptr<NRPanelView>& panelView() const { return panelView_; }

 private:
  void build();
  static int orientation();

  std::shared_ptr<pf::ui::ImageView> bgView_;
  std::shared_ptr<pf::ui::Button> iconButton_;
  std::shared_ptr<NRPanelView> panelView_;
  std::weak_ptr<NRMusicPanelDeleGate> delegate_;
  bool visiable_ = true;
};

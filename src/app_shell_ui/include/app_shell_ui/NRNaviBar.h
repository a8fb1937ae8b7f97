#pragma once
// The 64-point vertical navigation bar of the root page's left side: the
// account's head picture (tag 0), five page tabs (tags 1 to 5: home,
// mentions, private messages, search, hall), a split line (6) and three tool
// buttons (7 refresh, 8 new post, 9 settings). A marker slides behind the
// selected tab (0.3 s); tabs carry unread badges ("99+" from 100), the head
// picture the new-follower count, the settings button "new" while an update
// is known and its tip has not been shown. Rotation moves only the tool
// buttons and the split line. Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app_shell_ui/NRShellHooks.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class Button;
class Control;
class ImageView;
}  // namespace pf::ui
namespace pf::gfx {
class Image;
}
class NRNaviBar;
class NRNavigationButton;

class NRNaviBarDelegate {
 public:
  virtual ~NRNaviBarDelegate();
  // A tab that was not selected, the head picture, or a tool button.
  virtual void btnDidClick(NRNaviBar& bar, int tag) = 0;
  // The selected tab again.
  virtual void btnDidClickWhenSelected(NRNaviBar& bar, int tag) = 0;
};

class NRNaviBar : public pf::ui::View {
 public:
  static constexpr double kWidth = 64;
  static constexpr double kMarkerDuration = 0.3;

  static std::shared_ptr<NRNaviBar> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRNaviBar(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRNaviBar() override;

  std::shared_ptr<NRNaviBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRNaviBarDelegate>& d) { delegate_ = d; }

  // Selects the tab of a page type (2 to 6); page type 1 keeps the selection.
  void switchNavBar(int pageType);
  void switchTabButtons(const std::shared_ptr<pf::ui::Button>& button);
  void setUnread(const NRUnreadCounts& counts);
  void setHaveNewVersion(bool have);
  void getUserHeadIcon();
  void respondToRotate(int orientation);
  // The y of a button's tag for an orientation.
  static double yOfButtonByType(int tag, int orientation);
  // The tab of page types 2 to 6; null for others.
  std::shared_ptr<NRNavigationButton> getNavButbyType(int pageType) const;
  void defaultAction(pf::ui::Control& sender);
  void clickAction(pf::ui::Control& sender);

  void unReadDidChange(const pf::core::Notification& n);
  void OnHeadPortraitDidChange(const pf::core::Notification& n);
  void versionUpdateNotify(const pf::core::Notification& n);

  // The badge text of a counter: none below 1, "n" to 99, "99+" beyond.
  static std::optional<std::string> badgeText(int count);
  // A tab's picture with its title drawn in ("default", "highlight" or "select").
  static std::shared_ptr<pf::gfx::Image> tabImage(int tag, const char* state);

  int currentSelect() const { return currentSelect_; }
  const std::array<std::shared_ptr<NRNavigationButton>, 6>& tabBtns() const { return tabBtns_; }
  const std::array<std::shared_ptr<pf::ui::Button>, 3>& clickBtns() const { return clickBtns_; }
  const std::shared_ptr<NRNavigationButton>& myInfoBtn() const { return tabBtns_[0]; }
  const std::shared_ptr<pf::ui::ImageView>& selectionMarker() const { return buttonBackground_; }
  const std::shared_ptr<pf::ui::ImageView>& splitLine() const { return splitLine_; }
  const std::shared_ptr<pf::ui::ImageView>& background() const { return background_; }
  // The face picture shown on the head button (rounded), once one arrived.
  const std::shared_ptr<pf::gfx::Image>& headIcon() const { return headIcon_; }

 private:
  void build();
  void buildTabButton(int tag);
  void buildClickButton(int tag);
  void showHeadIcon(const std::shared_ptr<pf::gfx::Image>& picture);
  std::array<std::shared_ptr<NRNavigationButton>, 6> tabBtns_;
  std::array<std::shared_ptr<pf::ui::Button>, 3> clickBtns_;
  std::shared_ptr<pf::ui::ImageView> splitLine_;
  std::shared_ptr<pf::ui::ImageView> tabbarSplitLine_;
  std::shared_ptr<pf::ui::ImageView> background_;
  std::shared_ptr<pf::ui::ImageView> buttonBackground_;
  std::shared_ptr<pf::gfx::Image> headIcon_;
  std::weak_ptr<NRNaviBarDelegate> delegate_;
  int currentSelect_ = 0;
  std::optional<std::string> faceRequest_;
};

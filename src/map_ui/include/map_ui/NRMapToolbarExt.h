#pragma once
// The column of side buttons at the bottom left of the map: refresh,
// relocate, and clearing the user's published location after a confirming
// sheet (shown again beside its button after a rotation).

#include <memory>

#include "pf/ui/AlertView.h"
#include "pf/ui/View.h"

class NRMapToolbarDelegate;
namespace pf::ui {
class Button;
}

class NRMapToolbarExt : public pf::ui::View, public pf::ui::ActionSheetDelegate {
 public:
  static std::shared_ptr<NRMapToolbarExt> initWithFrame(const pf::gfx::Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate);
  NRMapToolbarExt(const pf::gfx::Rect& frame, std::weak_ptr<NRMapToolbarDelegate> delegate);  // use initWithFrame
  ~NRMapToolbarExt() override;

  void clearLocationAction();
  void willRotateToFitInView(const std::shared_ptr<pf::ui::View>& view);
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void willDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;

  const std::shared_ptr<pf::ui::Button>& refreshBtn() const { return refreshBtn_; }
  const std::shared_ptr<pf::ui::Button>& locateBtn() const { return locateBtn_; }
  const std::shared_ptr<pf::ui::Button>& clearBtn() const { return clearBtn_; }
  const std::shared_ptr<pf::ui::ActionSheet>& actionSheet() const { return actionSheet_; }

 private:
  void buildSubViews();
  void showSheet();
  std::shared_ptr<pf::ui::Button> refreshBtn_, locateBtn_, clearBtn_;
  std::shared_ptr<pf::ui::ActionSheet> actionSheet_;
  std::weak_ptr<NRMapToolbarDelegate> delegate_;
  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

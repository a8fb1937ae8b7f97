#pragma once
// The map's first-use guide: one landscape picture with a try-it area. The
// button there closes the guide and has the controller that presented it
// push the map screen it was made with, without animation. Landscape only
// (3 and 4), prefers 4, never rotates by itself. Main thread only.

#include <memory>

#include "pf/ui/ViewController.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NRMapUserGuideController : public pf::ui::ViewController {
 public:
  static pf::gfx::Rect tryItFrame() { return {645, 313, 287, 62}; }

  static std::shared_ptr<NRMapUserGuideController> initWithMapVC(std::shared_ptr<pf::ui::ViewController> map);
  explicit NRMapUserGuideController(std::shared_ptr<pf::ui::ViewController> map);  // use initWithMapVC
  ~NRMapUserGuideController() override;

  void viewDidLoad() override;
  void tryItNow();
  bool shouldAutorotateToInterfaceOrientation(int orientation) override { return orientation == 3 || orientation == 4; }
  int preferredInterfaceOrientationForPresentation() const override { return 4; }

  const std::shared_ptr<pf::ui::ViewController>& mapVC() const { return mapVC_; }
  const std::shared_ptr<pf::ui::ImageView>& guideView() const { return guideView_; }
  const std::shared_ptr<pf::ui::Button>& tryButton() const { return tryButton_; }

 private:
  std::shared_ptr<pf::ui::ViewController> mapVC_;
  std::shared_ptr<pf::ui::ImageView> guideView_;
  std::shared_ptr<pf::ui::Button> tryButton_;
};

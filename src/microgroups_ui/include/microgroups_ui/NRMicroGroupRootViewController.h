#pragma once
// The micro-group screen, pushed by the root page: the left column over the
// full-screen background, a close button in the top right corner and the
// right slide-in panel of the base page. Its pages' taps reach the base's
// click dispatch.

#include <memory>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "microgroups_ui/NRMicroGroupLeftSideView.h"

namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui

class NRMicroGroupRootViewController : public NRBaseUIViewController, public NRMgLeftSideViewDelegate {
 public:
  static constexpr long kCloseTag = 800;
  static constexpr double kCloseSize = 53;

  NRMicroGroupRootViewController();  // use NRBaseUIViewController::create
  ~NRMicroGroupRootViewController() override;

  const std::shared_ptr<NRMicroGroupLeftSideView>& leftSideView() const { return leftSideView_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeBtn_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  void onBtnCloseClick();
  void closeWebViewIfExist() override;
  void tabPageWillChange() override;
  void OnDisappearSecondPageWhenPortrait();

 private:
  void placeCloseButton();
  std::shared_ptr<NRMicroGroupLeftSideView> leftSideView_;
  std::shared_ptr<pf::ui::Button> closeBtn_;
};

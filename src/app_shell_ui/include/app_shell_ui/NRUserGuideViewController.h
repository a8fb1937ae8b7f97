#pragma once
// The first-run guide: two full-screen landscape pictures side by side in a
// paging scroll view; the second page carries a check box (checked at
// first) to follow the application's official account (user name from
// NRShellSettings). Swiping more than 10 points past the second page closes
// the guide and, when the box is checked, asks the service to make the
// current account follow the official one. The official account's profile
// is fetched when the guide is made, so the follow can carry its record.
//
// Until the account and follow managers join the logic facade, the guide
// sends the commands "getAccount" and "followUser" itself through the
// handler queue (each new follow cancels the previous one).
//
// Landscape only (3 and 4), prefers 4, never rotates by itself. Main thread only.

#include <memory>

#include "pf/ui/ScrollView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {
class Button;
class Label;
class PageControl;
}  // namespace pf::ui
class NRBaseResponse;
class NRDataAccount;
class NRHandlerBase;

class NRUserGuideViewController : public pf::ui::ViewController, public pf::ui::ScrollViewDelegate {
 public:
  static constexpr double kOverscroll = 10;
  static constexpr double kPageTurnDuration = 0.3;

  static std::shared_ptr<NRUserGuideViewController> create();
  NRUserGuideViewController();  // use create
  ~NRUserGuideViewController() override;

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(int orientation) override { return orientation == 3 || orientation == 4; }
  static int preferredInterfaceOrientationForPresentation() { return 4; }

  void checkBoxClicked();
  void pageDidTurn();
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account);

  bool isChecked() const { return checked_; }
  const std::shared_ptr<pf::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<pf::ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<pf::ui::Button>& checkBox() const { return checkBox_; }
  const std::shared_ptr<pf::ui::Label>& label() const { return label_; }
  const std::shared_ptr<NRDataAccount>& officialDataAccount() const { return official_; }
  bool isClosing() const { return closing_; }

 private:
  void initMainLogic();
  void accountAnswer(const std::shared_ptr<NRBaseResponse>& response);
  void follow();

  std::shared_ptr<pf::ui::ScrollView> scrollView_;
  std::shared_ptr<pf::ui::PageControl> pageControl_;
  std::shared_ptr<pf::ui::Button> checkBox_;
  std::shared_ptr<pf::ui::Label> label_;
  std::shared_ptr<NRDataAccount> official_;
  std::shared_ptr<NRHandlerBase> accountRequest_;
  std::shared_ptr<NRHandlerBase> followRequest_;
  bool checked_ = true;
  bool closing_ = false;
};

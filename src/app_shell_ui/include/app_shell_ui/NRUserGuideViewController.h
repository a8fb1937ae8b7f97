#pragma once
// The first-run guide: two full-screen landscape pictures side by side in a
// paging scroll view; the second page carries a check box (checked at
// first) to follow the application's official account (user name from
// NRShellSettings). Swiping more than 10 points past the second page closes
// the guide and, when the box is checked, asks the service to make the
// current account follow the official one. The official account's profile
// is fetched when the guide is made, so the follow can carry its record.
//
// The official account's record comes from the facade's account manager
// and the follow goes through its follow manager (each new follow cancels
// the previous one); the guide leaves both managers' delegates when it
// closes.
//
// Landscape only (3 and 4), prefers 4, never rotates by itself. Main thread only.

#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRUserListProtocols.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {
class Button;
class Label;
class PageControl;
}  // namespace pf::ui
class NRDataAccount;

class NRUserGuideViewController : public pf::ui::ViewController,
                                  public pf::ui::ScrollViewDelegate,
                                  public NRAccountManagerReportDeleage,
                                  public NRFollowUserListManagerReportDelegate {
 public:
  static constexpr double kOverscroll = 10;
  static constexpr double kPageTurnDuration = 0.3;

  static std::shared_ptr<NRUserGuideViewController> create();
  NRUserGuideViewController();  // use create
  ~NRUserGuideViewController() override;

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(int orientation) override { return orientation == 3 || orientation == 4; }
  int preferredInterfaceOrientationForPresentation() const override { return 4; }

  void checkBoxClicked();
  void pageDidTurn();
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  // Account manager: keeps the official account's record; a failure does nothing.
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId) override;

  bool isChecked() const { return checked_; }
  const std::shared_ptr<pf::ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<pf::ui::PageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<pf::ui::Button>& checkBox() const { return checkBox_; }
  const std::shared_ptr<pf::ui::Label>& label() const { return label_; }
  const std::shared_ptr<NRDataAccount>& officialDataAccount() const { return official_; }
  bool isClosing() const { return closing_; }

 private:
  void initMainLogic();
  void leaveManagers();
  void follow();

  std::shared_ptr<pf::ui::ScrollView> scrollView_;
  std::shared_ptr<pf::ui::PageControl> pageControl_;
  std::shared_ptr<pf::ui::Button> checkBox_;
  std::shared_ptr<pf::ui::Label> label_;
  std::shared_ptr<NRDataAccount> official_;
  NROptString currentAccount_;
  bool joined_ = false;
  bool checked_ = true;
  bool closing_ = false;
};

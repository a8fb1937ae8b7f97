#pragma once
// The settings screen, shown in a form sheet over the root page: the account
// entries (manage accounts, quit the current one), the sound switch, the
// reminder and push page, the text size and picture page, the drafts and the
// picture cache clearing, and the entries about the application (rating in
// the store, feedback, the version check, help). Main thread only.
//
// The store address of the rating row is the setting "KeyForStoreRatingUrl"
// (an http or https address; empty by default, and then the row does
// nothing). The account page comes from the page factory
// (NRScreenKind::AccountManage); its edit button switches the page's table
// when the page answers NRAccountManagePage.

#include <memory>
#include <optional>
#include <vector>

#include "compose/NRDraftManageViewController.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::core {
struct Notification;
class Timer;
}  // namespace pf::core
namespace pf::ui {
class Control;
class NavigationController;
}  // namespace pf::ui
class NRSettingRemindAndPushViewController;
class YLAccountControlProtocol;

class NRSettingViewController : public pf::ui::ViewController,
                                public pf::ui::TableViewDataSource,
                                public pf::ui::TableViewDelegate,
                                public pf::ui::AlertViewDelegate,
                                public NRDraftManageSelectorDelegate {
 public:
  static constexpr const char* kStoreRatingUrlKey = "KeyForStoreRatingUrl";
  static constexpr const char* kSoundNotification = "kNotificationSettingSoundFinished";
  static constexpr const char* kNormalCellId = "kSettingNormalCellId";
  static constexpr const char* kNewVersionMark = "pelto_set_new_mark.png";
  static constexpr std::int32_t kSoundMask = 2;
  // Alert tags.
  static constexpr long kQuitManyTag = -2;
  static constexpr long kQuitOneTag = -1;
  static constexpr long kClearCacheTag = -3;
  static constexpr long kUpdateTag = -4;
  // How long the busy tip of the cache clearing stays, and when it finishes.
  static constexpr double kCleanTipDuration = 3;
  static constexpr double kCleanFinishDelay = 1;
  // The table opens scrolled down by this much; the first group's header is
  // that much taller than the gap between groups, so the first group keeps
  // the same gap under the title bar as the others between them.
  static constexpr double kOpeningOffset = 15;

  static std::shared_ptr<NRSettingViewController> settingViewController();
  NRSettingViewController();  // use settingViewController
  ~NRSettingViewController() override;

  // A navigation controller in the form-sheet style around the screen, with
  // the finish button on the left.
  std::shared_ptr<pf::ui::NavigationController> navigationWithSettingViewController();
  // The finish button on the screen's own navigation item (done by
  // navigationWithSettingViewController; the root page's own wrapper needs it too).
  void installFinishButton();

  std::shared_ptr<YLAccountControlProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<YLAccountControlProtocol> d) { delegate_ = std::move(d); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  void finishButtonAction();
  void switherValueDidChanged(pf::ui::Control& sender);
  void versionUpdateNotify(const pf::core::Notification& n);
  void accountManageViewEditBtnAction();
  void draftManageViewEditBtnAction();
  void cleanFinish();

  // Drafts page.
  void didSelectedDraft(const std::shared_ptr<NRDraftType>& draft) override;
  void didDeletedDraft(const std::shared_ptr<NRDraftType>& draft) override;
  // Alerts.
  void clickedButtonAtIndex(pf::ui::AlertView& alert, long index) override;

  // Table.
  long numberOfSectionsInTableView(pf::ui::TableView& tableView) override;
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(pf::ui::TableView& tableView, long section) override;

  const std::shared_ptr<pf::ui::TableView>& tableSettingView() const { return tableSettingView_; }
  const std::vector<std::vector<int>>& settingOptionArray() const { return settingOptionArray_; }
  const std::shared_ptr<pf::ui::ViewController>& accountManageViewController() const { return accountPage_; }
  const std::shared_ptr<NRDraftManageViewController>& draftManageViewController() const { return draftPage_; }
  const std::shared_ptr<NRSettingRemindAndPushViewController>& pushConfigureViewController() const { return pushPage_; }
  // The alert on screen (quit, clearing or update), if any.
  const std::shared_ptr<pf::ui::AlertView>& alert() const { return alert_; }

 private:
  std::shared_ptr<NRSettingViewController> self();
  void dismissScreen(bool animated);
  void showAlert(const char* title, const std::string& message, const char* cancel, const char* other, long tag);
  void configVersionCell(pf::ui::TableViewCell& cell) const;
  void pushPage(const std::shared_ptr<pf::ui::ViewController>& page);
  void setEditButtonFor(const std::shared_ptr<pf::ui::ViewController>& page, void (NRSettingViewController::*action)(),
                        bool enabled);
  void openStorePage() const;

  std::weak_ptr<YLAccountControlProtocol> delegate_;
  std::vector<std::vector<int>> settingOptionArray_;
  std::shared_ptr<pf::ui::TableView> tableSettingView_;
  std::shared_ptr<pf::ui::ViewController> accountPage_;
  std::shared_ptr<NRDraftManageViewController> draftPage_;
  std::shared_ptr<NRSettingRemindAndPushViewController> pushPage_;
  std::shared_ptr<pf::ui::AlertView> alert_;
  std::shared_ptr<pf::core::Timer> cleanTimer_;
};

#pragma once
// The accounts of this device, pushed by the settings screen in its modal
// sheet: a grouped table with one NRAccoutCell per stored account (the
// current one checked) and an "add account" row that opens the login form.
// A tap on another account asks the account-control delegate to switch to
// it and closes the settings; deleting a row removes that account from the
// device at once, or, for the current account, asks first and then has the
// delegate log it out. Main thread only.

#include <memory>
#include <vector>

#include "app_shell_ui/NRAccountManagePage.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRDataSimpleAccount;
class YLAccountControlProtocol;

class NRAccountManageViewController : public pf::ui::ViewController,
                                      public NRAccountManagePage,
                                      public pf::ui::TableViewDataSource,
                                      public pf::ui::TableViewDelegate,
                                      public pf::ui::AlertViewDelegate {
 public:
  static constexpr long kQuitOnlyAccountTag = -1;
  static constexpr long kQuitOneOfManyTag = -2;
  static constexpr const char* kAccountCellId = "accout cell id";
  static constexpr const char* kAddCellId = "add accout cell id";

  // Reads the device's accounts.
  static std::shared_ptr<NRAccountManageViewController> create();
  NRAccountManageViewController();  // use create
  ~NRAccountManageViewController() override;

  // The page factory's maker (NRScreenKind::AccountManage).
  static void registerWithPageFactory();

  void setDelegate(std::weak_ptr<YLAccountControlProtocol> delegate) override { delegate_ = std::move(delegate); }
  std::shared_ptr<YLAccountControlProtocol> delegate() const { return delegate_.lock(); }
  std::shared_ptr<pf::ui::TableView> tableAccountManageView() const override { return tableAccountManageView_; }
  const std::vector<std::shared_ptr<NRDataSimpleAccount>>& accountsArray() const { return accountsArray_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  long numberOfSectionsInTableView(pf::ui::TableView&) override { return 2; }
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override { return true; }
  bool canMoveRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override { return false; }
  pf::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(pf::ui::TableView& tableView,
                                                                  const pf::ui::IndexPath& indexPath) override;
  bool supportsCommitEditing() const override { return true; }
  void commitEditingStyle(pf::ui::TableView& tableView, pf::ui::TableViewCellEditingStyle style,
                          const pf::ui::IndexPath& indexPath) override;
  void willDisplayCell(pf::ui::TableView& tableView, pf::ui::TableViewCell& cell, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;

  void clickedButtonAtIndex(pf::ui::AlertView& alert, long index) override;

  // Whether an account id is the device's current account.
  static bool isCurrentAccount(const std::shared_ptr<NRDataSimpleAccount>& account);

 private:
  void dismissSettings();

  std::shared_ptr<pf::ui::TableView> tableAccountManageView_;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accountsArray_;
  std::weak_ptr<YLAccountControlProtocol> delegate_;
};

#pragma once
// The @-account chooser: an inner navigation stack with the followed-account
// list (and the network results pushed over it), and while accounts are
// chosen a strip on the left with their faces and Done. Done hands the
// chosen ids to the caller in the order chosen and records them as recent
// contacts; the caller inserts the mentions and closes the popover.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "compose/NRAtListSelectedShowView.h"
#include "compose/NRAtListViewController.h"
#include "compose/NRAtlistSearchResultViewController.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {
class NavigationController;
}

class AccountSelectorDelegate {
 public:
  virtual ~AccountSelectorDelegate() = default;
  virtual void atSelectedViewControllerRelayut(pf::gfx::Size size) = 0;
  virtual void userDidSelectedWithAccountArray(const std::vector<std::string>& accountIds) = 0;
  virtual void userDidSelectedWithAccount(const std::string& accountId) = 0;
  virtual void userSearchBarTextWillEndEditing() {}
  virtual void userSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) {}
};

class NRAtSelectedViewController : public pf::ui::ViewController,
                                   public NRAtListViewControllerDelegate,
                                   public NRAtlistSearchResultViewDelegate,
                                   public NRAtListSelectedShowViewDelegate {
 public:
  static constexpr double kStripWidth = 81;
  static constexpr double kGap = 5;
  static constexpr double kListWidth = 320;
  static constexpr std::uint32_t kBackgroundColour = 0xD8D6D6;

  static std::shared_ptr<NRAtSelectedViewController> atSelectedViewController();
  NRAtSelectedViewController();  // use atSelectedViewController
  ~NRAtSelectedViewController() override;

  std::shared_ptr<AccountSelectorDelegate> selectorDelegate() const { return delegate_.lock(); }
  void setSelectorDelegate(std::weak_ptr<AccountSelectorDelegate> d) { delegate_ = std::move(d); }
  const std::vector<NRAccountRef>& userSelectedArray() const { return userSelectedArray_; }
  const std::shared_ptr<NRAtListSelectedShowView>& selectedShowView() const { return selectedShowView_; }
  const std::shared_ptr<pf::ui::NavigationController>& innerNavigationController() const { return nc_; }

  static void addSelectedAccount(const NRAccountRef& account, std::vector<NRAccountRef>& array);
  static void removeSelectedAccout(const NRAccountRef& account, std::vector<NRAccountRef>& array);
  static bool isExist(const NRAccountRef& account, const std::vector<NRAccountRef>& array);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  // Pages and strip.
  bool userIsSelectedAccout(const NRAccountRef& account) override;
  void userSelectedWithAccount(const NRAccountRef& account) override;
  void userCancelSelectedWithAccout(const NRAccountRef& account) override;
  void searchFromNetwork(const std::string& text) override;
  void userSearchBarTextWillEndEditing() override;
  void userSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) override;
  const std::vector<NRAccountRef>& selectedShowViewDataSource() override { return userSelectedArray_; }
  void okButtonClickedEvent() override;

 private:
  void addSelectedShowView();
  void removeSelectedShowView();
  void relayoutForSelectedView();
  void reloadDataForNavicatonController();

  std::vector<NRAccountRef> userSelectedArray_;
  std::shared_ptr<NRAtListSelectedShowView> selectedShowView_;
  std::shared_ptr<pf::ui::NavigationController> nc_;
  std::weak_ptr<AccountSelectorDelegate> delegate_;
};

#pragma once
// The first page of the @-account chooser: followed accounts in sections by
// the initial of their nicknames, recent contacts first, a section index,
// and a search bar that filters the list locally; the filter results end
// with a row that searches on the network. Rows toggle the choice through
// the delegate (the chooser). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "pf/ui/SearchBar.h"
#include "pf/ui/SearchDisplayController.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRDataSimpleAccount;
using NRAccountRef = std::shared_ptr<NRDataSimpleAccount>;

class NRAtListViewControllerDelegate {
 public:
  virtual ~NRAtListViewControllerDelegate() = default;
  virtual bool userIsSelectedAccout(const NRAccountRef& account) = 0;
  virtual void userSelectedWithAccount(const NRAccountRef& account) = 0;
  virtual void userCancelSelectedWithAccout(const NRAccountRef& account) = 0;
  virtual void searchFromNetwork(const std::string& text) = 0;
  virtual void userSearchBarTextWillEndEditing() {}
  virtual void userSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) {}
};

class NRAtListViewController : public pf::ui::ViewController,
                               public pf::ui::TableViewDataSource,
                               public pf::ui::TableViewDelegate,
                               public pf::ui::SearchBarDelegate,
                               public pf::ui::SearchDisplayDelegate {
 public:
  static constexpr const char* kRecentKey = "最近联系人";
  static constexpr const char* kRecentIndex = "最";
  static constexpr double kRowHeight = 60;

  struct Section {
    std::string key;
    std::vector<NRAccountRef> rows;
  };

  static std::shared_ptr<NRAtListViewController> init();
  NRAtListViewController();  // use init
  ~NRAtListViewController() override;

  // Section keys in section order: by the low 8 bits of the first character
  // read as a signed byte (keys with equal bytes keep their order).
  static void sortSectionKeys(std::vector<std::string>& keys);
  // The local filter over the letter sections (in the given order).
  static std::vector<NRAccountRef> filterAccounts(const std::vector<Section>& sections, const std::string& text);

  std::shared_ptr<NRAtListViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRAtListViewControllerDelegate> d) { delegate_ = std::move(d); }
  const std::vector<Section>& sections() const { return sections_; }
  const std::vector<NRAccountRef>& searchResult() const { return searchResult_; }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<pf::ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<pf::ui::SearchDisplayController>& searchDisplayController() const { return display_; }
  void reloadData();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  long numberOfSectionsInTableView(pf::ui::TableView& table) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::optional<std::string> titleForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::vector<std::string> sectionIndexTitlesForTableView(pf::ui::TableView& table) override;
  long sectionForSectionIndexTitle(pf::ui::TableView& table, const std::string& title, long index) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override {
    return kRowHeight;
  }
  void willDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

  bool shouldReloadTableForSearchString(pf::ui::SearchDisplayController& controller, const std::string& text) override;
  void willShowSearchResultsTableView(pf::ui::SearchDisplayController& controller, pf::ui::TableView& table) override;
  bool searchBarShouldEndEditing(pf::ui::SearchBar& bar) override;
  void searchBarTextDidEndEditing(pf::ui::SearchBar& bar) override;

 private:
  void buildSections();
  bool isSearchTable(const pf::ui::TableView& table) const;
  void toggle(const NRAccountRef& account);

  std::vector<Section> sections_;  // in section order
  std::vector<Section> letterSections_;  // the dictionary's order, without the recent contacts
  std::vector<NRAccountRef> searchResult_;
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<pf::ui::SearchBar> searchBar_;
  std::shared_ptr<pf::ui::SearchDisplayController> display_;
  std::weak_ptr<NRAtListViewControllerDelegate> delegate_;
};

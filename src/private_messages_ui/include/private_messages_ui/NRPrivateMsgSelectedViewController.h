#pragma once
// The receiver picker of a private message: the fans list kept by the logic
// services in sections by the first letter of the nickname, the recent
// contacts first, a section index, and a search over account ids and
// nicknames. A choice is recorded as a recent contact and handed to the
// delegate as a short account record. Shown in a 320 x 480 popover.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "pf/ui/SearchBar.h"
#include "pf/ui/SearchDisplayController.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRDataSimpleAccount;

class NRPrivateMsgSelectedViewControllerDelegate {
 public:
  virtual ~NRPrivateMsgSelectedViewControllerDelegate() = default;
  virtual void privateMsgSelectedUser(const std::shared_ptr<NRDataSimpleAccount>& account) = 0;
};

class NRPrivateMsgSelectedViewController : public pf::ui::ViewController,
                                           public pf::ui::TableViewDataSource,
                                           public pf::ui::TableViewDelegate,
                                           public pf::ui::SearchDisplayDelegate {
 public:
  static constexpr const char* kRecentKey = "最近联系人";
  static constexpr const char* kRecentIndex = "最";
  static constexpr const char* kTitle = "好友列表";
  static constexpr const char* kCellIdentifier = "NRAccountCacheCell";
  static constexpr const char* kSearchCellIdentifier = "NRSelectedSearch";
  static constexpr double kRowHeight = 60;

  using Entry = std::shared_ptr<NRDataSimpleAccount>;
  struct Section {
    std::string key;
    std::vector<Entry> rows;
  };

  // A new picker: reads the fans sections, orders them and asks the fans
  // list to load again when it finished loading empty.
  static std::shared_ptr<NRPrivateMsgSelectedViewController> privateSelectedViewController();
  NRPrivateMsgSelectedViewController();  // use privateSelectedViewController
  ~NRPrivateMsgSelectedViewController() override;

  // Section keys in code-point order; the recent contacts first when
  // `hasRecentContacts`.
  static void orderSectionKeys(std::vector<std::string>& keys, bool hasRecentContacts);
  // The search hits over the letter sections: id matches, then nickname
  // matches; hits at the start of either come before the others.
  static std::vector<Entry> searchAccounts(const std::vector<Section>& sections, const std::string& text);

  std::shared_ptr<NRPrivateMsgSelectedViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRPrivateMsgSelectedViewControllerDelegate>& d) { delegate_ = d; }

  const std::vector<Section>& sections() const { return sections_; }
  const std::vector<Entry>& searchResult() const { return searchResult_; }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<pf::ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<pf::ui::SearchDisplayController>& searchDisplayController() const { return display_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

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
  void scrollViewDidEndDecelerating(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) override;

  bool shouldReloadTableForSearchString(pf::ui::SearchDisplayController& controller, const std::string& text) override;
  void willShowSearchResultsTableView(pf::ui::SearchDisplayController& controller, pf::ui::TableView& table) override;

 protected:
  // Reads and orders the sections (done by privateSelectedViewController;
  // a subclass made directly calls it once).
  void buildSections();

 private:
  bool isSearchTable(const pf::ui::TableView& table) const;
  void choose(const Entry& entry);
  void loadVisibleFaces();

  std::vector<Section> sections_;
  std::vector<Entry> searchResult_;
  bool hasRecentContacts_ = false;
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<pf::ui::SearchBar> searchBar_;
  std::shared_ptr<pf::ui::SearchDisplayController> display_;
  std::weak_ptr<NRPrivateMsgSelectedViewControllerDelegate> delegate_;
};

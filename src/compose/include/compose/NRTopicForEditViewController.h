#pragma once
// The topic chooser: the user's common topics and subscribed topics, a search
// bar that filters both and offers the typed text itself as a topic. The
// choice goes to the delegate (which inserts "#topic#") and is remembered as
// a common topic (ten at most, no repeats). Shown in a navigation controller
// inside a 320 x 480 popover. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRSubscribeManagerProtocol.h"
#include "pf/ui/SearchBar.h"
#include "pf/ui/SearchDisplayController.h"
#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRTopicForEditViewControllerDelegate {
 public:
  virtual ~NRTopicForEditViewControllerDelegate() = default;
  virtual void userDidSelectedWithTopic(const std::string& topic) {}
  virtual void topicSearchBarTextWillEndEditing() {}
  virtual void topicSearchBarTextDidEndEditing(pf::ui::SearchBar& bar) {}
};

class NRTopicForEditViewController : public pf::ui::ViewController,
                                     public pf::ui::TableViewDataSource,
                                     public pf::ui::TableViewDelegate,
                                     public pf::ui::SearchBarDelegate,
                                     public pf::ui::SearchDisplayDelegate,
                                     public NRSubscribeManagerReportDelegate {
 public:
  static constexpr std::size_t kMaxCommonTopics = 10;
  static constexpr double kKeptTopicsMaxAge = 604800;  // seconds
  static constexpr std::int32_t kKeptTopicListType = 101;

  // A new chooser, registered with the subscription manager.
  static std::shared_ptr<NRTopicForEditViewController> init();
  NRTopicForEditViewController();  // use init
  ~NRTopicForEditViewController() override;

  std::shared_ptr<NRTopicForEditViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRTopicForEditViewControllerDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<pf::ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<pf::ui::SearchDisplayController>& searchDisplayController() const { return display_; }
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  std::int32_t sectionType() const { return sectionType_; }
  const std::vector<std::string>& searchResult() const { return searchResult_; }
  const std::vector<std::string>& subscriptionTopicArray() const { return subscriptionTopicArray_; }
  const std::vector<std::string>& historyTopicArrary() const { return historyTopicArrary_; }

  void loadTopicList();
  void getKeptTopicList();
  void saveUserInputTopic(const std::string& topic);
  static void removeDuplicateTopic(std::vector<std::string>& topics);
  // The search ordering: topics starting with the text, then those holding it elsewhere.
  // The topic name a typed text gives: the text without "#" marks (empty
  // when nothing else was typed).
  static std::string topicNameOfTypedText(const std::string& typed);
  static std::vector<std::string> searchTopics(const std::vector<std::string>& subscribed,
                                               const std::vector<std::string>& common, const std::string& text);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  // Subscription manager.
  void subscribeManagerDidLoadHomePageWithCount(std::int32_t count) override;
  void subscribeManagerDidLoadNextPageWithCount(std::int32_t count) override;

  // Tables.
  long numberOfSectionsInTableView(pf::ui::TableView& table) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::optional<std::string> titleForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

  // Search.
  bool shouldReloadTableForSearchString(pf::ui::SearchDisplayController& controller, const std::string& text) override;
  bool searchBarShouldEndEditing(pf::ui::SearchBar& bar) override;
  void searchBarTextDidEndEditing(pf::ui::SearchBar& bar) override;

 private:
  void refillSubscribed();
  bool isSearchTable(const pf::ui::TableView& table) const;

  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<pf::ui::SearchBar> searchBar_;
  std::shared_ptr<pf::ui::SearchDisplayController> display_;
  std::int32_t sectionType_ = 1;
  std::vector<std::string> searchResult_;
  std::vector<std::string> subscriptionTopicArray_;
  std::vector<std::string> historyTopicArrary_;
  std::weak_ptr<NRTopicForEditViewControllerDelegate> delegate_;
};

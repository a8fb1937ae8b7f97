#pragma once
// Shows search results over a contents controller's view: a plain results
// table appears while the bar's text is not empty and is reloaded on every
// text change the delegate agrees to; it goes when the text is emptied.
// Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TableView.h"

namespace pf::ui {

class SearchBar;
class SearchDisplayController;
class ViewController;

class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  // Whether the results table must be reloaded for the new text.
  virtual bool shouldReloadTableForSearchString(SearchDisplayController& controller, const std::string& text) {
    return true;
  }
  virtual void didLoadSearchResultsTableView(SearchDisplayController& controller, TableView& table) {}
  virtual void willShowSearchResultsTableView(SearchDisplayController& controller, TableView& table) {}
  virtual void willHideSearchResultsTableView(SearchDisplayController& controller, TableView& table) {}
};

class SearchDisplayController : public std::enable_shared_from_this<SearchDisplayController> {
 public:
  static std::shared_ptr<SearchDisplayController> create(const std::shared_ptr<SearchBar>& bar,
                                                         const std::shared_ptr<ViewController>& contents);
  SearchDisplayController(std::weak_ptr<SearchBar> bar, std::weak_ptr<ViewController> contents);  // use create
  ~SearchDisplayController();

  std::shared_ptr<SearchBar> searchBar() const { return bar_.lock(); }
  std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }
  std::shared_ptr<SearchDisplayDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<SearchDisplayDelegate> d) { delegate_ = std::move(d); }
  void setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> d);
  void setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> d);
  // Made on first use.
  const std::shared_ptr<TableView>& searchResultsTableView();
  bool isActive() const { return active_; }
  void setActive(bool active);

  // Called by the bar when its text changed.
  void searchTextChanged(const std::string& text);

 private:
  std::weak_ptr<SearchBar> bar_;
  std::weak_ptr<ViewController> contents_;
  std::weak_ptr<SearchDisplayDelegate> delegate_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  std::shared_ptr<TableView> table_;
  bool active_ = false;
};

}  // namespace pf::ui

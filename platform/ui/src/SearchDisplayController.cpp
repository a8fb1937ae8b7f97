/*
 * Shows a results table over a view controller's view while the linked search bar holds text. The
 * bar calls searchTextChanged, which switches the active state and then reloads the table unless
 * the delegate declines. The table is made on first use, so a data source and delegate set earlier
 * are stored and handed over then. The bar finds the controller through a pointer it must lock, so
 * the caller has to keep the controller alive.
 */
#include "pf/ui/SearchDisplayController.h"

#include "pf/ui/SearchBar.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {

std::shared_ptr<SearchDisplayController> SearchDisplayController::create(const std::shared_ptr<SearchBar>& bar,
                                                                         const std::shared_ptr<ViewController>& contents) {
  auto controller = std::make_shared<SearchDisplayController>(bar, contents);
  if (bar) bar->display_ = controller;
  return controller;
}

SearchDisplayController::SearchDisplayController(std::weak_ptr<SearchBar> bar, std::weak_ptr<ViewController> contents)
    : bar_(std::move(bar)), contents_(std::move(contents)) {}

SearchDisplayController::~SearchDisplayController() {
  if (table_) {
    table_->setDataSource({});
    table_->setDelegate({});
    table_->removeFromSuperview();
  }
}

void SearchDisplayController::setSearchResultsDataSource(std::weak_ptr<TableViewDataSource> d) {
  dataSource_ = std::move(d);
  if (table_) table_->setDataSource(dataSource_);
}

void SearchDisplayController::setSearchResultsDelegate(std::weak_ptr<TableViewDelegate> d) {
  tableDelegate_ = std::move(d);
  if (table_) table_->setDelegate(tableDelegate_);
}

const std::shared_ptr<TableView>& SearchDisplayController::searchResultsTableView() {
  if (!table_) {
    table_ = std::make_shared<TableView>(pf::gfx::Rect{}, TableViewStyle::Plain);
    table_->setDataSource(dataSource_);
    table_->setDelegate(tableDelegate_);
    if (auto d = delegate()) d->didLoadSearchResultsTableView(*this, *table_);
  }
  return table_;
}

void SearchDisplayController::setActive(bool active) {
  // Typing more characters calls this again with the same value; returning here keeps the table
  // from being added and announced twice.
  if (active == active_) return;
  active_ = active;
  auto contents = contents_.lock();
  auto& table = searchResultsTableView();
  if (active) {
    // Over the contents, below the bar.
    if (contents) {
      auto view = contents->view();
      const auto b = view->bounds();
      // The bar's frame is used as it stands: a bar ending at y 44 in a view 480 high gives a
      // table at 44 with height 436. Without a bar the table starts at 0.
      const double top = bar_.lock() ? bar_.lock()->frame().maxY() : 0;
      table->setFrame({0, top, b.size.width, b.size.height - top});
      if (auto d = delegate()) d->willShowSearchResultsTableView(*this, *table);
      view->addSubview(table);
    }
  } else {
    if (auto d = delegate()) d->willHideSearchResultsTableView(*this, *table);
    table->removeFromSuperview();
  }
}

void SearchDisplayController::searchTextChanged(const std::string& text) {
  setActive(!text.empty());
  if (!active_) return;
  auto d = delegate();
  // A delegate that answers false keeps the old rows, for instance until its own search has
  // finished.
  if (!d || d->shouldReloadTableForSearchString(*this, text)) searchResultsTableView()->reloadData();
}

}  // namespace pf::ui

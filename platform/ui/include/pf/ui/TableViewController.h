#pragma once
// A controller whose view is a table view (plain or grouped, filling the
// application frame) with the controller as its data source and delegate.
// Subclasses override the data-source and delegate operations they need;
// by default the table has one empty section. When the view first appears
// the table loads its data; with clearsSelectionOnViewWillAppear (the
// default) every appearance deselects the selected rows. Editing the
// controller edits the table.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
  ~TableViewController() override;

  TableViewStyle style() const { return style_; }
  // The view as a table (loads the view).
  std::shared_ptr<TableView> tableView();
  void setTableView(std::shared_ptr<TableView> tableView);
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool v) { clearsSelection_ = v; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool editing, bool animated) override;

  long numberOfRowsInSection(TableView& tableView, long section) override { return 0; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;

 private:
  TableViewStyle style_;
  bool clearsSelection_ = true;
  bool loadedOnce_ = false;
};

}  // namespace pf::ui

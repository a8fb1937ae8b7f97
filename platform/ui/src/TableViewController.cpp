// Table view controllers: a table view that the controller feeds and hears.
#include "pf/ui/TableViewController.h"

#include "pf/ui/Application.h"

namespace pf::ui {

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}
TableViewController::~TableViewController() = default;

void TableViewController::loadView() {
  auto table = std::make_shared<TableView>(Application::applicationFrame(interfaceOrientation()), style_);
  table->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  setTableView(table);
}

// Null if the controller's view is not a TableView, so callers check the result.
std::shared_ptr<TableView> TableViewController::tableView() { return std::dynamic_pointer_cast<TableView>(view()); }

void TableViewController::setTableView(std::shared_ptr<TableView> table) {
  // shared_from_this needs an owning shared_ptr. Without one, as during construction, the table is
  // still installed but gets no data source or delegate from here.
  if (table && !weak_from_this().expired()) {
    auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  }
  setView(std::move(table));
}

void TableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  auto table = tableView();
  if (!table) return;
  // Only the first appearance loads the data here; later ones keep the table's rows, and changed
  // data needs a reload by the caller.
  if (!loadedOnce_) {
    loadedOnce_ = true;
    table->reloadData();
  }
  if (clearsSelection_)
    for (const auto& p : table->indexPathsForSelectedRows()) table->deselectRowAtIndexPath(p, animated);
}

void TableViewController::setEditing(bool editing, bool animated) {
  // The base class runs first, then the table follows with the same value, if there is one.
  ViewController::setEditing(editing, animated);
  if (auto table = tableView()) table->setEditing(editing, animated);
}

// Fallback that yields a blank Default cell, reused where possible. Subclasses override it to fill
// in their rows.
std::shared_ptr<TableViewCell> TableViewController::cellForRowAtIndexPath(TableView& tableView, const IndexPath&) {
  static const std::string kIdentifier = "TableViewControllerCell";
  auto cell = tableView.dequeueReusableCellWithIdentifier(kIdentifier);
  return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, kIdentifier);
}

}  // namespace pf::ui

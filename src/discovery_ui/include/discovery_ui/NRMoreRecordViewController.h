/*
 * Keeps its own vector of records as the table's data, filled through setRecordList, and reports a
 * tapped row through a separately registered delegate.
 */
#pragma once
// The records that did not fit the kept-record area, in a popover list; a
// chosen row leaves the list and goes to the delegate.

#include <memory>
#include <vector>

#include "pf/core/Object.h"
#include "pf/ui/TableViewController.h"

class NRMoreRecordSelectorDelegate {
 public:
  virtual ~NRMoreRecordSelectorDelegate();
  virtual void didSelectedRecord(const pf::core::ObjectRef& record) = 0;
};

class NRMoreRecordViewController : public pf::ui::TableViewController {
 public:
  static std::shared_ptr<NRMoreRecordViewController> moreRecordViewController();
  NRMoreRecordViewController();
  ~NRMoreRecordViewController() override;

  const std::vector<pf::core::ObjectRef>& recordList() const { return recordList_; }
  // Takes the vector by value and moves it in, so a temporary is handed over without a copy. Only
  // the stored records change; a table already on screen is not reloaded here.
  void setRecordList(std::vector<pf::core::ObjectRef> list) { recordList_ = std::move(list); }
  void setSelectorDelegate(const std::shared_ptr<NRMoreRecordSelectorDelegate>& d) { selectorDelegate_ = d; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

 private:
  std::vector<pf::core::ObjectRef> recordList_;
  // Weak, so this list never keeps its delegate alive; it must be locked before use and yields
  // null once the delegate is destroyed.
  std::weak_ptr<NRMoreRecordSelectorDelegate> selectorDelegate_;
};

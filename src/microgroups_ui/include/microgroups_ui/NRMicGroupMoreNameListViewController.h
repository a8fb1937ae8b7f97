#pragma once
// The groups that do not fit the label wall, listed in its more popover with
// their new-message counts. A chosen row leaves this list and goes to the
// selector delegate (the wall), which puts the group first.

#include <memory>
#include <vector>

#include "pf/ui/TableViewController.h"

class NRDataWQSmpInf;

// Receives the group chosen in the more list.
class NRMicGroupMoreSelectorDelegate {
 public:
  virtual ~NRMicGroupMoreSelectorDelegate();
  virtual void didSelectedRecord(const std::shared_ptr<NRDataWQSmpInf>& group) = 0;
};

class NRMicGroupMoreNameListViewController : public pf::ui::TableViewController {
 public:
  static std::shared_ptr<NRMicGroupMoreNameListViewController> moreRecordViewController();
  NRMicGroupMoreNameListViewController();
  ~NRMicGroupMoreNameListViewController() override;

  const std::vector<std::shared_ptr<NRDataWQSmpInf>>& recordList() const { return recordList_; }
  void setRecordList(std::vector<std::shared_ptr<NRDataWQSmpInf>> list) { recordList_ = std::move(list); }
  void setSelectorDelegate(const std::shared_ptr<NRMicGroupMoreSelectorDelegate>& d) { selectorDelegate_ = d; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

 private:
  std::vector<std::shared_ptr<NRDataWQSmpInf>> recordList_;
  std::weak_ptr<NRMicGroupMoreSelectorDelegate> selectorDelegate_;
};

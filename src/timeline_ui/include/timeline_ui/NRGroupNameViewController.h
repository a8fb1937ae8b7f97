#pragma once
// The group chooser shown in the home header's popover: one 50-point row per
// name, the current row checked; choosing a row tells the selector delegate.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "pf/ui/TableViewController.h"

class NRGroupNameSelectorDelegate;

class NRGroupNameViewController : public pf::ui::TableViewController {
 public:
  static constexpr double kWidth = 240;
  static constexpr double kHeight = 400;
  static constexpr double kRowHeight = 50;
  static constexpr const char* kCellIdentifier = "TimelineGroupNameCtrolListCell";

  static std::shared_ptr<NRGroupNameViewController> init();
  NRGroupNameViewController();
  ~NRGroupNameViewController() override;

  void setSelectDelegate(const std::shared_ptr<NRGroupNameSelectorDelegate>& d) { selectDelegate_ = d; }
  void setCurIndex(int index) { curIndex_ = index; }
  int curIndex() const { return curIndex_; }
  // Keeps the names and reloads the list.
  void setNameArray(std::vector<std::string> names);
  const std::vector<std::string>& nameArray() const { return nameArray_; }

  void loadView() override;
  bool shouldAutorotateToInterfaceOrientation(int orientation) override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

 private:
  std::weak_ptr<NRGroupNameSelectorDelegate> selectDelegate_;
  std::vector<std::string> nameArray_;
  int curIndex_ = 0;
};

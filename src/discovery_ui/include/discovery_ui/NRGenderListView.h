#pragma once
// The gender filter's list in a popover: three rows of 40 points (row 0
// male, 1 female, 2 all), each a picture button with its caption; the row of
// the current filter shows selected. A tapped row goes to the delegate.

#include <cstdint>
#include <memory>

#include "pf/ui/TableViewController.h"

class NRGenderListView;

class NRGenderListViewDelegate {
 public:
  virtual ~NRGenderListViewDelegate();
  virtual void genderListViewSelectedNumber(NRGenderListView& list, std::int32_t row) = 0;
};

class NRGenderListView : public pf::ui::TableViewController {
 public:
  static constexpr double kRowHeight = 40;
  NRGenderListView();
  ~NRGenderListView() override;

  std::int32_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(std::int32_t row) { selectedIndex_ = row; }
  std::shared_ptr<NRGenderListViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRGenderListViewDelegate>& d) { delegate_ = d; }

  void viewDidLoad() override;
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;

 private:
  std::int32_t selectedIndex_ = 0;
  std::weak_ptr<NRGenderListViewDelegate> delegate_;
  bool isInit_ = false;
};

#pragma once
// The adapter of the hall's hot-topic tab: topic rows (NRHotTopicCell) from
// the hot-topic list manager, 30 a page, as high as the topic font + 32.

#include "discovery_ui/NRHallRowAdapter.h"

class NRHotTopicViewAdapter : public NRHallRowAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NrHallTopicViewCell";
  using NRHallRowAdapter::NRHallRowAdapter;

  int rowCount() override;
  std::optional<std::string> rowId(unsigned row) override;
  void selectRow(unsigned row) override;
  double getCellHeightWithIndex(unsigned row) override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
};

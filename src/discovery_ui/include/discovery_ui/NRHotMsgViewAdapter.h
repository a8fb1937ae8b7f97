#pragma once
// The adapter of the hall's hot-message tab: rows from the hot-message list
// manager, 30 a page.

#include "discovery_ui/NRHallMsgListAdapter.h"

class NRHotMsgViewAdapter : public NRHallMsgListAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRHallHotMsgCell";
  NRHotMsgViewAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  std::vector<std::shared_ptr<NRDataMsgRecord>> messages() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
};

#pragma once
// The adapter of a server-defined channel's message tab: message rows of the
// channel-message list (content type 0) laid out as channel rows (larger
// pictures); nothing is asked while no channel is set (-1).

#include "discovery_ui/NRHallMsgListAdapter.h"

class NRHallPindaoAdapter : public NRHallMsgListAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRHallChannelMsgCell";
  static constexpr std::uint8_t kContentType = 0;
  NRHallPindaoAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRHallPindaoAdapter() override;

  std::int32_t channelID() const { return nChannelID_; }
  void setChannelID(std::int32_t id) { nChannelID_ = id; }

  std::vector<std::shared_ptr<NRDataMsgRecord>> messages() override;
  std::shared_ptr<NRMsgDetailedCellLayout> buildLayout(const std::shared_ptr<NRDataMsgRecord>& record) override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;

 private:
  std::int32_t nChannelID_ = -1;
};

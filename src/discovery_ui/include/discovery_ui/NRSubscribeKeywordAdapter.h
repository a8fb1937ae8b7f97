#pragma once
// The keyword tab of the subscription lists: the messages that a message
// search for the current kept keyword finds (10 a page).

#include "discovery_ui/NRHallMsgListAdapter.h"

class NRDataKeptRecordInf;

class NRSubscribeKeywordAdapter : public NRHallMsgListAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRSearchTweetResultCell";
  NRSubscribeKeywordAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRSubscribeKeywordAdapter() override;

  const std::shared_ptr<NRDataKeptRecordInf>& keptRecordInf() const { return keptRecordInf_; }
  void setKeptRecordInf(std::shared_ptr<NRDataKeptRecordInf> record) { keptRecordInf_ = std::move(record); }

  std::vector<std::shared_ptr<NRDataMsgRecord>> messages() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;

 private:
  std::shared_ptr<NRDataKeptRecordInf> keptRecordInf_;
};

#pragma once
// The message results of the search page: the rows of the message search,
// 10 a page, with the timeline's cells, heights and layout cache.

#include <string>

#include "discovery_ui/NRHallMsgListAdapter.h"

class NRSearchTweetAdapter : public NRHallMsgListAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRSearchTweetResultCell";
  NRSearchTweetAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRSearchTweetAdapter() override;

  const std::string& searchMsgWord() const { return word_; }
  void setSearchMsgWord(std::string word) { word_ = std::move(word); }

  std::vector<std::shared_ptr<NRDataMsgRecord>> messages() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;

 private:
  std::string word_;
};

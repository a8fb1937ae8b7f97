#pragma once
// The adapter of the hall's message lists (hot messages, nearby messages, a
// channel's messages): the timeline adapter's rows, heights and layout cache
// over a list that a hall manager holds, with no local cache, no banner row
// and the list's own reuse identifier. Subclasses name the list and its
// refresh and next-page requests. Main thread only.

#include <string>
#include <vector>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRHallMsgListAdapter : public NRBasePageViewAdapter {
 public:
  NRHallMsgListAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                       std::string cellIdentifier);
  ~NRHallMsgListAdapter() override;

  const std::string& cellIdentifier() const { return cellIdentifier_; }

  // The manager's list, in order.
  virtual std::vector<std::shared_ptr<NRDataMsgRecord>> messages() = 0;

  int getDataCountFromCore() override;
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override;
  bool isNeedShowPushbunner() override { return false; }
  std::uint64_t answeredOperations() const override;
  void loadCacheDataWithTableView(NRBasePageView&) override {}
  bool loadCacheDataInitIsMore() override { return false; }
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 private:
  std::string cellIdentifier_;
};

#pragma once
// The message tab of a group's profile page. It holds no messages: counts,
// records, refreshes and next pages go to the group message engine of its
// key through the logic facade (the same engine as the group's timeline; the
// engine reports to the page). Its key stays all zero until the page knows
// the group's details, and an all-zero key is never paged. Rows are guest
// timeline rows laid out at width 480; there is no banner row and no local
// cache to load. Main thread only.

#include <functional>

#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "microgroups/STWQReqParam.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

class NRMgBroadcastAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRMgBroadcastMsgCell";

  static std::shared_ptr<NRMgBroadcastAdapter> initWithMsgType(std::uint8_t msgType,
                                                               const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  NRMgBroadcastAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRMgBroadcastAdapter() override;

  const _STWQReqParam& wqReqParam() const { return wqReqParam_; }
  void setWqReqParam(const _STWQReqParam& key) { wqReqParam_ = key; }
  // The screen the engine reports to: it becomes the engine's delegate
  // whenever this list asks for a page, so the answer reaches it even when
  // another screen of the same group took the engine meanwhile.
  void setReporter(const std::weak_ptr<NRWQGroupMsgManagerReportDelegate>& reporter) { reporter_ = reporter; }
  // Asked by a refresh while the key addresses no group (the details were not
  // had): the page asks for them again and refreshes once they come.
  void setKeyWanted(std::function<void()> wanted) { keyWanted_ = std::move(wanted); }
  // The key addresses a group (the details have arrived).
  bool hasGroupKey() const { return wqReqParam_.wqId != 0; }

  int getDataCountFromCore() override;
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override;
  bool isNeedShowPushbunner() override { return false; }
  std::shared_ptr<NRMsgDetailedCellLayout> buildLayout(const std::shared_ptr<NRDataMsgRecord>& record) override;

  void loadCacheDataWithTableView(NRBasePageView&) override {}
  bool loadCacheDataInitIsMore() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void refreshLayoutCache() override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 private:
  void claimEngine();

  _STWQReqParam wqReqParam_;
  std::weak_ptr<NRWQGroupMsgManagerReportDelegate> reporter_;
  std::function<void()> keyWanted_;
};

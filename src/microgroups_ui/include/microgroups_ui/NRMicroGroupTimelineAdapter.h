#pragma once
// The adapter of both micro-group message lists (a group's timeline and the
// group messages that mention the user). It holds no messages: counts and
// records come from the message engine of its list key through the logic
// facade, refreshes and next pages go there too (the engine reports to the
// list's controller). Rows are laid out at width 480 as shown inside a
// micro-group (no audio part) and kept in the layout cache; there is no
// banner row and no local cache to load. Main thread only.

#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "microgroups/STWQReqParam.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

class NRMicroGroupTimelineAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRPeltoGroupMsgCell";
  // The label wall and the card above the group timeline.
  static constexpr double kGroupHeadHeight = 164;

  static std::shared_ptr<NRMicroGroupTimelineAdapter> initWithMsgType(
      std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  NRMicroGroupTimelineAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRMicroGroupTimelineAdapter() override;

  const _STWQReqParam& wqReqParam() const { return wqReqParam_; }
  void setWqReqParam(const _STWQReqParam& key) { wqReqParam_ = key; }
  // The screen the engine reports to: it becomes the engine's delegate
  // whenever this list asks for a page, so the answer reaches it even when
  // another screen of the same group took the engine meanwhile.
  void setReporter(const std::weak_ptr<NRWQGroupMsgManagerReportDelegate>& reporter) { reporter_ = reporter; }

  int getDataCountFromCore() override;
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override;
  bool isNeedShowPushbunner() override { return false; }
  std::shared_ptr<NRMsgDetailedCellLayout> buildLayout(const std::shared_ptr<NRDataMsgRecord>& record) override;

  void loadCacheDataWithTableView(NRBasePageView&) override {}
  bool loadCacheDataInitIsMore() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 private:
  void claimEngine();

  _STWQReqParam wqReqParam_;
  std::weak_ptr<NRWQGroupMsgManagerReportDelegate> reporter_;
};

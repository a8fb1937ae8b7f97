#pragma once
// An account's own posts in its profile page: message rows read by index from
// the posts engine the page registered under "ServiceName-<account id>"
// (flag 1) behind the logic facade, laid out as profile post rows
// (GuestBroadcastCell). The counter bar is the section head. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRManagerConfig;

class NRPersonalBroadcastAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRBroadcastMsgCell";

  static std::shared_ptr<NRPersonalBroadcastAdapter> initWithMsgType(
      std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
      const std::optional<std::string>& accountId, const std::shared_ptr<NRManagerConfig>& managerConfig);
  NRPersonalBroadcastAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                             const std::optional<std::string>& accountId,
                             const std::shared_ptr<NRManagerConfig>& managerConfig);
  ~NRPersonalBroadcastAdapter() override;

  const std::string& serviceName() const { return serviceName_; }
  // The reuse identifier of the adapter's post cells.
  virtual const char* cellIdentifier() const { return kCellIdentifier; }
  void setSectionHeadView(const std::shared_ptr<pf::ui::View>& view) { sectionHeadView_ = view; }
  const std::shared_ptr<pf::ui::View>& sectionHeadView() const { return sectionHeadView_; }

  std::uint64_t answeredOperations() const override;
  int getDataCountFromCore() override;
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override;
  bool isNeedShowPushbunner() override { return false; }
  std::shared_ptr<NRMsgDetailedCellLayout> buildLayout(const std::shared_ptr<NRDataMsgRecord>& record) override;
  void loadCacheDataWithTableView(NRBasePageView& page) override {}
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void didSelectRowAtIndexPath(unsigned row) override;
  double heightForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  using NRBasePageViewAdapter::didSelectRowAtIndexPath;

 private:
  std::optional<std::string> accountId_;
  std::shared_ptr<NRManagerConfig> managerConfig_;
  std::string serviceName_;
  std::shared_ptr<pf::ui::View> sectionHeadView_;
};

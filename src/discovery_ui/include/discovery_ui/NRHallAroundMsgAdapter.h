#pragma once
// The adapter of the hall's nearby-messages tab: every refresh locates the
// device first and hands the location manager's device-data block to the
// nearby-messages request; message rows as the hot-message tab's.

#include <optional>
#include <string>

#include "discovery_ui/NRHallMsgListAdapter.h"
#include "logic/NRLocationManagerProtocol.h"

class NRHallAroundMsgAdapter : public NRHallMsgListAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRHallAroundMsgCell";
  NRHallAroundMsgAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                         const std::shared_ptr<NRLocationManagerDelegate>& lbsDelegate);
  ~NRHallAroundMsgAdapter() override;

  std::vector<std::shared_ptr<NRDataMsgRecord>> messages() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  std::uint64_t answeredOperations() const override;
  // After a refresh that could not locate the device the list's failure row
  // says so ("无法定位") in place of the generic load failure.
  std::optional<std::string> getRefreshFailTextWithTableView(NRBasePageView& page) override;
  void setLocatingFailed(bool failed) { locatingFailed_ = failed; }

  void LBSGettingEncryptDataStart();
  // Sends the request with the block; false when the location manager holds none.
  bool LBSGettingEncryptDataSucceed();

 private:
  std::weak_ptr<NRLocationManagerDelegate> lbsDelegate_;
  bool locatingFailed_ = false;
};

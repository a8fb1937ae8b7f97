#pragma once
// The adapter of the hall's nearby-users tab: rows of three hall tiles over
// the facade's nearby-user list (177 points a row); every refresh locates
// the device first and hands the device-data block and the gender filter to
// the nearby-users request. It remembers the user whose tile is selected.

#include <optional>
#include <string>

#include "logic/NRLocationManagerProtocol.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

class NRSurroundUserViewDelegate;

class NRHallAroundUserAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr const char* kCellIdentifier = "NRHallAroundUserCell";
  static constexpr int kColumns = 3;
  NRHallAroundUserAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                          const std::shared_ptr<NRLocationManagerDelegate>& lbsDelegate,
                          const std::shared_ptr<NRSurroundUserViewDelegate>& cellDelegate);
  ~NRHallAroundUserAdapter() override;

  const std::optional<std::string>& finalFocusUser() const { return finalFocusUser_; }
  void setFinalFocusUser(std::optional<std::string> id) { finalFocusUser_ = std::move(id); }

  std::uint64_t answeredOperations() const override;
  int getDataCountFromCore() override;
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned) override { return nullptr; }
  bool isNeedShowPushbunner() override { return false; }
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadCacheDataWithTableView(NRBasePageView&) override {}
  bool loadCacheDataInitIsMore() override { return false; }
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  // After a refresh that could not locate the device the list's failure row
  // says so ("无法定位") in place of the generic load failure.
  std::optional<std::string> getRefreshFailTextWithTableView(NRBasePageView& page) override;
  void setLocatingFailed(bool failed) { locatingFailed_ = failed; }
  void loadImageByDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell,
                              const pf::ui::IndexPath& indexPath) override;
  using NRBasePageViewAdapter::loadImageByDisplayCell;
  void clearSelectedItemId() override { finalFocusUser_.reset(); }
  void didSelectRowAtIndexPath(unsigned) override {}
  void didDeselectRowAtIndexPath(unsigned) override {}
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

  void LBSGettingEncryptDataStart();
  bool LBSGettingEncryptDataSucceed();

 private:
  std::weak_ptr<NRLocationManagerDelegate> lbsDelegate_;
  std::weak_ptr<NRSurroundUserViewDelegate> cellDelegate_;
  std::optional<std::string> finalFocusUser_;
  bool locatingFailed_ = false;
};

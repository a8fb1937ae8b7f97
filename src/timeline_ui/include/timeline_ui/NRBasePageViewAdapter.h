#pragma once
// The standard delegate and data source of one message list page. It holds
// no records: it reads the count and the records by index from the logic
// facade for its list key, asks the facade to load the cache, refresh and
// load more (the list engine reports the results to its own delegate, the
// timeline container), lays each row out once into its layout cache, makes
// the message rows, shows the home banner as an extra first row, remembers
// the selected message and the marked referenced message, and passes taps
// to its message-item delegate. Every operation is virtual: the adapters of
// other lists derive from it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/MsgTypeParam.h"
#include "pf/core/Object.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageViewDelegate.h"

class BaseTimelineCell;
class NRMsgCellLayoutCache;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class NRBasePageViewAdapter : public pf::core::Object,
                              public pf::ui::TableViewDataSource,
                              public NRBasePageViewDelegate {
 public:
  static constexpr int kPageSize = 30;
  static constexpr unsigned kLayoutCacheCapacity = 90;
  static constexpr double kCellWidth = 480;
  static constexpr double kBannerRowHeight = 78;
  static constexpr long kBannerImageTag = 111;
  static constexpr const char* kBannerCellIdentifier = "iPadPushBannerCell";
  static constexpr const char* kMessageCellIdentifier = "NRPrimaryMsgCell";
  static constexpr const char* kCloseWebViewNotification = "kNRiPadWebViewShouldCloseNotification";

  static std::shared_ptr<NRBasePageViewAdapter> initWithMsgType(std::uint8_t msgType,
                                                                const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  NRBasePageViewAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRBasePageViewAdapter() override;

  std::uint8_t msgType() const { return msgType_; }
  const std::optional<std::string>& hostId() const { return hostId_; }
  std::int64_t groupID() const { return groupID_; }
  virtual void setGroupID(std::int64_t id) { groupID_ = id; }
  const MsgTypeParam& msgTypeParam() const { return msgTypeParam_; }
  virtual void setMsgTypeParam(const MsgTypeParam& key) { msgTypeParam_ = key; }
  std::shared_ptr<NRMsgItemViewProtocol> msgDelegate() const { return msgDelegate_.lock(); }
  const std::shared_ptr<NRMsgCellLayoutCache>& layoutCache() const { return layoutCache_; }

  // ---- Facade ----
  virtual int getDataCountFromCore();
  virtual std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index);
  virtual bool isNeedShowPushbunner();
  virtual void bannerClicked();
  virtual void bannerRemoveClicked();
  void closeWebViewIfExist();
  // The layout of a record by the key's content type (width 480, text type 1).
  virtual std::shared_ptr<NRMsgDetailedCellLayout> buildLayout(const std::shared_ptr<NRDataMsgRecord>& record);
  // The kept layout of the message when it was made from this very record;
  // null otherwise (the row is laid out anew).
  std::shared_ptr<NRMsgDetailedCellLayout> currentLayoutFor(const std::shared_ptr<NRDataMsgRecord>& record);

  // ---- Page delegate ----
  std::uint64_t answeredOperations() const override;
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void loadCacheDataWithTableView(NRBasePageView& page) override;
  bool loadCacheDataInitIsMore() override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  std::optional<std::string> hintForRefreshFinish(int count) override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void refreshLayoutCache() override;
  // Lays the rows of the message (or quoting it) out again from the list's
  // current records, for those already laid out; true when one was.
  bool relayoutMsgId(std::int64_t msgId);
  std::optional<std::string> itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  Record itemAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  std::optional<std::string> selectedItemId() override { return selectedItemId_; }
  void clearSelectedItemId() override { selectedItemId_.reset(); }
  Record refMsgSelectedRecord() override { return refMsgSelectedRecord_; }
  void clearSelectedRefMsgRecord() override;
  void didSelectedRefMsg(const Record& record, const std::shared_ptr<BaseTimelineCell>& cell) override;
  void didSelectRowAtIndexPath(unsigned row) override;
  void didDeselectRowAtIndexPath(unsigned row) override;
  bool canResponseSeclected() override;
  using NRBasePageViewDelegate::didDeselectRowAtIndexPath;
  using NRBasePageViewDelegate::didSelectRowAtIndexPath;
  using NRBasePageViewDelegate::loadImageByDisplayCell;

  // ---- Data source ----
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 protected:
  // The record index of a row (none for the banner row or past the records).
  std::optional<unsigned> recordIndexOfRow(long row, bool banner);
  bool isAtMeList() const { return msgType_ == 2 || msgType_ == 9 || msgType_ == 10; }

  std::uint8_t msgType_;
  std::optional<std::string> hostId_;
  std::int64_t groupID_ = 0;
  std::weak_ptr<NRMsgItemViewProtocol> msgDelegate_;
  std::shared_ptr<NRMsgCellLayoutCache> layoutCache_;
  std::optional<std::string> selectedItemId_;
  Record refMsgSelectedRecord_;
  std::shared_ptr<BaseTimelineCell> refMsgSelectedCell_;
  MsgTypeParam msgTypeParam_;
};

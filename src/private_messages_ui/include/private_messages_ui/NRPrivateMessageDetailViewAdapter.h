#pragma once
// The data source of a conversation's message list: rows from the oldest
// message (row 0) to the newest, read from the partner's conversation
// manager; each row's bubble laid out once per message id (not while it is
// being sent or just sent), with remembered heights for rows far up a long
// conversation; checks of the delete mode. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRDataPrivateMsgRecord;

class NRDeleteBtnRecordNum {
 public:
  virtual ~NRDeleteBtnRecordNum() = default;
  virtual void setDeleteBtnRecordNum(int count) = 0;
};

class NRPrivateMessageDetailViewAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr int kPageSize = 20;
  static constexpr double kLayoutWidth = 400;
  static constexpr const char* kCellIdentifier = "NRPrivateMsgTableCell";

  static std::shared_ptr<NRPrivateMessageDetailViewAdapter> initWithMsgDataRecord(
      const std::shared_ptr<NRDataPrivateMsgRecord>& record, const std::shared_ptr<NRMsgItemViewProtocol>& cellDelegate,
      const std::shared_ptr<NRDeleteBtnRecordNum>& delegate);
  NRPrivateMessageDetailViewAdapter(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                    const std::shared_ptr<NRMsgItemViewProtocol>& cellDelegate);
  ~NRPrivateMessageDetailViewAdapter() override;

  std::uint32_t checkCount() const { return checkCount_; }
  void setCheckCount(std::uint32_t count) { checkCount_ = count; }
  // What the empty conversation says (a strings key): 还没有私信 unless the
  // page is loading or its load failed. Every placing of the empty view (a
  // turn too) says it.
  void setEmptyListTextKey(std::string key) { emptyListTextKey_ = std::move(key); }
  std::optional<std::string> partnerId() const;
  std::shared_ptr<NRDataPrivateMsgRecord> recordAtRow(long row);
  // The row showing the message of `shown` now (the same record, or the
  // service's copy of a delivered one); -1 when it left the conversation.
  long rowOfMessage(const std::shared_ptr<NRDataPrivateMsgRecord>& shown);
  // The messages of the conversation chosen for deletion, counted again
  // (chosen ones that left no longer count); the count is kept.
  std::uint32_t recountChecked();
  int rowCount();
  std::shared_ptr<NRMsgDetailedCellLayout> layoutForRow(long row);

  std::uint64_t answeredOperations() const override;
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void loadCacheDataWithTableView(NRBasePageView& page) override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void refreshLayoutCache() override;
  void willShowNullContentView(NRBasePageView& page, int orientation) override;
  void didSelectRowAtIndexPath(const pf::ui::IndexPath& indexPath, pf::ui::TableView& table) override;
  pf::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(pf::ui::TableView& table,
                                                                  const pf::ui::IndexPath& indexPath) override;
  using NRBasePageViewAdapter::didSelectRowAtIndexPath;
  using NRBasePageViewAdapter::loadImageByDisplayCell;

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) override { return true; }

 private:
  std::shared_ptr<NRDataPrivateMsgRecord> msgRecord_;
  std::weak_ptr<NRDeleteBtnRecordNum> delegate_;
  std::uint32_t checkCount_ = 0;
  std::string emptyListTextKey_ = "PrivateMessage_no_recive";
};

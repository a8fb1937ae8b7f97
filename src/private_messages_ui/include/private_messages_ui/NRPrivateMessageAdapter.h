#pragma once
// The data source of the conversation list: rows are the cached
// conversations of the conversation-list manager, newest first; each row is
// laid out once per newest message id. It asks the manager to load the
// cache, refresh and load more, and deletes a swiped conversation.
// Main thread only.

#include <memory>

#include "timeline_ui/NRBasePageViewAdapter.h"

class NRDataPrivateMsgRecord;
class NRPrivateMessageViewController;

class NRPrivateMessageAdapter : public NRBasePageViewAdapter {
 public:
  static constexpr int kPageSize = 20;
  static constexpr const char* kCellIdentifier = "NRPrivateMsgTableCell";

  static std::shared_ptr<NRPrivateMessageAdapter> initWithMsgType(
      std::uint8_t msgType, const std::shared_ptr<NRPrivateMessageViewController>& page);
  NRPrivateMessageAdapter(std::uint8_t msgType, const std::shared_ptr<NRPrivateMessageViewController>& page);
  ~NRPrivateMessageAdapter() override;

  int curDataSourMsgCnt() const { return curDataSourMsgCnt_; }
  std::shared_ptr<NRDataPrivateMsgRecord> recordAtRow(long row);
  // The row's layout from the cache, made and stored when missing.
  std::shared_ptr<NRMsgDetailedCellLayout> layoutForRecord(const std::shared_ptr<NRDataPrivateMsgRecord>& record);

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
  std::optional<std::string> itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(unsigned row) override;
  pf::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(pf::ui::TableView& table,
                                                                  const pf::ui::IndexPath& indexPath) override;
  using NRBasePageViewAdapter::didSelectRowAtIndexPath;
  using NRBasePageViewAdapter::loadImageByDisplayCell;

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override { return true; }
  bool supportsCommitEditing() const override { return true; }
  void commitEditingStyle(pf::ui::TableView& table, pf::ui::TableViewCellEditingStyle style,
                          const pf::ui::IndexPath& indexPath) override;

 private:
  std::weak_ptr<NRPrivateMessageViewController> page_;
  int curDataSourMsgCnt_ = 0;
  int lastCacheLoad_ = 0;
};

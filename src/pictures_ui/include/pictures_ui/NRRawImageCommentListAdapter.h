/*
 * Supplies a table with comment rows and answers the page around it: the table asks for the row
 * count and cells, the page for heights, images, refreshing and further loading. Both sides work
 * from the same message record, current width and pair of layout caches, so a change to any of
 * these affects cells and heights together.
 */
#pragma once
// The rows of the comment list beside the original picture: the message's
// comment thread without its first entry (the message itself), each laid
// out once per orientation (caches of 90 layouts by message id).

#include <memory>

#include "pf/core/Object.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageViewDelegate.h"

class NRDataMsgRecord;
class NRMsgCellLayoutCache;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class NRRawImageCommentListAdapter : public pf::core::Object,
                                     public pf::ui::TableViewDataSource,
                                     public NRBasePageViewDelegate {
 public:
  static constexpr int kPageSize = 10;
  static constexpr double kPortraitWidth = 714;
  static constexpr double kLandscapeWidth = 966;
  static constexpr const char* kCellIdentifier = "rawImageCommentListCell";

  NRRawImageCommentListAdapter(std::shared_ptr<NRDataMsgRecord> msg, std::weak_ptr<NRMsgItemViewProtocol> delegate);
  ~NRRawImageCommentListAdapter() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  // Swaps the pointer only: cached layouts and the width stay, and no table is told to reload.
  void setMsgRecord(std::shared_ptr<NRDataMsgRecord> msg) { msgRecord_ = std::move(msg); }
  // Only stores the number; it starts at 714, the portrait width, and setting 966 drops no cached
  // layout here.
  void setRawCommentCellWidth(float width) { rawCommentCellWidth_ = width; }
  float rawCommentCellWidth() const { return rawCommentCellWidth_; }
  // The layout of a row (cached, else made and stored).
  std::shared_ptr<NRMsgDetailedCellLayout> layoutForRow(unsigned row);

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  // A bit mask naming the two optional operations overridden below, refresh and load more; keep it
  // in step with those overrides.
  std::uint64_t answeredOperations() const override { return kRefreshData | kGetMoreData; }
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;

 private:
  int rowCount() const;
  std::shared_ptr<NRDataMsgRecord> entry(unsigned row) const;
  std::shared_ptr<NRMsgCellLayoutCache> cacheNow();

  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  float rawCommentCellWidth_ = 714;
  std::shared_ptr<NRMsgCellLayoutCache> portraitLayoutCache_, landscapeLayoutCache_;
  // Weak, so the adapter does not keep its delegate alive; lock it and test for null before use.
  std::weak_ptr<NRMsgItemViewProtocol> msgDelegate_;
};

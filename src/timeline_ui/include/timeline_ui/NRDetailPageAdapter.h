#pragma once
// The data source and page delegate of the message detail list: row 0 is
// the message (one NRMsgDetailCell, its layout kept in the shared layout
// cache), the other rows its comments (NRCommentCell, layouts in the
// adapter's own cache of 90). The adapter holds no list: the facade's
// comment list of the message has the message at entry 0 and the loaded
// comments after it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageViewDelegate.h"

class NRDataWQSmpInf;
class NRMsgCellLayoutCache;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class NRDetailPageAdapter : public pf::core::Object,
                            public pf::ui::TableViewDataSource,
                            public NRBasePageViewDelegate {
 public:
  using LayoutRef = std::shared_ptr<NRMsgDetailedCellLayout>;

  static constexpr const char* kCommentCellIdentifier = "NRDetailPageCommentCell";
  static constexpr unsigned kLayoutCacheCapacity = 90;
  static constexpr double kCellWidth = 480;
  static constexpr int kRefreshPageSize = 10;
  static constexpr int kMorePageSize = 30;
  // One text type for every comment row: heights, cells and rebuilds agree.
  static constexpr int kCommentTextType = 7;
  static constexpr int kMessageTextType = 3;

  static std::shared_ptr<NRDetailPageAdapter> initWithMsgDataRecord(
      const std::shared_ptr<NRDataMsgRecord>& record, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  NRDetailPageAdapter(std::shared_ptr<NRDataMsgRecord> record, const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  ~NRDetailPageAdapter() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  const std::shared_ptr<NRDataWQSmpInf>& wqSmpInf() const { return wqSmpInf_; }
  void setWqSmpInf(std::shared_ptr<NRDataWQSmpInf> info) { wqSmpInf_ = std::move(info); }
  // The words of the failure row in place of the generic ones (the message
  // no longer exists); nothing gives the generic ones back.
  void setRefreshFailText(std::optional<std::string> text) { refreshFailText_ = std::move(text); }
  const std::shared_ptr<NRMsgCellLayoutCache>& layoutCache() const { return layoutCache_; }
  bool layoutRenew() const { return layoutRenew_; }
  // The shared cache that keeps the message row's layout.
  std::shared_ptr<NRMsgCellLayoutCache> messageLayoutCache() const;
  // The message row's layout, made and stored when missing or made for
  // another record of the message.
  LayoutRef messageLayout();

  // ---- Page delegate ----
  std::uint64_t answeredOperations() const override;
  int getDataCountWithTableView(NRBasePageView& page) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  void loadCacheDataWithTableView(NRBasePageView& page) override {}
  void refreshDataWithTableView(NRBasePageView& page) override;
  void getMoreDataWithTableView(NRBasePageView& page) override;
  void refreshLayoutCache() override;
  void didSelectRowAtIndexPath(const pf::ui::IndexPath& indexPath, pf::ui::TableView& table) override;
  void didRotateFromInterfaceOrientation(int orientation, pf::ui::TableView& table) override;
  double heightForHeaderInSection(pf::ui::TableView& table, long section) override { return 0; }
  std::optional<std::string> getRefreshFailTextWithTableView(NRBasePageView& page) override {
    return refreshFailText_;
  }

  // ---- Table data source ----
  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForDetail(pf::ui::TableView& table);
  std::shared_ptr<pf::ui::TableViewCell> cellForComment(pf::ui::TableView& table, long row);

 private:
  int count() const;
  LayoutRef makeCommentLayout(const std::shared_ptr<NRDataMsgRecord>& record) const;
  // The shared cache's layout of the message when it was made for this
  // page's record; null otherwise.
  LayoutRef storedMessageLayout() const;

  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::weak_ptr<NRMsgItemViewProtocol> msgItemViewDelegate_;
  std::shared_ptr<NRMsgCellLayoutCache> layoutCache_;
  bool layoutRenew_ = false;
  std::shared_ptr<NRDataWQSmpInf> wqSmpInf_;
  std::optional<std::string> refreshFailText_;
};

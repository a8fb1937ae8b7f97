#pragma once
// The reposts and comments of the pager's message, beside the original
// picture: a list page fed ten entries at a time by the message's
// comment-list manager, a count line over the list, a spinner while the
// first page loads, a note when there is nothing and a retry button after a
// failure. It reports its total height so that the banner can size itself
// and posts "kNotificationKeyForRawImageContentCommentRefreshFinish" when a
// first page arrived or failed. Taps on people open their albums; links
// (http and https only) open the web panel.

#include <memory>

#include "logic/NRMsgCmtListProtocol.h"
#include "pf/ui/View.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::ui {
class ActivityIndicatorView;
class Button;
class Label;
}  // namespace pf::ui
class NRBasePageView;
class NRDataMsgRecord;
class NRRawImageCommentListAdapter;

class NRRawImageCommentListView : public pf::ui::View,
                                  public NRMessageDetailCommentListDelegate,
                                  public NRMsgItemViewProtocol {
 public:
  static constexpr const char* kRefreshFinishNotification = "kNotificationKeyForRawImageContentCommentRefreshFinish";
  static constexpr double kTotalLineHeight = 30;
  static constexpr double kNoDataHeight = 55;
  static constexpr long kCountLabelTag = 997;

  static std::shared_ptr<NRRawImageCommentListView> create(const pf::gfx::Rect& frame,
                                                           std::shared_ptr<NRDataMsgRecord> msg);
  explicit NRRawImageCommentListView(const pf::gfx::Rect& frame);  // use create
  ~NRRawImageCommentListView() override;

  void startLoadCommentListWithMsg(const std::shared_ptr<NRDataMsgRecord>& msg);
  void reloadCommentList();
  int getTotalCellCount() const;
  float getTotalCellHeight() const;
  void resetCommentListFrame(const pf::gfx::Rect& rect);
  void layoutRotationInterfaceOrientation();
  // Leaves the comment-list manager (the banner calls it when it goes away).
  void detach();
  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }

  // Comment-list manager.
  void messageDetailManagerDidLoadReplyList(bool hasMore) override;
  void messageDetailManagerDidRefreshReplyList(bool hasMore) override;
  void messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) override;
  void messageDetailManagerDidFailedLoadReplyList(std::int32_t code) override;

  // Taps.
  std::uint64_t answeredOperations() const override { return kUserClicked | kNickClicked | kUrlClicked | kItemSelected; }
  void userClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void urlClicked(const Record& record, const OptText& urlString) override;
  void itemSelected(const Record&) override {}

  // Parts (owners and tests).
  const std::shared_ptr<NRBasePageView>& commentListTableView() const { return table_; }
  const std::shared_ptr<NRRawImageCommentListAdapter>& adapter() const { return adapter_; }
  bool isLoadDataFinish() const { return isLoadDataFinish_; }
  const std::shared_ptr<pf::ui::View>& waitToRefreshView() const { return waitToRefreshView_; }
  const std::shared_ptr<pf::ui::View>& noDataView() const { return noDataView_; }
  const std::shared_ptr<pf::ui::Label>& noDataLabel() const { return noDataLabel_; }
  const std::shared_ptr<pf::ui::View>& reLoadCommentListView() const { return reLoadView_; }
  const std::shared_ptr<pf::ui::View>& commentTotalLabelView() const { return totalLine_; }

 private:
  void creatSubviews(const pf::gfx::Rect& frame);
  std::shared_ptr<pf::ui::View> makeCountLine(double width) const;
  void showWaitingView();
  void removeWaitingView();
  void loadNoDataView();
  void removeNoDataView();
  void creatReLoadCommentListView();
  void removeReLoadView();
  // The count line after a first page: the thread's total as stated.
  void refreshCount();
  std::shared_ptr<NRRawImageCommentListView> me();

  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<NRBasePageView> table_;
  std::shared_ptr<NRRawImageCommentListAdapter> adapter_;
  bool isLoadDataFinish_ = false;
  bool registered_ = false;
  std::shared_ptr<pf::ui::View> waitToRefreshView_;
  std::shared_ptr<pf::ui::View> noDataView_;
  std::shared_ptr<pf::ui::Label> noDataLabel_;
  std::shared_ptr<pf::ui::View> noDataTotalLine_;
  std::shared_ptr<pf::ui::View> reLoadView_;
  std::shared_ptr<pf::ui::View> totalLine_;
};

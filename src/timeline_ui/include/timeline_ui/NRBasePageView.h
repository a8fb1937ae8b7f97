#pragma once
// The one list page of every message and account list: a plain table
// decorated with a pull-to-refresh header, an automatic load-more footer, a
// finished or failed footer, an empty-list placeholder, a sliding result hint
// and the skin's tones. It holds no list data: counts, heights and cells come
// from its page delegate (NRBasePageViewDelegate, normally a page adapter,
// which is also the table's data source), refreshes and load-mores go to it,
// and the container that owns the page reports their end back
// (refreshDataFinish / getMoreDataFinish). Every internal step goes through
// the page's own virtual operations, so subclasses can replace them.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/ui/TableView.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
class Timer;
}  // namespace pf::core
class NRBasePageViewAdapter;
class NRBasePageViewDelegate;
class NRGetMoreTableViewCell;
class NRLoadFinishTableViewCell;
class NRLoadingDialog;
class NRNullContentView;
class NRPullRefreshHeaderView;

class NRBasePageView : public pf::ui::View, public pf::ui::TableViewDelegate {
 public:
  // Notifications the page posts.
  static constexpr const char* kContentOffsetNotification = "kNotificationBasePageViewContentOffset";
  static constexpr const char* kContentOffsetKey = "kUserInfoContentOffset";
  static constexpr const char* kBeginDraggingNotification = "kTimelineBeginDraggingNotification";
  static constexpr const char* kBeginDraggingKey = "kKeyOfTimelineBeginDraggingNotification";
  static constexpr const char* kDidEndDraggingNotification = "kNotificationBasePageViewDidEndDragging";
  static constexpr const char* kNeedZoomInKey = "kUserInfoIsNeedZoomIn";
  static constexpr const char* kDisappearSecondPageNotification = "kNotificationForDisappearSecondPageWhenPortrait";
  static constexpr const char* kZoomOutChannelNotification = "kNotificationForZoomOutChannel";
  // Notifications the page observes.
  static constexpr const char* kRightRemovedNotification = "kNotificationRightRemoved";
  static constexpr const char* kSettingSoundFinishedNotification = "kNotificationSettingSoundFinished";
  static constexpr const char* kFontSizeChangeNotification = "NotificationForFontSizeChange";

  static constexpr double kHeaderHeight = 78;
  static constexpr double kFooterHeight = 50;
  static constexpr double kHintWidth = 462;
  static constexpr double kSelectionGuard = 0.5;
  static constexpr double kHeaderResetDuration = 0.8;

  static std::shared_ptr<NRBasePageView> initWithFrame(const pf::gfx::Rect& frame, int groupType,
                                                       std::uint8_t msgType, int tipType);
  NRBasePageView(const pf::gfx::Rect& frame, int groupType, std::uint8_t msgType, int tipType);  // use initWithFrame
  ~NRBasePageView() override;

  // ---- Wiring ----
  int groupType() const { return groupType_; }
  std::uint8_t msgType() const { return msgType_; }
  int tipType() const { return tipType_; }
  std::shared_ptr<NRBasePageViewDelegate> nrDelegate() const { return nrDelegate_.lock(); }
  void setNrDelegate(const std::shared_ptr<NRBasePageViewDelegate>& delegate) { nrDelegate_ = delegate; }
  void setTableViewDataSource(const std::shared_ptr<pf::ui::TableViewDataSource>& dataSource);
  void setContainerView(const std::shared_ptr<pf::ui::View>& container) { containerView_ = container; }
  std::shared_ptr<pf::ui::View> containerView() const { return containerView_.lock(); }
  void setTableViewHeader(const std::shared_ptr<pf::ui::View>& header);
  std::shared_ptr<pf::ui::View> tableViewHeader() const;
  int headViewHeight() const { return headViewHeight_; }
  void setHeadViewHeight(int height);
  std::int64_t groupID() const { return groupID_; }
  void setGroupID(std::int64_t id) { groupID_ = id; }
  // Rows shown ahead of the list's items (the message a detail page lists
  // its comments under): a list that shows no more than these shows no items
  // yet, and says it is loading while its refresh runs.
  void setLeadingRowCount(int rows) { leadingRowCount_ = rows; }
  bool isRefresh() const { return isRefresh_; }
  void setIsRefresh(bool v) { isRefresh_ = v; }
  bool isHasMore() const { return isHasMore_; }
  void setIsHasMore(bool v) { isHasMore_ = v; }
  bool isGetMore() const { return isGetMore_; }
  bool haveData() const { return haveData_; }
  bool isRefreshFail() const { return isRefreshFail_; }
  bool isFirstRefrshFinished() const { return isFirstRefrshFinished_; }
  void setCaptureScrollFlag(bool v) { isCaptureScroll_ = v; }
  void setIsCaptureScrollForSearch(bool v) { isCaptureScrollForSearch_ = v; }
  void setIsCaptureScrollForTimeline(bool v) { isCaptureScrollForTimeline_ = v; }
  void setIsCaptureAllSrcoll(bool v) { isCaptureAllSrcoll_ = v; }
  bool isNeedsRefreshHint() const { return isNeedsRefreshHint_; }
  void setIsNeedsRefreshHint(bool v) { isNeedsRefreshHint_ = v; }

  // ---- Loading ----
  virtual void initLocalData();
  virtual void startRefresh();
  void startRefreshWithoutAnimation();
  // A refresh its delegate asked for before this list was made: the list
  // shows it under way (the pull header's 正在加载 in sight), asking nothing.
  void showRefreshUnderWay();
  // A list whose last refresh failed (加载失败, the service away) asks again,
  // unless a refresh or a next page is under way; true when it asked. The
  // list shown again (its page or tab shown, its tab tapped again, a turn)
  // calls it, so what failed loads without a pull.
  bool refreshIfLastLoadFailed();
  // The list shown again: the placeholder placed for the orientation as it
  // is now, and a refresh when the last one failed.
  void shownAgain();
  virtual void refreshDataFinish(bool hasMore, int errCode, int retCount, const pf::core::ObjectRef& context);
  virtual void getMoreDataFinish(bool hasMore, int errCode, int retCount, const pf::core::ObjectRef& context);
  void onRefreshFinish();
  void onRefreshFinishWithError();
  void onGetMoreFinish(bool hasMore);
  void resetToDefault();
  void updateFooterView();
  void updateFooterViewWithError(int errCode);
  void resetHeaderStatus();
  void showLoadingResultView(const std::string& text, int state);
  virtual void reloadData();

  // ---- Table access ----
  const std::shared_ptr<pf::ui::TableView>& timelineView() const { return timelineView_; }
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(const pf::ui::IndexPath& indexPath) const;
  std::optional<pf::ui::IndexPath> indexPathForSelectedRow() const;
  double heightForSection(long section) const;
  virtual void scrollViewToButtom(const pf::ui::IndexPath& indexPath);
  void setContentOffset(pf::gfx::Point offset, bool animated);
  pf::gfx::Point getContentOffset() const;
  void scrollWithOffset(double delta, bool animated = true);
  void setTableViewEditing(bool editing);
  bool getTableEditState() const;
  void switchMode();

  // ---- Selection ----
  bool canItemSeclected();
  bool canResponseSeclected();
  void deselectCurSeclectedRow();
  void setSeclectedRowByRowPath(const pf::ui::IndexPath& indexPath);
  // Reloads the rows; as every reload does, it selects again the message
  // selected before, wherever it now lies (nothing when it left).
  void reloadDataKeepingSelectedMessage(NRBasePageViewAdapter& adapter);
  void rightViewRemoved();

  // ---- Placeholder and rotation ----
  std::shared_ptr<NRNullContentView> getNullContentView();
  void setNullContentViewHintText(const std::string& text);
  void setNullContentViewFrame(const pf::gfx::Rect& frame);
  void willRotateToInterfaceOrientation(int orientation);
  void didRotateFromInterfaceOrientation(int orientation);
  void rotateNullContentView();

  // ---- Appearance ----
  void setTableViewBackgroundColor(pf::gfx::Color color);
  void setGetMoreCellBackgroundColor(pf::gfx::Color color);
  void setLoadFinishCellBackgroundColor(pf::gfx::Color color);
  void setGetMoreLabelColor(pf::gfx::Color color);
  void setLoadingLabelColor(pf::gfx::Color color);
  void setGetMoreCellTheme(int style);

  // ---- Parts (tests, subclasses) ----
  const std::shared_ptr<NRPullRefreshHeaderView>& refreshHeaderView() const { return refreshHeaderView_; }
  const std::shared_ptr<NRGetMoreTableViewCell>& getMoreCell() const { return getMoreCell_; }
  const std::shared_ptr<NRLoadFinishTableViewCell>& loadFinishCell() const { return loadFinishCell_; }
  const std::shared_ptr<NRLoadingDialog>& loadingDialog() const { return loadingDialog_; }
  // The offset at the start of the latest drag of any page view.
  static double dragStartOffset();

  // ---- Table and scroll delegate ----
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void willDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell,
                       const pf::ui::IndexPath& indexPath) override;
  std::optional<pf::ui::IndexPath> willSelectRowAtIndexPath(pf::ui::TableView& table,
                                                            const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& table, long section) override;
  pf::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(pf::ui::TableView& table,
                                                                  const pf::ui::IndexPath& indexPath) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) override;

  void layoutSubviews() override;

 protected:
  void commonInit();
  void setHeaderAndFooter();
  int dataCount();
  void bottomCheck(pf::ui::ScrollView& scrollView, bool fromScroll);
  void showRefreshHeader();
  // The empty-list placeholder placed for the orientation (a turn, a new
  // head height), asking nothing.
  void placeNullContentView(int orientation);
  // The row of the delegate's list that holds the message, if any.
  std::optional<pf::ui::IndexPath> rowOfMessage(NRBasePageViewDelegate& delegate, long section, std::int64_t msgId);
  // What a reload keeps selected: the delegate's open item, else the message
  // this page selected last, else (a row of no message) the selected place.
  struct SelectionToKeep {
    std::optional<std::string> itemId;
    std::optional<std::int64_t> msgId;
    std::optional<pf::ui::IndexPath> place;
  };
  SelectionToKeep selectionToKeep() const;
  bool rowHoldsKept(const SelectionToKeep& keep, const pf::ui::IndexPath& indexPath);
  void selectAgain(const SelectionToKeep& keep);
  // The message a row's cell shows (none for a row of no message or not in view).
  std::optional<std::int64_t> shownMessageId(const pf::ui::IndexPath& indexPath) const;
  // The message the delegate's list holds at a row (none when it tells none).
  std::optional<std::int64_t> listedMessageId(const pf::ui::IndexPath& indexPath) const;
  // The delegate's open item (none when it names none or keeps none).
  std::optional<std::string> openItemId() const;
  // Whether a tap on the row is a second tap on the open item's row.
  bool isOpenRow(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath);
  // A row coming into view is selected when it holds the open item, and not
  // when only its place was selected.
  void markRowOfOpenItem(pf::ui::TableView& table, pf::ui::TableViewCell& cell, const pf::ui::IndexPath& indexPath);
  // Reloads when a row in view shows another message than the list holds at
  // its place; true when it did.
  bool rowsFollowList();
  // Selects the open item's row, or nothing when it is not listed.
  void keepSelectionOnOpenItem();
  void showLoadFinish(const char* key);
  void updateFooterViewForRows();
  void showPlaceholderFooter(int orientation);
  void animationDidStop();
  void settingSoundFinished();
  void textFontSizeChanged();
  static int statusBarOrientation();

 private:
  int groupType_;
  std::uint8_t msgType_;
  std::int64_t groupID_ = 0;
  std::shared_ptr<pf::ui::TableView> timelineView_;
  int tipType_;
  std::shared_ptr<NRPullRefreshHeaderView> refreshHeaderView_;
  std::shared_ptr<NRGetMoreTableViewCell> getMoreCell_;
  std::shared_ptr<NRLoadFinishTableViewCell> loadFinishCell_;
  std::shared_ptr<NRNullContentView> nullContentView_;
  std::shared_ptr<NRLoadingDialog> loadingDialog_;
  std::weak_ptr<NRBasePageViewDelegate> nrDelegate_;
  bool haveData_ = false;
  bool isHasMore_ = false;
  bool isRefresh_ = false;
  bool isGetMore_ = false;
  bool isRefreshFail_ = false;
  bool isFirstRefrshFinished_ = false;
  bool isCaptureScroll_ = false;
  bool isCaptureScrollForTimeline_ = false;
  bool isCaptureScrollForSearch_ = false;
  bool topToneFlag_ = true;
  bool isNeedsRefreshHint_ = false;
  bool bIsSoundPlay_ = false;
  // Monotonic time of the last accepted selection; none until the first one.
  std::optional<double> lastSelectTime_;
  int headViewHeight_ = 0;
  int leadingRowCount_ = 0;
  std::weak_ptr<pf::ui::View> containerView_;
  bool isCaptureAllSrcoll_ = false;
  std::shared_ptr<pf::core::Timer> headerResetTimer_;
  // The message of the row this page selected last (a tap or a caller), for
  // a delegate that keeps no open item; none once it was let go.
  std::optional<std::int64_t> selectedMsgId_;
  // The size the rows were last laid out for.
  pf::gfx::Size laidOutSize_{};
};

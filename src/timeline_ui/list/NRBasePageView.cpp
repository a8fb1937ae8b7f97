/*
 * Runs one scrolling message list: it owns the table, the pull header, the footer rows and the
 * empty-list view, and asks a weakly held delegate for counts, heights and data. A load sets
 * isRefresh_ or isGetMore_, calls the delegate and ends when refreshDataFinish() or
 * getMoreDataFinish() is called, which clears the flag, reloads the rows and picks the footer.
 * Those end calls are required: a flag left set keeps startRefresh() from starting again. Scroll
 * events drive the header's state, the release that refreshes and the bottom check that asks for
 * more. Pages must come from initWithFrame(), since the set-up needs a shared pointer to the page.
 */
#include "timeline_ui/NRBasePageView.h"

#include <cmath>

#include "app_shell/NRLoadingDialog.h"
#include "app_shell/NRNullContentView.h"
#include "app_shell/YLSound.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/ui/Application.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableViewCell.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "settings_diagnostics/NRThemeManager.h"
#include "storage/NRUnityCacheManager.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRBasePageViewDelegate.h"
#include "timeline_ui/NRGetMoreTableViewCell.h"
#include "timeline_ui/NRLoadFinishTableViewCell.h"
#include "timeline_ui/NRPullRefreshHeaderView.h"

using pf::gfx::EdgeInsets;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::ui::IndexPath;
using Op = NRBasePageViewDelegate;

namespace {

// One value for the whole process, not one per page: it holds the offset at which the latest drag
// began, whichever list was dragged.
double& dragStart() {
  static double offset = 0;
  return offset;
}

using pf::core::localized;

// These are lookup keys passed through localized() before they are shown, so rewording one here
// also changes which table entry is found.
constexpr const char* kLoadFinishKey = "Load finish";
constexpr const char* kLoadFailKey = "Load fail";
constexpr const char* kNoNewDataKey = "没有新数据";

// The failure row of a failed refresh: the data source's words for it when it
// has them (a nearby list that could not locate), else the generic ones.
void showRefreshFailureRow(NRBasePageView& page, const std::shared_ptr<NRBasePageViewDelegate>& delegate,
                           const std::shared_ptr<NRLoadFinishTableViewCell>& cell,
                           const std::shared_ptr<pf::ui::TableView>& table) {
  // Only tip types 8 and 4 create this cell; for other lists a failure leaves the footer as it is.
  if (!cell) return;
  std::optional<std::string> text;
  if (delegate && delegate->answers(Op::kGetRefreshFailText)) text = delegate->getRefreshFailTextWithTableView(page);
  cell->setText(text ? *text : localized(kLoadFailKey));
  // The footer is set only when it differs, as setting it makes the table place it again.
  if (table->tableFooterView() != cell) table->setTableFooterView(cell);
}

}  // namespace

double NRBasePageView::dragStartOffset() { return dragStart(); }

int NRBasePageView::statusBarOrientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

std::shared_ptr<NRBasePageView> NRBasePageView::initWithFrame(const Rect& frame, int groupType, std::uint8_t msgType,
                                                              int tipType) {
  // Two steps are needed because commonInit() calls shared_from_this(), which works only once a
  // shared_ptr owns the page and so cannot be used in the constructor.
  auto page = std::make_shared<NRBasePageView>(frame, groupType, msgType, tipType);
  page->commonInit();
  return page;
}

NRBasePageView::NRBasePageView(const Rect& frame, int groupType, std::uint8_t msgType, int tipType)
    : pf::ui::View(frame), groupType_(groupType), msgType_(msgType), tipType_(tipType) {}

NRBasePageView::~NRBasePageView() {
  // The observers were registered under this same address, so one call removes them all.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (headerResetTimer_) headerResetTimer_->invalidate();
  // The table is shared and can outlive the page, for example while an animation closure holds it,
  // so it is cut loose from both of its callbacks here.
  if (timelineView_) {
    timelineView_->setDelegate(std::weak_ptr<pf::ui::TableViewDelegate>());
    timelineView_->setDataSource(std::weak_ptr<pf::ui::TableViewDataSource>());
  }
}

void NRBasePageView::commonInit() {
  const Rect f = frame();
  timelineView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, f.size.width, f.size.height),
                                                      pf::ui::TableViewStyle::Plain);
  timelineView_->setSeparatorColor(pf::gfx::Color::clear());
  auto self = std::static_pointer_cast<NRBasePageView>(shared_from_this());
  timelineView_->setDelegate(std::weak_ptr<pf::ui::TableViewDelegate>(self));
  addSubview(timelineView_);
  setHeaderAndFooter();
  setClipsToBounds(true);
  settingSoundFinished();
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* key = this;
  // The notification center keeps these closures. A strong pointer in them would keep the page
  // alive, and the destructor that removes them would then never run.
  std::weak_ptr<NRBasePageView> weak = self;
  center.addObserver(key, kRightRemovedNotification, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) page->rightViewRemoved();
  });
  center.addObserver(key, kSettingSoundFinishedNotification, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) page->settingSoundFinished();
  });
  center.addObserver(key, kFontSizeChangeNotification, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) page->textFontSizeChanged();
  });
  // An account's new face reached the cached messages (the user's own, saved
  // in the profile editor): the rows shown fetch the face again.
  center.addObserver(key, kNotificationForCachedAccountFaceChanged, [weak](const pf::core::Notification&) {
    if (auto page = weak.lock()) page->reloadData();
  });
  // Built up front because placeNullContentView() returns early while no such view exists.
  getNullContentView();
}

void NRBasePageView::setHeaderAndFooter() {
  const double width = frame().size.width;
  // Tip type 8 gets both the pull header and the footer cells, 2 only the header, 4 only the
  // footer cells, and other values neither. Later code tests the pointers rather than the type, so
  // each use of them has to allow for null.
  if (tipType_ == 8 || tipType_ == 2) {
    // The negative y puts the header just above the first row, out of sight until the list is
    // pulled down or its top inset is opened.
    refreshHeaderView_ = NRPullRefreshHeaderView::initWithFrame(Rect(0, -kHeaderHeight, width, kHeaderHeight));
    refreshHeaderView_->setBackgroundColor(pf::gfx::Color::clear());
    timelineView_->addSubview(refreshHeaderView_);
    refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Normal);
  }
  if (tipType_ == 8 || tipType_ == 4) {
    // The two footer cells are created together, so a list has both or neither. They take turns in
    // the table's single footer slot, which the empty-list view also uses.
    getMoreCell_ = NRGetMoreTableViewCell::initWithStyle(Rect(0, 0, width, kFooterHeight), "NRGetMoreCell");
    getMoreCell_->setIsRun(false);
    loadFinishCell_ = NRLoadFinishTableViewCell::initWithStyle(Rect(0, 0, width, kFooterHeight), "NRLoadFinishCell");
  }
}

void NRBasePageView::setTableViewDataSource(const std::shared_ptr<pf::ui::TableViewDataSource>& dataSource) {
  // The table takes a weak pointer, so whoever supplies the data source has to keep it alive.
  timelineView_->setDataSource(dataSource);
}

void NRBasePageView::setTableViewHeader(const std::shared_ptr<pf::ui::View>& header) {
  timelineView_->setTableHeaderView(header);
}

std::shared_ptr<pf::ui::View> NRBasePageView::tableViewHeader() const { return timelineView_->tableHeaderView(); }

void NRBasePageView::setHeadViewHeight(int height) {
  // The height matters to the empty-list view: the adapter subtracts it from the screen height
  // when it sizes that view, so a changed value places the view again.
  if (height == headViewHeight_) return;
  headViewHeight_ = height;
  if (nullContentView_) placeNullContentView(statusBarOrientation());
}

int NRBasePageView::dataCount() {
  auto delegate = nrDelegate_.lock();
  // A delegate that is gone counts as an empty list. The number is one of rows, so with the
  // adapter it includes the banner row.
  return delegate ? delegate->getDataCountWithTableView(*this) : 0;
}

// ---- Loading ----------------------------------------------------------------

void NRBasePageView::initLocalData() {
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kLoadCacheData)) delegate->loadCacheDataWithTableView(*this);
  // With nothing in the cache there is nothing to show, so the list goes straight to a refresh,
  // and the rows are reloaded when that ends.
  if (dataCount() < 1) {
    startRefresh();
    return;
  }
  delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kLoadCacheDataInitIsMore)) {
    isHasMore_ = delegate->loadCacheDataInitIsMore();
    // haveData_ follows the same answer, so a short cached list does not ask for more at the
    // bottom until a refresh has brought rows. With the adapter's home limit, 20 cached rows leave
    // both flags false and 30 set both.
    haveData_ = isHasMore_;
  }
  reloadData();
}

void NRBasePageView::startRefresh() {
  // One load at a time: a refresh is refused while another refresh or a load of older rows runs.
  if (isRefresh_ || isGetMore_) return;
  // Set before the delegate is asked. If the answer came within that call, setting it afterwards
  // would leave the flag on with no load running.
  isRefresh_ = true;
  showRefreshHeader();
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kRefreshData)) delegate->refreshDataWithTableView(*this);
}

// Shows a refresh that was begun elsewhere: the flag and header change as in startRefresh(), but
// the delegate is not asked for data. The refresh must still be ended through refreshDataFinish().
void NRBasePageView::showRefreshUnderWay() {
  if (isGetMore_) return;
  isRefresh_ = true;
  showRefreshHeader();
}

void NRBasePageView::showRefreshHeader() {
  timelineView_->setContentOffset(timelineView_->contentOffset(), false);
  if (refreshHeaderView_) {
    refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Loading);
    // The closure holds the table and not the page, so the animation can finish even if the page
    // goes away meanwhile.
    auto table = timelineView_;
    pf::ui::View::animateWithDuration(0.3, [table] {
      // Inset and offset move together: the inset opens a gap of the header's height above the
      // rows, and the offset scrolls the list so that the header fills it.
      table->setContentInset(EdgeInsets{kHeaderHeight, 0, 0, 0});
      table->setContentOffset(Point{table->contentOffset().x, -kHeaderHeight}, false);
    });
  } else if (getMoreCell_ && dataCount() <= leadingRowCount_) {
    // A list without a pull header that shows no item yet says it is loading
    // in its footer until the answer comes.
    getMoreCell_->setIsRun(true);
    if (timelineView_->tableFooterView() != getMoreCell_) timelineView_->setTableFooterView(getMoreCell_);
    // Leaves before the block below, which would take away the very footer just set.
    return;
  }
  // Both sides can be null. Without the first test, a list with neither footer nor footer cells
  // would match null with null and call through a null getMoreCell_.
  if (timelineView_->tableFooterView() && timelineView_->tableFooterView() == getMoreCell_) {
    getMoreCell_->setIsRun(false);
    timelineView_->setTableFooterView(nullptr);
  }
}

// Returns true only when it found a failed refresh and no load running, and so started a new one.
bool NRBasePageView::refreshIfLastLoadFailed() {
  if (!isRefreshFail_ || isRefresh_ || isGetMore_) return false;
  startRefresh();
  return true;
}

void NRBasePageView::shownAgain() {
  rotateNullContentView();
  refreshIfLastLoadFailed();
}

// For a release after a pull, where scrollViewDidEndDragging() has already put the header in its
// loading state and opened the inset. It keeps the same one-load rule as startRefresh().
void NRBasePageView::startRefreshWithoutAnimation() {
  if (isRefresh_ || isGetMore_) return;
  isRefresh_ = true;
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kRefreshData)) delegate->refreshDataWithTableView(*this);
}

void NRBasePageView::refreshDataFinish(bool hasMore, int errCode, int retCount, const pf::core::ObjectRef&) {
  // A failed refresh leaves the rows, isHasMore_ and haveData_ as they were; only the header and
  // footer tell of it.
  if (errCode != 0) {
    onRefreshFinishWithError();
    updateFooterViewWithError(errCode);
    return;
  }
  // The flags are cleared before the reload, because reloadData() looks at isRefresh_ and the
  // footer update at isRefreshFail_.
  onRefreshFinish();
  isHasMore_ = hasMore;
  reloadData();
  if (dataCount() > 0) haveData_ = true;
  if (isNeedsRefreshHint_) {
    // A negative count means the generic "no new data" words. Zero and above go to the delegate:
    // the adapter answers 0 with a text without a number and 5 with one that contains the 5. A
    // delegate that returns nothing shows no hint.
    if (retCount < 0) {
      showLoadingResultView(localized(kNoNewDataKey), NRLoadingDialog::kStateSuccess);
    } else {
      auto delegate = nrDelegate_.lock();
      if (delegate && delegate->answers(Op::kHintForRefreshFinish)) {
        if (auto hint = delegate->hintForRefreshFinish(retCount)) showLoadingResultView(*hint, NRLoadingDialog::kStateSuccess);
      }
    }
  }
  updateFooterView();
}

void NRBasePageView::getMoreDataFinish(bool hasMore, int errCode, int, const pf::core::ObjectRef&) {
  // Comes first, since updateFooterView() passes over its check for short lists while isGetMore_
  // is set. On failure the rows are not reloaded, and if hasMore is still true a later scroll to
  // the bottom asks again.
  onGetMoreFinish(hasMore);
  if (errCode == 0) {
    reloadData();
    updateFooterView();
  } else {
    updateFooterViewWithError(errCode);
  }
}

void NRBasePageView::onRefreshFinish() {
  isRefresh_ = false;
  isRefreshFail_ = false;
  // The footer's 正在加载 of a refresh goes with it; the rows decide the footer.
  if (getMoreCell_ && getMoreCell_->isRun() && !isGetMore_) {
    getMoreCell_->setIsRun(false);
    if (timelineView_->tableFooterView() == getMoreCell_) timelineView_->setTableFooterView(nullptr);
  }
  resetHeaderStatus();
}

void NRBasePageView::onRefreshFinishWithError() {
  isRefresh_ = false;
  // Set before resetHeaderStatus(), which would otherwise put the empty-list view over the failure
  // row when there are no rows.
  isRefreshFail_ = true;
  updateFooterViewWithError(-1);
  resetHeaderStatus();
}

void NRBasePageView::onGetMoreFinish(bool hasMore) {
  isHasMore_ = hasMore;
  isGetMore_ = false;
}

// Puts the load state back to that of a list that has not loaded. Because haveData_ is false,
// reaching the bottom asks for nothing until rows have come in again. isFirstRefrshFinished_ and
// the rows themselves are not touched.
void NRBasePageView::resetToDefault() {
  isRefresh_ = isGetMore_ = isCaptureScroll_ = haveData_ = isRefreshFail_ = isNeedsRefreshHint_ = false;
  isHasMore_ = true;
  topToneFlag_ = true;
  EdgeInsets inset = timelineView_->contentInset();
  inset.top = 0;
  timelineView_->setContentInset(inset);
  if (refreshHeaderView_) refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Normal);
  if (getMoreCell_) getMoreCell_->setIsRun(false);
  // For a list without footer cells this is null and simply clears the footer.
  timelineView_->setTableFooterView(getMoreCell_);
}

void NRBasePageView::showLoadFinish(const char* key) {
  if (!loadFinishCell_) return;
  loadFinishCell_->setText(localized(key));
  if (timelineView_->tableFooterView() != loadFinishCell_) timelineView_->setTableFooterView(loadFinishCell_);
}

void NRBasePageView::showPlaceholderFooter(int orientation) {
  auto delegate = nrDelegate_.lock();
  if (!delegate || !delegate->answers(Op::kWillShowNullContentView)) return;
  // The delegate sizes and words the view before it becomes the footer, so that the table places
  // it at its final size.
  delegate->willShowNullContentView(*this, orientation);
  timelineView_->setTableFooterView(getNullContentView());
}

void NRBasePageView::updateFooterView() {
  // The choice by rows and flags comes first, and the height check after it can replace the
  // result. In a view 700 high, rows 300 high end with the "all loaded" row even if isHasMore_ had
  // just put the get-more row there.
  updateFooterViewForRows();
  // Rows that all fit in the view: what the bottom check says for such a
  // list, at once (no scroll comes to run it): nothing more to load.
  if (dataCount() > 0 && !isRefreshFail_ && !isGetMore_ &&
      timelineView_->frame().size.height > timelineView_->contentSize().height) {
    showLoadFinish(kLoadFinishKey);
  }
}

void NRBasePageView::updateFooterViewForRows() {
  if (dataCount() < 1) {
    // Once a refresh has ended, the footer of an empty list belongs to resetHeaderStatus() and
    // animationDidStop(), which wait for the header to slide away before showing the empty-list
    // view.
    if (isFirstRefrshFinished_) return;
    auto delegate = nrDelegate_.lock();
    if (delegate && delegate->answers(Op::kWillShowNullContentView)) {
      showPlaceholderFooter(statusBarOrientation());
    } else {
      timelineView_->setTableFooterView(nullptr);
    }
    return;
  }
  if (isHasMore_) {
    if (!getMoreCell_) return;
    // The row is shown at rest. It starts running only when bottomCheck() finds the end of the
    // list in view and begins a load.
    getMoreCell_->setIsRun(false);
    if (timelineView_->tableFooterView() != getMoreCell_) timelineView_->setTableFooterView(getMoreCell_);
    return;
  }
  // With rows present and nothing more to load, a failed last refresh takes precedence over the
  // "all loaded" text.
  if (isRefreshFail_)
    showRefreshFailureRow(*this, nrDelegate_.lock(), loadFinishCell_, timelineView_);
  else
    showLoadFinish(kLoadFinishKey);
}

// The code's value is not used; each error shows the same kind of row. Clearing isGetMore_ lets a
// later bottom check try again.
void NRBasePageView::updateFooterViewWithError(int) {
  isGetMore_ = false;
  showRefreshFailureRow(*this, nrDelegate_.lock(), loadFinishCell_, timelineView_);
}

void NRBasePageView::resetHeaderStatus() {
  // Set after a failure as well as a success, since both ways of ending a refresh pass through
  // here. From now on bottomCheck() may show the empty-list view.
  isFirstRefrshFinished_ = true;
  if (refreshHeaderView_) {
    refreshHeaderView_->refreshLastUpdatedDate();
    auto table = timelineView_;
    pf::ui::View::animateWithDuration(kHeaderResetDuration, [table] {
      EdgeInsets inset = table->contentInset();
      inset.top = 0;
      table->setContentInset(inset);
      // The list slides back over the header (the inset alone leaves the
      // offset where the pull put it).
      if (!table->isDragging() && table->contentOffset().y < 0) {
        table->setContentOffset(Point{table->contentOffset().x, 0}, false);
      }
    });
    // The end of the 0.8-second reset.
    if (headerResetTimer_) headerResetTimer_->invalidate();
    std::weak_ptr<NRBasePageView> weak = std::static_pointer_cast<NRBasePageView>(shared_from_this());
    // Runs for as long as the animation, so the header returns to normal and the empty-list view
    // appears only when the slide is over. A refresh that ends sooner than that cancels the
    // earlier timer, and only the last one fires.
    headerResetTimer_ = pf::core::Timer::scheduled(kHeaderResetDuration, false, [weak](pf::core::Timer&) {
      if (auto page = weak.lock()) page->animationDidStop();
    });
    return;
  }
  // Without a pull header there is no slide to wait for, so the empty-list view can be shown at
  // once. A failed refresh keeps its failure row instead.
  auto delegate = nrDelegate_.lock();
  if (dataCount() <= 0 && !isRefreshFail_ && delegate && delegate->answers(Op::kWillShowNullContentView)) {
    showPlaceholderFooter(statusBarOrientation());
  }
}

void NRBasePageView::animationDidStop() {
  headerResetTimer_.reset();
  // The header keeps its loading look while it slides out and changes only here, when it is out of
  // view.
  if (refreshHeaderView_) refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Normal);
  auto delegate = nrDelegate_.lock();
  if (!delegate) return;
  // A refresh started since (another word searched) has not found the list empty yet.
  if (dataCount() <= 0 && !isRefreshFail_ && !isRefresh_ && delegate->answers(Op::kWillShowNullContentView)) {
    showPlaceholderFooter(statusBarOrientation());
  }
}

void NRBasePageView::showLoadingResultView(const std::string& text, int state) {
  const double x = (frame().size.width - kHintWidth) / 2;
  // The dialog is built at the first hint and reused; the title given here is replaced by
  // setTitle() before it is shown.
  if (!loadingDialog_) {
    loadingDialog_ = NRLoadingDialog::initWithFrame(Rect(x, -28, kHintWidth, 28), localized("str_data_load_success"),
                                                    NRLoadingDialog::kStateSuccess);
    addSubview(loadingDialog_);
  }
  bringSubviewToFront(loadingDialog_);
  loadingDialog_->setTitle(text, state);
  // It drops from y -28, just above the page where clipping hides it, to y 0 at the top edge.
  loadingDialog_->showDialogWithRect(Rect(x, -28, 480, 28), Rect(x, 0, 480, 28), 0.9, 0.6);
  if (state == NRLoadingDialog::kStateSuccess && bIsSoundPlay_) {
    YLSound::playToneWithPath(NRThemeManager::toneForSkinOfRefreshLoading());
  }
}

void NRBasePageView::reloadData() {
  // Taken before the table reloads, because afterwards the selection can no longer be read from
  // the old rows.
  const auto keep = selectionToKeep();
  timelineView_->reloadData();
  if (!keep.place) selectAgain(keep);
  // The empty-list view belongs to an empty list: rows that arrive other than
  // through a refresh (a message sent or posted here) take it away.
  if (nullContentView_ && timelineView_->tableFooterView() == nullContentView_ && dataCount() > 0) {
    timelineView_->setTableFooterView(nullptr);
  }
  // Nor does "all loaded" outlive the rows it spoke of: a list emptied while
  // its refresh runs (a search of another word) says nothing under the
  // loading header until the answer tells.
  if (loadFinishCell_ && isRefresh_ && timelineView_->tableFooterView() == loadFinishCell_ && dataCount() < 1) {
    timelineView_->setTableFooterView(nullptr);
  }
}

// ---- Table access -------------------------------------------------------------

std::shared_ptr<pf::ui::TableViewCell> NRBasePageView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
  return timelineView_ ? timelineView_->cellForRowAtIndexPath(indexPath) : nullptr;
}

std::optional<IndexPath> NRBasePageView::indexPathForSelectedRow() const {
  return timelineView_ ? timelineView_->indexPathForSelectedRow() : std::nullopt;
}

double NRBasePageView::heightForSection(long section) const { return timelineView_->rectForSection(section).size.height; }

void NRBasePageView::scrollViewToButtom(const IndexPath& indexPath) {
  // The reload comes first so that the path may name a row that was only just added to the list.
  reloadData();
  timelineView_->scrollToRowAtIndexPath(indexPath, pf::ui::TableViewScrollPosition::Bottom, true);
}

void NRBasePageView::setContentOffset(Point offset, bool animated) { timelineView_->setContentOffset(offset, animated); }

Point NRBasePageView::getContentOffset() const { return timelineView_->contentOffset(); }

void NRBasePageView::scrollWithOffset(double delta, bool animated) {
  const Point now = timelineView_->contentOffset();
  // A positive delta moves towards later rows: an offset of 100 with a delta of 40 becomes 140. No
  // limit is applied here, so the caller has to stay within the content.
  timelineView_->setContentOffset(Point{now.x, now.y + delta}, animated);
}

void NRBasePageView::setTableViewEditing(bool editing) { timelineView_->setEditing(editing, true); }

bool NRBasePageView::getTableEditState() const { return timelineView_->isEditing(); }

void NRBasePageView::switchMode() {
  // Set on each switch so that rows can still be selected while the table is in editing mode.
  timelineView_->setAllowsSelectionDuringEditing(true);
  timelineView_->setEditing(!timelineView_->isEditing(), true);
}

// ---- Placeholder and rotation ------------------------------------------------

std::shared_ptr<NRNullContentView> NRBasePageView::getNullContentView() {
  // Created on first use and then kept, so hint text and frame set early are still there when the
  // view is shown.
  if (!nullContentView_) {
    nullContentView_ = NRNullContentView::initWithFrame(frame());
    nullContentView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  }
  return nullContentView_;
}

void NRBasePageView::setNullContentViewHintText(const std::string& text) { getNullContentView()->setHintText(text); }

void NRBasePageView::setNullContentViewFrame(const Rect& frame) {
  auto view = getNullContentView();
  // The same rectangle goes to the view itself and to its own layout method; both are needed when
  // the size changes.
  view->setFrame(frame);
  view->setNullContentViewFrame(frame);
}

void NRBasePageView::willRotateToInterfaceOrientation(int orientation) {
  // A turn shows the list again.
  refreshIfLastLoadFailed();
  // The new orientation is passed on because the status bar may still report the old one before
  // the turn.
  placeNullContentView(orientation);
}

// Sizes and words the empty-list view for an orientation without bringing it up: the footer is set
// again only if this view is already the footer. It does nothing while the list has rows.
void NRBasePageView::placeNullContentView(int orientation) {
  auto delegate = nrDelegate_.lock();
  if (!delegate || !nullContentView_ || !delegate->answers(Op::kWillShowNullContentView)) return;
  if (delegate->getDataCountWithTableView(*this) > 0) return;
  delegate->willShowNullContentView(*this, orientation);
  // A footer is re-placed by the table when its size changed.
  if (timelineView_->tableFooterView() == nullContentView_) timelineView_->setTableFooterView(nullContentView_);
}

void NRBasePageView::didRotateFromInterfaceOrientation(int orientation) {
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kDidRotate)) delegate->didRotateFromInterfaceOrientation(orientation, *timelineView_);
}

void NRBasePageView::rotateNullContentView() {
  if (nullContentView_) placeNullContentView(statusBarOrientation());
}

// ---- Appearance -----------------------------------------------------------------

void NRBasePageView::setTableViewBackgroundColor(pf::gfx::Color color) { timelineView_->setBackgroundColor(color); }

void NRBasePageView::setGetMoreCellBackgroundColor(pf::gfx::Color color) {
  // This also recolours the table's separators, as does setLoadFinishCellBackgroundColor(), so the
  // later of the two calls decides the separator colour.
  timelineView_->setSeparatorColor(color);
  if (getMoreCell_) getMoreCell_->setBackgroundColor(color);
}

void NRBasePageView::setLoadFinishCellBackgroundColor(pf::gfx::Color color) {
  timelineView_->setSeparatorColor(color);
  if (loadFinishCell_) loadFinishCell_->setBackgroundColor(color);
}

void NRBasePageView::setGetMoreLabelColor(pf::gfx::Color color) {
  if (getMoreCell_) getMoreCell_->setLabelColor(color);
}

void NRBasePageView::setLoadingLabelColor(pf::gfx::Color color) {
  // Despite the method's name, this colours the "all loaded" and failure row; the get-more row has
  // setGetMoreLabelColor().
  if (loadFinishCell_) loadFinishCell_->setLabelColor(color);
}

void NRBasePageView::setGetMoreCellTheme(int style) {
  if (getMoreCell_) getMoreCell_->setThemeStyle(style);
}

// ---- Table and scroll delegate ----------------------------------------------------

std::optional<double> NRBasePageView::heightForRowAtIndexPath(pf::ui::TableView&, const IndexPath& indexPath) {
  auto delegate = nrDelegate_.lock();
  // The table can still ask about a row that the list has since lost. Such a row gets height 0,
  // and the delegate is never given an index beyond its count.
  if (!delegate || indexPath.row >= delegate->getDataCountWithTableView(*this)) return 0.0;
  return delegate->getCellHeightWithIndex(static_cast<unsigned>(indexPath.row));
}

void NRBasePageView::willDisplayCell(pf::ui::TableView& table, pf::ui::TableViewCell& cell, const IndexPath& indexPath) {
  auto delegate = nrDelegate_.lock();
  if (!delegate || indexPath.row >= delegate->getDataCountWithTableView(*this)) return;
  // Pictures are loaded when a row comes into view, not when its height is measured. A delegate
  // that answers kLoadImageWithTable gets the table and path, others only the row number.
  if (delegate->answers(Op::kLoadImageWithTable)) {
    delegate->loadImageByDisplayCell(table, cell, indexPath);
  } else {
    delegate->loadImageByDisplayCell(cell, static_cast<unsigned>(indexPath.row));
  }
  // Cells are reused, so the mark on a selected quoted message has to be put back when its row
  // scrolls into view again. This applies only if the delegate answers all three operations it
  // takes.
  if (auto* message = dynamic_cast<BaseTimelineCell*>(&cell);
      message && delegate->answers(Op::kItemAtIndexPath) && delegate->answers(Op::kRefMsgSelectedRecord) &&
      delegate->answers(Op::kDidSelectedRefMsg)) {
    auto record = delegate->itemAtIndexPath(indexPath);
    auto selected = delegate->refMsgSelectedRecord();
    // Both ids must match, the row's message and the one it quotes, since several rows can quote
    // the same message.
    if (record && selected && record->msgId() == selected->msgId() && record->refMsgRecord() &&
        selected->refMsgRecord() && record->refMsgRecord()->msgId() == selected->refMsgRecord()->msgId()) {
      delegate->didSelectedRefMsg(record, std::static_pointer_cast<BaseTimelineCell>(message->shared_from_this()));
    }
  }
  markRowOfOpenItem(table, cell, indexPath);
}

std::optional<double> NRBasePageView::heightForHeaderInSection(pf::ui::TableView& table, long section) {
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kHeightForHeader)) return delegate->heightForHeaderInSection(table, section);
  return 0.0;
}

std::shared_ptr<pf::ui::View> NRBasePageView::viewForHeaderInSection(pf::ui::TableView& table, long section) {
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kViewForHeader)) return delegate->viewForHeaderInSection(table, section);
  return nullptr;
}

pf::ui::TableViewCellEditingStyle NRBasePageView::editingStyleForRowAtIndexPath(pf::ui::TableView& table,
                                                                                const IndexPath& indexPath) {
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kEditingStyle)) return delegate->editingStyleForRowAtIndexPath(table, indexPath);
  // The style for delegates that do not choose one.
  return pf::ui::TableViewCellEditingStyle::Delete;
}

void NRBasePageView::scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  if (pf::ui::isPortrait(statusBarOrientation()) && isCaptureScroll_) center.post(kDisappearSecondPageNotification);
  if (isCaptureAllSrcoll_) center.post(kZoomOutChannelNotification);
  // Kept so that scrollViewDidEndDragging() can tell which way the list was moved.
  dragStart() = scrollView.contentOffset().y;
  pf::core::Value info;
  // The page is named in the notification only when it sits in a container; otherwise the info
  // stays an empty value.
  if (containerView_.lock()) {
    pf::core::Dictionary d;
    d[kBeginDraggingKey] = pf::core::Value(shared_from_this());
    info = pf::core::Value(std::move(d));
  }
  center.post(kBeginDraggingNotification, pf::core::Value(), info);
  // Skipped during a refresh, where it would replace the loading state. Within a short pull
  // scrollViewDidScroll() turns it back to Normal.
  if (!isRefresh_ && refreshHeaderView_) refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Pulling);
}

void NRBasePageView::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  if (scrollView.isDragging() && refreshHeaderView_) {
    // The fraction is dropped towards zero, so -77.9 counts as -77 and sets Normal, while -79.5
    // counts as -79 and sets Pulling. At -78 neither branch applies and the state stays, which
    // stops it flickering at the edge.
    const int y = static_cast<int>(std::trunc(scrollView.contentOffset().y));
    const auto state = refreshHeaderView_->state();
    if (state == NRPullRefreshHeaderView::State::Pulling && y >= -77 && y < 0) {
      refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Normal);
    } else if (state == NRPullRefreshHeaderView::State::Normal && y <= -79) {
      refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Pulling);
      // One tone per drag: the flag is cleared at the first crossing, even with sound off, and set
      // again when the finger lifts.
      if (topToneFlag_) {
        if (bIsSoundPlay_) YLSound::playToneWithPath(NRThemeManager::toneForSkinOfRefreshPulling());
        topToneFlag_ = false;
      }
    }
  }
  bottomCheck(scrollView, true);
}

void NRBasePageView::scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool) {
  const double y = scrollView.contentOffset().y;
  // Only a release beyond the header's full height refreshes; a shorter pull falls through to the
  // other branch.
  if (y < -kHeaderHeight && refreshHeaderView_) {
    refreshHeaderView_->setState(NRPullRefreshHeaderView::State::Loading);
    auto* scroll = &scrollView;
    // Holds the scroll view for as long as the closure exists, since the closure works through the
    // raw pointer.
    auto keep = scrollView.shared_from_this();
    pf::ui::View::animateWithDuration(0.3, [scroll, keep] {
      EdgeInsets inset = scroll->contentInset();
      inset.top = 60;
      scroll->setContentInset(inset);
    });
    startRefreshWithoutAnimation();
  } else if (!isRefresh_ && dataCount() > 0 && isCaptureScrollForSearch_) {
    pf::core::Dictionary d;
    // True when the offset grew during the drag, so the list moved towards later rows: from 100 to
    // 260 gives true, from 260 to 100 false.
    d[kNeedZoomInKey] = pf::core::Value(dragStart() < y);
    pf::core::NotificationCenter::defaultCenter().post(kDidEndDraggingNotification, pf::core::Value(),
                                                       pf::core::Value(std::move(d)));
  }
  topToneFlag_ = true;
  // Checked again on release, with false so that the offset notification is not posted a second
  // time for the same position.
  bottomCheck(scrollView, false);
}

// Decides what the end of the list shows and starts the load of older rows. It runs on each scroll
// event and at the end of each drag, so it has to be cheap and harmless to repeat.
void NRBasePageView::bottomCheck(pf::ui::ScrollView& scrollView, bool fromScroll) {
  const double y = scrollView.contentOffset().y;
  const double H = scrollView.contentSize().height;
  const double V = scrollView.frame().size.height;
  // The content is shorter than the view, so there is no bottom to scroll to and only the footer
  // is settled: failure first, then the empty list, then "all loaded". No load of more rows starts
  // from here.
  if (V > H) {
    if (isRefreshFail_) {
      showRefreshFailureRow(*this, nrDelegate_.lock(), loadFinishCell_, timelineView_);
    } else if (dataCount() < 1) {
      // An empty list whose refresh runs is not known to be empty yet.
      if (isFirstRefrshFinished_ && !isRefresh_) showPlaceholderFooter(statusBarOrientation());
    } else {
      showLoadFinish(kLoadFinishKey);
    }
    return;
  }
  if (fromScroll && isCaptureScrollForTimeline_) {
    // The page itself is the object, so a listener can tell the lists apart.
    pf::core::Dictionary d;
    d[kContentOffsetKey] = pf::core::Value(y);
    pf::core::NotificationCenter::defaultCenter().post(kContentOffsetNotification, pf::core::Value(shared_from_this()),
                                                       pf::core::Value(std::move(d)));
  }
  // The comparison is strict. With content 2000 high in a view of 700, an offset of 1300 just
  // touches the end and does nothing, while 1301 goes on to load.
  if (!haveData_ || !(y + V > H)) return;
  if (isGetMore_) return;
  if (isHasMore_ && !isRefresh_) {
    // Set before the delegate is asked, so that the many scroll events during the load stop at the
    // test above and do not ask again.
    isGetMore_ = true;
    if (getMoreCell_) {
      getMoreCell_->setIsRun(true);
      timelineView_->setTableFooterView(getMoreCell_);
    }
    auto delegate = nrDelegate_.lock();
    if (delegate && delegate->answers(Op::kGetMoreData) && tipType_ != 1) delegate->getMoreDataWithTableView(*this);
    return;
  }
  showLoadFinish(kLoadFinishKey);
}

// The setting is copied into a flag at set-up and whenever the notification comes, so scrolling
// does not read the configuration each time.
void NRBasePageView::settingSoundFinished() { bIsSoundPlay_ = NRConfig::getSettingDataParameter(2, false); }

void NRBasePageView::textFontSizeChanged() {
  auto delegate = nrDelegate_.lock();
  // The layouts are rebuilt before the reload, because the row heights the table then asks for
  // come from them.
  if (delegate && delegate->answers(Op::kRefreshLayoutCache)) delegate->refreshLayoutCache();
  reloadData();
}

void NRBasePageView::layoutSubviews() {
  // A layout pass may come before commonInit() has made the table.
  if (!timelineView_) return;
  // A new size (a turn) lays the rows out again where they stand: rows left
  // behind by a list that changed under them follow it first (before rows
  // coming into view take their places), and the selection stays on the
  // open item.
  const pf::gfx::Size size = bounds().size;
  if (size.width != laidOutSize_.width || size.height != laidOutSize_.height) {
    // Recorded before the rows are touched, so another pass at the same size does not repeat the
    // work.
    laidOutSize_ = size;
    if (!rowsFollowList()) keepSelectionOnOpenItem();
  }
  timelineView_->setFrame(bounds());
}

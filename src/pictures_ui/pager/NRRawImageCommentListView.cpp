/*
 * Shows the comments of a picture message under a count line, and covers or replaces the table
 * with a spinner, an empty notice or a retry button as loading goes on.
 * startLoadCommentListWithMsg() moves the facade registration to the message, resets the table and
 * starts a refresh. The outcome arrives in the messageDetailManager methods, which end the table's
 * refresh and choose the view to show. msgRecord_ and registered_ must change together, because
 * the facade adds and removes its delegates per message.
 */
#include "pictures_ui/NRRawImageCommentListView.h"

#include <cstdio>

#include "PagerSupport.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pictures_ui/NRRawImageCommentListAdapter.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

using nrfacade::facade;
const Color kGrey93 = NRUtils::colorWithRGB(0x5D5D5D);
constexpr unsigned kFlexibleSize = pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight;

// The list's footers keep a white cell behind their clear content; the
// list lies on the dark banner, so the whole footer is made clear.
void clearFooter(const std::shared_ptr<NRBasePageView>& table) {
  if (!table || !table->timelineView()) return;
  // The qualified call runs View's own setter and bypasses any override in the footer's class.
  if (auto footer = table->timelineView()->tableFooterView()) footer->pf::ui::View::setBackgroundColor(std::nullopt);
}

std::string countText(const std::shared_ptr<NRDataMsgRecord>& msg) {
  const std::string format = pictures_ui::localized("str_rawImage_rebroadcast_comment");
  const int count = msg ? msg->forwardTimes() : 0;
  // The wording holds one "%d"; anything else in it is shown as it is.
  const auto at = format.find("%d");
  if (at == std::string::npos) return format;
  // For "All %d posts" and a count of 12, at is 4 and the tail starts at 6, which gives "All 12
  // posts".
  return format.substr(0, at) + std::to_string(count) + format.substr(at + 2);
}

}  // namespace

NRRawImageCommentListView::NRRawImageCommentListView(const Rect& frame) : pf::ui::View(frame) {}

NRRawImageCommentListView::~NRRawImageCommentListView() = default;

// shared_from_this() needs a living shared owner, so neither the constructor nor the destructor
// may call this.
std::shared_ptr<NRRawImageCommentListView> NRRawImageCommentListView::me() {
  return std::static_pointer_cast<NRRawImageCommentListView>(shared_from_this());
}

// Registration and subviews wait until make_shared has returned, since both need a shared pointer
// to the view. The message is stored first because the adapter and the count line read it.
std::shared_ptr<NRRawImageCommentListView> NRRawImageCommentListView::create(const Rect& frame,
                                                                             std::shared_ptr<NRDataMsgRecord> msg) {
  auto view = std::make_shared<NRRawImageCommentListView>(frame);
  view->msgRecord_ = std::move(msg);
  view->setBackgroundColor(std::nullopt);
  if (view->msgRecord_) {
    facade()->msgCmtListManagerAddDelegate(view, view->msgRecord_);
    view->registered_ = true;
  }
  view->creatSubviews(frame);
  return view;
}

// Makes a new line on each call, because the table header and the empty notice each need their
// own. The tag on the label is how later count updates find it inside totalLine_.
std::shared_ptr<pf::ui::View> NRRawImageCommentListView::makeCountLine(double width) const {
  auto line = std::make_shared<pf::ui::View>(Rect(0, 0, width, kTotalLineHeight));
  line->setBackgroundColor(std::nullopt);
  auto icon = pf::gfx::imageNamed("pelto_tuge_icon_tips_plzb.png");
  auto iconView = std::make_shared<pf::ui::ImageView>(icon);
  iconView->setFrame(Rect(0, 9, 15, 18));
  line->addSubview(iconView);
  // The text starts 6 points after the 15-point icon and takes the rest: at a width of 300 it runs
  // from 21 to 300.
  auto label = std::make_shared<pf::ui::Label>(Rect(15 + 6, 5, width - 15 - 6, kTotalLineHeight));
  label->setFont(pf::gfx::Font::systemFont(14));
  label->setTextColor(NRUtils::colorWithRGB(0xB4B4B4));
  label->setBackgroundColor(std::nullopt);
  label->setTag(kCountLabelTag);
  label->setText(countText(msgRecord_));
  line->addSubview(label);
  return line;
}

void NRRawImageCommentListView::creatSubviews(const Rect& frame) {
  // The adapter keeps this view only weakly, so owning the adapter makes no cycle. It hands the
  // view to its cells as their delegate, which brings their clicks to the methods at the end.
  adapter_ = std::make_shared<NRRawImageCommentListAdapter>(msgRecord_, me());
  adapter_->setRawCommentCellWidth(float(frame.width()));
  table_ = NRBasePageView::initWithFrame(Rect(0, 0, frame.width(), frame.height()), 0, 255, 4);
  table_->setTableViewBackgroundColor(Color{0, 0, 0, 0});
  table_->setLoadFinishCellBackgroundColor(Color{0, 0, 0, 0});
  table_->setGetMoreLabelColor(kGrey93);
  table_->setLoadingLabelColor(kGrey93);
  table_->setGetMoreCellTheme(1);
  table_->setNrDelegate(adapter_);
  table_->setTableViewDataSource(adapter_);
  table_->setAutoresizingMask(kFlexibleSize);
  table_->setBackgroundColor(std::nullopt);
  addSubview(table_);
  totalLine_ = makeCountLine(bounds().width());
  table_->setTableViewHeader(totalLine_);
}

// Switches to another message or loads the current one again. A null message only scrolls the
// table to the top; the old message and its registration stay. reloadCommentList() passes
// msgRecord_ itself, so msg may refer to that member, which must not be cleared before the
// assignment below.
void NRRawImageCommentListView::startLoadCommentListWithMsg(const std::shared_ptr<NRDataMsgRecord>& msg) {
  if (table_) table_->setContentOffset(Point{0, 0}, false);
  if (!msg) return;
  auto self = me();
  // Must come before msgRecord_ changes, since the removal needs the old message. It also keeps a
  // reload of the same message from adding the view twice.
  if (registered_ && msgRecord_) facade()->msgCmtListManagerRemoveDelegate(self, msgRecord_);
  facade()->msgCmtListManagerAddDelegate(self, msg);
  registered_ = true;
  msgRecord_ = msg;
  if (!table_) return;
  adapter_->setMsgRecord(msg);
  table_->resetToDefault();
  // Until a load succeeds, getTotalCellHeight() answers with the fixed height instead of summing
  // rows.
  isLoadDataFinish_ = false;
  if (totalLine_)
    if (auto label = std::dynamic_pointer_cast<pf::ui::Label>(totalLine_->viewWithTag(kCountLabelTag)))
      label->setText(countText(msg));
  // removeNoDataView() shows the table and showWaitingView() hides it, so the spinner has to come
  // after the removals. It also has to be up before the refresh starts, so that a quick answer
  // finds it there to remove.
  removeNoDataView();
  removeReLoadView();
  showWaitingView();
  table_->startRefresh();
}

// A second call while the spinner is up reuses it and only fits it to the current bounds.
void NRRawImageCommentListView::showWaitingView() {
  if (!waitToRefreshView_) {
    waitToRefreshView_ = std::make_shared<pf::ui::View>(bounds());
    waitToRefreshView_->setAutoresizingMask(kFlexibleSize);
    waitToRefreshView_->setBackgroundColor(std::nullopt);
    auto spinner = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::White);
    spinner->setCenter(Point{bounds().width() / 2, bounds().height() / 2});
    spinner->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleRightMargin |
                                 pf::ui::kAutoresizingFlexibleTopMargin | pf::ui::kAutoresizingFlexibleBottomMargin);
    spinner->startAnimating();
    waitToRefreshView_->addSubview(spinner);
  }
  waitToRefreshView_->setFrame(bounds());
  addSubview(waitToRefreshView_);
  if (table_) table_->setHidden(true);
}

// Shows the table again as well. A caller that wants the empty notice or the retry button, both of
// which hide the table, must therefore call this first.
void NRRawImageCommentListView::removeWaitingView() {
  if (waitToRefreshView_) waitToRefreshView_->removeFromSuperview();
  waitToRefreshView_.reset();
  if (table_) table_->setHidden(false);
}

void NRRawImageCommentListView::loadNoDataView() {
  removeNoDataView();
  const double w = bounds().width();
  noDataView_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, kNoDataHeight));
  noDataView_->setBackgroundColor(std::nullopt);
  addSubview(noDataView_);
  noDataLabel_ = std::make_shared<pf::ui::Label>(Rect(0, 0, w, kNoDataHeight));
  noDataLabel_->setAutoresizingMask(kFlexibleSize);
  noDataLabel_->setFont(pf::gfx::Font::systemFont(15));
  noDataLabel_->setTextColor(kGrey93);
  noDataLabel_->setBackgroundColor(std::nullopt);
  noDataLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  // The list can be empty although the message has a count. Hiding the table also hides its
  // header, so the notice then gets a count line of its own and its text moves down to y = 40.
  if (msgRecord_ && msgRecord_->forwardTimes() != 0) {
    noDataLabel_->setText(pictures_ui::localized("Load finish"));
    noDataLabel_->setFrame(Rect(0, 40, w, 15));
    noDataTotalLine_ = makeCountLine(w);
    noDataView_->addSubview(noDataTotalLine_);
  } else {
    noDataLabel_->setText(pictures_ui::localized("str_rawImage_noComment"));
  }
  noDataView_->addSubview(noDataLabel_);
  if (table_) table_->setHidden(true);
}

// Shows the table even if no notice was up, so anything that should hide the table has to follow
// this call.
void NRRawImageCommentListView::removeNoDataView() {
  if (noDataLabel_) noDataLabel_->removeFromSuperview();
  if (noDataTotalLine_) noDataTotalLine_->removeFromSuperview();
  if (noDataView_) noDataView_->removeFromSuperview();
  noDataLabel_.reset();
  noDataTotalLine_.reset();
  noDataView_.reset();
  if (table_) table_->setHidden(false);
}

void NRRawImageCommentListView::creatReLoadCommentListView() {
  removeReLoadView();
  reLoadView_ = std::make_shared<pf::ui::View>(bounds());
  reLoadView_->setBackgroundColor(std::nullopt);
  auto button = std::make_shared<pf::ui::Button>(Rect(Point{}, bounds().size));
  button->setAutoresizingMask(kFlexibleSize);
  button->setTitle(pictures_ui::localized("str_rawImage_ReRefresh"), pf::ui::kControlStateNormal);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(15));
  button->setTitleColor(kGrey93, pf::ui::kControlStateNormal);
  // The button lives inside this view, so its handler holds the view weakly to avoid a cycle.
  std::weak_ptr<NRRawImageCommentListView> weak = me();
  button->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto view = weak.lock()) view->reloadCommentList();
      },
      pf::ui::kControlEventTouchUpInside);
  reLoadView_->addSubview(button);
  addSubview(reLoadView_);
  if (table_) table_->setHidden(true);
}

// Unlike the other two removals this leaves the table's hidden state alone; the caller decides
// what shows next.
void NRRawImageCommentListView::removeReLoadView() {
  if (reLoadView_) reLoadView_->removeFromSuperview();
  reLoadView_.reset();
}

void NRRawImageCommentListView::reloadCommentList() {
  // Keeps the view alive to the end of the call, even if a step below drops its last other owner.
  auto keep = me();
  removeReLoadView();
  if (table_) table_->setHidden(false);
  startLoadCommentListWithMsg(msgRecord_);
}

int NRRawImageCommentListView::getTotalCellCount() const {
  return adapter_ && table_ ? adapter_->getDataCountWithTableView(*table_) : 0;
}

// Sums the row heights without the count line: rows of 60, 45 and 80 give 185. An empty list or
// one not yet loaded gives kNoDataHeight. Every row is asked for its height, which may build
// layouts, so a long list makes this costly.
float NRRawImageCommentListView::getTotalCellHeight() const {
  const int count = getTotalCellCount();
  if (count == 0 || !isLoadDataFinish_) return float(kNoDataHeight);
  double total = 0;
  for (int i = 0; i < count; ++i) total += adapter_->getCellHeightWithIndex(unsigned(i));
  return float(total);
}

void NRRawImageCommentListView::resetCommentListFrame(const Rect& r) {
  setFrame(r);
  // The children use this view's own coordinates, so only the size carries over: a frame at (20,
  // 500) of 300 by 200 becomes (0, 0, 300, 200).
  const Rect inside(0, 0, r.width(), r.height());
  if (table_) table_->setFrame(inside);
  if (adapter_) adapter_->setRawCommentCellWidth(float(r.width()));
  if (reLoadView_) reLoadView_->setFrame(inside);
  if (noDataView_ && noDataLabel_)
    noDataLabel_->setFrame(msgRecord_ && msgRecord_->forwardTimes() >= 1 ? Rect(0, 40, r.width(), 15) : inside);
}

void NRRawImageCommentListView::layoutRotationInterfaceOrientation() {
  if (adapter_)
    adapter_->setRawCommentCellWidth(float(pictures_ui::isPortraitNow() ? NRRawImageCommentListAdapter::kPortraitWidth
                                                                        : NRRawImageCommentListAdapter::kLandscapeWidth));
  // The reload makes the table ask again for heights and cells, which the adapter now takes from
  // the cache of the new orientation.
  if (table_) table_->reloadData();
}

// Uses me(), so it must run while something still owns the view, not from the destructor. Clearing
// registered_ makes a second call harmless, and a later load registers the view again.
void NRRawImageCommentListView::detach() {
  if (registered_ && msgRecord_) facade()->msgCmtListManagerRemoveDelegate(me(), msgRecord_);
  registered_ = false;
}

void NRRawImageCommentListView::refreshCount() {
  if (!msgRecord_) return;
  // A first page states the thread's total, which the list keeps on the
  // message heading it (the same message, perhaps held by another page): the
  // message shown here takes it, so a comment just sent is counted.
  const auto list = facade()->msgCmtListManagerGetListWithMsgRecord(msgRecord_);
  // The ids must match so that the count of another message is not taken over; if both are the
  // same object there is nothing to copy.
  if (!list.empty() && list.front() && list.front() != msgRecord_ && list.front()->msgId() == msgRecord_->msgId())
    msgRecord_->setForwardTimes(list.front()->forwardTimes());
  if (totalLine_)
    if (auto label = std::dynamic_pointer_cast<pf::ui::Label>(totalLine_->viewWithTag(kCountLabelTag)))
      label->setText(countText(msgRecord_));
}

// The order matters: the count is updated first because loadNoDataView() reads it to choose its
// wording, and the spinner goes before the notice because its removal shows the table.
void NRRawImageCommentListView::messageDetailManagerDidRefreshReplyList(bool hasMore) {
  auto keep = me();
  refreshCount();
  if (table_) table_->refreshDataFinish(hasMore, 0, 0, nullptr);
  clearFooter(table_);
  removeWaitingView();
  if (getTotalCellCount() == 0)
    loadNoDataView();
  else
    removeNoDataView();
  // Set before the notification, so that an observer asking for getTotalCellHeight() gets the sum
  // of the rows.
  isLoadDataFinish_ = true;
  pf::core::NotificationCenter::defaultCenter().post(kRefreshFinishNotification);
}

// Leaves isLoadDataFinish_ as it was: after startLoadCommentListWithMsg() it is still false, so
// the height stays at kNoDataHeight. The retry button comes last because removeWaitingView() shows
// the table, which the button's view must hide again.
void NRRawImageCommentListView::messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) {
  auto keep = me();
  if (table_) table_->refreshDataFinish(true, code, 0, nullptr);
  pf::core::NotificationCenter::defaultCenter().post(kRefreshFinishNotification);
  if (table_) table_->reloadData();
  removeWaitingView();
  creatReLoadCommentListView();
}

// A further page only extends the table; the count line stays as it is and no notification is
// posted.
void NRRawImageCommentListView::messageDetailManagerDidLoadReplyList(bool hasMore) {
  isLoadDataFinish_ = true;
  if (table_) table_->getMoreDataFinish(hasMore, 0, 0, nullptr);
  clearFooter(table_);
}

void NRRawImageCommentListView::messageDetailManagerDidFailedLoadReplyList(std::int32_t code) {
  // A failure does not mean that the list has ended, so the table is told that more may follow.
  if (table_) table_->getMoreDataFinish(true, code, 0, nullptr);
  clearFooter(table_);
}

// This and nickClicked() go by the account id alone; the record and the name are ignored.
void NRRawImageCommentListView::userClicked(const Record&, const OptText& pelToId, const OptText&) {
  pictures_ui::openPhotoAlbum(pelToId);
}

void NRRawImageCommentListView::nickClicked(const Record&, const OptText& pelToId, const OptText&) {
  pictures_ui::openPhotoAlbum(pelToId);
}

void NRRawImageCommentListView::urlClicked(const Record&, const OptText& urlString) {
  pictures_ui::openWebLink(urlString);
}

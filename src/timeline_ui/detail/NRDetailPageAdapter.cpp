/*
 * Feeds the table of a message detail page: row 0 is the message itself and later rows are
 * comments from the logic service's list. That list is indexed by the table row directly, so
 * comment lookups start at entry 1. Heights and cells are both drawn from cached layouts,
 * whichever is asked for first creating them. The message's layout sits in a cache shared beyond
 * the page, the comments' layouts in one the adapter creates for itself. refreshLayoutCache()
 * rebuilds the comment layouts and flags the message row for renewal.
 */
#include "timeline_ui/NRDetailPageAdapter.h"

#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/NRCommentCell.h"
#include "timeline_ui/NRMsgDetailCell.h"

std::shared_ptr<NRDetailPageAdapter> NRDetailPageAdapter::initWithMsgDataRecord(
    const std::shared_ptr<NRDataMsgRecord>& record, const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  return std::make_shared<NRDetailPageAdapter>(record, delegate);
}

// The delegate is held weakly and locked at each use, so the adapter does not keep it alive.
NRDetailPageAdapter::NRDetailPageAdapter(std::shared_ptr<NRDataMsgRecord> record,
                                         const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : msgRecord_(std::move(record)),
      msgItemViewDelegate_(delegate),
      layoutCache_(NRMsgCellLayoutCache::initWithCapacity(kLayoutCacheCapacity)) {}

NRDetailPageAdapter::~NRDetailPageAdapter() = default;

std::uint64_t NRDetailPageAdapter::answeredOperations() const {
  // The bit for the fail text is present only while refreshFailText_ is set; the other bits are
  // constant.
  return kLoadCacheData | kRefreshData | kGetMoreData | kRefreshLayoutCache | kDidRotate | kHeightForHeader |
         kDidSelectRowWithTable | (refreshFailText_ ? std::uint64_t{kGetRefreshFailText} : std::uint64_t{0});
}

int NRDetailPageAdapter::count() const {
  if (!msgRecord_) return 0;
  return NRLogicService::shareService()->msgCmtListManagerListCountWithMsgRecord(msgRecord_);
}

int NRDetailPageAdapter::getDataCountWithTableView(NRBasePageView&) { return count(); }

long NRDetailPageAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return count(); }

// Group and plain pages use different caches, so a layout built with the micro group flag is not
// picked up by a page without a group.
std::shared_ptr<NRMsgCellLayoutCache> NRDetailPageAdapter::messageLayoutCache() const {
  return wqSmpInf_ ? NRMsgCellLayoutCache::sharedWqInstance() : NRMsgCellLayoutCache::sharedInstance();
}

NRDetailPageAdapter::LayoutRef NRDetailPageAdapter::storedMessageLayout() const {
  if (!msgRecord_) return nullptr;
  // The shared cache outlives the page: a layout stored for another record of
  // the same message (a list read again, another account's list in between)
  // shows that record's counts, which no longer follow this page's comments.
  auto layout = messageLayoutCache()->cellLayoutForMsgId(msgRecord_->msgId());
  return layout && layout->dataMsgRecord() == msgRecord_ ? layout : nullptr;
}

// Returns the stored layout or builds and stores one, so it is null only when the page has no
// record.
NRDetailPageAdapter::LayoutRef NRDetailPageAdapter::messageLayout() {
  if (!msgRecord_) return nullptr;
  auto cache = messageLayoutCache();
  if (auto layout = storedMessageLayout()) return layout;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(msgRecord_, kCellWidth, kMessageTextType);
  layout->setIsInMicroGroup(wqSmpInf_ != nullptr);
  layout->layoutMsgAndFooterWithWidth(kCellWidth);
  // This must follow the layout pass, since it compares a picture with the image rectangle, and
  // precede storing, so that the first height the table reads already allows for a picture in the
  // cache.
  NRMsgDetailCell::fitLayoutToStoredPictures(*layout);
  cache->setCellLayout(layout, msgRecord_->msgId());
  return layout;
}

NRDetailPageAdapter::LayoutRef NRDetailPageAdapter::makeCommentLayout(
    const std::shared_ptr<NRDataMsgRecord>& record) const {
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, kCommentTextType);
  layout->setIsInMicroGroup(wqSmpInf_ != nullptr);
  layout->layoutCommentCellWithWidth(kCellWidth);
  return layout;
}

double NRDetailPageAdapter::getCellHeightWithIndex(unsigned row) {
  if (!msgRecord_) return 0;
  if (row == 0) {
    if (auto layout = storedMessageLayout()) {
      // The time text and counts can change while the layout stays cached, so both are laid out
      // again before the height is read.
      layout->relayoutMsgShowTimeForDetailedContent();
      layout->relayoutDetailedMsgRefCountFrame();
      return layout->cellRect().size.height;
    }
    return messageLayout()->cellRect().size.height;
  }
  const NRMsgCmtList list = NRLogicService::shareService()->msgCmtListManagerGetListWithMsgRecord(msgRecord_);
  // The row comes from the table and may no longer exist in the list just fetched; such a row has
  // height 0.
  if (row >= list.size() || !list[row]) return 0;
  const auto& comment = list[row];
  if (auto layout = layoutCache_->cellLayoutForMsgId(comment->msgId())) {
    const double height = layout->cellRect().size.height;
    layout->relayoutMsgShowTime();
    return height;
  }
  // Far from the end of a long list only stored heights are read; a row whose
  // height was never stored is laid out (and stored) rather than shown as 0.
  if (list.size() > kLayoutCacheCapacity && row < list.size() - kLayoutCacheCapacity) {
    if (auto height = layoutCache_->cellHeightForMsgId(comment->msgId())) return *height;
  }
  // Storing the layout here lets cellForComment() reuse it for the same message id.
  auto layout = makeCommentLayout(comment);
  layoutCache_->setCellLayout(layout, comment->msgId());
  return layout->cellRect().size.height;
}

std::shared_ptr<pf::ui::TableViewCell> NRDetailPageAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                  const pf::ui::IndexPath& indexPath) {
  return indexPath.row == 0 ? cellForDetail(table) : cellForComment(table, indexPath.row);
}

std::shared_ptr<pf::ui::TableViewCell> NRDetailPageAdapter::cellForDetail(pf::ui::TableView& table) {
  auto layout = messageLayout();
  auto delegate = msgItemViewDelegate_.lock();
  // With no record there is nothing to lay out, so the table gets an empty default cell.
  if (!layout) return NRMsgDetailCell::initDefaultWithStyle(0, NRMsgDetailCell::kReuseIdentifier, delegate);
  if (auto cell = std::dynamic_pointer_cast<NRMsgDetailCell>(
          table.dequeueReusableCellWithIdentifier(NRMsgDetailCell::kReuseIdentifier))) {
    // A reused cell is rebuilt only if it asked for a relayout or refreshLayoutCache() ran; the
    // flag is cleared so one refresh causes one rebuild. Otherwise the cell just puts its pictures
    // back.
    if (cell->isNeedRelayout() || layoutRenew_) {
      layoutRenew_ = false;
      cell->resetWithlayout(layout);
    } else {
      cell->resetGifOrImage();
    }
    return cell;
  }
  return NRMsgDetailCell::initWithStyle(0, NRMsgDetailCell::kReuseIdentifier, layout, delegate);
}

std::shared_ptr<pf::ui::TableViewCell> NRDetailPageAdapter::cellForComment(pf::ui::TableView& table, long row) {
  auto delegate = msgItemViewDelegate_.lock();
  const NRMsgCmtList list = msgRecord_ ? NRLogicService::shareService()->msgCmtListManagerGetListWithMsgRecord(msgRecord_)
                                       : NRMsgCmtList{};
  // A negative row, a row past the end of the list or an empty entry still has to yield a cell, so
  // a default one is returned. The sign is tested before the cast, which would turn -1 into a huge
  // index.
  if (row < 0 || static_cast<std::size_t>(row) >= list.size() || !list[row]) {
    return BaseTimelineCell::initDefaultWithStyle<NRCommentCell>(0, kCommentCellIdentifier, delegate);
  }
  const auto& comment = list[row];
  if (wqSmpInf_) {
    // The group is stamped on the record before its layout and cell are made, because the comment
    // row reads the id and type from the record to choose its buttons and to fill the editor's
    // group.
    comment->setWqId(wqSmpInf_->wqId());
    comment->setWqType(wqSmpInf_->wqType());
  }
  auto layout = layoutCache_->cellLayoutForMsgId(comment->msgId());
  if (!layout) {
    layout = makeCommentLayout(comment);
    layoutCache_->setCellLayout(layout, comment->msgId());
  }
  if (auto cell = std::dynamic_pointer_cast<NRCommentCell>(table.dequeueReusableCellWithIdentifier(kCommentCellIdentifier))) {
    // A reused cell gets the new layout but no delegate here; only newly made cells are given one.
    cell->resetByCellLayout(layout);
    return cell;
  }
  return BaseTimelineCell::initWithStyle<NRCommentCell>(0, kCommentCellIdentifier, layout, delegate);
}

void NRDetailPageAdapter::refreshDataWithTableView(NRBasePageView&) {
  if (msgRecord_) NRLogicService::shareService()->msgCmtListManagerRefreshData(kRefreshPageSize, msgRecord_);
}

void NRDetailPageAdapter::getMoreDataWithTableView(NRBasePageView&) {
  if (msgRecord_) NRLogicService::shareService()->msgCmtListManagerLoadData(kMorePageSize, msgRecord_);
}

void NRDetailPageAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) {
  // The message row isn't a comment cell and has no face icon to load here.
  if (row == 0) return;
  if (auto comment = dynamic_cast<NRCommentCell*>(&cell)) comment->loadFaceIcon();
}

void NRDetailPageAdapter::didSelectRowAtIndexPath(const pf::ui::IndexPath& indexPath, pf::ui::TableView& table) {
  // Only comments have a command sheet; selecting the message itself does nothing.
  if (indexPath.row == 0) return;
  if (auto cell = std::dynamic_pointer_cast<NRCommentCell>(table.cellForRowAtIndexPath(indexPath))) {
    cell->popUpCommandList();
  }
}

void NRDetailPageAdapter::didRotateFromInterfaceOrientation(int, pf::ui::TableView& table) {
  auto selected = table.indexPathForSelectedRow();
  if (!selected) return;
  auto cell = std::dynamic_pointer_cast<NRCommentCell>(table.cellForRowAtIndexPath(*selected));
  // An open sheet was anchored to the row's old position. popUpCommandList() closes it and shows a
  // new one at the current anchor.
  if (cell && cell->shouldActionSheetDisplayed()) cell->popUpCommandList();
}

void NRDetailPageAdapter::refreshLayoutCache() {
  // The message's own layout isn't rebuilt in the loop below; this flag makes cellForDetail()
  // reset a reused cell instead.
  layoutRenew_ = true;
  for (const auto& old : layoutCache_->layoutEnumerator()) {
    auto record = old ? old->dataMsgRecord() : nullptr;
    if (!record) continue;
    // The new layout is stored under the same message id, so it takes the old one's place.
    layoutCache_->setCellLayout(makeCommentLayout(record), record->msgId());
  }
}

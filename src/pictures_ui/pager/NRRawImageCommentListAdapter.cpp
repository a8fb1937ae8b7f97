/*
 * Feeds the comment table from the thread list that the facade keeps for the message. Entry 0 of
 * that list is the message itself, so row n shows entry n + 1. Row layouts are cached by message
 * id, in one cache per orientation because the row width differs between the two. Heights and
 * cells both go through layoutForRow(), so they agree on the layout used.
 */
#include "pictures_ui/NRRawImageCommentListAdapter.h"

#include "PagerSupport.h"
#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "pictures_ui/NRRawImageCommentCell.h"
#include "richtext/NRMsgCellLayoutCache.h"

namespace {

using nrfacade::facade;

}  // namespace

NRRawImageCommentListAdapter::NRRawImageCommentListAdapter(std::shared_ptr<NRDataMsgRecord> msg,
                                                           std::weak_ptr<NRMsgItemViewProtocol> delegate)
    : msgRecord_(std::move(msg)),
      portraitLayoutCache_(NRMsgCellLayoutCache::initWithCapacity(90)),
      landscapeLayoutCache_(NRMsgCellLayoutCache::initWithCapacity(90)),
      msgDelegate_(std::move(delegate)) {}

NRRawImageCommentListAdapter::~NRRawImageCommentListAdapter() = default;

// A list of 5 entries gives 4 rows. The floor at 0 covers an empty list, which would otherwise
// give -1.
int NRRawImageCommentListAdapter::rowCount() const {
  if (!msgRecord_) return 0;
  return std::max(0, facade()->msgCmtListManagerListCountWithMsgRecord(msgRecord_) - 1);
}

std::shared_ptr<NRDataMsgRecord> NRRawImageCommentListAdapter::entry(unsigned row) const {
  if (!msgRecord_) return nullptr;
  const auto list = facade()->msgCmtListManagerGetListWithMsgRecord(msgRecord_);
  return row + 1 < list.size() ? list[row + 1] : nullptr;
}

// Sets the width together with the choice of cache, whatever width was set before, so a layout
// never lands in the cache of the other orientation. Call it before reading rawCommentCellWidth_.
std::shared_ptr<NRMsgCellLayoutCache> NRRawImageCommentListAdapter::cacheNow() {
  const bool portrait = pictures_ui::isPortraitNow();
  rawCommentCellWidth_ = float(portrait ? kPortraitWidth : kLandscapeWidth);
  return portrait ? portraitLayoutCache_ : landscapeLayoutCache_;
}

std::shared_ptr<NRMsgDetailedCellLayout> NRRawImageCommentListAdapter::layoutForRow(unsigned row) {
  auto record = entry(row);
  if (!record) return nullptr;
  auto cache = cacheNow();
  if (auto cached = cache->cellLayoutForMsgId(record->msgId())) {
    cached->relayoutMsgShowTime();
    return cached;
  }
  auto layout = NRPictureMsgLayout::initWithMsgRecord(record, rawCommentCellWidth_, 11);
  layout->layoutRawImageCommentMsgWithWidth(rawCommentCellWidth_);
  cache->setCellLayout(layout, record->msgId());
  return layout;
}

// Avoids building a layout only to learn its height. Rows further than 90 entries from the end may
// use the remembered height: with 200 entries these are rows 0 to 109. A missing or zero height
// falls through to a full layout.
double NRRawImageCommentListAdapter::getCellHeightWithIndex(unsigned row) {
  auto record = entry(row);
  if (!record) return 0;
  auto cache = cacheNow();
  if (!cache->cellLayoutForMsgId(record->msgId())) {
    const int count = facade()->msgCmtListManagerListCountWithMsgRecord(msgRecord_);
    if (count > 90 && int(row) < count - 90) {
      if (const auto h = cache->cellHeightForMsgId(record->msgId()); h && *h != 0) return *h;
    }
  }
  auto layout = layoutForRow(row);
  return layout ? layout->cellRect().height() : 0;
}

long NRRawImageCommentListAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return rowCount(); }

int NRRawImageCommentListAdapter::getDataCountWithTableView(NRBasePageView&) { return rowCount(); }

std::shared_ptr<pf::ui::TableViewCell> NRRawImageCommentListAdapter::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  // Negative rows are stopped before the cast: as unsigned, -1 would wrap to entry 0 and fetch the
  // message itself.
  auto layout = indexPath.row >= 0 ? layoutForRow(unsigned(indexPath.row)) : nullptr;
  auto delegate = msgDelegate_.lock();
  if (!layout) return BaseTimelineCell::initDefaultWithStyle<NRRawImageCommentCell>(0, kCellIdentifier, delegate);
  if (auto pooled = std::dynamic_pointer_cast<NRRawImageCommentCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
    pooled->resetByCellLayout(layout);
    return pooled;
  }
  return BaseTimelineCell::initWithStyle<NRRawImageCommentCell>(0, kCellIdentifier, layout, delegate);
}

void NRRawImageCommentListAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  if (auto* row = dynamic_cast<NRRawImageCommentCell*>(&cell)) row->loadFaceIcon();
}

void NRRawImageCommentListAdapter::refreshDataWithTableView(NRBasePageView&) {
  if (msgRecord_) facade()->msgCmtListManagerLoadData(kPageSize, msgRecord_);
}

void NRRawImageCommentListAdapter::getMoreDataWithTableView(NRBasePageView&) {
  if (msgRecord_) facade()->msgCmtListManagerLoadData(kPageSize, msgRecord_);
}

/*
 * Feeds a page and its table from the logic facade: row counts, records, heights, cells and the
 * calls that load data. An optional banner takes row 0 and shifts the records down by one, so rows
 * are turned into record indexes by recordIndexOfRow(). Layouts are cached by message id and
 * shared between measuring a row and building its cell. The adapter also remembers the selected
 * item and the highlighted quoted message, and reports taps to a weakly held message delegate.
 */
#include "timeline_ui/NRBasePageViewAdapter.h"

#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/PrimaryTimelineCell.h"

using pf::gfx::Rect;
using pf::ui::IndexPath;

namespace {

std::string localizedInBasePageViewAdapter(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

using nrfacade::facade;

}  // namespace

std::shared_ptr<NRBasePageViewAdapter> NRBasePageViewAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  return std::make_shared<NRBasePageViewAdapter>(msgType, delegate);
}

NRBasePageViewAdapter::NRBasePageViewAdapter(std::uint8_t msgType,
                                             const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : msgType_(msgType), msgDelegate_(delegate),
      layoutCache_(NRMsgCellLayoutCache::initWithCapacity(kLayoutCacheCapacity)) {
  // msgTypeParam_ and hostId_ go into each facade call that counts, reads or loads records, so
  // together they decide which list this adapter shows.
  msgTypeParam_.timeLineType = msgType;
}

NRBasePageViewAdapter::~NRBasePageViewAdapter() = default;

// The optional operations the page may call, as a set of bits; an operation added to this class
// needs its bit here as well. kLoadImageWithTable is not among them, so willDisplayCell() uses the
// overload that takes a row number.
std::uint64_t NRBasePageViewAdapter::answeredOperations() const {
  return kLoadCacheData | kLoadCacheDataInitIsMore | kRefreshData | kGetMoreData | kHintForRefreshFinish |
         kWillShowNullContentView | kRefreshLayoutCache | kItemIdAtIndexPath | kItemAtIndexPath | kSelectedItemId |
         kClearSelectedItemId | kRefMsgSelectedRecord | kClearSelectedRefMsgRecord | kDidSelectedRefMsg |
         kDidSelectRow | kDidDeselectRow | kCanResponseSeclected;
}

// ---- Facade -------------------------------------------------------------------

int NRBasePageViewAdapter::getDataCountFromCore() { return facade()->getCountV2(msgTypeParam_, hostId_); }

// Takes a record index, not a table row, so the banner must already be subtracted. The result can
// be null, and callers check it.
std::shared_ptr<NRDataMsgRecord> NRBasePageViewAdapter::getDataMsgRecordByIndex(unsigned index) {
  return facade()->getDataMsgRecordByIndexV2(static_cast<std::int32_t>(index), msgTypeParam_, hostId_);
}

bool NRBasePageViewAdapter::isNeedShowPushbunner() {
  // The banner belongs only to the list whose three type values are all 0; for others the facade
  // is not even asked.
  return msgTypeParam_.timeLineType == 0 && msgTypeParam_.msgContentType == 0 && msgTypeParam_.msgSubType == 0 &&
         facade()->commonBannerIsNeedShow();
}

void NRBasePageViewAdapter::bannerClicked() {
  auto delegate = msgDelegate_.lock();
  if (delegate && delegate->answers(NRMsgItemViewProtocol::kPushbunnerClicked)) delegate->PushbunnerClicked();
}

void NRBasePageViewAdapter::bannerRemoveClicked() {
  auto delegate = msgDelegate_.lock();
  if (delegate && delegate->answers(NRMsgItemViewProtocol::kPushbunnerRemoved)) delegate->PushbunnerRemoved();
}

void NRBasePageViewAdapter::closeWebViewIfExist() {
  pf::core::NotificationCenter::defaultCenter().post(kCloseWebViewNotification);
}

std::shared_ptr<NRMsgDetailedCellLayout> NRBasePageViewAdapter::buildLayout(
    const std::shared_ptr<NRDataMsgRecord>& record) {
  // A null record gives a null layout, which callers have to allow for.
  if (!record) return nullptr;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
  // The content type chooses the layout: 16 adds audio information, 4 uses larger pictures and the
  // channel layout, the rest the plain one. Each flag is set before the layout method runs, so
  // that the measuring takes it into account.
  switch (msgTypeParam_.msgContentType) {
    case 16:
      layout->setIsShowAudioInfo(true);
      layout->layoutPrimaryPageCellWithWidth(kCellWidth);
      break;
    case 4:
      layout->setIsShowLaragerImage(true);
      layout->layoutChannelCellWithWidth(kCellWidth);
      break;
    default:
      layout->layoutPrimaryPageCellWithWidth(kCellWidth);
      break;
  }
  return layout;
}

// Turns a table row into a record index, or nothing for the banner and for rows outside the list.
// With a banner and 20 records, row 0 gives nothing, row 1 gives 0, row 20 gives 19 and row 21
// nothing. The caller passes the banner state it has already read, so its own test of row 0 and
// the shift here agree.
std::optional<unsigned> NRBasePageViewAdapter::recordIndexOfRow(long row, bool banner) {
  if (banner) {
    if (row == 0) return std::nullopt;
    --row;
  }
  if (row < 0 || row >= getDataCountFromCore()) return std::nullopt;
  return static_cast<unsigned>(row);
}

// ---- Page delegate ---------------------------------------------------------------

int NRBasePageViewAdapter::getDataCountWithTableView(NRBasePageView&) {
  // Must stay the same sum as in numberOfRowsInSection(), or the page and its table would disagree
  // about which rows exist.
  return getDataCountFromCore() + (isNeedShowPushbunner() ? 1 : 0);
}

double NRBasePageViewAdapter::getCellHeightWithIndex(unsigned row) {
  const bool banner = isNeedShowPushbunner();
  if (banner && row == 0) return kBannerRowHeight;
  const auto index = recordIndexOfRow(row, banner);
  if (!index) return 0;
  auto record = getDataMsgRecordByIndex(*index);
  if (!record) return 0;
  // Put on the record before a layout is looked up or built, just as cellForRowAtIndexPath() does.
  record->setMsgType(msgType_);
  if (auto layout = currentLayoutFor(record)) {
    // A cached layout is kept, but its displayed time is laid out again before the height is read.
    layout->relayoutMsgShowTime();
    return layout->cellRect().size.height;
  }
  const int count = getDataCountFromCore();
  // With 200 records, indexes 0 to 109 use the remembered height and 110 to 199 get a full layout.
  // The limit of 91 is the first count at which an index, 0, can lie before the last 90.
  if (count >= 91 && static_cast<int>(*index) < count - 90) {
    // Rows far above the last 90 take their remembered height; a row never
    // laid out is laid out now (and its height kept), never taken as 0.
    return layoutCache_->cellHeightForMsgId(record->msgId(), [this, record] { return buildLayout(record); });
  }
  auto layout = buildLayout(record);
  // Stored so that cellForRowAtIndexPath() finds the layout and does not build it a second time.
  layoutCache_->setCellLayout(layout, record->msgId());
  return layout ? layout->cellRect().size.height : 0;
}

void NRBasePageViewAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) {
  // The banner cell has its picture set when it is supplied, so there is nothing to load for it
  // here.
  if (isNeedShowPushbunner() && row == 0) return;
  auto* message = dynamic_cast<BaseTimelineCell*>(&cell);
  if (!message) return;
  message->loadFaceIcon();
  message->loadImageThumbnail();
  message->loadVideoThumbnail();
}

void NRBasePageViewAdapter::loadCacheDataWithTableView(NRBasePageView&) {
  facade()->loadCacheData(kPageSize, msgTypeParam_, hostId_, nullptr);
}

bool NRBasePageViewAdapter::loadCacheDataInitIsMore() {
  // A cache with at least 30 rows, or 10 in the at-me list, is taken to have more behind it; 29 or
  // 9 is not.
  return getDataCountFromCore() > (isAtMeList() ? 9 : 29);
}

void NRBasePageViewAdapter::refreshDataWithTableView(NRBasePageView&) {
  facade()->refreshDataV2(kPageSize, msgTypeParam_, hostId_, nullptr);
}

void NRBasePageViewAdapter::getMoreDataWithTableView(NRBasePageView&) {
  facade()->getMoreDataV2(kPageSize, msgTypeParam_, hostId_, nullptr);
}

std::optional<std::string> NRBasePageViewAdapter::hintForRefreshFinish(int count) {
  const char* none = isAtMeList() ? "str_get_data_ok_atme" : "str_get_data_ok_home";
  const char* some = isAtMeList() ? "str_get_data_ok_atme_num" : "str_get_data_ok_home_num";
  // Zero or fewer new messages use the text without a number; a count of 5 goes on to the numbered
  // text.
  if (count < 1) return localizedInBasePageViewAdapter(none);
  // The table's text is a format of our own with one %@ for the number.
  return pf::core::formatString(localizedInBasePageViewAdapter(some), {pf::core::Value(static_cast<std::int64_t>(count))});
}

void NRBasePageViewAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The space left below the list's head: with a head of 44, 960 in portrait and 704 in landscape.
  const double height = (pf::ui::isPortrait(orientation) ? 1004 : 748) - page.headViewHeight();
  page.setNullContentViewFrame(Rect(0, 0, page.frame().size.width, height));
  page.setNullContentViewHintText(localizedInBasePageViewAdapter(isAtMeList() ? "str_null_data_error_atme" : "str_null_data_error_msg"));
}

void NRBasePageViewAdapter::refreshLayoutCache() {
  for (const auto& old : layoutCache_->layoutEnumerator()) {
    // Each layout is rebuilt from the record it was made from, so currentLayoutFor() still accepts
    // the new one for that record.
    auto record = old ? old->dataMsgRecord() : nullptr;
    if (!record) continue;
    layoutCache_->setCellLayout(buildLayout(record), record->msgId());
  }
}

// The layouts are kept by message id, but a list may hold another record of
// a message than the one its row was laid out from (the user's post put on
// top, then the service's record of it from a refresh; a refresh that brings
// a message's new comment count): a layout of another record is not the row's.
std::shared_ptr<NRMsgDetailedCellLayout> NRBasePageViewAdapter::currentLayoutFor(
    const std::shared_ptr<NRDataMsgRecord>& record) {
  auto layout = layoutCache_->cellLayoutForMsgId(record->msgId());
  // Compares the record objects, not their ids: another record with the same id counts as a miss,
  // and the caller builds a new layout.
  return layout && layout->dataMsgRecord() == record ? layout : nullptr;
}

// Lays out again the rows that show this message, either as their own or as the one they quote,
// and returns whether there were any. The caller still has to reload the table for the change to
// appear.
bool NRBasePageViewAdapter::relayoutMsgId(std::int64_t msgId) {
  bool laidOut = false;
  const int count = getDataCountFromCore();
  for (int i = 0; i < count; ++i) {
    auto record = getDataMsgRecordByIndex(static_cast<unsigned>(i));
    if (!record) continue;
    const auto& quoted = record->refMsgRecord();
    // The loop does not stop at the first match, since several rows may quote the same message.
    if (record->msgId() != msgId && !(quoted && quoted->msgId() == msgId)) continue;
    if (!layoutCache_->cellLayoutForMsgId(record->msgId())) continue;  // laid out when first shown
    layoutCache_->setCellLayout(buildLayout(record), record->msgId());
    laidOut = true;
  }
  return laidOut;
}

std::optional<std::string> NRBasePageViewAdapter::itemIdAtIndexPath(const IndexPath& indexPath) {
  auto record = itemAtIndexPath(indexPath);
  if (!record) return std::nullopt;
  // The decimal text has the same form as selectedItemId_, so the two can be compared directly.
  return std::to_string(record->msgId());
}

NRBasePageViewDelegate::Record NRBasePageViewAdapter::itemAtIndexPath(const IndexPath& indexPath) {
  // The banner row and rows past the end have no record and give null.
  const auto index = recordIndexOfRow(indexPath.row, isNeedShowPushbunner());
  return index ? getDataMsgRecordByIndex(*index) : nullptr;
}

void NRBasePageViewAdapter::clearSelectedRefMsgRecord() {
  // The highlight is switched off while the cell is still known; after the reset nothing here
  // could reach it.
  if (refMsgSelectedCell_) refMsgSelectedCell_->setRefMsgBgViewWithStatus(false);
  refMsgSelectedCell_.reset();
  refMsgSelectedRecord_.reset();
}

void NRBasePageViewAdapter::didSelectedRefMsg(const Record& record, const std::shared_ptr<BaseTimelineCell>& cell) {
  // Switching the old cell off comes before switching the new one on, so choosing the same cell
  // again leaves it highlighted.
  if (refMsgSelectedCell_) refMsgSelectedCell_->setRefMsgBgViewWithStatus(false);
  refMsgSelectedCell_ = cell;
  if (cell) cell->setRefMsgBgViewWithStatus(true);
  refMsgSelectedRecord_ = record;
}

void NRBasePageViewAdapter::didSelectRowAtIndexPath(unsigned row) {
  const bool banner = isNeedShowPushbunner();
  closeWebViewIfExist();
  // Selecting any row, the banner included, ends the highlight of a quoted message.
  clearSelectedRefMsgRecord();
  if (banner && row == 0) {
    bannerClicked();
    return;
  }
  const auto index = recordIndexOfRow(row, banner);
  auto record = index ? getDataMsgRecordByIndex(*index) : nullptr;
  // The delegate is told even when the row has no record, so itemSelected() must accept null. In
  // that case the remembered item id stays as it was.
  if (auto delegate = msgDelegate_.lock()) delegate->itemSelected(record);
  if (record) selectedItemId_ = std::to_string(record->msgId());
}

void NRBasePageViewAdapter::didDeselectRowAtIndexPath(unsigned row) {
  // The banner acts as a button: a tap that deselects it counts as a click, just like one that
  // selects it.
  if (isNeedShowPushbunner() && row == 0) {
    closeWebViewIfExist();
    bannerClicked();
    return;
  }
  auto delegate = msgDelegate_.lock();
  if (delegate && delegate->answers(NRMsgItemViewProtocol::kCloseRight)) {
    delegate->CloseRight();
    closeWebViewIfExist();
  }
  clearSelectedItemId();
}

bool NRBasePageViewAdapter::canResponseSeclected() {
  auto delegate = msgDelegate_.lock();
  // Rows can be selected unless a delegate that answers kItemCanSelect says otherwise.
  return delegate && delegate->answers(NRMsgItemViewProtocol::kItemCanSelect) ? delegate->itemCanSelect() : true;
}

// ---- Data source ------------------------------------------------------------------

long NRBasePageViewAdapter::numberOfRowsInSection(pf::ui::TableView&, long) {
  return getDataCountFromCore() + (isNeedShowPushbunner() ? 1 : 0);
}

std::shared_ptr<pf::ui::TableViewCell> NRBasePageViewAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                   const IndexPath& indexPath) {
  // Read once and used for the whole call, so the test for row 0 and the index shift cannot see
  // different answers.
  const bool banner = isNeedShowPushbunner();
  if (banner && indexPath.row == 0) {
    auto cell = table.dequeueReusableCellWithIdentifier(kBannerCellIdentifier);
    if (!cell) {
      cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, kBannerCellIdentifier);
      cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
      auto image = std::make_shared<pf::ui::ImageView>(Rect(0, 2, kCellWidth, 76));
      // The tag is how the picture is found again below when the cell comes back from the reuse
      // queue.
      image->setTag(kBannerImageTag);
      cell->contentView()->addSubview(image);
      auto remove = std::make_shared<pf::ui::Button>(Rect(435, 0, 45, 78));
      remove->setBackgroundColor(pf::gfx::Color::clear());
      remove->setAdjustsImageWhenHighlighted(false);
      // The button's handler lives as long as the cell does; a weak pointer keeps it from holding
      // the adapter alive.
      std::weak_ptr<NRBasePageViewAdapter> weak = std::static_pointer_cast<NRBasePageViewAdapter>(shared_from_this());
      remove->addTarget(
          weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
            if (auto adapter = weak.lock()) adapter->bannerRemoveClicked();
          },
          pf::ui::kControlEventTouchUpInside);
      cell->contentView()->addSubview(remove);
    }
    // Set on new and reused cells alike, so a banner that has changed shows its current picture.
    if (auto image = std::dynamic_pointer_cast<pf::ui::ImageView>(cell->contentView()->viewWithTag(kBannerImageTag))) {
      image->setImage(facade()->getCurrentCommonBannerImage());
    }
    return cell;
  }
  auto delegate = msgDelegate_.lock();
  const auto index = recordIndexOfRow(indexPath.row, banner);
  auto record = index ? getDataMsgRecordByIndex(*index) : nullptr;
  if (record) {
    record->setMsgType(msgType_);
    auto layout = currentLayoutFor(record);
    // No layout yet, or one made from another record of this message; the new one takes its place
    // in the cache.
    if (!layout) {
      layout = buildLayout(record);
      layoutCache_->setCellLayout(layout, record->msgId());
    }
    if (auto reused = std::dynamic_pointer_cast<PrimaryTimelineCell>(
            table.dequeueReusableCellWithIdentifier(kMessageCellIdentifier))) {
      // A reused cell still shows its former message until the new layout is put in.
      reused->resetByCellLayout(layout);
      return reused;
    }
    return BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, kMessageCellIdentifier, layout, delegate);
  }
  // The table needs a cell for each row it asks about, so a row without a record gets a default
  // one.
  return BaseTimelineCell::initDefaultWithStyle<PrimaryTimelineCell>(0, kMessageCellIdentifier, delegate);
}

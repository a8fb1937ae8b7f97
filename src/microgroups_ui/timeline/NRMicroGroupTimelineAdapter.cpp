#include "microgroups_ui/NRMicroGroupTimelineAdapter.h"

#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/UiTypes.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/PrimaryTimelineCell.h"

namespace {

using nrfacade::facade;

using pf::core::localized;

}  // namespace

std::shared_ptr<NRMicroGroupTimelineAdapter> NRMicroGroupTimelineAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  return std::make_shared<NRMicroGroupTimelineAdapter>(msgType, delegate);
}

NRMicroGroupTimelineAdapter::NRMicroGroupTimelineAdapter(std::uint8_t msgType,
                                                         const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRBasePageViewAdapter(msgType, delegate) {}

NRMicroGroupTimelineAdapter::~NRMicroGroupTimelineAdapter() = default;

int NRMicroGroupTimelineAdapter::getDataCountFromCore() {
  return facade()->numbersOfMsgRecordForDataSource(wqReqParam_);
}

std::shared_ptr<NRDataMsgRecord> NRMicroGroupTimelineAdapter::getDataMsgRecordByIndex(unsigned index) {
  return facade()->msgRecordForCurIndex(wqReqParam_, static_cast<std::int32_t>(index));
}

std::shared_ptr<NRMsgDetailedCellLayout> NRMicroGroupTimelineAdapter::buildLayout(
    const std::shared_ptr<NRDataMsgRecord>& record) {
  if (!record) return nullptr;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
  layout->setIsInMicroGroup(true);
  layout->layoutPrimaryPageCellWithWidth(kCellWidth);
  return layout;
}

bool NRMicroGroupTimelineAdapter::loadCacheDataInitIsMore() { return getDataCountFromCore() > 29; }

void NRMicroGroupTimelineAdapter::refreshDataWithTableView(NRBasePageView&) {
  claimEngine();
  facade()->refreshFirstPage(wqReqParam_, nullptr);
}

void NRMicroGroupTimelineAdapter::getMoreDataWithTableView(NRBasePageView&) {
  claimEngine();
  facade()->getMoreWQMsgList(wqReqParam_, nullptr);
}

void NRMicroGroupTimelineAdapter::claimEngine() {
  if (wqReqParam_.wqId == 0) return;
  if (auto reporter = reporter_.lock()) facade()->setWQMessageEngine(wqReqParam_, reporter);
}

void NRMicroGroupTimelineAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  double height = pf::ui::isPortrait(orientation) ? 1004 : 748;
  if (msgType_ == 0) height -= kGroupHeadHeight;
  page.setNullContentViewFrame(pf::gfx::Rect(0, 0, page.frame().size.width, height));
  if (msgType_ == 0) {
    page.setNullContentViewHintText(localized("str_null_data_error_group"));
  } else if (msgType_ == 2) {
    page.setNullContentViewHintText(localized("str_null_data_error_atme"));
  } else {
    page.setNullContentViewHintText(std::string());
  }
}

std::shared_ptr<pf::ui::TableViewCell> NRMicroGroupTimelineAdapter::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto delegate = msgDelegate_.lock();
  const int count = getDataCountFromCore();
  auto record = indexPath.row >= 0 && indexPath.row < count ? getDataMsgRecordByIndex(static_cast<unsigned>(indexPath.row))
                                                            : nullptr;
  if (record) {
    record->setMsgType(msgType_);
    auto layout = layoutCache_->cellLayoutForMsgId(record->msgId());
    if (!layout) {
      layout = buildLayout(record);
      layoutCache_->setCellLayout(layout, record->msgId());
    }
    if (auto reused =
            std::dynamic_pointer_cast<PrimaryTimelineCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
      reused->resetByCellLayout(layout);
      return reused;
    }
    return BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, kCellIdentifier, layout, delegate);
  }
  return BaseTimelineCell::initDefaultWithStyle<PrimaryTimelineCell>(0, kCellIdentifier, delegate);
}

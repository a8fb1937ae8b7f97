/*
 * Feeds the nearby-messages page from the logic service. A refresh doesn't ask for messages
 * directly: it starts a locate, and LBSGettingEncryptDataSucceed, called once that has worked,
 * sends the located block with the message request. Further pages go straight to the service.
 * locatingFailed_ decides whether the page gets a location error text.
 */
#include "discovery_ui/NRHallAroundMsgAdapter.h"

#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "timeline_ui/NRBasePageView.h"

NRHallAroundMsgAdapter::NRHallAroundMsgAdapter(std::uint8_t msgType,
                                               const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                                               const std::shared_ptr<NRLocationManagerDelegate>& lbsDelegate)
    : NRHallMsgListAdapter(msgType, delegate, kCellIdentifier), lbsDelegate_(lbsDelegate) {}

// Cancels a locate still under way; the observer is taken off only if its owner is still alive.
NRHallAroundMsgAdapter::~NRHallAroundMsgAdapter() {
  auto service = NRLogicService::shareService();
  service->LBSCancel();
  if (auto lbs = lbsDelegate_.lock()) service->LBSRemoveObserver(lbs);
}

std::vector<std::shared_ptr<NRDataMsgRecord>> NRHallAroundMsgAdapter::messages() {
  return NRLogicService::shareService()->aroundMsgGetMsgList();
}

void NRHallAroundMsgAdapter::refreshDataWithTableView(NRBasePageView&) {
  // A new attempt clears the last failure, or its text would outlive it.
  locatingFailed_ = false;
  LBSGettingEncryptDataStart();
}

std::uint64_t NRHallAroundMsgAdapter::answeredOperations() const {
  return NRHallMsgListAdapter::answeredOperations() | kGetRefreshFailText;
}

std::optional<std::string> NRHallAroundMsgAdapter::getRefreshFailTextWithTableView(NRBasePageView&) {
  if (!locatingFailed_) return std::nullopt;
  return pf::core::Bundle::mainBundle()->localizedStringForKey("str_location_error");
}

void NRHallAroundMsgAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->aroundMsgGetMore();
}

void NRHallAroundMsgAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  NRHallMsgListAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey("no_msg_arround_yet"));
}

void NRHallAroundMsgAdapter::LBSGettingEncryptDataStart() {
  auto service = NRLogicService::shareService();
  // The observer goes in before the locate starts, so even an immediate answer finds it.
  if (auto lbs = lbsDelegate_.lock()) service->LBSSetObserver(lbs);
  service->LBSResetAccuracyAndTimeout(1000.0f, 3);
  service->LBSStartLocateWithPoiInfo(false);
}

bool NRHallAroundMsgAdapter::LBSGettingEncryptDataSucceed() {
  auto service = NRLogicService::shareService();
  if (auto lbs = lbsDelegate_.lock()) service->LBSRemoveObserver(lbs);
  const auto block = service->LBSGetEncryptData();
  // False tells the caller that the locate ended without a data block and no message request went
  // out.
  if (!block) return false;
  service->aroundMsgGetMsgWithLBSData(*block);
  return true;
}

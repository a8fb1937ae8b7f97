/*
 * Feeds the hot-message list from the logic service and forwards refresh and next-page requests to
 * it; layout caching and cell reuse come from the message list adapter it builds on.
 */
#include "discovery_ui/NRHotMsgViewAdapter.h"

#include "logic_facade/NRLogicService.h"

NRHotMsgViewAdapter::NRHotMsgViewAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRHallMsgListAdapter(msgType, delegate, kCellIdentifier) {}

std::vector<std::shared_ptr<NRDataMsgRecord>> NRHotMsgViewAdapter::messages() {
  return NRLogicService::shareService()->getHotDirectMsgViewManagerGetDataSource();
}

void NRHotMsgViewAdapter::refreshDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->getHotDirectMsgViewManagerRefreshData(kPageSize);
}

void NRHotMsgViewAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->getHotDirectMsgViewManagerGetMoreData();
}

/*
 * Lists the messages of one channel, with the channel id choosing what is read and requested from
 * the service. An id of -1 stands for no channel, and refresh and next-page calls then return
 * without a request. The owner must therefore set the id before the page loads.
 */
#include "discovery_ui/NRHallPindaoAdapter.h"

#include "logic_facade/NRLogicService.h"
#include "richtext/NRMsgDetailedCellLayout.h"

NRHallPindaoAdapter::NRHallPindaoAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRHallMsgListAdapter(msgType, delegate, kCellIdentifier) {}

NRHallPindaoAdapter::~NRHallPindaoAdapter() { nChannelID_ = -1; }

std::vector<std::shared_ptr<NRDataMsgRecord>> NRHallPindaoAdapter::messages() {
  return NRLogicService::shareService()->ChannelMsgListManagerGetChannelMsgList(nChannelID_, kContentType);
}

std::shared_ptr<NRMsgDetailedCellLayout> NRHallPindaoAdapter::buildLayout(const std::shared_ptr<NRDataMsgRecord>& record) {
  if (!record) return nullptr;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
  // The larger-image flag goes in before the channel layout is computed, so that the measuring can
  // take it into account.
  layout->setIsShowLaragerImage(true);
  layout->layoutChannelCellWithWidth(kCellWidth);
  return layout;
}

void NRHallPindaoAdapter::refreshDataWithTableView(NRBasePageView&) {
  if (nChannelID_ == -1) return;
  // The list holds the channel loaded last, whatever channel it was: start it again.
  auto service = NRLogicService::shareService();
  service->ChannelMsgListManagerCleanup(0, kContentType);
  service->ChannelMsgListManagerLoadFirstPageWithChannelId(nChannelID_, kContentType);
}

void NRHallPindaoAdapter::getMoreDataWithTableView(NRBasePageView&) {
  // Unlike a refresh, this adds to the list and so does no cleanup first.
  if (nChannelID_ == -1) return;
  NRLogicService::shareService()->ChannelMsgListManagerLoadNextPageWithChannelId(nChannelID_, kContentType);
}

/*
 * Shows one channel's messages and passes the channel manager's answers to the page. The channel
 * id lives in the adapter and not in the view, so channelID() asks the adapter for it. First-page
 * and next-page answers have separate callbacks, while a failure has one for both.
 */
#include "discovery_ui/NRHallPindaoMsgView.h"

#include "discovery_ui/NRHallPindaoAdapter.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRHallPindaoMsgView> NRHallPindaoMsgView::initWithFrame(
    const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate,
    std::int32_t channelID) {
  auto view = std::make_shared<NRHallPindaoMsgView>(frame, pageType, delegate);
  auto adapter = std::make_shared<NRHallPindaoAdapter>(static_cast<std::uint8_t>(pageType), view);
  // Has to come before loadPage: with -1 the adapter would ignore the page's requests.
  adapter->setChannelID(channelID);
  view->buildPage(adapter);
  NRLogicService::shareService()->ChannelMsgListManagerAddDelegate(view, NRHallPindaoAdapter::kContentType);
  view->loadPage();
  return view;
}

NRHallPindaoMsgView::~NRHallPindaoMsgView() {
  // This tab's entry has expired by now; the call drops it, and the list is
  // emptied (its request cancelled) when no other delegate is left.
  NRLogicService::shareService()->ChannelMsgListManagerRemoveDelegate(nullptr, NRHallPindaoAdapter::kContentType);
  dropPage();
  // Should the adapter outlive the tab, the -1 keeps it from requesting anything more.
  if (auto adapter = std::dynamic_pointer_cast<NRHallPindaoAdapter>(adapter_)) adapter->setChannelID(-1);
}

std::int32_t NRHallPindaoMsgView::channelID() const {
  auto adapter = std::dynamic_pointer_cast<NRHallPindaoAdapter>(adapter_);
  // Gives -1, the adapter's own mark for no channel, before an adapter is attached.
  return adapter ? adapter->channelID() : -1;
}

void NRHallPindaoMsgView::ChannelMsgListManagerFailedToLoadList(std::int32_t) {
  // The callback does not tell which request failed, so both are closed. The next-page step gets
  // back the page's present "more" state, and a failed load thus does not end the list.
  page_->onGetMoreFinish(page_->isHasMore());
  failWith(localized("str_net_error_retry"));
}

void NRHallPindaoMsgView::ChannelMsgListManagerDidLoadNextPage(std::int32_t, bool hasMore, std::int32_t) {
  page_->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

void NRHallPindaoMsgView::ChannelMsgListManagerDidLoadFirstPage(std::int32_t, bool hasMore, std::int32_t) {
  page_->refreshDataFinish(hasMore, 0, 0, nullptr);
}

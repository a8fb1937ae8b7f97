/*
 * Supplies the hot-user rows from the list held by the logic service, read afresh at each call,
 * and hands the page's refresh and next-page requests to it.
 */
#include "discovery_ui/NRHallHotUserAdapter.h"

#include "logic_facade/NRLogicService.h"

std::vector<std::shared_ptr<NRDataSimpleAccount>> NRHallHotUserAdapter::users() {
  return NRLogicService::shareService()->getHotUserViewManagerGetDataSource();
}

void NRHallHotUserAdapter::refreshDataWithTableView(NRBasePageView&) { NRLogicService::shareService()->getHotUserViewManagerRefreshData("", kPageSize); }

void NRHallHotUserAdapter::getMoreDataWithTableView(NRBasePageView&) { NRLogicService::shareService()->getHotUserViewManagerGetMoreData(); }

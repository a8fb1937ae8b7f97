/*
 * Feeds the famous-user page by forwarding its list, refresh and get-more calls to the logic
 * service; the outcome of a load comes back through the callbacks of NRHallFamousUserView.
 */
#include "discovery_ui/NRHallFamousUserAdapter.h"

#include "logic_facade/NRLogicService.h"

std::vector<std::shared_ptr<NRDataSimpleAccount>> NRHallFamousUserAdapter::users() {
  return NRLogicService::shareService()->getFamousUserViewManagerGetDataSource();
}

void NRHallFamousUserAdapter::refreshDataWithTableView(NRBasePageView&) { NRLogicService::shareService()->getFamousUserViewManagerRefreshData("", kPageSize); }

void NRHallFamousUserAdapter::getMoreDataWithTableView(NRBasePageView&) { NRLogicService::shareService()->getFamousUserViewManagerGetMoreData(); }

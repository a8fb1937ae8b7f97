/*
 * Finds the home timeline in the view tree and tells how far its rows have come. Both row checks
 * go through the same lookup and answer false while the view is missing, so they can be polled
 * during start-up.
 */
#include "HomePage.h"

#include "app_shell/NRContainerView.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "foundation/MessageRecords.h"
#include "foundation/MsgTypeParam.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRTimeLineRootViewController.h"
#include "timeline_ui/NRTimelineView.h"
#include "pf/ui/TableView.h"

namespace home_page {

std::shared_ptr<NRTimelineView> timelineView(PelToAppDelegate& delegate) {
  auto major = delegate.majorViewController();
  auto home = std::dynamic_pointer_cast<NRTimeLineRootViewController>(
      major && major->leftSideView() ? major->leftSideView()->msgView(kNRPageTypeHome) : nullptr);
  auto list = home ? home->curTimelineView() : nullptr;
  // A list without its page view counts as absent, so callers may use pageView() of a non-null
  // result unchecked.
  return list && list->pageView() ? list : nullptr;
}

bool rowsLoaded(PelToAppDelegate& delegate) {
  auto list = timelineView(delegate);
  return list && list->pageView()->isFirstRefrshFinished() && !list->pageView()->isRefresh();
}

bool rowsShown(PelToAppDelegate& delegate) {
  auto list = timelineView(delegate);
  if (!list || list->pageView()->isRefresh()) return false;
  // Rows already in the table are enough here, even before a first refresh has finished;
  // rowsLoaded would still say false.
  return list->pageView()->isFirstRefrshFinished() || list->pageView()->timelineView()->numberOfRowsInSection(0) > 0;
}

std::vector<std::shared_ptr<NRDataMsgRecord>> messages() {
  const MsgTypeParam home{0, 0, 0, 0};
  return NRLogicService::shareService()->listOfMsgRecordForDataSource(home, std::nullopt);
}

}  // namespace home_page

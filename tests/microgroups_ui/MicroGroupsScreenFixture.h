#pragma once
// The micro-group screen opened from the root page, for tests that drive it
// end to end.

#include <optional>

#include "MicroGroupsUiTestSupport.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "microgroups_ui/NRMicroGroupLabelWallView.h"
#include "microgroups_ui/NRMicroGroupLabelWallViewController.h"
#include "microgroups_ui/NRMicroGroupLeftSideView.h"
#include "microgroups_ui/NRMicroGroupMyGroupsView.h"
#include "microgroups_ui/NRMicroGroupRootViewController.h"
#include "microgroups_ui/NRMicroGroupTimelineViewController.h"
#include "microgroups_ui/NRMicroGroupsUi.h"
#include "timeline_ui/NRBasePageView.h"

namespace mgui_test {

// The micro-group screen opened from the root page's button, with two groups
// and the first group's timeline shown.
class MicroGroupsScreenFixture : public MicroGroupsUiFixture {
 protected:
  // `first`: the first group's first page (six messages from 130 down
  // without one).
  std::shared_ptr<NRMicroGroupRootViewController> open(int orientation, std::optional<AnswerPacket> first = {}) {
    startRoot(orientation);
    registerMicroGroupsUi();
    enqueue("getWQList", CommandReply::answer(groupListAnswer({{1, "周末爬山群", 0}, {2, "读书会", 1}})));
    scriptList(1, 0, CommandReply::answer(first ? *first : groupPage(groupMessages(130, 6), 0)));
    major_->onMyMicroGroupClicked();
    advance(1);
    settle();
    auto screen = std::dynamic_pointer_cast<NRMicroGroupRootViewController>(nav_->topViewController());
    if (!screen) return nullptr;
    pumpUntil([&] { return !groupsPage(screen)->wallController()->labelWallView()->waitToRefreshView(); });
    waitIdle(timeline(screen)->timelineView());
    return screen;
  }
  static std::shared_ptr<NRMicroGroupMyGroupsView> groupsPage(const std::shared_ptr<NRMicroGroupRootViewController>& s) {
    return std::dynamic_pointer_cast<NRMicroGroupMyGroupsView>(s->leftSideView()->existingPrimaryView(0));
  }
  static std::shared_ptr<NRMicroGroupTimelineViewController> timeline(
      const std::shared_ptr<NRMicroGroupRootViewController>& s) {
    return groupsPage(s)->timelineController();
  }
  void tapView(const std::shared_ptr<pf::ui::View>& v) {
    touches_->tap(v->convertPointToView({v->bounds().size.width / 2, v->bounds().size.height / 2}, nullptr));
    settle();
  }
};

}  // namespace mgui_test

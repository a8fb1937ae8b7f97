/*
 * Feeds the shell's unread hook with four counts, taken from the controller handed in or else from
 * the shared one, where the two follower functions also set and read the count of new followers.
 */
#include "ProfileUiTestSupport.h"

#include "app_shell_ui/NRShellHooks.h"
#include "logic/NRUnreadController.h"

namespace profiles_test {

void installUnreadProvider() {
  NRShellHooks::setUnreadProvider([](const pf::core::Value& controller) {
    auto unread = controller.objectAs<NRUnreadController>();
    if (!unread) unread = NRUnreadController::shareInstance();
    return NRUnreadCounts{unread->unreadHome(), unread->unreadAtme(), unread->unreadDirect(), unread->unreadFollower()};
  });
}
void setNewFollowers(int count) { NRUnreadController::shareInstance()->setUnReadHome(-1, -1, -1, count); }
int newFollowers() { return NRUnreadController::shareInstance()->unreadFollower(); }

}  // namespace profiles_test

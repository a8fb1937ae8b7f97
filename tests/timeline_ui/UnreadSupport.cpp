/*
 * Puts a fresh unread controller in as the shared instance and keeps the one it replaced, so a
 * restore must follow an install. The counts are set and read through whichever instance is shared
 * at the time.
 */
#include <memory>

#include "logic/NRUnreadController.h"

namespace timeline_ui_test {
namespace {
std::shared_ptr<NRUnreadController>& previous() {
  static std::shared_ptr<NRUnreadController> p;
  return p;
}
}  // namespace

void installFreshUnreadController() {
  previous() = NRUnreadController::setSharedInstance(std::make_shared<NRUnreadController>());
}
void restoreUnreadController() { NRUnreadController::setSharedInstance(previous()); }
void setUnreadCounts(int home, int atme) { NRUnreadController::shareInstance()->setUnReadHome(home, atme, -1, -1); }
int unreadHomeCount() { return NRUnreadController::shareInstance()->unreadHome(); }
int unreadAtmeCount() { return NRUnreadController::shareInstance()->unreadAtme(); }
}  // namespace timeline_ui_test

/*
 * Hands NRShellHooks two callbacks; the unread one copies four counts by position, so
 * unreadCountsOf must keep NRUnreadCounts' field order.
 */
#include "PelToManagerReadings.h"
#include "app_shell_ui/NRShellHooks.h"

void pelto_startup::registerShellProviders() {
  NRShellHooks::setUnreadProvider([](const pf::core::Value& controller) {
    const auto c = unreadCountsOf(controller);
    return NRUnreadCounts{c[0], c[1], c[2], c[3]};
  });
  NRShellHooks::setHasLatestVersionProvider([] { return updateCheckHasLatestVersion(); });
}

/*
 * Makes the micro-group screens known to the page factory: the root screen through a creator given
 * here, the profile page through its own registration call.
 */
#include "microgroups_ui/NRMicroGroupsUi.h"

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "microgroups_ui/NRMicroGroupProfileRootView.h"
#include "microgroups_ui/NRMicroGroupRootViewController.h"

void registerMicroGroupsUi() {
  // The creator ignores its request, so nothing a caller puts in one reaches the root controller.
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::MicroGroupRoot),
                                [](const NRScreenRequest&) -> std::shared_ptr<pf::ui::ViewController> {
                                  return NRBaseUIViewController::create<NRMicroGroupRootViewController>();
                                });
  NRMicroGroupProfileRootView::registerWithPageFactory();
}

#include "discovery_ui/NRDiscoveryUi.h"

#include "app_shell_ui/NRPageFactory.h"
#include "discovery_ui/NRBroadcastHallRootController.h"

void registerDiscoveryUi() {
  NRPageFactory::registerContentPage(
      kNRPageTypeDiscoveryHall, [](const pf::gfx::Rect& frame, std::int32_t pageType,
                                   const std::shared_ptr<NRContainerViewDelegate>& delegate, int tabIndex) {
        return std::static_pointer_cast<NRContainerView>(
            NRBroadcastHallRootController::initWithFrame(frame, pageType, delegate, tabIndex));
      });
}

void unregisterDiscoveryUi() { NRPageFactory::registerContentPage(kNRPageTypeDiscoveryHall, nullptr); }

/*
 * Plugs the discovery pages into the app shell by handing over creators for the hall, the search
 * page and the operation area, plus an opener for web links. Each page creator returns its page as
 * the common NRContainerView, so callers need not know the concrete class. Unregistering replaces
 * each of these callbacks with null and resets the container host.
 */
#include "discovery_ui/NRDiscoveryUi.h"

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "discovery_ui/NRBroadcastHallRootController.h"
#include "discovery_ui/NROperationAreaRootView.h"
#include "discovery_ui/NROperationContainerHost.h"
#include "discovery_ui/NRSearchViewController.h"

void registerDiscoveryUi() {
  NRPageFactory::registerContentPage(
      kNRPageTypeDiscoveryHall, [](const pf::gfx::Rect& frame, std::int32_t pageType,
                                   const std::shared_ptr<NRContainerViewDelegate>& delegate, int tabIndex) {
        return std::static_pointer_cast<NRContainerView>(
            NRBroadcastHallRootController::initWithFrame(frame, pageType, delegate, tabIndex));
      });
  NRPageFactory::registerContentPage(
      kNRPageTypeSearch, [](const pf::gfx::Rect& frame, std::int32_t pageType,
                            const std::shared_ptr<NRContainerViewDelegate>& delegate, int) {
        return std::static_pointer_cast<NRContainerView>(NRSearchViewController::initWithFrame(frame, pageType, delegate));
      });
  NRPageFactory::registerOperationArea(
      [](const pf::gfx::Rect& frame) -> std::shared_ptr<pf::ui::View> { return NROperationAreaRootView::initWithFrame(frame); });
  // The router's web-view links open the operation web container.
  NRPushBannerInsideJumpViewController::sharedInstance()->setOperationContainerOpener(
      [](int contentType, const std::string& url) {
        // Both are looked up when a link is opened, so a main view controller set after
        // registration is still found; without one, the host's root page is used.
        auto host = NROperationContainerHost::shared();
        auto root = NRPushBannerInsideJumpViewController::sharedInstance()->mainViewController();
        host->showOperationContainerView(root ? root : host->rootPage(), contentType, url);
      });
}

void unregisterDiscoveryUi() {
  NRPageFactory::registerOperationArea(nullptr);
  // The opener is cleared before the host is reset, so a link cannot open a container again
  // through it afterwards.
  NRPushBannerInsideJumpViewController::sharedInstance()->setOperationContainerOpener(nullptr);
  NROperationContainerHost::shared()->reset();
  NRPageFactory::registerContentPage(kNRPageTypeDiscoveryHall, nullptr);
  NRPageFactory::registerContentPage(kNRPageTypeSearch, nullptr);
}

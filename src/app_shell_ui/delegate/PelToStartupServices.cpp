// The registrations every process makes before its first screen
// (PelToAppDelegate::registerStartupServices).

#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/NRiPadWebView.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "logic/NRGetMsgInfoHandler.h"
#include "logic/NRInitInfoManager.h"
#include "logic/NRMessageManager.h"
#include "logic/NRUnreadController.h"
#include "logic/NRUpdateCheckManager.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapServices.h"
#include "microgroups/NRMicroGroupServices.h"
#include "pf/media/MediaRegistration.h"
#include "private_messages/NRPrivateMessageServices.h"
#include "protocol/NetworkHandlerRegistration.h"
#include "protocol/ProtocolRegistration.h"
#include "richtext/RichTextServices.h"
#include "richtext/YLPrivateMessageRecordContentData.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StorageHandlerServices.h"

void PelToAppDelegate::registerStartupServices() {
  // Record and handler classes, looked up by name.
  registerProtocolRecords();
  registerNetworkHandlers();
  registerGetMsgInfoHandler();
  // The media classes ("AVPlayer", "AVPlayerItem") the music player looks up.
  pf::media::registerMediaClasses();
  // Message texts lexed for the record builder; private-message row contents.
  registerRichTextServices();
  YLPrivateMessageRecordContentData::registerContentDataFactory();
  // The handlers' page caches are the cache facade's.
  registerStorageHandlerServices(NRUnityCacheManager::shareInstance()->pageCacheDirectory());
  // Page caches cut to their limit tell the timeline engines which ids left.
  NRMessageManager::registerPageCacheTrimReports();
  // The micro-group handler, mention count and lifecycle steps; the map's
  // hot-spot reset.
  registerMicroGroupServices();
  registerMapServices();
  // The conversation list's and media folders' lifecycle steps.
  registerPrivateMessageServices();
  // Message sources for the record builder.
  NRInitInfoManager::registerMessageOriginLookup();
  // Pages open the web panel.
  NRiPadWebView::registerWithPageFactory();
  // What the shell's screens read of the unread counters and the update check.
  NRShellHooks::setUnreadProvider([](const pf::core::Value& controller) {
    auto unread = controller.objectAs<NRUnreadController>();
    if (!unread) unread = NRUnreadController::shareInstance();
    return NRUnreadCounts{unread->unreadHome(), unread->unreadAtme(), unread->unreadDirect(), unread->unreadFollower()};
  });
  NRShellHooks::setHasLatestVersionProvider(
      [] { return NRUpdateCheckManager::shareUpdateCheckManager()->hasLatestVersion(); });
  // A good unread poll asks for the latest configuration.
  NRUnreadController::setLatestConfigurationRequest(
      [] { NRLogicService::shareService()->getCfgLatestInfoFromNetWork(); });
}

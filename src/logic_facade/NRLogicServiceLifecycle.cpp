// The facade's account lifecycle hooks: fixed sequences over the managers.
// Every step runs whatever an earlier one did; none looks at a result.

#include "app_shell/NRGetCfgLatestInfoManager.h"
#include "foundation/NRConfig.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRDraftManager.h"
#include "logic/NRLifecycleStepHooks.h"
#include "logic/NRMessageManager.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRRichMediaManager.h"
#include "logic/NRSubscribeManager.h"
#include "logic/NRUnreadController.h"
#include "logic/NRUpdateCheckManager.h"
#include "logic_facade/NRLogicService.h"
#include "protocol/NRHandlerQueue.h"
#include "settings_diagnostics/NRThemeManager.h"
#include "settings_diagnostics/NRShieldNullReferManager.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "storage/NRDataMigrateManager.h"

namespace {

// The content type of the channel list that the account-change and
// foreground steps ask for.
constexpr std::uint8_t kChannelListContentType = 4;

// One recorder serves the whole process. It is built empty on first use and handed out by
// reference, so the setter can replace it in place.
NRLogicService::LifecycleStepRecorder& recorder() {
  static NRLogicService::LifecycleStepRecorder r;
  return r;
}

// Runs one step under its name.
template <class F>
void step(std::string_view name, F&& body) {
  // An empty std::function tests false, and calling one would throw, so without a recorder only
  // the body runs. The name is reported before the body, so a recorder sees steps in the order
  // they start.
  if (const auto& r = recorder()) r(name);
  body();
}

// A step whose manager registers its operation from its own library.
void hookStep(std::string_view name, const NRLifecycleStepHooks::Step& op) {
  // The name is reported before the operation is checked, so the recorded sequence is the same
  // whether or not the owning library has registered.
  if (const auto& r = recorder()) r(name);
  if (op) op();
}

// An unregistered query counts as "not active", so callers then skip their poll steps. The
// question itself is recorded as a step, whatever the answer.
bool wqNewMsgPollIsActive() {
  const auto& hooks = NRLifecycleStepHooks::shared();
  if (const auto& r = recorder()) r("NRWQNewMsgController isActive");
  return hooks.wqNewMsgControllerIsActive && hooks.wqNewMsgControllerIsActive();
}

}  // namespace

// Affects later steps only. Passing null leaves the stored function empty, which the step helpers
// test for.
void NRLogicService::setLifecycleStepRecorder(LifecycleStepRecorder r) { recorder() = std::move(r); }

void NRLogicService::serviceWillBeginAutoLogin(const std::string& accountId) {
  step("NRConfig setLastUpdateTimeForChannelList", [] {
    // The stored time of the list the account change asks for, and the
    // account-wide key, so the first query fetches the whole list.
    NRConfig::setLastUpdateTimeForChannelList(std::int64_t{0});
    NRConfig::setLastUpdateTimeForChannelList(kChannelListContentType, 0);
  });
  // The unqualified calls in this and the next step go through the facade's own forwarding
  // operations. The order matters: loadLocalMsgData takes no account, so the account has to be set
  // up in the cache system first.
  step("NRUnityCacheLogicManager initUnityCacheSystemForCurAccount",
       [&] { initUnityCacheSystemForCurAccount(accountId); });
  step("NRUnityCacheLogicManager loadLocalMsgData", [&] { loadLocalMsgData(); });
  serviceDataMigrate();
}

// Neither call takes an account, so when this is called on its own the current user must already
// be the intended one. Accounts are migrated before the data that belongs to them.
void NRLogicService::serviceDataMigrate() {
  step("NRDataMigrateManager beginMigrateAccount", [] { NRDataMigrateManager::shareInstance()->beginMigrateAccount(); });
  step("NRDataMigrateManager beginMigrateDataForCurUser",
       [] { NRDataMigrateManager::shareInstance()->beginMigrateDataForCurUser(); });
}

// Work left over from the previous account is cancelled or cleared here, and the new account's
// data is requested. Because requests are started along the way, moving a step can change which
// account's state it meets.
void NRLogicService::serviceDidChangeAccount() {
  const auto& hooks = NRLifecycleStepHooks::shared();
  // Goes first because later steps start new requests, such as the profile sync and the unread
  // query; cancelling after them could drop those as well.
  step("NRHandlerQueue cancelAllOperations", [] { NRHandlerQueue::sharedInstance()->cancelAllOperations(); });
  step("NRPushManager initOrRestorePushParameter", [&] { initOrRestorePushParameter(); });
  // When the configuration has no current user, value_or passes an empty string, so the switch
  // still takes place.
  step("YLUserProfileManager switchProfileWithAccount", [] {
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount(NRConfig::unOfCurrentUser().value_or(""));
  });
  // Follows the switch so that the profile being synchronised is the new account's, not the
  // previous one's.
  step("YLUserProfileManager synchUserProfileWithServer",
       [] { YLUserProfileManager::sharedInstance()->synchUserProfileWithServer(0); });
  step("NRUpdateUserFlagManager updateUserFlagManagerUpdateAll",
       [] { NRUpdateUserFlagManager::sharedInstance()->updateUserFlagManagerUpdateAll(); });
  step("NRShieldNullReferManager sendUnsent", [] { NRShieldNullReferManager::sharedInstance()->sendUnsent(); });
  step("NRRichMediaManager cancelAllRequest", [] { NRRichMediaManager::shareInstance()->cancelAllRequest(); });
  step("NRRelationChainManager fansManagerClearAndReload",
       [] { NRRelationChainManager::shareInstance()->fansManagerClearAndReload(); });
  step("NRRelationChainManager idolsManagerClearAndReload",
       [] { NRRelationChainManager::shareInstance()->idolsManagerClearAndReload(); });
  step("NRThemeManager accountSwitchNotify", [] { NRThemeManager::sharedInstance()->accountSwitchNotify(); });
  step("NRCollectionManager collectManagerCleanup", [] { NRCollectionManager::shareManager()->collectManagerCleanup(); });
  step("NRSubscribeManager subscribeManagerCleanup",
       [] { NRSubscribeManager::shareManager()->subscribeManagerCleanup(); });
  step("NRDraftManager draftManageCleanup", [] { NRDraftManager::shareDraftManager()->draftManageCleanup(); });
  // Reset, query, then timer: the old account's counts are dropped before new ones are asked for,
  // and the immediate query means the first counts need not wait for the timer.
  step("NRUnreadController reset", [] { NRUnreadController::shareInstance()->reset(); });
  step("NRUnreadController queryUnread", [] { NRUnreadController::shareInstance()->queryUnread(); });
  step("NRUnreadController startTimer", [] { NRUnreadController::shareInstance()->startTimer(); });
  // Silently skipped if no channel list controller has registered its operation; the steps after
  // it run all the same.
  hookStep("NRChannelListController queryChannelList", hooks.channelListControllerQueryChannelList);
  step("NRUpdateCheckManager checkForUpdate", [] { NRUpdateCheckManager::shareUpdateCheckManager()->checkForUpdate(); });
  hookStep("NRPrivateMessageIndexManage resetManage", hooks.privateMessageIndexResetManage);
  step("NRBannerSetManager bannerSetReset", [] { NRBannerSetManager::sharedInstance()->bannerSetReset(); });
  step("NRGetCfgLatestInfoManager cancelAllLatestInfoHandle",
       [] { NRGetCfgLatestInfoManager::shareManager()->cancelAllLatestInfoHandle(); });
  step("NRMessageManager clearAllEngine", [] { NRMessageManager::shareManager()->clearAllEngine(); });
  hookStep("NRWQGroupMsgManager OnLogicOutFinishCleanUp", hooks.wqGroupMsgManagerOnLogicOutFinishCleanUp);
  hookStep("NRMapHotSpotController reset", hooks.mapHotSpotControllerReset);
}

// Runs the same cache step as the automatic login, but with no load or migration after it.
void NRLogicService::serviceWillBeginLogOut(const std::string& accountId) {
  step("NRUnityCacheLogicManager initUnityCacheSystemForCurAccount",
       [&] { initUnityCacheSystemForCurAccount(accountId); });
}

void NRLogicService::serviceWillResignActive() {
  hookStep("NRPrivateMessageIndexManage didResignActive", NRLifecycleStepHooks::shared().privateMessageIndexDidResignActive);
}

void NRLogicService::serviceDidBecomeActive() {
  hookStep("NRPrivateMessageIndexManage didBecomeActive", NRLifecycleStepHooks::shared().privateMessageIndexDidBecomeActive);
}

void NRLogicService::serviceDidEnterBackGround() {
  const auto& hooks = NRLifecycleStepHooks::shared();
  step("NRUnityCacheLogicManager saveMsgDataToLocalInBackground", [&] { saveMsgDataToLocalInBackground(); });
  step("NRUnreadController stopTimer", [] { NRUnreadController::shareInstance()->stopTimer(); });
  // The stop is requested only while the poll reports itself active. A recorder therefore sees
  // either "isActive" alone or "isActive" followed by "stopTimer".
  if (wqNewMsgPollIsActive()) hookStep("NRWQNewMsgController stopTimer", hooks.wqNewMsgControllerStopTimer);
}

void NRLogicService::serviceWillEnterForeground() {
  const auto& hooks = NRLifecycleStepHooks::shared();
  hookStep("NRPrivateMessageMediaCacheManager cleanupMediaLocalCache", hooks.privateMessageMediaCacheCleanupMediaLocalCache);
  step("NRRichMediaManager cleanupLocalAudioIfNeed", [] { NRRichMediaManager::shareInstance()->cleanupLocalAudioIfNeed(); });
  // Counterpart of the stopTimer step on entering the background. There is no reset as in the
  // account change, since the account is still the same.
  step("NRUnreadController queryUnread", [] { NRUnreadController::shareInstance()->queryUnread(); });
  step("NRUnreadController startTimer", [] { NRUnreadController::shareInstance()->startTimer(); });
  // Activity is asked afresh, not remembered from the background hook. One answer covers both
  // steps, so the immediate request and the timer restart happen together or not at all.
  if (wqNewMsgPollIsActive()) {
    hookStep("NRWQNewMsgController requestNewMsg", hooks.wqNewMsgControllerRequestNewMsg);
    hookStep("NRWQNewMsgController startTimer", hooks.wqNewMsgControllerStartTimer);
  }
  hookStep("NRChannelListController queryChannelList", hooks.channelListControllerQueryChannelList);
  // The relation lists are updated here, whereas the account change clears and reloads them,
  // because they still belong to the same user.
  step("NRRelationChainManager idolsManagerUpdateIdolList", [&] { idolsManagerUpdateIdolList(); });
  step("NRRelationChainManager fansManagerUpdateFansList", [&] { fansManagerUpdateFansList(); });
}

// Records no step either. Saving the caches and stopping the polls belong to
// serviceDidEnterBackGround, despite the similar name.
void NRLogicService::serviceWillEnterBackGround() {}

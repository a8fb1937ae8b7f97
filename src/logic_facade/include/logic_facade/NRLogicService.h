#pragma once
// NRLogicService: the single object through which every screen reaches the
// logic layer. Each operation asks the manager instance of its protocol's
// row (LogicServiceRows.def) for the instance, calls one operation on it
// with the caller's arguments in order and returns its result unchanged.
// The facade has no fields: it keeps no manager between calls, adds no
// checks, caching or threading, and reports nothing of its own.
//
// Screens hold it as the protocol they use, or call it directly:
//
//   NRLogicService::shareService()->LoginManagerSendRequest(account, password);

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRBroadcastListManagerProtocol.h"
#include "logic/NRGroupProtocol.h"
#include "logic/NRBannerSetManagerProtocol.h"
#include "logic/NRInformManagerPtotocol.h"
#include "logic/NRInitInfoManagerProtocol.h"
#include "logic/NRLoginManagerProtocol.h"
#include "logic/NRDraftManageProtocol.h"
#include "logic/NRMsgCmtListProtocol.h"
#include "logic/NRRelationChainProtocols.h"
#include "logic/NRUserListProtocols.h"
#include "logic/NRTopicMsgListManagerProtocol.h"
#include "logic/NRMessageDetailCommentListProtocol.h"
#include "logic/NRMessageDetailProtocol.h"
#include "logic/NRMessageManagerProtocol.h"
#include "logic/NRUpdateUserInfoProtocol.h"
#include "logic/NRVerifyManagerProtocol.h"
#include "logic/NRLocationManagerProtocol.h"
#include "logic/NRAroundMsgManagerProtocol.h"
#include "logic/NRGetSurroundingUserListManagerProtocol.h"
#include "logic/NRChannelListManagerProtocol.h"
#include "logic/NRChannelMsgListManagerProtocol.h"
#include "logic/NRHallListProtocols.h"
#include "logic_facade/NRUnityCacheLogicOperations.h"
#include "logic_facade/NRGetCfgLatestInfoOperations.h"
#include "logic/NRSearchManagerProtocols.h"
#include "logic/NRCollectionManagerProtocol.h"
#include "logic/NRKeepTopicManagerProtocol.h"
#include "logic/NRSubscribeManagerProtocol.h"
#include "logic/NRPushProtocol.h"
#include "logic/NRSearchRecordProtocols.h"
#include "microgroups/NRWQGroupListProtocols.h"
#include "microgroups/NRWQGroupMsgManagerProtocol.h"
#include "microgroups/NRWQNewMsgManagerProtocol.h"
#include "logic/NRTopicPicsManagerProtocol.h"
#include "logic/NRTopicPicListManagerProtocol.h"
#include "map/NRTravelProtocol.h"
#include "logic_facade/NRShieldNullReferProtocol.h"
#include "logic_facade/NRShieldRemindManagerProtocol.h"
#include "logic_facade/NRUpdateUserFlagManagerProtocol.h"
#include "logic_facade/NRUpdateCheckManagerProtocol.h"
#include "logic/NRUnreadCounterProtocol.h"
#include "logic_facade/NRCollectionRemoveProtocol.h"
#include "pf/core/Object.h"

class NRLogicService final : public pf::core::Object
#define NR_LOGIC_ROW(Protocol, OPERATIONS, instance) , public Protocol
#include "logic_facade/LogicServiceRows.def"
#undef NR_LOGIC_ROW
{
 public:
  // The facade, made by the first call; later calls return the same object.
  static std::shared_ptr<NRLogicService> shareService();

  ~NRLogicService() override;
  NRLogicService(const NRLogicService&) = delete;
  NRLogicService& operator=(const NRLogicService&) = delete;

#define NR_LOGIC_ROW(Protocol, OPERATIONS, instance) OPERATIONS(NR_LOGIC_OVERRIDE, ~)
#include "logic_facade/LogicServiceRows.def"
#undef NR_LOGIC_ROW

  // Account lifecycle: each hook runs a fixed list of manager steps in a
  // fixed order (later steps use what earlier ones reset), looks at no
  // result and never waits for work the managers start in the background.
  // Main thread only.
  //
  // Before an automatic login (no network): the channel-list update time
  // goes to 0, the cache system opens the account's store, its stored
  // messages load in the background, then serviceDataMigrate.
  void serviceWillBeginAutoLogin(const std::string& accountId);
  // The one-off migration of the previous version's accounts, then of the
  // current account's data.
  void serviceDataMigrate();
  // After every finished login: cancels every request, then resets,
  // reloads or restarts the account-dependent managers (23 steps).
  void serviceDidChangeAccount();
  // Before log-out, account switch or forced re-login: the cache system is
  // re-initialised for the account being left.
  void serviceWillBeginLogOut(const std::string& accountId);
  void serviceWillResignActive();
  void serviceDidBecomeActive();
  // The memory caches are saved in the background and the polls stop.
  void serviceDidEnterBackGround();
  // Media caches trimmed, unread counts asked and the polls restarted,
  // channels and relations refreshed.
  void serviceWillEnterForeground();
  // Called at termination; does nothing.
  void serviceWillEnterBackGround();

  // Told the name of each lifecycle step ("Manager operation") just before
  // it runs, also of steps whose manager has not registered (tests,
  // diagnostics). Null removes it.
  using LifecycleStepRecorder = std::function<void(std::string_view step)>;
  static void setLifecycleStepRecorder(LifecycleStepRecorder recorder);

 private:
  NRLogicService();
};

// The facade as the screens reach it: one name for every page's shortcut.
namespace nrfacade {
inline std::shared_ptr<NRLogicService> facade() { return NRLogicService::shareService(); }
}  // namespace nrfacade

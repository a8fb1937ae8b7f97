/*
 * Supplies the bodies of the facade's forwarding operations, which are generated from a table of
 * rows instead of being written one by one. The class header expands the same table twice, for the
 * base classes and for the override declarations, and the expansion here adds the definitions, so
 * the three stay in step. Besides these, only the shared instance, the constructor and the
 * destructor are defined here.
 */
#include "logic_facade/NRLogicService.h"

#include "logic/NRGroupManager.h"
#include "logic/NRDraftManager.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRInformManager.h"
#include "logic/NRInitInfoManager.h"
#include "logic/NRLoginManager.h"
#include "logic/NRMsgCmtListManager.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRPersonalAccountManager.h"
#include "logic/NRPersonalBroadcastListManager.h"
#include "logic/NRPersonalFollowUserListManager.h"
#include "logic/NRPersonalListenUserListManager.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRTopicMsgListViewManager.h"
#include "logic/NRMessageDetailListManager.h"
#include "logic/NRMessageDetailManager.h"
#include "logic/NRMessageManager.h"
#include "logic/NRUpdateUserInfoManager.h"
#include "logic/NRVerifyManager.h"
#include "logic/NRLocationManager.h"
#include "logic/NRAroundMsgManager.h"
#include "logic/NRGetSurroundingUserListManager.h"
#include "logic/NRChannelListManager.h"
#include "logic/NRChannelMsgListManager.h"
#include "logic/NRGetFamousUserViewManager.h"
#include "logic/NRGetHotDirectMsgViewManager.h"
#include "logic/NRGetHotTopicViewManager.h"
#include "logic/NRGetHotUserViewManager.h"
#include "logic/NRGetKnownUserViewManager.h"
#include "logic/NRAccountResultManager.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRKeepTopicManager.h"
#include "logic/NRSubscribeManager.h"
#include "logic/NRPushManager.h"
#include "logic/NRGetSearchRecordManager.h"
#include "logic/NRKeepSearchRecordManager.h"
#include "logic/NRMsgResultManager.h"
#include "logic/NRSearchHistoryManager.h"
#include "logic/NRTopicResultManager.h"
#include "microgroups/NRWQGroupInfoManager.h"
#include "microgroups/NRWQGroupListManager.h"
#include "microgroups/NRWQGroupMemberManager.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups/NRWQNewMsgManager.h"
#include "logic/NRUnreadController.h"
#include "storage/NRUnityCacheLogicManager.h"
#include "app_shell/NRGetCfgLatestInfoManager.h"
#include "logic/NRTopicPicsManager.h"
#include "logic/NRTopicPicListManager.h"
#include "map/NRTravelManager.h"
#include "settings_diagnostics/NRShieldNullReferManager.h"
#include "settings_diagnostics/NRShieldRemindManager.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "logic/NRUpdateCheckManager.h"

// The static local is initialised once, even when several threads make the first call together.
// Plain new is used because the constructor is private, out of reach of std::make_shared. The
// static pointer holds its own reference, so the facade outlives any screen that drops its copy.
std::shared_ptr<NRLogicService> NRLogicService::shareService() {
  static const std::shared_ptr<NRLogicService> service = std::shared_ptr<NRLogicService>(new NRLogicService());
  return service;
}

NRLogicService::NRLogicService() = default;
NRLogicService::~NRLogicService() = default;

// The forwarding operations of every row.
#define NR_LOGIC_CLASS NRLogicService
// The row's instance expression becomes the X of its operation list, on which the listed call is
// made. Those calls need the complete manager type, so a new row also needs its manager's header
// included above.
#define NR_LOGIC_ROW(Protocol, OPERATIONS, instance) OPERATIONS(NR_LOGIC_FORWARD, instance)
#include "logic_facade/LogicServiceRows.def"
#undef NR_LOGIC_ROW
#undef NR_LOGIC_CLASS

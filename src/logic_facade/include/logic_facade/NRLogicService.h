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

#include <memory>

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
#include "logic/NRSearchManagerProtocols.h"
#include "logic/NRCollectionManagerProtocol.h"
#include "logic/NRKeepTopicManagerProtocol.h"
#include "logic/NRSubscribeManagerProtocol.h"
#include "logic/NRPushProtocol.h"
#include "logic/NRSearchRecordProtocols.h"
#include "logic/NRUnreadCounterProtocol.h"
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

 private:
  NRLogicService();
};

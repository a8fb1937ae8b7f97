#pragma once
// Steps of the account lifecycle (NRLogicService's service... hooks) whose
// managers live in libraries that sit beside or above the logic services:
// the private-message conversation list and media cache, the micro-group
// message and new-message managers, the map's hot spots and the discovery
// screens' channel-list controller. The owning library registers its
// operations here at start-up (its register function); a step without a
// registered operation is skipped and the sequence goes on, so every other
// step keeps its place.
//
// Each slot is named after the manager operation it stands for. Main thread
// only, like the hooks that run them.

#include <functional>

class NRLifecycleStepHooks {
 public:
  using Step = std::function<void()>;
  using Query = std::function<bool()>;

  // NRPrivateMessageIndexManage shareManager: resetManage, didResignActive,
  // didBecomeActive.
  Step privateMessageIndexResetManage;
  Step privateMessageIndexDidResignActive;
  Step privateMessageIndexDidBecomeActive;
  // NRPrivateMessageMediaCacheManager shareInstance: cleanupMediaLocalCache.
  Step privateMessageMediaCacheCleanupMediaLocalCache;
  // NRChannelListController shareInstance: queryChannelList.
  Step channelListControllerQueryChannelList;
  // NRWQGroupMsgManager shareInstance: OnLogicOutFinishCleanUp.
  Step wqGroupMsgManagerOnLogicOutFinishCleanUp;
  // NRMapHotSpotController sharedInstance: reset.
  Step mapHotSpotControllerReset;
  // NRWQNewMsgController shareInstance: isActive, stopTimer, requestNewMsg,
  // startTimer. Without isActive the poll counts as not active.
  Query wqNewMsgControllerIsActive;
  Step wqNewMsgControllerStopTimer;
  Step wqNewMsgControllerRequestNewMsg;
  Step wqNewMsgControllerStartTimer;

  // The registered operations; owners assign their slots.
  static NRLifecycleStepHooks& shared();
  // Every slot emptied (tests).
  static void reset();
};

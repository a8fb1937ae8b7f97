/*
 * Connects the micro-group managers to lower libraries that know them just through hooks.
 * Registration fills three places: the handler class and message services, the mention source, and
 * the lifecycle steps. It also files a clean-up that releases the managers at the program's end
 * and empties those hooks again. The adapters and lambdas hold no state and pass each call to the
 * shared manager of that moment.
 */
#include "microgroups/NRMicroGroupServices.h"

#include "MicroGroupHooks.h"

#include "logic/NRLifecycleStepHooks.h"
#include "logic/NRUnreadMentionSource.h"
#include "microgroups/NRGetWQMsgListHandler.h"
#include "microgroups/NRWQGroupInfoManager.h"
#include "microgroups/NRWQGroupListManager.h"
#include "microgroups/NRWQGroupMemberManager.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups/NRWQNewMsgController.h"
#include "microgroups/NRWQNewMsgManager.h"
#include "pf/core/SharedInstances.h"
#include "protocol/NRHandlerServices.h"

namespace {

// Asks for the shared manager on each call instead of keeping a pointer, so the adapter stays
// usable after the manager was released and made anew.
class GroupMsgServices final : public NRGroupMsgServices {
 public:
  void deleteMsg(std::int64_t msgId) override { NRWQGroupMsgManager::shareInstance()->deleteMsg(msgId); }
  void updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes) override {
    NRWQGroupMsgManager::shareInstance()->updateForwardTimes(msgId, forwardTimes);
  }
};

class MentionSource final : public NRUnreadMentionSource {
 public:
  void wqNewMsgManagerSetDelegate(const std::shared_ptr<NRWQNewMsgManagerDelegate>& delegate) override {
    NRWQNewMsgManager::shareInstance()->wqNewMsgManagerSetDelegate(delegate);
  }
  void wqNewMsgManagerRemoveDelegate(const NRWQNewMsgManagerDelegate* delegate) override {
    NRWQNewMsgManager::shareInstance()->wqNewMsgManagerRemoveDelegate(delegate);
  }
  void wqNewMsgManagerRequestNewMentioned(const NROptString& accountId) override {
    NRWQNewMsgManager::shareInstance()->wqNewMsgManagerRequestNewMentioned(accountId);
  }
};

}  // namespace

namespace nr_wq {

// With replace false an already installed service object stays in place, so a late call from a
// manager cannot displace it. The handler class is registered on either path.
void installGroupMsgHooks(bool replace) {
  registerGetWQMsgListHandler();
  if (replace || !groupMsgServices()) setGroupMsgServices(std::make_shared<GroupMsgServices>());
}

void installMentionSource(bool replace) {
  if (replace || !NRUnreadMentionSource::shared()) NRUnreadMentionSource::setShared(std::make_shared<MentionSource>());
}

}  // namespace nr_wq

int registerMicroGroupServices() {
  // The result is taken here because installGroupMsgHooks() registers the same class once more and
  // drops what that call returns.
  const int rc = registerGetWQMsgListHandler();
  nr_wq::installGroupMsgHooks(true);
  nr_wq::installMentionSource(true);
  // The account change drops every group engine; the background and the
  // foreground stop and restart the new-message poll while it is active.
  auto& steps = NRLifecycleStepHooks::shared();
  // The steps look the instance up when they run, so filling them in creates no manager at
  // start-up.
  steps.wqGroupMsgManagerOnLogicOutFinishCleanUp = [] { NRWQGroupMsgManager::shareInstance()->OnLogicOutFinishCleanUp(); };
  steps.wqNewMsgControllerIsActive = [] { return NRWQNewMsgController::shareInstance()->isActive(); };
  steps.wqNewMsgControllerStopTimer = [] { NRWQNewMsgController::shareInstance()->stopTimer(); };
  steps.wqNewMsgControllerRequestNewMsg = [] { NRWQNewMsgController::shareInstance()->requestNewMsg(); };
  steps.wqNewMsgControllerStartTimer = [] { NRWQNewMsgController::shareInstance()->startTimer(); };
  // At the program's end: the poll first (it asks the new-message manager
  // when it goes), then the managers, then the hooks, so that the logic
  // managers that go later (the unread counter) no longer reach a group
  // manager and make it again.
  pf::core::SharedInstances::add("micro-group managers", pf::core::SharedInstances::kFeatures, [] {
    NRWQNewMsgController::releaseIntance();
    NRWQNewMsgManager::setSharedManager(nullptr);
    NRWQGroupMsgManager::releaseIntance();
    NRWQGroupMemberManager::releaseIntance();
    NRWQGroupInfoManager::releaseIntance();
    NRWQGroupListManager::releaseIntance();
    unregisterMicroGroupServices();
  });
  return rc;
}

// After this both service pointers are null, which an install call with replace false takes as
// missing and fills again. The lifecycle steps come back just through
// registerMicroGroupServices().
void unregisterMicroGroupServices() {
  setGroupMsgServices(nullptr);
  NRUnreadMentionSource::setShared(nullptr);
  auto& steps = NRLifecycleStepHooks::shared();
  steps.wqGroupMsgManagerOnLogicOutFinishCleanUp = nullptr;
  steps.wqNewMsgControllerIsActive = nullptr;
  steps.wqNewMsgControllerStopTimer = nullptr;
  steps.wqNewMsgControllerRequestNewMsg = nullptr;
  steps.wqNewMsgControllerStartTimer = nullptr;
}

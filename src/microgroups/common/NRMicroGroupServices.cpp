#include "microgroups/NRMicroGroupServices.h"

#include "logic/NRUnreadMentionSource.h"
#include "microgroups/NRGetWQMsgListHandler.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups/NRWQNewMsgManager.h"
#include "protocol/NRHandlerServices.h"

namespace {

class GroupMsgServices final : public NRGroupMsgServices {
 public:
  void deleteMsg(std::int64_t msgId) override { NRWQGroupMsgManager::shareInstance()->deleteMsg(msgId); }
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

int registerMicroGroupServices() {
  const int rc = registerGetWQMsgListHandler();
  setGroupMsgServices(std::make_shared<GroupMsgServices>());
  NRUnreadMentionSource::setShared(std::make_shared<MentionSource>());
  return rc;
}

void unregisterMicroGroupServices() {
  setGroupMsgServices(nullptr);
  NRUnreadMentionSource::setShared(nullptr);
}

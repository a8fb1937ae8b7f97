#pragma once
// NRWQGroupMsgManager: the one owner of the micro-group message engines, one
// per list key ("wqId_%qu_msgType_%d_contentType_%d_subType_%d"; wqType is
// not part of it). Every operation that names a key finds or makes its
// engine. It carries confirmed deletions and just-posted group messages
// ("NotificationForAddForgedWQMsg") to the engines and drops them all on an
// account change. An engine made for another account than the current one
// is replaced when its key is next named, so two accounts never share a
// list.
//
// One lock guards the table and is always taken before an engine's lock.
// The look-up runs on the main thread and on handler threads.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "microgroups/NRWQGroupMessageEngine.h"
#include "microgroups/NRWQGroupMsgManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}

inline constexpr const char* kNotificationForAddForgedWQMsgName = "NotificationForAddForgedWQMsg";
// Posted (main thread, the message id as object) when a held record's
// comment count changed.
inline constexpr const char* kNotificationForWQMsgCountChanged = "NotificationForWQMsgCountChanged";

class NRWQGroupMsgManager : public pf::core::Object, public NRWQGroupMsgManagerProtocol {
 public:
  static std::shared_ptr<NRWQGroupMsgManager> shareInstance();
  // Replaces the shared instance (tests); returns the one it replaced.
  static std::shared_ptr<NRWQGroupMsgManager> setSharedManager(std::shared_ptr<NRWQGroupMsgManager> manager);
  static void releaseIntance();

  // Made by shareInstance; call startObserving() once it is owned.
  NRWQGroupMsgManager();
  ~NRWQGroupMsgManager() override;
  void startObserving();

  NR_WQ_GROUP_MSG_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The list handler's look-up and stores (its thread).
  bool getNextPageMsgFromCache(std::int32_t requestPageSize, _STWQReqParam param, std::int64_t refMsgId,
                               std::int32_t* retMsgCnt, bool* retIsHasGap, std::int64_t* retRefBeginId,
                               std::int32_t* retRefBeginTime, std::int64_t* retRefEndId, std::int32_t* retRefEndTime);
  void saveRawMsgDataToCacheForRefresh(_STWQReqParam param, const NRWQMessageList& msgList,
                                       const NRWQMessageList& refMsgList, const NRWQAccountList& refSimpleAccount,
                                       const NRWQSmpInfList& wqSmpInfList, bool isHasGap,
                                       std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                       std::int64_t requestEndMsgId);
  void saveRawMsgDataToCacheForGetMore(_STWQReqParam param, const NRWQMessageList& msgList,
                                       const NRWQMessageList& refMsgList, const NRWQAccountList& refSimpleAccount,
                                       const NRWQSmpInfList& wqSmpInfList, std::int64_t refMsgId,
                                       std::int64_t refEndMsgId, bool isHasGap, std::int32_t requestPageSize);
  // Whether the key's engine is the one that sent a request under
  // `notificationName` (it may have been dropped or replaced since).
  bool engineAnswersTo(_STWQReqParam param, const std::string& notificationName);

  // Every engine forgets the message (the delete handler's thread).
  void deleteMsg(std::int64_t msgId);
  // Every engine's records of the message take the comment count (any
  // thread; the change is made on the main thread, where screens read);
  // a change is told with kNotificationForWQMsgCountChanged.
  void updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes);
  // (In the facade's operations above) takeFaceOfAccount: the account has a
  // new face (the user's own, saved in the profile editor); every engine's
  // records of it take the face; whether one did. Nothing is posted: the
  // save step posts kNotificationForCachedAccountFaceChanged once, after
  // every list took the face. Main thread.
  void forgeWQMsgNotification(const pf::core::Notification& notification);

  // The key text of a list.
  static std::string keyText(const _STWQReqParam& param);
  // The key's engine, made when missing (tests and the handler).
  std::shared_ptr<NRWQGroupMessageEngine> getEngineForWQReqParam(_STWQReqParam param);
  std::size_t engineCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<NRWQGroupMessageEngine>> engineDict_;
};

#pragma once
// NRWQGroupMessageEngine: one paged micro-group message list (a group's
// timeline, or the group messages that mention the user). It holds the
// display records it received, newest first, and shows a leading part of
// them; next pages come out of the hidden rest before the server is asked.
// A refresh drops the held records its answer should list and does not.
// Gap marks say where the held records are not contiguous with the server's
// list. The list is cut to 200 records after a refresh; a just-posted
// message goes on top at once; deleted messages leave it.
//
// The screens reach an engine only through NRWQGroupMsgManager. The
// "getWQMsgList" handler reads and stores pages on its own thread; every
// operation on the list holds the engine's lock (taken after the manager's,
// never before). Answers arrive on the main thread under the engine's own
// notification name, which names the key and the account the engine serves.
//
// Two screens may show one engine (a group's timeline and its profile's
// message tab). An answer goes to the screens that asked for it (the
// delegate when the request was sent; a refresh asked while another is in
// flight joins it), and every page stored is announced first with
// kNotificationForWQMsgListChanged, so a screen that did not ask shows the
// list as it now is.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRBaseRequest;
class NRDataMessage;
class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRDataWQSmpInf;
class NRHandlerBase;

// Posted on the main thread when a page answer changed an engine's list,
// before the screens that asked hear of it: the group id as object, and
// under kWQMsgListRefreshedKey whether it was a first page (true) or a next
// page (false); absent for a message just posted.
inline constexpr const char* kNotificationForWQMsgListChanged = "NotificationForWQMsgListChanged";
inline constexpr const char* kWQMsgListRefreshedKey = "refreshed";

using NRWQMessageList = NRList<std::shared_ptr<NRDataMessage>>;
using NRWQAccountList = NRList<std::shared_ptr<NRDataSimpleAccount>>;
using NRWQSmpInfList = NRList<std::shared_ptr<NRDataWQSmpInf>>;

class NRWQGroupMessageEngine : public pf::core::Object {
 public:
  static constexpr std::int32_t kPageSize = 30;
  static constexpr std::size_t kMaxRecords = 200;
  static constexpr std::int32_t kRequestPriority = 500;
  static constexpr double kForgedCellWidth = 480.0;
  static constexpr std::int32_t kForgedTextType = 1;
  static constexpr const char* kNotificationBase = "NotificationForPeltoGroupGetMsgList";

  // Made by the manager; call startObserving() once it is owned.
  NRWQGroupMessageEngine(std::int64_t wqId, std::uint8_t wqType, std::uint8_t msgType, std::uint8_t contentType,
                         std::uint8_t subType);
  ~NRWQGroupMessageEngine() override;
  void startObserving();

  // The name its answers come under (built from the key and the account
  // current at creation).
  const std::string& notificationName() const { return notificationName_; }
  const NROptString& account() const { return account_; }
  std::uint8_t wqType() const { return wqType_; }

  // One delegate, not retained: setting replaces it; removing clears it only
  // when it is that delegate.
  void setWQMessageEngine(const NRWQGroupMsgDelegateRef& delegate);
  void removeWQMessageEngine(const NRWQGroupMsgDelegateRef& delegate);
  void setWqInfo(const std::shared_ptr<NRDataWQSmpInf>& info);
  std::shared_ptr<NRDataWQSmpInf> wqInfo() const;
  void setRequestContext(const std::shared_ptr<NRHandlerBase>& token);
  std::shared_ptr<NRHandlerBase> requestContext() const;

  // Paging (main thread). The token of the queued request; getMore answers
  // null when nothing is shown (no request, no callback).
  std::shared_ptr<NRHandlerBase> refreshWQMsgList(const pf::core::ObjectRef& context);
  std::shared_ptr<NRHandlerBase> getMoreWQMsgList(const pf::core::ObjectRef& context);

  // Data source.
  std::int32_t numbersOfMsgRecordForDataSource() const;
  std::shared_ptr<NRDataMsgRecord> msgRecordForCurIndex(std::int32_t index) const;
  std::shared_ptr<NRDataMsgRecord> firstMsgRecordForCurDataSource() const;
  std::shared_ptr<NRDataMsgRecord> lastMsgRecordForCurDataSource() const;

  // The list handler's stores and look-up (its thread).
  void saveRawMsgDataToCacheForRefresh(const NRWQMessageList& msgList, const NRWQMessageList& refMsgList,
                                       const NRWQAccountList& refSimpleAccount, const NRWQSmpInfList& wqSmpInfList,
                                       bool isHasGap, std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                       std::int64_t requestEndMsgId);
  void saveRawMsgDataToCacheForGetMore(const NRWQMessageList& msgList, const NRWQMessageList& refMsgList,
                                       const NRWQAccountList& refSimpleAccount, const NRWQSmpInfList& wqSmpInfList,
                                       std::int64_t refMsgId, std::int64_t refEndMsgId, bool isHasGap,
                                       std::int32_t requestPageSize);
  bool getNextPageMsgFromCache(std::int32_t requestPageSize, std::int64_t refMsgId, std::int32_t* retMsgCnt,
                               bool* retIsHasGap, std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                               std::int64_t* retRefEndId, std::int32_t* retRefEndTime);

  // Changes from elsewhere.
  void deleteMsg(std::int64_t msgId);
  // The held records of the message (also as the quoted message of a
  // repost) take the comment count.
  // Whether a held record's count changed.
  bool updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes);
  // The account (by id, case ignored) has a new face: every held record
  // that shows it with another face (as author, as the author of the quoted
  // message, or of its root or parent) takes a copy with the new one.
  // Whether one did.
  bool takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl);
  void insertForgedMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record, std::int32_t index);
  void processNotification(const pf::core::Notification& notification);

  // For tests: every held record's id in order, and the gap-marked ids.
  std::vector<std::int64_t> heldIds() const;
  std::vector<std::int64_t> gapIds() const;

 private:
  std::shared_ptr<NRHandlerBase> getMsgListWithNavigation(std::uint8_t navigation, std::int32_t pageSize,
                                                          std::int64_t refTime, std::int64_t refMsgId,
                                                          std::int64_t refEndId, std::int64_t refEndTime,
                                                          const pf::core::ObjectRef& context);
  void cancelPending();
  void allRequestsCancelled();
  NRWQGroupMsgDelegateRef delegate() const;
  // The live screens waiting for the request in flight, each once; the
  // delegate when none is left.
  std::vector<NRWQGroupMsgDelegateRef> askers() const;
  // Under the lock.
  std::shared_ptr<NRDataMsgRecord> firstNonForgedLocked() const;
  bool isSplicedWithLocalCache(const std::vector<std::shared_ptr<NRDataMessage>>& msgs, bool refresh) const;
  std::vector<std::shared_ptr<NRDataMessage>> elimateRepeatMsg(const NRWQMessageList& msgs) const;
  void compressMsgCache();
  void dropMsgsNotListedLocked(const std::vector<std::shared_ptr<NRDataMessage>>& answer);
  void deleteAtLocked(std::int32_t index);
  std::int32_t indexOfMsgId(std::int64_t msgId) const;

  mutable std::mutex mutex_;
  std::weak_ptr<NRWQGroupMsgManagerReportDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> requestContext_;
  std::shared_ptr<NRBaseRequest> sent_;
  std::vector<std::weak_ptr<NRWQGroupMsgManagerReportDelegate>> askers_;
  std::shared_ptr<NRDataWQSmpInf> wqInfo_;
  std::int64_t wqId_;
  std::uint8_t wqType_;
  std::uint8_t msgType_;
  std::uint8_t contentType_;
  std::string notificationName_;
  NROptString account_;
  std::int32_t numberOfWQMsgList_ = 0;
  std::vector<std::shared_ptr<NRDataMsgRecord>> wqMsgList_;
  std::set<std::int64_t> gapInfoMap_;
  std::int32_t msgTotal_ = 0;
  std::int32_t curMsgNoForGetMore_ = 0;
  std::uint8_t subType_;
};

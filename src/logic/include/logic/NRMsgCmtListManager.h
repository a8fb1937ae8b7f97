#pragma once
// NRMsgCmtListManager: the comment list of one message, shared by every
// screen that shows that message's comments, paged with the command
// "getMsgsByThread".
//
// One instance per message id, in a process-wide registry under a lock:
// shareManagerWithMsgRecord() finds or makes it, and it leaves the registry
// (cancelling its request in flight) when its last screen removes itself.
// The list holds the message itself at index 0 and its comments after it,
// in server order; the comments of a repost are those of the reposted
// message.
//
// Replies arrive as "NotificationOfMsgCmtList", which every instance
// observes; an instance takes only those whose request context is its key.
// Each request ends in exactly one delegate call to the screens registered
// then: a page, or a failure with a code that is never 0 (a server result,
// an envelope result, a transport code, or -10005 when nothing says what
// failed, also for a request that a cancel-all ended). A failed page leaves
// the list as it was, so a load-more can be retried from the same place.
// An instance whose screens all expired without removing themselves is
// replaced by a new one when a screen asks for the message again.
// A message deleted anywhere ("kMsgDeleteCommonNotification") leaves the
// list; when it is the message itself, the whole list is dropped, and every
// later refresh or load-more sends nothing and ends in a failure with the
// service's code for a gone message (6), told on a later turn. A thread
// the service refuses as its message no longer exists (ret 6 or 11) posts
// that notification for the thread's message before the failure is told. A comment
// the user posted on the thread ("NotificationOfPostMsg", post type 4,
// answered with success) refreshes the list, so it shows at once; every
// answered first page sets the thread message's comment count (its
// forwardTimes) to the thread's total, on every record of the message a
// screen asked with (lists read again hand over new records of it).
//
// Main thread only (the registry lock aside).

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRContextNumber.h"
#include "logic/NRMsgCmtListProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;
namespace pf::core {
class Value;
}

// The reply notification of every comment request.
inline constexpr const char* kNotificationOfMsgCmtList = "NotificationOfMsgCmtList";

class NRMsgCmtListManager : public pf::core::Object {
 public:
  // The instance of the record's msgId (0 for no record), made when
  // missing with the record as the list's only entry (none for no record).
  static std::shared_ptr<NRMsgCmtListManager> shareManagerWithMsgRecord(
      const std::shared_ptr<NRDataMsgRecord>& msgRecord);
  // The instance registered under a message id, or null (nothing is made).
  static std::shared_ptr<NRMsgCmtListManager> existingManagerForMsgId(std::int64_t msgId);
  static std::size_t registeredManagerCount();
  // Drops every instance (tests).
  static void removeAllManagers();

  ~NRMsgCmtListManager() override;

  // Removes the screen if present, then appends it. Null does nothing.
  void addDelegate(const NRMsgCmtListDelegateRef& delegate);
  // Removes the screen; when no screen is left the instance leaves the
  // registry and cancels its request in flight.
  void removeDelegate(const NRMsgCmtListDelegateRef& delegate);

  // The first page; cancels a request in flight. Null when nothing was
  // sent (no message held, or the command has no handler).
  std::shared_ptr<NRHandlerBase> msgCmtListManagerRefreshData(std::int32_t pageSize);
  // The page after the last comment held, or the first page while only
  // the message is held.
  std::shared_ptr<NRHandlerBase> msgCmtListManagerLoadData(std::int32_t pageSize);
  // The number of entries, the message itself included.
  std::int32_t msgCmtListManagerListCount() const;
  NRMsgCmtList msgCmtListManagerGetList() const;

  const NRContextNumberRef& key() const { return key_; }
  bool hasMore() const { return hasMore_; }
  const std::shared_ptr<NRHandlerBase>& commentListRequestContext() const { return request_; }
  // The screens still alive, in order.
  std::vector<NRMsgCmtListDelegateRef> delegates() const;

  // Made by shareManagerWithMsgRecord only.
  NRMsgCmtListManager(std::int64_t key, const std::shared_ptr<NRDataMsgRecord>& msgRecord);

 private:
  std::shared_ptr<NRHandlerBase> fetch(bool refresh, std::int32_t pageSize);
  void cancelRequest();
  void observe();
  void commentListNotify(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();
  void reportFailure(std::uint8_t navigation, std::int32_t code);
  void messageDeleted(const pf::core::Value& object);
  void tellGoneLater(std::uint8_t navigation);
  void postAnswered(const std::shared_ptr<NRBaseResponse>& response);
  // The message whose comments are listed: the reposted one for a repost.
  std::shared_ptr<NRDataMsgRecord> threadRecord() const;
  // Remembers a record of the message that a screen shows (weakly).
  void noteRecord(const std::shared_ptr<NRDataMsgRecord>& record);

  NRContextNumberRef key_;
  NRMsgCmtList listData_;
  std::vector<std::weak_ptr<NRMessageDetailCommentListDelegate>> delegates_;
  // The records of the message that screens were opened with.
  std::vector<std::weak_ptr<NRDataMsgRecord>> records_;
  bool hasMore_ = false;
  // The listed message itself was deleted.
  bool messageGone_ = false;
  std::shared_ptr<NRHandlerBase> request_;
  std::uint8_t requestNavigation_ = 0;
};

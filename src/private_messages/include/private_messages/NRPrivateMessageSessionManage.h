#pragma once
// NRPrivateMessageSessionManage: one conversation with one partner. It pages
// the conversation from the server, sends text and picture messages with an
// optimistic local record (state 1) that the answer confirms (3) or marks
// failed (2, or 4 when the picture upload failed), sends failed messages
// again, deletes chosen messages and turns refusal codes into texts. The
// messages live in the conversation's page of the cache facade, keyed by the
// partner's upper-case id; this manager keeps no message list of its own.
//
// Rows are counted from the oldest message: row r is cache index
// count - 1 - r (the cache holds the newest first).
//
// Serial numbers (NRConfig::serialNumber) are carried as one 64-bit value:
// record serialId, temporary message id, request context, upload task id and
// picture file name "<serial>.png" in the picture folder (the file holds JPEG
// data; it is decoded by content).
//
// A message being posted is stored as being sent (state 1): a program that
// ends before the answer (a kill, a crash, a lost display) reads it back so,
// an unanswered send. It is shown as being sent, not failed, and neither
// offered nor sent again until the service's newest page of the conversation
// has been read: a copy there stands in for it, else it reads failed. A
// picture is stored failed while it uploads (nothing is posted before its
// address is known) and as being sent once its post leaves.
//
// Only answers to requests this manager sent count. Delegates are held
// weakly. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "private_messages/NRPrivateMsgEngineDelegate.h"

class NRBaseRequest;
class NRBaseResponse;
class NRDataPrivateMsgRecord;
class NRDataSimpleAccount;
class NRGetPrivateMsgListResponse;
class NRHandlerBase;
class NRPrivateMessageIndexManage;
namespace pf::core {
struct Notification;
class Timer;
}
namespace pf::gfx {
class Image;
}

class NRPrivateMessageSessionManage : public pf::core::Object {
 public:
  using Handler = std::shared_ptr<NRHandlerBase>;

  // A manager observing its five notifications; `owner` (may be null) is
  // told when the conversation's list entry changed.
  static std::shared_ptr<NRPrivateMessageSessionManage> initWithHostId(
      const std::string& accountId, const std::shared_ptr<NRPrivateMessageIndexManage>& owner = nullptr);
  ~NRPrivateMessageSessionManage() override;

  const std::string& hostId() const { return hostId_; }
  const std::string& accountId() const { return accountId_; }
  const std::shared_ptr<NRDataSimpleAccount>& simpleAcctInfoForCurAcct() const { return simpleAcct_; }
  void setSimpleAcctInfoForCurAcct(const std::shared_ptr<NRDataSimpleAccount>& account) { simpleAcct_ = account; }
  void setEngineDelegate(const NRPrivateMsgEngineDelegateRef& delegate);
  void removeEngineDelegate(const NRPrivateMsgEngineDelegateRef& delegate);

  bool isSendingMsg() const { return isSendingMsg_; }
  bool isDeletingMsg() const { return isDeletingMsg_; }
  bool isCanRefresh() const { return !isSendingMsg_ && !isDeletingMsg_; }
  // Task ids of picture uploads started here and not yet ended.
  const std::vector<std::int64_t>& upLoadImageCache() const { return upLoadImageCache_; }
  std::int64_t numberId() const { return numberId_; }

  // ---- Reading ----------------------------------------------------------------------
  std::int32_t getCount();
  std::shared_ptr<NRDataPrivateMsgRecord> getPrivateMessageByIndex(std::int32_t row);
  std::int32_t loadCacheData(std::int32_t count, const pf::core::ObjectRef& context);
  Handler getMoreData(std::int32_t pageSize, const pf::core::ObjectRef& context);
  Handler refreshData(std::int32_t pageSize, const pf::core::ObjectRef& context);
  void cancelRequest(const Handler& handler);
  Handler getMsgListWithNavigation(std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime,
                                   std::int64_t refMsgId, std::int64_t refEndId, std::int32_t refEndTime,
                                   const pf::core::ObjectRef& context);

  // ---- Sending, resending, deleting ------------------------------------------------------
  Handler sendPrivateMessage(const std::string& text);
  void sendImagePrivateMessage(const std::shared_ptr<pf::gfx::Image>& picture);
  Handler reSendPrivateMessage(const std::shared_ptr<NRDataPrivateMsgRecord>& record);
  Handler deleteMessageWithIndexs(const std::vector<std::int32_t>& rows);
  // The words typed in the conversation's input and not sent, kept in the
  // store under the partner; saving an empty text forgets them. A save the
  // store refuses (a StoreResult, kNRStoreErrorFull on a full disk) holds the
  // words for this run: they are loaded from memory until a save succeeds.
  // The words are tried again at the next write of the conversation the
  // store takes, and whenever the page asks (retryInputText).
  std::string loadInputText() const;
  int saveInputText(const std::string& text);
  // Stores the words a refused save holds; kNRStoreOk when none are held.
  int retryInputText();
  bool isInputTextHeld() const { return unwrittenInputText_.has_value(); }
  // The words held (the list manager keeps them over an account change).
  const std::optional<std::string>& heldInputText() const { return unwrittenInputText_; }
  void holdInputText(std::string text) {
    unwrittenInputText_ = std::move(text);
    scheduleInputRetry();
  }
  // Held words are written again this many seconds later (on the main run
  // loop and the installed clock), and so on until the store takes them, while
  // this manager is its owner's for the conversation: on the device soon after
  // there is room, also with the conversation closed (a kill would lose them).
  static constexpr double kInputRetrySeconds = 10;
  bool isInputRetryScheduled() const { return inputRetry_ != nullptr; }
  // Pictures whose file could not be written, by serial (the list manager
  // keeps them over an account change, as it keeps the words).
  const std::map<std::int64_t, pf::core::Bytes>& heldPictures() const { return unwrittenPictures_; }
  void holdPictures(std::map<std::int64_t, pf::core::Bytes> pictures) { unwrittenPictures_.merge(pictures); }
  // ---- Sends whose answer never came ------------------------------------------------------
  // The messages in state 1 that no post or upload of this manager carries.
  std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> unansweredSends();
  // Reads the conversation's newest page (unless a read of it, or of an
  // older page for them, is on its way) when unanswered sends are held. Each
  // is looked for on the pages the service answers, newest first, until a
  // page reaches past its time (less the clocks' difference) or the
  // conversation's start: found, the service's copy stands for it; not
  // found, it failed (and is offered again). Until then it is being sent. A
  // read that fails is made again kUnansweredRetrySeconds later, until one
  // is answered.
  void askAboutUnansweredSends();
  static constexpr double kUnansweredRetrySeconds = 10;
  static constexpr std::int32_t kUnansweredPageSize = 20;
  static constexpr std::int32_t kUnansweredOlderPageSize = 50;
  static constexpr std::int32_t kUnansweredClockSlackSeconds = 300;
  bool isUnansweredRetryScheduled() const { return unansweredRetry_ != nullptr; }

  void notifyDeletingAllMsgFinish(std::int32_t code);
  void errCodeProcess(std::int32_t code);
  // Deletes the picture file of the serial (type 2 only).
  static void deleteMediaMessage(std::int64_t serial, std::int32_t type);
  // The picture file of a serial: "<picture folder><serial>.png".
  static std::string pictureFilePath(std::int64_t serial);
  // The error text of a refusal code; empty for codes without one.
  static std::string errorTextForCode(std::int32_t code);

  // ---- Answers (notification observers and the delete's target) ------------------------
  void processNotification(const pf::core::Notification& notification);
  void sendPrivateMsgNotification(const pf::core::Notification& notification);
  void sendMediaMsgFinish(const pf::core::Notification& notification);
  void uploadPicNotification(const pf::core::Notification& notification);
  void mediaTransferNotify(const pf::core::Notification& notification);
  void deleteMessageIndexNotify(const std::shared_ptr<NRBaseResponse>& response);

  std::string sessionNotificationName() const;
  std::string sendNotificationName() const;
  // The service's word on its last newest page of the conversation: it has
  // earlier messages.
  bool newestPageSaidMore() const { return newestPageSaidMore_; }
  // More of the conversation is held than its page shows.
  bool holdsMoreThanShown();

 private:
  NRPrivateMessageSessionManage(const std::string& accountId, const std::shared_ptr<NRPrivateMessageIndexManage>& owner);
  void start();
  template <class F>
  void report(F call);
  void notifyOwner();
  // The conversation list's entry takes the conversation's newest message
  // (failed and unsent ones included); returns the store's result.
  int showNewestOnList();
  std::shared_ptr<NRDataPrivateMsgRecord> recordForSerial(std::int64_t serial);
  void createPrivateMsgForSendOperation(const std::string& content, std::int64_t serial, std::int32_t type);
  void sendRichMedia(const pf::core::Bytes& data, std::int32_t dataType, std::int64_t serial);
  Handler relSend(const std::string& url, std::int64_t serial, bool store);
  Handler postText(const std::string& text, std::int64_t serial);
  Handler addPost(const std::shared_ptr<NRBaseRequest>& request, std::int64_t serial);
  // Marks the message of `serial` failed (`state`: kStateFailed, or
  // kStateUploadFailed for a picture that did not go up), stores it and
  // tells when the store refused it.
  void markFailed(const std::shared_ptr<NRDataPrivateMsgRecord>& record, std::int64_t serial, std::int32_t state);
  void confirmSent(const std::shared_ptr<NRDataPrivateMsgRecord>& record, std::int64_t serial, std::int64_t realId);
  // Tells the delegates when the write of the message of `serial` was
  // refused by the store (once per message until a write succeeds); a
  // deletion is told under the id of its first message.
  void tellIfNotStored(int storeResult, std::int64_t serial);
  void finishPostAnswer(const std::shared_ptr<NRBaseResponse>& response, bool picture);
  void dropLocalPicture(const std::shared_ptr<NRDataPrivateMsgRecord>& record);
  void updateSendingFlag();
  void allRequestsCancelled();
  void sessionListFailed(std::int32_t code);
  // Drops what a refresh's answer shows deleted elsewhere; returns how many.
  std::int32_t dropMessagesDeletedElsewhere(const NRGetPrivateMsgListResponse& page);
  // `key`: the deletion's, for telling a removal the store refused.
  // Both return the store's result (told as any write is).
  int deleteFinishedLocally(const std::vector<std::shared_ptr<NRDataPrivateMsgRecord>>& records, std::int64_t key);
  static std::int64_t deletionKey(const std::set<std::int64_t>& serverIds);
  // A deletion asked of the server ended (answered or cancelled): what it
  // left in the conversation is stored again.
  int deletionEnded(const std::set<std::int64_t>& serverIds);
  // Said after a deletion's end (whose own tip would cover what was said
  // while it ran): its last writes were not kept.
  void tellDeletionNotKept(int storeResult);
  static std::set<std::int64_t> deletionIds(const std::shared_ptr<NRBaseRequest>& request);

  std::string hostId_;
  std::string accountId_;
  bool newestPageSaidMore_ = false;
  std::weak_ptr<NRPrivateMessageIndexManage> owner_;
  std::shared_ptr<NRDataSimpleAccount> simpleAcct_;
  std::vector<std::weak_ptr<NRPrivateMsgEngineDelegate>> delegateArray_;
  std::vector<std::int64_t> upLoadImageCache_;
  std::map<std::int64_t, Handler> networkRequestCache_;
  bool isSendingMsg_ = false;
  bool isDeletingMsg_ = false;
  std::int64_t numberId_ = 0;
  // Post requests sent and not yet answered (first sends and resends), by
  // identity, with their serials.
  std::map<std::shared_ptr<NRBaseRequest>, std::int64_t> postsInFlight_;
  // List and delete requests sent and not yet answered.
  std::vector<std::pair<std::shared_ptr<NRBaseRequest>, std::weak_ptr<NRHandlerBase>>> pending_;
  // Serials of messages told as not stored since the last write that the
  // store took.
  std::set<std::int64_t> toldNotStored_;
  // JPEG data of pictures whose file could not be written (no room), by
  // serial, until they went up or their message was deleted.
  std::map<std::int64_t, pf::core::Bytes> unwrittenPictures_;
  // The input's words of a save the store refused, until one succeeds.
  std::optional<std::string> unwrittenInputText_;
  std::shared_ptr<pf::core::Timer> inputRetry_;
  void scheduleInputRetry();
  // A page of the service was read (the newest, whose merge already put the
  // copies it holds in place of their messages, or an older one read for
  // them): the unanswered sends it holds a copy of leave (the copy stands for
  // each), those it reaches past failed, and the next older page is read
  // for the rest.
  void settleUnansweredSends(const NRGetPrivateMsgListResponse& page, bool newest);
  void unansweredPageRead(const std::shared_ptr<NRBaseResponse>& response);
  // Whether a read for the unanswered sends (newest or older page) is on its way.
  bool isReadingForUnanswered() const;
  void scheduleUnansweredRetry();
  std::shared_ptr<pf::core::Timer> unansweredRetry_;
  // Whether this manager is its owner's for the conversation now.
  bool isOwnersSession();
};

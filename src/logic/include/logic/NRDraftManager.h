#pragma once
// NRDraftManager: the current account's drafts and the sending of posts.
//
// Every post leaves the editor as one draft. A saved draft (isSaveDraft) is
// kept in `drafts`, newest first, and in the account's store with its
// attachment files under Caches; a draft with isSaveDraft NO is kept in
// memory only while it is sent (the editor stores every send, shares
// included, so that a send the program's end cut short is found again). Sending runs in up to three stages: the
// video (NRVideoUploadManager) when one is not uploaded yet, the picture
// (NRRichMediaUploadManager) when it has no URL yet, then the "postMsg"
// command. Each stage reports on the status bar ("NotificationOfStatusBarMsg":
// the text as object, the kind number as user info: 1 failure kept in the
// drafts, 2 success, 4 failure of a post not kept, none for progress). A
// successful post deletes its draft and puts the new message on top of the
// timelines ("NotificationForAddForgedMsg", or "NotificationForAddForgedWQMsg"
// for a micro-group message); a failed one leaves the draft as it was.
//
// Sending never changes the draft record handed in: the request is built
// from the draft's fields, and a draft whose picture was uploaded is
// replaced by a copy that carries the URL, under a new idx: the copy's row
// replaces the draft's in one store transaction. A copy the store refuses is
// held for the run (as any refused draft) with the idx of the row it is to
// replace, which stays in the store as it was until the copy is stored.
//
// A stored draft is marked in the store (sendingSince) while its post is on
// its way, and unmarked when a failure is answered. A draft still marked
// when the drafts are loaded was on its way when the program ended and may
// have reached the service: it is held back (not listed, not sent) until the
// account's own message list, and for a micro-group post the group's list,
// have been read, and for a comment (which the account's list does not
// hold) the comments of the message it answers. A message there that is the
// post (sentAs) removes the draft; otherwise it is listed again, unmarked. A
// commented message the service says is gone holds no comment: the draft is
// listed again (a send of it says the message is gone). A read that failed is
// repeated kSentCheckRetry seconds later, and the next time the drafts are
// listed; "NotificationOfDraftUpdated" tells the lists when a draft settles.
//
// Main thread only; no lock.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logic/NRDraftManageProtocol.h"
#include "logic/NRVideoUploadDelegate.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
class Timer;
}
class NRHandlerBase;
class NRVideoUploadManager;
class NRDataMessage;
class NRDraftType;

inline constexpr const char* kNotificationOfPostMsg = "NotificationOfPostMsg";
inline constexpr const char* kNotificationOfDraftUpdated = "NotificationOfDraftUpdated";
inline constexpr const char* kDraftDidSendSuccess = "kDraftDidSendSuccess";
inline constexpr const char* kNotificationForAddForgedWQMsg = "NotificationForAddForgedWQMsg";

// The status text of a draft whose stored picture file is gone; the draft
// is not sent and stays as it is.
inline constexpr const char* kDraftPictureMissingKey = "str_draft_picture_missing";

// The status kinds of the messages posted here.
enum NRDraftStatusKind : std::int32_t {
  kNRDraftStatusFailedKept = 1,
  kNRDraftStatusSuccess = 2,
  kNRDraftStatusFailed = 4,
};

class NRDraftManager : public pf::core::Object, public NRDraftManageProtocol, public NRVideoUploadDelegate {
 public:
  // The shared manager, created (with the current account's drafts) on first use.
  static std::shared_ptr<NRDraftManager> shareDraftManager();
  // Replaces the shared manager (tests) and returns the one it replaced.
  static std::shared_ptr<NRDraftManager> setSharedManager(std::shared_ptr<NRDraftManager> manager);

  // Creates a manager with the current account's drafts, observing replies.
  static std::shared_ptr<NRDraftManager> create();
  NRDraftManager();
  ~NRDraftManager() override;
  NRDraftManager(const NRDraftManager&) = delete;
  NRDraftManager& operator=(const NRDraftManager&) = delete;

  // NRDraftManageProtocol. draftmanagerSaveDraft answers whether the draft
  // was taken (saveDraft); draftManageDeleteDraftAtIndex takes the draft's
  // idx as the screens hold it, a signed 32-bit number read back as the
  // unsigned idx it was made from.
  NR_DRAFT_MANAGE_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // The rest of the manager's operation list.
  void draftManagerCancelSendPic(std::uint32_t taskId);
  void draftManagerSendPic(const pf::core::Bytes& data, std::uint32_t taskId);
  bool draftManagerUpdateDraft(const NRDraftRef& draft, bool needSend);
  void draftManageCleanup();

  // Both return false for no draft (update: one not in the list) and when the
  // store did not take the draft (it is still listed and sent when asked).
  bool saveDraft(const NRDraftRef& draft, bool needSend);
  bool updateDraft(const NRDraftRef& draft, bool needSend);
  void sendDraft(const NRDraftRef& draft);
  bool deleteDraft(std::uint32_t idx);
  bool deleteNoDraft(std::uint32_t idx);
  // The drafts, newest first; those held back until the service says
  // whether their post went out before the program ended are listed too,
  // with their sendingSince set (heldBack).
  NRDraftList allDrafts();
  static bool heldBack(const NRDraftType& draft);
  // Releases the shared manager; the next shareDraftManager loads the then
  // current account's drafts. Drafts the store refused are held in memory
  // for the rest of the run with their account, whose next manager lists
  // them again and stores them once there is room.
  static void close();

  const NRDraftList& noDrafts() const { return noDrafts_; }
  // Whether the draft of this idx is listed but not in the store (the store
  // refused it; it is stored again when the drafts are next listed).
  bool isUnstored(std::uint32_t idx) const { return unstored_.count(idx) != 0; }
  // The text keys that tell a draft was not stored: the disk full, or else.
  static const char* notStoredKey(int storeResult);
  // Drafts that were on their way when the program ended, not yet checked
  // against the service.
  const NRDraftList& unsettledDrafts() const { return unsettled_; }
  bool isCheckingSent() const { return !sentChecks_.empty(); }
  // A check that could not read every list is made again this many seconds
  // later (on the installed clock), until the service answers it.
  static constexpr double kSentCheckRetry = 10;
  bool isSentCheckRetryScheduled() const { return sentCheckRetry_ != nullptr; }
  // Drafts the store refused are stored again this many seconds later (on
  // the installed clock), and so on until the store takes them all: a draft
  // held for the run is on the device soon after there is room again, not
  // only at the next listing, save or orderly end (a kill or a crash would
  // lose it).
  static constexpr double kStoreAgainRetry = 10;
  bool isStoreAgainScheduled() const { return storeAgainRetry_ != nullptr; }
  // Whether `message` (from a list of `account`'s messages) is the post of
  // `draft`, sent at its sendingSince: by the account, in the draft's
  // micro-group, answering the same message, dated no earlier than the send
  // began (less kSentClockSlack for clocks that differ), and with the same
  // text once web addresses are left out (the service may shorten them).
  static bool sentAs(const NRDraftType& draft, const NRDataMessage& message,
                     const std::optional<std::string>& account);
  static constexpr double kSentClockSlack = 600;
  bool hasPostInFlight() const { return networkRequest_ != nullptr; }

  // NRVideoUploadDelegate
  void videoUploadFailedWithError(const pf::net::URLError& error, int draftId) override;
  void videoUploadingPercentage(int percentage, int draftId) override;
  void videoUploadSucceedWithVid(const std::string& vid, int draftId) override;

  // The video files of a draft. Its picture file is named by its stored row
  // (storage: a new file for every store of the draft).
  static std::string videoFile(std::uint32_t idx);
  static std::string thumbnailFile(std::uint32_t idx);

 private:
  void loadDrafts();
  void startObserving();
  void teardown();
  void holdUnstored();
  void realSending(const NRDraftRef& draft);
  void postMsgFinish(const pf::core::Notification& notification);
  void msgPicSendFinish(const pf::core::Notification& notification);
  void uploadVideo(const std::string& path, std::uint32_t idx);
  void removeVideoUploader(int draftId);
  // Writes the draft's video and thumbnail files (when its media changed);
  // kNRStoreOk, or kNRStoreErrorFull for no room and kNRStoreErrorOpen for
  // any other failure (the draft keeps the video file it came with).
  int saveMediaAttachment(const NRDraftRef& draft);
  void dropReplacedMedia(const NRDraftRef& draft);
  static void clearMediaAttachment(std::uint32_t idx, bool deleteThumbnail);
  // Stores the draft; a draft the store refused is said so at once (and
  // kept listed for this run, to be stored again).
  bool store(const NRDraftRef& draft);
  int storeQuietly(const NRDraftRef& draft);
  // The idx of the stored row that stands for the listed draft of `idx`: its
  // own, or the row it is to replace once the store takes it.
  std::uint32_t storedRowOf(std::uint32_t idx) const;
  // Stores again the listed drafts the store refused before (the disk may
  // have room again); true when none is left unstored.
  bool storeAgain();
  // Schedules the next storeAgain while a listed draft is unstored.
  void scheduleStoreAgain();
  // The failure of a send: a draft that should be kept but that the store
  // still refuses is told as not kept, with why.
  void postSendFailed(const char* key, std::uint32_t idx, std::int32_t kind);
  // The status kind of a failed send of the draft of `idx`: kept in the
  // drafts, or (a draft not kept) failed.
  std::int32_t failureKind(std::uint32_t idx);
  // Whether `idx` names a draft of this manager other than `draft` (listed,
  // held back for the check, sent without being kept, or a stored row a
  // listed draft is to replace).
  bool idxTaken(std::uint32_t idx, const NRDraftType* draft) const;
  // Gives a new draft whose idx another draft already has a fresh one: a
  // serial number can be handed out twice (a kill after a full disk refused
  // to keep the counter), and a draft is stored, marked on its way, found
  // sent and deleted by its idx.
  void takeFreeIdx(const NRDraftRef& draft) const;
  void checkUnsettled();
  void sentListRead(const pf::core::Notification& notification);
  void settleUnsettled();

  bool loaded_ = false;
  // The account whose drafts these are (the current one when they were loaded).
  std::optional<std::string> account_;
  NRDraftList drafts_;
  NRDraftList noDrafts_;
  // Listed drafts whose last store failed, with the store's result.
  std::map<std::uint32_t, int> unstored_;
  // Listed drafts that go on in place of a stored row under another idx (a
  // picture post once its picture is uploaded) and that the store has not
  // taken yet: their idx, and the idx of the row they replace.
  std::map<std::uint32_t, std::uint32_t> replaces_;
  // Kept drafts whose post is on its way: their idx, and when the post left.
  std::map<std::uint32_t, double> sendingSince_;
  std::vector<std::shared_ptr<NRVideoUploadManager>> videoUploadManagerList_;
  std::shared_ptr<NRHandlerBase> networkRequest_;
  NRDraftList unsettled_;
  // A list the check reads: the account's own (id 0), a micro-group's (its
  // id) or the comments of a message (its id).
  enum class SentListKind { Own, Group, Comments };
  using SentList = std::pair<SentListKind, std::int64_t>;
  // Asks for the page of `list` older than `oldest` when a draft held back
  // may stand there (its post not found yet, the page not past its send's
  // time less kSentClockSlack); true when asked.
  bool readOlderPage(const SentList& list, const std::shared_ptr<NRDataMessage>& oldest);
  // The reads of the check under way: its requests with the list each reads,
  // what they listed, and the lists read.
  std::vector<std::pair<std::shared_ptr<NRHandlerBase>, SentList>> sentChecks_;
  std::vector<std::shared_ptr<NRDataMessage>> sentSeen_;
  std::vector<SentList> sentListsRead_;
  // The oldest message (time, id) of the last page read of each list.
  std::map<SentList, std::pair<std::int32_t, std::int64_t>> sentPageEnds_;
  std::shared_ptr<pf::core::Timer> sentCheckRetry_;
  std::shared_ptr<pf::core::Timer> storeAgainRetry_;
  // The failure kind of the post in flight (kept in the drafts, or a share that is not).
  std::int32_t postFailKind_ = 1;
  bool hasVideo_ = false;
};

#pragma once
// NRDraftManager: the current account's drafts and the sending of posts.
//
// Every post leaves the editor as one draft. A saved draft (isSaveDraft) is
// kept in `drafts`, newest first, and in the account's store with its
// attachment files under Caches; a share post (isSaveDraft NO) is kept in
// memory only while it is sent. Sending runs in up to three stages: the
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
// replaced by a copy that carries the URL.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRDraftManageProtocol.h"
#include "logic/NRVideoUploadDelegate.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRVideoUploadManager;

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
  NRDraftList allDrafts();
  // Releases the shared manager; the next shareDraftManager loads the then
  // current account's drafts.
  static void close();

  const NRDraftList& noDrafts() const { return noDrafts_; }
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
  void realSending(const NRDraftRef& draft);
  void postMsgFinish(const pf::core::Notification& notification);
  void msgPicSendFinish(const pf::core::Notification& notification);
  void uploadVideo(const std::string& path, std::uint32_t idx);
  void removeVideoUploader(int draftId);
  void saveMediaAttachment(const NRDraftRef& draft);
  void dropReplacedMedia(const NRDraftRef& draft);
  static void clearMediaAttachment(std::uint32_t idx, bool deleteThumbnail);
  bool store(const NRDraftRef& draft);

  bool loaded_ = false;
  NRDraftList drafts_;
  NRDraftList noDrafts_;
  std::vector<std::shared_ptr<NRVideoUploadManager>> videoUploadManagerList_;
  std::shared_ptr<NRHandlerBase> networkRequest_;
  // The failure kind of the post in flight (kept in the drafts, or a share that is not).
  std::int32_t postFailKind_ = 1;
  bool hasVideo_ = false;
};

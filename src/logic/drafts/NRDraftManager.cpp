#include "logic/NRDraftManager.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/ReplyCode.h"
#include "DraftManagerShared.h"
#include "foundation/AccountIds.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/NSPathEx.h"
#include "logic/NRContextNumber.h"
#include "logic/NRLoginManager.h"
#include "logic/NRMsgDeleteNotification.h"
#include "logic/NRRichMediaUploadManager.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "logic/NRVideoUploadManager.h"
#include "pf/core/Bundle.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "protocol/NRErrorCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/NRUpdatingLog.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"

namespace {

std::mutex sharedDraftManagerMutex;
std::shared_ptr<NRDraftManager>& sharedDraftManagerSlot() {
  static std::shared_ptr<NRDraftManager> slot;
  return slot;
}

void postStatus(const char* key, std::optional<std::int32_t> kind) {
  const std::string text = pf::core::Bundle::mainBundle()->localizedStringForKey(key);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfStatusBarMsg, pf::core::Value(text),
                                                     kind ? pf::core::Value(*kind) : pf::core::Value());
}

void postText(const std::string& text, std::int32_t kind) {
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfStatusBarMsg, pf::core::Value(text),
                                                     pf::core::Value(kind));
}

void post(const char* name) { pf::core::NotificationCenter::defaultCenter().post(name); }

std::string localized(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

bool empty(const NROptString& s) { return !s || s->empty(); }

void removeFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The text of a refused post.
const char* failureKey(std::int32_t ret) {
  if (NRBaseResponse::isMessageGoneRet(ret)) return "str_original_message_deleted";
  switch (ret) {
    case 10: return "str_send_too_fast_tip";
    case 12: return "str_message_review";
    case 13: return "str_send_repeat_comment";
    case 22: return "str_video_invalid";
    case 25: return "str_sent_outside_wall";
    default: return "str_send_failed";
  }
}

NRDraftList::iterator findIdx(NRDraftList& list, std::uint32_t idx) {
  return std::find_if(list.begin(), list.end(), [idx](const NRDraftRef& d) { return d && d->idx() == idx; });
}

// A draft the store refused, held for the rest of the run once its manager
// closed: the store's result, and the stored row it is to replace (if any).
struct HeldDraft {
  NRDraftRef draft;
  int result;
  std::optional<std::uint32_t> replaces;
};

// Drafts the store refused, by account, held for the rest of the run once
// their manager closed (a log-out, another account): the account's next
// manager of this run lists them again and stores them when it can.
std::map<std::string, std::vector<HeldDraft>>& draftsHeldForTheRun() {
  static std::map<std::string, std::vector<HeldDraft>> held;
  return held;
}

}  // namespace

std::shared_ptr<NRDraftManager> NRDraftManager::shareDraftManager() {
  std::lock_guard<std::mutex> g(sharedDraftManagerMutex);
  auto& slot = sharedDraftManagerSlot();
  if (!slot) slot = create();
  return slot;
}

std::shared_ptr<NRDraftManager> NRDraftManager::setSharedManager(std::shared_ptr<NRDraftManager> manager) {
  std::shared_ptr<NRDraftManager> previous;
  {
    std::lock_guard<std::mutex> g(sharedDraftManagerMutex);
    previous = std::move(sharedDraftManagerSlot());
    sharedDraftManagerSlot() = std::move(manager);
  }
  if (previous) previous->teardown();
  return previous;
}

void NRDraftManager::close() {
  // A post still on its way when the account changes (or the user logs out)
  // is withdrawn with this manager and never answered: its writer is told
  // it failed, as any failed post (a kept draft stays in this account's
  // drafts).
  std::shared_ptr<NRDraftManager> current;
  {
    std::lock_guard<std::mutex> g(sharedDraftManagerMutex);
    current = sharedDraftManagerSlot();
  }
  if (current && current->networkRequest_) postStatus("str_send_failed", current->postFailKind_);
  if (current) current->holdUnstored();
  setSharedManager(nullptr);
}

// The listed drafts the store refused stay for the run with their account;
// nothing is stored here (the store may already be another account's).
void NRDraftManager::holdUnstored() {
  if (!account_ || unstored_.empty()) return;
  auto& held = draftsHeldForTheRun()[*account_];
  for (const auto& [idx, result] : unstored_) {
    const auto draft = findIdx(drafts_, idx);
    if (draft == drafts_.end()) continue;
    const auto replaced = replaces_.find(idx);
    held.push_back({*draft, result,
                    replaced != replaces_.end() ? std::optional<std::uint32_t>(replaced->second) : std::nullopt});
  }
  unstored_.clear();
  replaces_.clear();
  if (auto retry = std::exchange(storeAgainRetry_, nullptr)) retry->invalidate();
}

std::shared_ptr<NRDraftManager> NRDraftManager::create() {
  auto manager = std::make_shared<NRDraftManager>();
  manager->loadDrafts();
  manager->startObserving();
  manager->checkUnsettled();
  // Drafts an earlier manager of the account held for the run are stored
  // again a little later, as any the store refuses.
  manager->scheduleStoreAgain();
  post(kNotificationOfDraftUpdated);
  return manager;
}

NRDraftManager::NRDraftManager() = default;

NRDraftManager::~NRDraftManager() { teardown(); }

void NRDraftManager::teardown() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (auto handler = std::move(networkRequest_)) NRHandlerQueue::sharedInstance()->cancelRequest(handler);
  for (auto& check : std::exchange(sentChecks_, {})) NRHandlerQueue::sharedInstance()->cancelRequest(check.first);
  if (auto retry = std::exchange(sentCheckRetry_, nullptr)) retry->invalidate();
  if (auto retry = std::exchange(storeAgainRetry_, nullptr)) retry->invalidate();
  for (auto& uploader : videoUploadManagerList_) uploader->cancelUploading();
  videoUploadManagerList_.clear();
  noDrafts_.clear();
}

void NRDraftManager::startObserving() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRDraftManager> weak = std::static_pointer_cast<NRDraftManager>(shared_from_this());
  const void* key = static_cast<const void*>(this);
  center.addObserver(key, kNotificationOfPostMsg, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->postMsgFinish(n);
  });
  center.addObserver(key, nr_draft_manager::kNotificationOfSentCheck, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->sentListRead(n);
  });
  center.addObserver(key, kNotificationForUIOfMsgPicUpload, [weak](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->msgPicSendFinish(n);
  });
  // The program's end: drafts the store refused earlier are stored now if
  // there is room again, so that the next start lists them.
  center.addObserver(key, pf::ui::kApplicationWillTerminateNotification, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->storeAgain();
  });
  center.addObserver(key, kNotificationForLogout, [weak](const pf::core::Notification&) {
    auto self = weak.lock();
    if (!self) return;
    std::shared_ptr<NRDraftManager> current;
    {
      std::lock_guard<std::mutex> g(sharedDraftManagerMutex);
      current = sharedDraftManagerSlot();
    }
    if (current == self) close();
    else self->teardown();
  });
}

void NRDraftManager::loadDrafts() {
  drafts_.clear();
  unsettled_.clear();
  auto caches = NRUnityCacheManager::shareInstance();
  // What a store cut short by a kill left in the draft folders goes first.
  caches->sweepDraftFiles();
  if (auto stored = caches->loadAllDrafts()) {
    for (const auto& d : *stored)
      if (d) (d->sendingSince() != 0 ? unsettled_ : drafts_).push_back(d);
  }
  // What this account's store refused earlier in the run is listed again,
  // to be stored at the next store with room.
  account_ = NRConfig::unOfCurrentUser();
  if (account_) {
    auto& all = draftsHeldForTheRun();
    if (auto held = all.find(*account_); held != all.end()) {
      for (const auto& [draft, result, replaces] : held->second) {
        if (findIdx(drafts_, draft->idx()) != drafts_.end()) continue;
        if (replaces) {
          // A copy that goes on in place of a stored row: a row marked as on
          // its way stands for it (the check asks the service about it);
          // otherwise the copy is listed in the row's place, to replace it.
          if (findIdx(unsettled_, *replaces) != unsettled_.end()) continue;
          if (const auto row = findIdx(drafts_, *replaces); row != drafts_.end()) drafts_.erase(row);
          replaces_[draft->idx()] = *replaces;
        }
        drafts_.push_back(draft);
        unstored_[draft->idx()] = result;
      }
      all.erase(held);
    }
  }
  std::stable_sort(drafts_.begin(), drafts_.end(),
                   [](const NRDraftRef& a, const NRDraftRef& b) { return a->compare(*b) < 0; });
  loaded_ = true;
}

std::string NRDraftManager::videoFile(std::uint32_t idx) {
  return NSPathEx::draftVideoPath() + std::to_string(static_cast<std::int32_t>(idx)) + ".mov";
}
std::string NRDraftManager::thumbnailFile(std::uint32_t idx) {
  return NSPathEx::draftVideoPath() + std::to_string(static_cast<std::int32_t>(idx)) + ".jpg";
}

// The picture file is the store's: it goes with the stored row that names it.
void NRDraftManager::clearMediaAttachment(std::uint32_t idx, bool deleteThumbnail) {
  removeFile(videoFile(idx));
  if (deleteThumbnail) removeFile(thumbnailFile(idx));
}

int NRDraftManager::saveMediaAttachment(const NRDraftRef& draft) {
  if (!draft->isMediaAttachmentUpdated()) return kNRStoreOk;
  // A picture is written by the store, under a new name, before the row that
  // names it commits; nothing of the stored version is removed here.
  if (draft->image() || !draft->hasVideo()) return kNRStoreOk;
  const std::uint32_t idx = draft->idx();
  // A draft that already holds its own video file keeps it as it is. A copy
  // that fails leaves the draft on the file it came with (and the file of a
  // stored version as it was), so that the video is neither lost nor named
  // where it is not.
  if (draft->videoPath() && *draft->videoPath() != videoFile(idx)) {
    // A source that is gone leaves nothing to keep: the draft is stored as
    // before and its send goes without the video.
    bool sourceGone = false;
    const int error = pf::core::copyFileAtomically(*draft->videoPath(), videoFile(idx), 0644, &sourceGone);
    if (error != 0 && !sourceGone) return pf::core::isNoRoomError(error) ? kNRStoreErrorFull : kNRStoreErrorOpen;
  }
  draft->setVideoPath(videoFile(idx));
  if (const auto& thumb = draft->videoThumbnail()) {
    const int error = pf::core::writeFileAtomically(
        thumbnailFile(idx), std::string_view(reinterpret_cast<const char*>(thumb->data()), thumb->size()));
    if (error != 0) return pf::core::isNoRoomError(error) ? kNRStoreErrorFull : kNRStoreErrorOpen;
  } else {
    removeFile(thumbnailFile(idx));
  }
  return kNRStoreOk;
}

void NRDraftManager::dropReplacedMedia(const NRDraftRef& draft) {
  if (!draft->isMediaAttachmentUpdated() || (draft->hasVideo() && !draft->image())) return;
  // The stored version has no video any more.
  clearMediaAttachment(draft->idx(), true);
  draft->setVideoPath(std::nullopt);
}

bool NRDraftManager::heldBack(const NRDraftType& draft) { return draft.sendingSince() != 0; }

const char* NRDraftManager::notStoredKey(int storeResult) {
  static const std::string full = NRConfig::notKeptKeyWithNoRoom("str_draft_not_saved", true);
  return storeResult == kNRStoreErrorFull ? full.c_str() : "str_draft_not_saved";
}

std::uint32_t NRDraftManager::storedRowOf(std::uint32_t idx) const {
  const auto replaced = replaces_.find(idx);
  return replaced != replaces_.end() ? replaced->second : idx;
}

int NRDraftManager::storeQuietly(const NRDraftRef& draft) {
  // The video files first: a row is never stored naming a video that was not
  // written. saveDrafts replaces the stored record of the same idx.
  int result = saveMediaAttachment(draft);
  // A draft whose post is on its way is stored as such, so that a restart
  // asks the service before it offers the draft again.
  NRDraftRef row = draft;
  if (const auto since = sendingSince_.find(draft->idx()); since != sendingSince_.end()) {
    row = std::make_shared<NRDraftType>(*draft);
    row->setSendingSince(since->second);
  }
  // A draft that goes on in place of a stored row (a picture post under its
  // new idx) replaces that row in one step: never both rows, never neither.
  const auto replaced = replaces_.find(draft->idx());
  auto caches = NRUnityCacheManager::shareInstance();
  if (result == kNRStoreOk)
    result = replaced != replaces_.end() ? caches->replaceDraft(replaced->second, row) : caches->saveDrafts({row});
  if (result == kNRStoreOk) {
    dropReplacedMedia(draft);
    unstored_.erase(draft->idx());
    if (replaced != replaces_.end()) {
      clearMediaAttachment(replaced->second, false);
      replaces_.erase(replaced);
    }
  } else {
    unstored_[draft->idx()] = result;
    scheduleStoreAgain();
  }
  return result;
}

void NRDraftManager::scheduleStoreAgain() {
  if (storeAgainRetry_ || unstored_.empty()) return;
  // Not owned by a shared pointer (yet): the next listing or save stores them.
  const auto owner = weak_from_this().lock();
  if (!owner) return;
  std::weak_ptr<NRDraftManager> weak = std::static_pointer_cast<NRDraftManager>(owner);
  storeAgainRetry_ = pf::core::Timer::scheduled(kStoreAgainRetry, false, [weak](pf::core::Timer&) {
    auto self = weak.lock();
    if (!self) return;
    self->storeAgainRetry_.reset();
    // The store is the current account's: another account's drafts wait.
    if (self->account_ != NRConfig::unOfCurrentUser()) return;
    const auto before = self->unstored_.size();
    self->storeAgain();  // schedules the next try while one is still refused
    // The lists mark what is not on the device: they are told when that changed.
    if (self->unstored_.size() != before)
      pf::core::NotificationCenter::defaultCenter().post(kNotificationOfDraftUpdated);
  });
}

bool NRDraftManager::store(const NRDraftRef& draft) {
  const int result = storeQuietly(draft);
  // Never told as kept: the writer hears at once that it was not.
  if (result != kNRStoreOk) postStatus(notStoredKey(result), kNRDraftStatusFailed);
  return result == kNRStoreOk;
}

bool NRDraftManager::storeAgain() {
  for (auto it = unstored_.begin(); it != unstored_.end();) {
    const auto draft = findIdx(drafts_, it->first);
    if (draft == drafts_.end()) {
      it = unstored_.erase(it);
      continue;
    }
    ++it;                  // a store that succeeds erases the entry
    storeQuietly(*draft);
  }
  return unstored_.empty();
}

void NRDraftManager::postSendFailed(const char* key, std::uint32_t idx, std::int32_t kind) {
  if (kind == kNRDraftStatusFailedKept && unstored_.count(idx)) {
    const auto draft = findIdx(drafts_, idx);
    const int result = draft != drafts_.end() ? storeQuietly(*draft) : unstored_[idx];
    if (result != kNRStoreOk) {
      postText(localized(key) + "\n" + localized(notStoredKey(result)), kNRDraftStatusFailed);
      return;
    }
  }
  postStatus(key, kind);
}

bool NRDraftManager::idxTaken(std::uint32_t idx, const NRDraftType* draft) const {
  const auto other = [idx, draft](const NRDraftRef& d) { return d && d->idx() == idx && d.get() != draft; };
  for (const NRDraftList* list : {&drafts_, &unsettled_, &noDrafts_})
    if (std::any_of(list->begin(), list->end(), other)) return true;
  return std::any_of(replaces_.begin(), replaces_.end(), [idx](const auto& r) { return r.second == idx; });
}

void NRDraftManager::takeFreeIdx(const NRDraftRef& draft) const {
  auto config = NRConfig::sharedInstance();
  while (config && idxTaken(draft->idx(), draft.get())) draft->setIdx(config->serialNumber());
}

bool NRDraftManager::saveDraft(const NRDraftRef& draft, bool needSend) {
  if (!draft) return false;
  if (!loaded_) loadDrafts();
  takeFreeIdx(draft);
  bool stored = true;
  if (draft->isSaveDraft()) {
    drafts_.insert(drafts_.begin(), draft);
    // A draft the store refused is kept in the list but not reported as saved.
    stored = store(draft);
  } else {
    noDrafts_.insert(noDrafts_.begin(), draft);
  }
  if (needSend) sendDraft(draft);
  post(kNotificationOfDraftUpdated);
  return stored;
}

bool NRDraftManager::updateDraft(const NRDraftRef& draft, bool needSend) {
  if (!draft) return false;
  auto it = findIdx(drafts_, draft->idx());
  if (it == drafts_.end()) return false;
  drafts_.erase(it);
  drafts_.insert(drafts_.begin(), draft);
  const bool stored = store(draft);
  if (needSend) sendDraft(draft);
  post(kNotificationOfDraftUpdated);
  return stored;
}

void NRDraftManager::sendDraft(const NRDraftRef& draft) {
  if (!draft) return;
  if (draft->hasVideo() && empty(draft->videoID())) {
    const std::string file = videoFile(draft->idx());
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
      postStatus("str_upload_video", std::nullopt);
      uploadVideo(file, draft->idx());
    } else if (!empty(draft->content())) {
      // The video is gone: the text goes out alone.
      draft->setHasVideo(0);
      updateDraft(draft, true);
    } else {
      postSendFailed("str_send_failed", draft->idx(), kNRDraftStatusFailedKept);
    }
    return;
  }
  if (draft->isImageMissing() && !draft->image() && !draft->imageUrl()) {
    // The stored picture is gone: the post is not sent without it.
    postSendFailed(kDraftPictureMissingKey, draft->idx(), kNRDraftStatusFailedKept);
    return;
  }
  if (draft->image() && !draft->imageUrl()) {
    postStatus("str_now_sending", std::nullopt);
    NRRichMediaUploadManager::shareInstance()->uploadMsgPic(*draft->image(), draft->idx());
    return;
  }
  postStatus("str_now_sending", std::nullopt);
  realSending(draft);
}

void NRDraftManager::realSending(const NRDraftRef& draft) {
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfPostMsg));
  request->setMaxRetryCount(1);
  request->setNeedErrorDeal(false);
  // A share goes out as a broadcast; the draft keeps its own kind.
  const std::uint8_t postType = draft->postType() == 5 ? 0 : draft->postType();
  request->setPostType(postType);
  request->setRelMsgId(draft->relMessageId());
  request->setRelAccountId(draft->relAccountId());
  request->setPicURL(draft->imageUrl());
  request->setWqId(draft->wqId());
  request->setWqType(draft->wqType());
  request->setVideoKey(draft->videoID());
  request->setWallId(draft->wallId());
  request->setRegionId(draft->regionId());
  if (draft->shareInfo()) request->setShareInfo(draft->shareInfo());
  const bool sync = draft->isSyncToPelTo() || (draft->wqType() == 0 && (postType == 4 || postType == 2));
  request->setSynFlag(sync ? 0 : 1);
  if (const auto& gps = draft->gpsInfo()) {
    // The place name follows the address in what is sent; the draft's own
    // position record stays as it is, so a resend does not repeat it.
    auto sent = std::make_shared<NRDataGpsInfo>(*gps);
    if (gps->mchtName()) sent->setAddress(gps->address().value_or(std::string()) + *gps->mchtName());
    request->setGpsinf(sent);
  }
  if (!empty(draft->wallTopic())) request->setContent(*draft->wallTopic() + draft->content().value_or(std::string()));
  else request->setContent(draft->content());
  hasVideo_ = !empty(draft->videoID());
  request->setContext(NRContextNumber::make(draft->idx()));
  postFailKind_ = failureKind(draft->idx());
  // A kept draft is marked as on its way before the post leaves: should the
  // program end before the answer, the next start checks the service first.
  // A draft the store has not taken yet marks the row it is to replace.
  const bool kept = findIdx(drafts_, draft->idx()) != drafts_.end();
  if (kept) {
    const double since = pf::core::Clock::current()->now().secondsSince1970;
    sendingSince_[draft->idx()] = since;
    NRUnityCacheManager::shareInstance()->markDraftSending(storedRowOf(draft->idx()), since);
  }
  networkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!networkRequest_) {
    sendingSince_.erase(draft->idx());
    if (kept) NRUnityCacheManager::shareInstance()->markDraftSending(storedRowOf(draft->idx()), 0);
    deleteNoDraft(draft->idx());
    postSendFailed("str_send_failed", draft->idx(), postFailKind_);
  }
}

// A failure is told as kept in the drafts only for a draft that is kept.
std::int32_t NRDraftManager::failureKind(std::uint32_t idx) {
  return findIdx(drafts_, idx) != drafts_.end() ? kNRDraftStatusFailedKept : kNRDraftStatusFailed;
}

void NRDraftManager::postMsgFinish(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response) return;
  auto request = std::dynamic_pointer_cast<NRPostMsgRequest>(response->request());
  if (!request) return;
  if (request->postType() == 3) return;  // private messages are answered elsewhere
  auto context = std::dynamic_pointer_cast<NRContextNumber>(request->context());
  if (!context) return;
  networkRequest_.reset();
  const auto idx = static_cast<std::uint32_t>(context->value());
  deleteNoDraft(idx);
  sendingSince_.erase(idx);
  const std::int32_t failKind = failureKind(idx);

  // A failure was answered: the kept draft is no longer on its way.
  const auto unmark = [this, idx] { NRUnityCacheManager::shareInstance()->markDraftSending(storedRowOf(idx), 0); };
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    unmark();
    postSendFailed("str_send_failed", idx, failKind);
    writeUpdatingLogText("5");
    return;
  }
  if (response->ret() == 0) {
    deleteDraft(idx);
    const auto type = request->postType();
    auto posted = std::dynamic_pointer_cast<NRPostMsgResponse>(response);
    if ((type == 0 || type == 1 || type == 2) && posted &&
        !posted->messageRecordList().empty()) {
      auto record = posted->messageRecordList().front();
      if (record) {
        record->setIsForged(1);
        pf::core::NotificationCenter::defaultCenter().post(
            record->wqId() != 0 ? kNotificationForAddForgedWQMsg : kNotificationForAddForgedMsg,
            pf::core::Value(std::static_pointer_cast<pf::core::Object>(record)));
      }
    }
    postStatus(hasVideo_ ? "str_send_success" : "str_send_successful", kNRDraftStatusSuccess);
    post(kDraftDidSendSuccess);
    writeUpdatingLogText("6");
    return;
  }
  const std::int32_t ret = response->ret();
  if (response->answersMessageGone()) {
    // The message this comment or repost answers no longer exists (deleted
    // by its author, perhaps from another client), or the comment it answers
    // within that message's thread: the user hears why, and the words typed
    // stay in the drafts as those of any other refused post. A message gone
    // has been taken out of the page caches by the post handler; every list
    // holding it reloads. The message of a comment gone stays listed.
    unmark();
    postSendFailed(failureKey(ret), idx, failKind);
    if (ret == kNRRetRelatedMessageGone) postMsgGoneNotification(request->relMsgId());
    post(kNotificationOfDraftUpdated);
    writeUpdatingLogText("5");
    return;
  }
  if (ret == 25) postStatus(failureKey(ret), kNRDraftStatusSuccess);
  else postSendFailed(failureKey(ret), idx, failKind);
  if (ret == 25) deleteDraft(idx);
  else unmark();
  writeUpdatingLogText("5");
}

void NRDraftManager::msgPicSendFinish(const pf::core::Notification& notification) {
  const auto& info = notification.userInfo;
  const bool success = info[kKeyForMsgPicUploadIsSuccess].toBool();
  const auto taskId = static_cast<std::uint32_t>(info[kKeyForMsgPicUploadTaskId].toInt64());
  NROptString url;
  if (const auto* s = info[kKeyForMsgPicUploadImageUrl].string()) url = *s;

  auto match = [taskId](const NRDraftRef& d) { return d && d->idx() == taskId && d->isTriggerSend(); };
  bool inNoDrafts = true;
  auto it = std::find_if(noDrafts_.begin(), noDrafts_.end(), match);
  if (it == noDrafts_.end()) {
    inNoDrafts = false;
    it = std::find_if(drafts_.begin(), drafts_.end(), match);
    if (it == drafts_.end()) return;
  }
  const NRDraftRef old = *it;
  if (!success || empty(url)) {
    postSendFailed("str_send_error", taskId, inNoDrafts ? kNRDraftStatusFailed : kNRDraftStatusFailedKept);
    if (inNoDrafts) deleteNoDraft(taskId);
    return;
  }
  // The uploaded draft goes on under a new key as a copy that carries the
  // URL. A kept draft's stored row is replaced by the copy's in one step
  // (storeQuietly): should the store refuse, the old row stays as it was,
  // with its files, and the copy is held for the run to replace it later.
  auto next = std::make_shared<NRDraftType>(*old);
  next->setImageUrl(url);
  next->setIdx(NRConfig::sharedInstance()->serialNumber());
  takeFreeIdx(next);
  if (inNoDrafts) {
    noDrafts_.erase(it);
    clearMediaAttachment(taskId, false);
  } else {
    drafts_.erase(it);
    unstored_.erase(taskId);
    // The stored row of the old entry: its own, or the one it was itself to replace.
    const std::uint32_t storedRow = storedRowOf(taskId);
    replaces_.erase(taskId);
    replaces_[next->idx()] = storedRow;
  }
  saveDraft(next, true);
  post(kDraftDidSendSuccess);
}

void NRDraftManager::uploadVideo(const std::string& path, std::uint32_t idx) {
  auto uploader = std::make_shared<NRVideoUploadManager>();
  uploader->setDelegate(std::static_pointer_cast<NRDraftManager>(shared_from_this()));
  videoUploadManagerList_.push_back(uploader);
  uploader->uploadVideoWithPath(path, static_cast<int>(idx));
}

void NRDraftManager::removeVideoUploader(int draftId) {
  std::erase_if(videoUploadManagerList_, [draftId](const auto& u) { return u->draftId() == draftId; });
}

void NRDraftManager::videoUploadingPercentage(int, int) {}

void NRDraftManager::videoUploadSucceedWithVid(const std::string& vid, int draftId) {
  const auto idx = static_cast<std::uint32_t>(draftId);
  auto it = findIdx(drafts_, idx);
  if (it == drafts_.end()) {
    postStatus("str_send_failed", kNRDraftStatusFailedKept);
    removeVideoUploader(draftId);
    return;
  }
  NRDraftRef draft = *it;
  draft->setVideoID(vid);
  draft->setIsMediaAttachmentUpdated(0);
  drafts_.erase(it);
  drafts_.insert(drafts_.begin(), draft);
  // The video file goes once the row that carries the video's id is stored;
  // a refused store leaves the stored row with the file it still needs.
  if (store(draft)) clearMediaAttachment(idx, false);
  sendDraft(draft);
  post(kNotificationOfDraftUpdated);
  removeVideoUploader(draftId);
  writeUpdatingLogText("7");
}

void NRDraftManager::videoUploadFailedWithError(const pf::net::URLError& error, int draftId) {
  postSendFailed("str_video_upload_failed", static_cast<std::uint32_t>(draftId), kNRDraftStatusFailedKept);
  removeVideoUploader(draftId);
  writeUpdatingLogText("8:" + std::to_string(error.code));
  auto bundle = pf::core::Bundle::mainBundle();
  auto alert = std::make_shared<pf::ui::AlertView>(bundle->localizedStringForKey("str_send_failed_tip"),
                                                   bundle->localizedStringForKey("str_video_upload_error_retry"),
                                                   std::weak_ptr<pf::ui::AlertViewDelegate>(),
                                                   bundle->localizedStringForKey("str_comfirm"),
                                                   std::vector<std::string>{});
  alert->show();
}

bool NRDraftManager::deleteDraft(std::uint32_t idx) {
  auto it = findIdx(drafts_, idx);
  if (it != drafts_.end()) {
    drafts_.erase(it);
  } else if (auto held = findIdx(unsettled_, idx); held != unsettled_.end()) {
    // A draft held back for the check, deleted by the user: the check no
    // longer offers it again.
    unsettled_.erase(held);
  } else {
    return false;
  }
  unstored_.erase(idx);
  // The row first (its picture goes with it), then the video files.
  auto caches = NRUnityCacheManager::shareInstance();
  caches->deleteDraftWithIndex(idx);
  clearMediaAttachment(idx, true);
  // A draft not stored yet in place of an older row: that row goes too.
  if (const auto replaced = replaces_.find(idx); replaced != replaces_.end()) {
    caches->deleteDraftWithIndex(replaced->second);
    clearMediaAttachment(replaced->second, true);
    replaces_.erase(replaced);
  }
  return true;
}

bool NRDraftManager::deleteNoDraft(std::uint32_t idx) {
  auto it = findIdx(noDrafts_, idx);
  if (it == noDrafts_.end()) return false;
  clearMediaAttachment(idx, true);
  noDrafts_.erase(it);
  return true;
}

NRDraftList NRDraftManager::allDrafts() {
  if (!loaded_) loadDrafts();
  // What the store refused before is stored now if it can be.
  storeAgain();
  // A check that could not be made or failed is made again.
  if (!unsettled_.empty() && sentChecks_.empty()) checkUnsettled();
  if (unsettled_.empty()) return drafts_;
  // Drafts held back while the check runs are listed too, as such (their
  // sendingSince is set), so that none seems lost meanwhile.
  NRDraftList all = drafts_;
  all.insert(all.end(), unsettled_.begin(), unsettled_.end());
  std::stable_sort(all.begin(), all.end(), [](const NRDraftRef& a, const NRDraftRef& b) { return a->compare(*b) < 0; });
  return all;
}

// ---- Facade operations ------------------------------------------------------------

void NRDraftManager::draftManagerCancelSendPic(std::uint32_t taskId) {
  NRRichMediaUploadManager::shareInstance()->cancelMsgPicUploading(taskId);
}
void NRDraftManager::draftManagerSendPic(const pf::core::Bytes& data, std::uint32_t taskId) {
  NRRichMediaUploadManager::shareInstance()->uploadMsgPic(data, taskId);
}
bool NRDraftManager::draftmanagerSaveDraft(const NRDraftRef& draft, bool needSend) { return saveDraft(draft, needSend); }
bool NRDraftManager::draftManagerUpdateDraft(const NRDraftRef& draft, bool needSend) {
  return updateDraft(draft, needSend);
}
void NRDraftManager::draftManageCleanup() { close(); }
bool NRDraftManager::draftManageDeleteDraftAtIndex(std::int32_t idx) {
  return deleteDraft(static_cast<std::uint32_t>(idx));
}
NRDraftList NRDraftManager::draftManageGetAllDraftList() { return allDrafts(); }

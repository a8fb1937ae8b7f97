#include "logic/NRRichMediaUploadManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "logic/NRRichMediaUploader.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"

namespace {

std::mutex sharedRichMediaUploadManagerMutex;
std::shared_ptr<NRRichMediaUploadManager>& sharedRichMediaUploadManagerSlot() {
  static std::shared_ptr<NRRichMediaUploadManager> slot;
  return slot;
}

using UploaderList = std::vector<std::shared_ptr<NRRichMediaUploader>>;

// Removes and returns the first uploader of the task; null when none.
std::shared_ptr<NRRichMediaUploader> takeFirst(UploaderList& list, std::uint32_t taskId) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& u) { return u->taskId() == taskId; });
  if (it == list.end()) return nullptr;
  auto uploader = *it;
  list.erase(it);
  return uploader;
}

}  // namespace

std::shared_ptr<NRRichMediaUploadManager> NRRichMediaUploadManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedRichMediaUploadManagerMutex);
  auto& slot = sharedRichMediaUploadManagerSlot();
  if (!slot) slot = std::make_shared<NRRichMediaUploadManager>();
  return slot;
}

std::shared_ptr<NRRichMediaUploadManager> NRRichMediaUploadManager::setSharedManager(
    std::shared_ptr<NRRichMediaUploadManager> m) {
  std::lock_guard<std::mutex> g(sharedRichMediaUploadManagerMutex);
  return std::exchange(sharedRichMediaUploadManagerSlot(), std::move(m));
}

NRRichMediaUploadManager::NRRichMediaUploadManager() {
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kAllRequestCancelled,
      [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

NRRichMediaUploadManager::~NRRichMediaUploadManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRRichMediaUploadManager::uploadMsgPic(const pf::core::Bytes& data, std::uint32_t taskId) {
  auto uploader = std::make_shared<NRRichMediaUploader>();
  uploader->setMediaData(data);
  uploader->setTaskId(taskId);
  uploader->setUploadManagerDelegate(
      std::static_pointer_cast<NRRichMediaUploadManager>(shared_from_this()));
  if (!uploading_.empty()) {
    waiting_.push_back(std::move(uploader));
    return;
  }
  uploading_.push_back(uploader);
  uploader->startUploadMediaData();
}

void NRRichMediaUploadManager::cancelMsgPicUploading(std::uint32_t taskId) {
  if (auto running = takeFirst(uploading_, taskId)) {
    running->cancelUploadMediaData();
    startNextWaiting();
    return;
  }
  takeFirst(waiting_, taskId);
}

void NRRichMediaUploadManager::msgPicUploadingFinish(bool success, std::uint32_t taskId, std::int32_t errorType,
                                                     const std::optional<std::string>& imageUrl) {
  auto self = shared_from_this();
  pf::core::Dictionary info;
  const bool ok = success && imageUrl.has_value();
  info[kKeyForMsgPicUploadIsSuccess] = pf::core::Value(ok);
  info[kKeyForMsgPicUploadTaskId] = pf::core::Value(taskId);
  if (imageUrl) info[kKeyForMsgPicUploadImageUrl] = pf::core::Value(*imageUrl);
  if (!ok) info[kKeyForMsgPicUploadErrorCode] = pf::core::Value(errorType != 0 ? errorType : kNRCommonErrorServer);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForUIOfMsgPicUpload, pf::core::Value(),
                                                     pf::core::Value(std::move(info)));
  takeFirst(uploading_, taskId);
  startNextWaiting();
}

void NRRichMediaUploadManager::startNextWaiting() {
  // An upload refused by the handler queue finishes at once and starts the
  // one after it from inside start, so this only starts when none runs.
  if (!uploading_.empty() || waiting_.empty()) return;
  auto next = waiting_.front();
  waiting_.erase(waiting_.begin());
  uploading_.push_back(next);
  next->startUploadMediaData();
}

void NRRichMediaUploadManager::allRequestsCancelled() {
  // The cancelled requests deliver nothing: each upload ends here instead.
  UploaderList ended;
  ended.swap(uploading_);
  ended.insert(ended.end(), waiting_.begin(), waiting_.end());
  waiting_.clear();
  for (const auto& uploader : ended) {
    uploader->cancelUploadMediaData();
    pf::core::Dictionary info;
    info[kKeyForMsgPicUploadIsSuccess] = pf::core::Value(false);
    info[kKeyForMsgPicUploadTaskId] = pf::core::Value(uploader->taskId());
    info[kKeyForMsgPicUploadErrorCode] = pf::core::Value(static_cast<std::int32_t>(kNRCommonErrorCancelled));
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForUIOfMsgPicUpload, pf::core::Value(),
                                                       pf::core::Value(std::move(info)));
  }
}

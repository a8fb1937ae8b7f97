#pragma once
// NRRichMediaUploadManager: the one queue of picture uploads of posts and
// private messages. One upload runs at a time, the others wait in order of
// arrival. Each end is announced by "NotificationForUIOfMsgPicUpload" (no
// object; user info: "KeyForMsgPicUploadIsSuccess", "KeyForMsgPicUploadTaskId",
// "KeyForMsgPicUploadImageUrl" only with a URL, and on failure
// "KeyForMsgPicUploadErrorCode" with the code of what failed), and the next
// waiting upload starts.
//
// When the handler queue cancels everything, the running and the waiting
// uploads each end as a failure with code 4 and the queue is empty.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRRichMediaUploadDelegate.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRRichMediaUploader;

inline constexpr const char* kNotificationForUIOfMsgPicUpload = "NotificationForUIOfMsgPicUpload";
inline constexpr const char* kKeyForMsgPicUploadIsSuccess = "KeyForMsgPicUploadIsSuccess";
inline constexpr const char* kKeyForMsgPicUploadTaskId = "KeyForMsgPicUploadTaskId";
inline constexpr const char* kKeyForMsgPicUploadImageUrl = "KeyForMsgPicUploadImageUrl";
inline constexpr const char* kKeyForMsgPicUploadErrorCode = "KeyForMsgPicUploadErrorCode";

class NRRichMediaUploadManager : public pf::core::Object, public NRRichMediaUploadDelegate {
 public:
  static std::shared_ptr<NRRichMediaUploadManager> shareInstance();
  // Replaces the shared manager (tests) and returns the one it replaced.
  static std::shared_ptr<NRRichMediaUploadManager> setSharedManager(std::shared_ptr<NRRichMediaUploadManager> m);

  NRRichMediaUploadManager();
  ~NRRichMediaUploadManager() override;
  NRRichMediaUploadManager(const NRRichMediaUploadManager&) = delete;
  NRRichMediaUploadManager& operator=(const NRRichMediaUploadManager&) = delete;

  void uploadMsgPic(const pf::core::Bytes& data, std::uint32_t taskId);
  // Cancels the running upload of the task, else drops its first waiting
  // upload; an unknown id changes nothing. Cancelling the running upload
  // starts the next waiting one.
  void cancelMsgPicUploading(std::uint32_t taskId);

  void msgPicUploadingFinish(bool success, std::uint32_t taskId, std::int32_t errorType,
                             const std::optional<std::string>& imageUrl) override;

  const std::vector<std::shared_ptr<NRRichMediaUploader>>& msgPicUploadingList() const { return uploading_; }
  const std::vector<std::shared_ptr<NRRichMediaUploader>>& msgPicWaitingUploadList() const { return waiting_; }

 private:
  void startNextWaiting();
  void allRequestsCancelled();

  std::vector<std::shared_ptr<NRRichMediaUploader>> uploading_;
  std::vector<std::shared_ptr<NRRichMediaUploader>> waiting_;
};

#pragma once
// NRRichMediaUploader: one picture upload ("uploadPic" to the picture upload
// server). It sends the request, takes the reply that answers its own
// request and tells its delegate (the upload queue) how it ended.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;
class NRRichMediaUploadDelegate;

// The reply and progress notifications of picture uploads.
inline constexpr const char* kNotificationOfUploadMsgPic = "NotificationOfUploadMsgPic";
inline constexpr const char* kNotificationOfUploadMsgPicProgress = "NotificationOfUploadMsgPicProgress";

class NRRichMediaUploader : public pf::core::Object {
 public:
  NRRichMediaUploader();
  ~NRRichMediaUploader() override;
  NRRichMediaUploader(const NRRichMediaUploader&) = delete;
  NRRichMediaUploader& operator=(const NRRichMediaUploader&) = delete;

  const pf::core::Bytes& mediaData() const { return mediaData_; }
  void setMediaData(pf::core::Bytes data) { mediaData_ = std::move(data); }
  std::uint32_t taskId() const { return taskId_; }
  void setTaskId(std::uint32_t taskId) { taskId_ = taskId; }
  std::shared_ptr<NRRichMediaUploadDelegate> uploadManagerDelegate() const { return delegate_.lock(); }
  void setUploadManagerDelegate(std::weak_ptr<NRRichMediaUploadDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<NRHandlerBase>& networkRequest() const { return networkRequest_; }

  // Sends the upload. A request the handler queue refuses ends at once as a
  // failure.
  void startUploadMediaData();
  // Cancels the request; nothing is reported afterwards.
  void cancelUploadMediaData();

 private:
  void uploadReply(const pf::core::Notification& notification);

  pf::core::Bytes mediaData_;
  std::uint32_t taskId_ = 0;
  std::weak_ptr<NRRichMediaUploadDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> networkRequest_;
  std::shared_ptr<NRBaseRequest> request_;
};

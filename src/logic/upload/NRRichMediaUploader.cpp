#include "logic/NRRichMediaUploader.h"

#include "common/ReplyCode.h"
#include "logic/NRRichMediaUploadDelegate.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

NRRichMediaUploader::NRRichMediaUploader() {
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfUploadMsgPic,
      [this](const pf::core::Notification& n) { uploadReply(n); });
}

NRRichMediaUploader::~NRRichMediaUploader() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancelUploadMediaData();
}

void NRRichMediaUploader::startUploadMediaData() {
  auto request = std::make_shared<NRUploadPicRequest>();
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfUploadMsgPic));
  request->setNotificationNameForProgress(std::string(kNotificationOfUploadMsgPicProgress));
  request->setRequestType(1);
  request->setPicData(mediaData_);
  request->setFilter(std::string());
  request->setOpType(2);
  request->setContentType(1);
  request->setRequestMsgPicId(taskId_);
  request->setNeedErrorDeal(false);
  request_ = request;
  networkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!networkRequest_) {
    request_.reset();
    if (auto d = uploadManagerDelegate()) d->msgPicUploadingFinish(false, taskId_, nr_logic::failureCode(nullptr), std::nullopt);
  }
}

void NRRichMediaUploader::cancelUploadMediaData() {
  request_.reset();
  if (auto handler = std::move(networkRequest_)) NRHandlerQueue::sharedInstance()->cancelRequest(handler);
}

void NRRichMediaUploader::uploadReply(const pf::core::Notification& notification) {
  // A failure may come as a plain response record.
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response || !request_) return;
  // Only the reply to this uploader's own request counts: another upload may
  // carry the same task id (a resent draft).
  auto request = std::dynamic_pointer_cast<NRUploadPicRequest>(response->request());
  if (!request || request != request_ || request->requestMsgPicId() != taskId_) return;

  auto self = shared_from_this();  // the delegate may drop this uploader
  request_.reset();
  networkRequest_.reset();
  auto picture = std::dynamic_pointer_cast<NRUploadPicResponse>(response);
  const bool success = picture && response->iRet() == 0 && response->commomErrorType() == 0 && picture->picURL().has_value();
  const std::int32_t code = success ? 0 : nr_logic::failureCode(response.get());
  if (auto d = uploadManagerDelegate()) d->msgPicUploadingFinish(success, taskId_, code, success ? picture->picURL() : std::nullopt);
}

// One conversation: the optimistic record of a message being sent, text and
// picture sends (a picture is uploaded first), the answers of the sends, and
// resending a failed message.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/NSPathEx.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic/NRContextNumber.h"
#include "logic/NRRichMediaUploadManager.h"
#include "logic/NRRichMediaUploader.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "storage/StoreResult.h"
#include "session/PrivateMessageRules.h"
#include "session/SessionManageSupport.h"

using namespace nr_private_msg;

namespace {

constexpr const char* kPictureQualitySetting = "KeyForPictureQualityOfSetting";

// Reads back the serial that postText and relSend put in the request's context. Without a request
// or such a context the result is -1, for which recordForSerial finds no record.
std::int64_t contextSerial(const std::shared_ptr<NRBaseRequest>& request) {
  auto number = request ? std::dynamic_pointer_cast<NRContextNumber>(request->context()) : nullptr;
  return number ? number->value() : -1;
}

// The store's result for a picture file that could not be written (an errno
// value): no room (a full disk, the quota, a file at the size the system
// allows) or another failure.
int pictureWriteResult(int error) {
  if (error == 0) return kNRStoreOk;
  // EACCES, for example, becomes kNRStoreErrorSql, while ENOSPC becomes kNRStoreErrorFull.
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? kNRStoreErrorFull : kNRStoreErrorSql;
}

// Creates the picture folder first, since the file is written into it. The result is an errno
// value, 0 for success, which callers pass through pictureWriteResult.
int writePicture(const std::string& path, const pf::core::Bytes& data) {
  NSPathEx::CreatePathIfNeeded(NSPathEx::privateMsgImagePath());
  return pf::core::writeFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace

// ---- The optimistic record ------------------------------------------------------------

std::string NRPrivateMessageSessionManage::pictureFilePath(std::int64_t serial) {
  // The name depends on the serial alone: serial 57 gives 57.png in the picture folder. Deleting
  // and resending rebuild the path this way, so a change here must also suit files already
  // written.
  return NSPathEx::privateMsgImagePath() + std::to_string(serial) + ".png";
}

// Builds the message twice, as a record to show and as data to store, and puts both into the
// conversation and the main list. For a picture, content is the path of its local file. Until the
// server answers, the serial also serves as the message id.
void NRPrivateMessageSessionManage::createPrivateMsgForSendOperation(const std::string& content, std::int64_t serial,
                                                                     std::int32_t type) {
  auto message = std::make_shared<NRDataMessage>();
  if (type == kMediaPicture) {
    // Both addresses start as the local path. reSendPrivateMessage reads two equal addresses as a
    // picture whose upload never ended.
    message->setImageUrls(NRMakeList<std::string>({content}));
    message->setLocalImageUrls(NRMakeList<std::string>({content}));
    message->setContent(std::string(kPrivateMsgPictureContent));
  } else {
    message->setContent(content);
  }
  message->setTime(static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970));
  // The serial as temporary id lets reSendPrivateMessage recover it from a record read back from
  // the store.
  message->setMessageId(serial);
  message->setParentAuthor(accountId_);

  NRSimpleAccountDic refSimple;
  if (simpleAcct_) {
    refSimple = std::make_shared<NRSimpleAccountDic::element_type>();
    (*refSimple)[accountId_] = simpleAcct_;
  }
  auto display = MessageRecordTool::buildMsgRecordWith(message, nullptr, refSimple,
                                                       MessageRecordLexerDelegate::initWithSimpleAccountDic(nullptr), true);
  // The builder may give nothing; an empty record keeps the steps below from using a null pointer.
  if (!display) display = std::make_shared<NRDataMsgRecord>();
  display->setMsgId(serial);
  if (type == kMediaPicture) {
    display->setImageUrl(content);
    display->setLocalImageUrl(content);
  }

  auto user = std::make_shared<NRDataPrivateUser>();
  if (simpleAcct_) {
    user->setSimpleAccount(simpleAcct_);
  } else {
    // Without the full account, the user still carries the account id.
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(accountId_);
    user->setSimpleAccount(account);
  }

  auto record = std::make_shared<NRDataPrivateMsgRecord>();
  record->setMediaType(type);
  record->setMessageRecord(display);
  record->setMsgBox(2);
  record->setPrivateUser(user);
  record->setMsgState(kStateSending);
  record->setSerialId(serial);

  // A text is stored as being sent: should its answer never come, the next
  // start asks the service before it is offered again. A picture is stored
  // failed until its upload ends (nothing is posted before that).
  auto stored = std::make_shared<NRDataPrivateMessage>();
  stored->setMsgBox(2);
  stored->setMsgState(type == kMediaPicture ? kStateFailed : kStateSending);
  if (auto config = NRConfig::sharedInstance()) stored->setGroupId(config->serialNumber());
  stored->setMessage(message);

  auto cache = cachesInPrivateMessageSessionManage();
  const int inserted = cache->insertMsgRecordForSendingOfSessionPage(record, stored, user, hostId_);
  // The list shows the conversation's new message at once: a conversation
  // started here is listed, and kept with it, before any answer comes. Either
  // write refused is told: the list's may find room where the message did not.
  const int listed = cache->updateMsgRecordAndDataForMainPage(record, stored, hostId_);
  notifyOwner();
  tellIfNotStored(inserted != kNRStoreOk ? inserted : listed, serial);
}

// Tells a failed write once for each key until a write succeeds. If serial 57 fails three times in
// a row, the delegate hears of it once; a success in between empties the set, and the next failure
// is told again.
void NRPrivateMessageSessionManage::tellIfNotStored(int storeResult, std::int64_t serial) {
  if (storeResult == kNRStoreOk) {
    toldNotStored_.clear();
    // The store takes writes again: the input's words it refused go in too.
    retryInputText();
    return;
  }
  // No account's store open: nothing of any page is written, nothing to tell.
  if (storeResult == kNRStoreErrorNoStore || storeResult == kNRStoreErrorBadAccount) return;
  // insert reports false when the serial is already in the set, which means it was told.
  if (!toldNotStored_.insert(serial).second) return;
  report([storeResult](NRPrivateMsgEngineDelegate& d) { d.messageNotStored(storeResult); });
}

// Searches the conversation's cached records one by one. The result is null when the conversation
// has no cacher or the message was deleted meanwhile, so callers must expect null.
std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageSessionManage::recordForSerial(std::int64_t serial) {
  // Records read back from the store can have a negative serial, so a search for -1 could
  // otherwise hit an unrelated one.
  if (serial < 0) return nullptr;
  auto cacher = cachesInPrivateMessageSessionManage()->existingPrivateMsgCacherForSessionPage(hostId_);
  if (!cacher) return nullptr;
  if (auto records = cacher->allMsgRecords())
    for (const auto& record : *records)
      if (record && record->serialId() == serial) return record;
  return nullptr;
}

// ---- Sending --------------------------------------------------------------------------

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::addPost(
    const std::shared_ptr<NRBaseRequest>& request, std::int64_t serial) {
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Only a request the queue accepted is entered. This entry is how finishPostAnswer knows its own
  // posts, how updateSendingFlag counts them and how allRequestsCancelled finds the ones to fail.
  if (handler) postsInFlight_[request] = serial;
  return handler;
}

// Queues a text post, new or repeated. The answer arrives under sendNotificationName, and the
// serial in the context leads it back to its record.
NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::postText(const std::string& text,
                                                                              std::int64_t serial) {
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setPriority(500);
  request->setMaxRetryCount(2);
  // finishPostAnswer checks for this same post type before it reads the returned messages, so the
  // two must change together.
  request->setPostType(3);
  request->setRelAccountId(hostId_);
  request->setContent(text);
  request->setNeedErrorDeal(true);
  request->setNotificationName(sendNotificationName());
  request->setContext(NRContextNumber::make(serial));
  return addPost(request, serial);
}

// Queues the post first and then creates the record, whether or not the queue accepted it. A
// refused text thus still appears, as a failed message that can be sent again.
NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::sendPrivateMessage(const std::string& text) {
  isSendingMsg_ = true;
  auto config = NRConfig::sharedInstance();
  const std::int64_t serial = config ? config->serialNumber() : 0;
  auto handler = postText(text, serial);
  // Kept by serial so that deleteMessageWithIndexs can cancel the post of a message deleted while
  // it is being sent.
  if (handler) networkRequestCache_[serial] = handler;
  createPrivateMsgForSendOperation(text, serial, kMediaText);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
  if (!handler) {
    // The queue took nothing: the message is failed at once.
    markFailed(recordForSerial(serial), serial, kStateFailed);
    // addPost entered nothing for this text, so the flag stays set only if another send is under
    // way.
    updateSendingFlag();
    report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
  }
  return handler;
}

// Encodes the picture, writes it under its serial and starts the upload. A null picture or a
// failed encoding ends the call before any record exists.
void NRPrivateMessageSessionManage::sendImagePrivateMessage(const std::shared_ptr<pf::gfx::Image>& picture) {
  if (!picture) return;
  auto config = NRConfig::sharedInstance();
  const std::int64_t serial = config ? config->serialNumber() : 0;
  const std::string path = pictureFilePath(serial);
  // Full quality is used on Wi-Fi or when the setting is 1. On another connection with the setting
  // at 0, the picture is encoded at 0.6.
  double quality = 0.6;
  if (pf::core::Reachability::isWiFi()) {
    quality = 1.0;
  } else if (NRConfig::valueForSettingKey(kPictureQualitySetting, true).toInt64() == 1) {
    quality = 1.0;
  }
  auto data = pf::gfx::encodeJPEG(*picture, quality);
  if (!data) return;
  const int written = pictureWriteResult(writePicture(path, *data));
  // A picture that could not be written is kept for the run: it goes up
  // from memory, a resend finds it there, and it is written once there is room.
  if (written != kNRStoreOk) unwrittenPictures_[serial] = *data;
  sendRichMedia(*data, kMediaPicture, serial);
  // Told under the same serial as the message's own insertion, so when both writes fail the
  // delegate hears of it once.
  tellIfNotStored(written, serial);
}

// Shows the message and starts its upload. Nothing is posted yet: uploadPicNotification does that
// once the picture has an address.
void NRPrivateMessageSessionManage::sendRichMedia(const pf::core::Bytes& data, std::int32_t dataType,
                                                  std::int64_t serial) {
  isSendingMsg_ = true;
  createPrivateMsgForSendOperation(pictureFilePath(serial), serial, dataType);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
  // Entered before the upload starts, because the progress and end notices are ignored for a
  // serial not listed here.
  upLoadImageCache_.push_back(serial);
  numberId_ = serial;
  // The upload's task id has 32 bits and is later compared with the 64-bit serial, so the serial
  // must fit in 32 bits for the notices to match.
  NRRichMediaUploadManager::shareInstance()->uploadMsgPic(data, static_cast<std::uint32_t>(serial));
}

// Posts the message of a picture that is already uploaded, naming it by its address. With store
// set, the handler is also kept by serial; a resend passes false.
NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::relSend(const std::string& url,
                                                                             std::int64_t serial, bool store) {
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setPriority(500);
  // Picture answers use a fixed notification name, whereas text answers come under
  // sendNotificationName.
  request->setNotificationName(std::string(kNotificationOfPostMsg));
  request->setMaxRetryCount(2);
  request->setPostType(3);
  request->setRelAccountId(hostId_);
  request->setNeedErrorDeal(true);
  request->setPicURL(url);
  request->setContent(std::string(kPrivateMsgPictureContent));
  request->setContext(NRContextNumber::make(serial));
  auto handler = addPost(request, serial);
  if (handler && store) networkRequestCache_[serial] = handler;
  return handler;
}

// Ends an upload. With an address the message is stored as being sent and its post is queued;
// otherwise it is marked so that a resend uploads the picture again.
void NRPrivateMessageSessionManage::uploadPicNotification(const pf::core::Notification& notification) {
  const auto& info = notification.userInfo;
  if (info.isNull()) {
    isSendingMsg_ = false;
    return;
  }
  const std::int64_t taskId = info[kKeyForMsgPicUploadTaskId].toInt64();
  auto it = std::find(upLoadImageCache_.begin(), upLoadImageCache_.end(), taskId);
  if (it == upLoadImageCache_.end()) return;  // another manager's upload
  // Removed before the outcome is read, so a second notice for the same upload is ignored and the
  // post cannot leave twice.
  upLoadImageCache_.erase(it);
  const bool success = info[kKeyForMsgPicUploadIsSuccess].toBool();
  const std::string* url = info[kKeyForMsgPicUploadImageUrl].string();
  // Success without an address is handled as a failed upload, since the post would have no picture
  // to name.
  if (success && url) {
    // The upload is over, so the copy kept because its file could not be written is no longer
    // needed for a resend.
    unwrittenPictures_.erase(taskId);
    // Its post leaves now: stored as being sent, with the address.
    auto cache = cachesInPrivateMessageSessionManage();
    if (auto cacher = cache->existingPrivateMsgCacherForSessionPage(hostId_))
      cacher->updateMsgStateForSendMsg(taskId, kStateSending, 0);
    const int written = cache->updateImageUrlsForSendMsg(taskId, *url, hostId_);
    const int listed = showNewestOnList();
    tellIfNotStored(written != kNRStoreOk ? written : listed, taskId);
    // No answer will come for a post the queue refused, so it is failed here. The state is
    // kStateFailed and not kStateUploadFailed because the picture is already up and only its post
    // has to be repeated.
    if (!relSend(*url, taskId, true)) {
      markFailed(recordForSerial(taskId), taskId, kStateFailed);
      updateSendingFlag();
      report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    }
    // isSendingMsg_ stays set, as the post is now under way; finishPostAnswer settles it.
    return;
  }
  markFailed(recordForSerial(taskId), taskId, kStateUploadFailed);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
  isSendingMsg_ = false;
}

// Copies an upload's progress to its record and passes the notice on to the cells. Uploads that
// are not listed, or whose record is gone, are ignored.
void NRPrivateMessageSessionManage::mediaTransferNotify(const pf::core::Notification& notification) {
  const auto& info = notification.userInfo;
  const std::int64_t taskId = info[NRUploadPicHandler::kKeyOfTaskIdForUploadMsgPic].toInt64();
  if (std::find(upLoadImageCache_.begin(), upLoadImageCache_.end(), taskId) == upLoadImageCache_.end()) return;
  auto record = recordForSerial(taskId);
  if (!record) return;
  const std::int64_t total = info[NRUploadPicHandler::kKeyOfTotalBytesForMsgPic].toInt64();
  const std::int64_t sent = info[NRUploadPicHandler::kKeyOfBytesUploadedForMsgPic].toInt64();
  record->setTotalDataLen(total);
  record->setRecvDataLen(sent);
  // Zero counts update the record but are not passed on: 0 of 100000 bytes posts nothing, 40000 of
  // 100000 does.
  if (total != 0 && sent != 0)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForCellUploadPicProgress, pf::core::Value(), info);
}

// ---- Answers of the sends -----------------------------------------------------------------

void NRPrivateMessageSessionManage::markFailed(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                               std::int64_t serial, std::int32_t state) {
  // A message deleted while it was being sent has no record any more, and its state is not written
  // either.
  if (!record) return;
  record->setMsgState(state);
  auto cache = cachesInPrivateMessageSessionManage();
  // The last argument is where confirmSent passes the server's id; a failed message has none,
  // hence 0.
  const int written = cache->updateMsgStateForSendMsgOfSessionPage(serial, state, hostId_, 0);
  const int listed = showNewestOnList();
  notifyOwner();
  // The message's own failure is told first; the list's result counts only when the message was
  // stored.
  tellIfNotStored(written != kNRStoreOk ? written : listed, serial);
}

void NRPrivateMessageSessionManage::confirmSent(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                                std::int64_t serial, std::int64_t realId) {
  auto cache = cachesInPrivateMessageSessionManage();
  // The message is still looked up by its serial here, and the server's id is handed over in the
  // same call.
  const int written = cache->updateMsgStateForSendMsgOfSessionPage(serial, kStateSent, hostId_, realId);
  // finishPostAnswer may have given the message a new time, so the order is restored before the
  // main list is shown its newest message.
  cache->sortMsgRecordListForSessionPage(hostId_);
  const int listed = record ? showNewestOnList() : kNRStoreOk;
  notifyOwner();
  tellIfNotStored(written != kNRStoreOk ? written : listed, serial);
}

// Takes the answer to a text post. sendMediaMsgFinish does the same for pictures; they differ only
// in the flag given to finishPostAnswer.
void NRPrivateMessageSessionManage::sendPrivateMsgNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  // The response may travel as the notification's user info or as its object, so both places are
  // tried.
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response) {
    isSendingMsg_ = false;
    return;
  }
  finishPostAnswer(response, false);
}

void NRPrivateMessageSessionManage::sendMediaMsgFinish(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  // With no response there is no request to match, so only the flag is changed.
  if (!response) {
    isSendingMsg_ = false;
    return;
  }
  finishPostAnswer(response, true);
}

// Settles one post. A transport or envelope failure and a refusal both mark the message failed;
// success takes over the server's id and time and then calls confirmSent. The picture flag decides
// how much of the returned message replaces the local one.
void NRPrivateMessageSessionManage::finishPostAnswer(const std::shared_ptr<NRBaseResponse>& response, bool picture) {
  // Only the answer to a post this manager sent counts.
  auto found = postsInFlight_.find(response->request());
  if (found == postsInFlight_.end()) return;
  // Removed before updateSendingFlag runs, or this finished post would keep the flag set.
  postsInFlight_.erase(found);
  auto request = std::dynamic_pointer_cast<NRPostMsgRequest>(response->request());
  const std::int64_t serial = contextSerial(request);
  // Null when the message was deleted meanwhile. The post is still closed and the delegate still
  // told, but no state is written.
  auto record = recordForSerial(serial);

  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    // The transport or the envelope failed: failed, no refusal text.
    markFailed(record, serial, kStateFailed);
    networkRequestCache_.erase(serial);
    report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    updateSendingFlag();
    return;
  }
  const std::int32_t ret = response->ret();
  if (ret != 0) {
    // A refusal has a code of its own, so it goes through errCodeProcess and is reported with that
    // code, unlike the transport failure above.
    errCodeProcess(ret);
    markFailed(record, serial, kStateFailed);
    report([ret](NRPrivateMsgEngineDelegate& d) { d.sendMessageFinished(ret); });
  } else {
    auto posted = std::dynamic_pointer_cast<NRPostMsgResponse>(response);
    if (record) {
      record->setMsgState(kStateSent);
      // A first value from the answer itself; the id of the first returned message replaces it
      // when there is one.
      std::int64_t realId = posted ? posted->msgId() : 0;
      if (request && request->postType() == 3) {
        // The conditional yields a temporary list, which the const reference keeps alive to the
        // end of the block.
        const auto& list = posted ? posted->messageRecordList() : NRMsgRecordArray();
        std::shared_ptr<NRDataMsgRecord> first = list.empty() ? nullptr : list.front();
        if (first) {
          first->setIsForged(1);
          realId = first->msgId();
          if (!picture) {
            // A text takes the server's record whole. A picture keeps its own record and takes
            // only id, time and address, so that it can go on showing the local file when no
            // address is returned.
            record->setMessageRecord(first);
          } else if (auto message = record->messageRecord()) {
            message->setMsgId(first->msgId());
            message->setTime(first->time());
            // The local file is given up only when the server names an address, and only after the
            // record points to that address.
            if (first->imageUrl() && !first->imageUrl()->empty()) {
              message->setImageUrl(first->imageUrl());
              message->setLocalImageUrl(std::nullopt);
              deleteMediaMessage(serial, kMediaPicture);
            }
          }
        } else if (record->messageRecord()) {
          record->messageRecord()->setMsgId(realId);
          // The answer names only the new id: the service took the message
          // now, not when it was first written. A message sent again long
          // after stands after those sent meanwhile, as the service lists it.
          const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970);
          record->messageRecord()->setTime(now);
          // Still looked up by the serial, because confirmSent has not yet handed the real id to
          // the cache. Shown and stored copies get the same time.
          auto stored = cachesInPrivateMessageSessionManage()->msgDataForMsgIdOfSessionPage(serial, hostId_);
          if (stored && stored->message()) stored->message()->setTime(now);
        }
      }
      // Comes after the id and time are set, since it sorts the conversation and updates the main
      // list from them.
      confirmSent(record, serial, realId);
    }
    report([](NRPrivateMsgEngineDelegate& d) { d.sendMessageFinished(0); });
  }
  networkRequestCache_.erase(serial);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
  updateSendingFlag();
}

// Computed afresh from the two lists: with two posts out and one answered, the flag stays true. A
// caller must take its own entry out of the lists first.
void NRPrivateMessageSessionManage::updateSendingFlag() {
  // One flag for the conversation: it stays set while another send of this
  // conversation is still under way.
  isSendingMsg_ = !postsInFlight_.empty() || !upLoadImageCache_.empty();
}

// Ends the posts and requests that a general cancellation left without an answer: posts become
// failed messages, and the others are closed according to their kind.
void NRPrivateMessageSessionManage::allRequestsCancelled() {
  if (postsInFlight_.empty() && pending_.empty()) return;
  std::weak_ptr<NRPrivateMessageSessionManage> weak =
      std::static_pointer_cast<NRPrivateMessageSessionManage>(shared_from_this());
  // The copies fix what was under way at this moment. Requests added before the main thread gets
  // to the task are not in them and are left alone.
  auto posts = postsInFlight_;
  auto lists = pending_;
  pf::core::performOnMainThread([weak, posts, lists] {
    // The weak pointer does not keep the manager alive; if it is gone by then, there is nothing to
    // settle.
    auto self = weak.lock();
    if (!self) return;
    bool changed = false;
    for (const auto& [request, serial] : posts) {
      auto it = self->postsInFlight_.find(request);
      if (it == self->postsInFlight_.end()) continue;  // answered meanwhile
      // Removed before markFailed and updateSendingFlag, so that a late answer is no longer
      // matched and the flag does not count this post.
      self->postsInFlight_.erase(it);
      self->networkRequestCache_.erase(serial);
      self->markFailed(self->recordForSerial(serial), serial, kStateFailed);
      changed = true;
    }
    // One reload serves all the posts failed above.
    if (changed) {
      self->updateSendingFlag();
      self->report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    }
    for (const auto& entry : lists) {
      auto it = std::find_if(self->pending_.begin(), self->pending_.end(),
                             [&](const auto& p) { return p.first == entry.first; });
      // An entry no longer listed was answered or ended meanwhile and must not be closed twice.
      if (it == self->pending_.end()) continue;
      self->pending_.erase(it);
      if (isLookOnly(entry.first)) {
        // A look for unanswered sends: they stay being sent, asked again later.
        self->scheduleUnansweredRetry();
      } else if (std::dynamic_pointer_cast<NRDeletePriMsgRequest>(entry.first)) {
        // Lifts the leaving mark without removing a record, so a cancelled deletion leaves the
        // messages where they were.
        self->deletionEnded(deletionIds(entry.first));
        self->isDeletingMsg_ = false;
        self->report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(kCancelled); });
      } else {
        self->sessionListFailed(kCancelled);
      }
    }
  });
}

// ---- Resending ------------------------------------------------------------------------------

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::reSendPrivateMessage(
    const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  // Kind and state choose the way below. A failed text is posted again, an uploaded picture is
  // posted with its address, and a picture not yet uploaded goes up again, its post following from
  // uploadPicNotification.
  if (!record || !record->messageRecord()) return nullptr;
  const auto& message = record->messageRecord();
  // A record read back from the store carries its serial only as its
  // temporary message id.
  if (record->serialId() < 0 && record->msgState() != kStateDelivered && record->msgState() != kStateSent)
    record->setSerialId(message->msgId());
  // The old serial is used again, so the answer finds this same record and no second message
  // appears.
  const std::int64_t serial = record->serialId();
  // A record read back from the store knows its kind only by its picture.
  const bool hasLocal = message->localImageUrl() && !message->localImageUrl()->empty();
  if (record->mediaType() != kMediaText && record->mediaType() != kMediaPicture)
    record->setMediaType(hasLocal || (message->imageUrl() && !message->imageUrl()->empty()) ? kMediaPicture : kMediaText);
  // A picture whose upload never ended still names its local file.
  std::int32_t state = record->msgState();
  // If both addresses name the local 57.png, the state becomes kStateUploadFailed and the picture
  // goes up again. If the image address is a different one, it stays kStateFailed and only the
  // post is repeated.
  if (record->mediaType() == kMediaPicture && state == kStateFailed && hasLocal &&
      message->imageUrl().value_or(std::string()) == *message->localImageUrl())
    state = kStateUploadFailed;
  Handler handler;
  // Kept apart from the handler because an upload has none. A null return therefore means either
  // that an upload began or that nothing was started.
  bool started = false;
  if (record->mediaType() == kMediaText) {
    // A text in another state, such as one still being sent, is not posted a second time.
    if (state != kStateFailed) return nullptr;
    handler = postText(message->content().value_or(std::string()), serial);
    started = handler != nullptr;
  } else if (record->mediaType() == kMediaPicture && state == kStateFailed) {
    handler = relSend(message->imageUrl().value_or(std::string()), serial, false);
    started = handler != nullptr;
  } else if (record->mediaType() == kMediaPicture && state == kStateUploadFailed) {
    // An empty result skips the decoding and leads on to the copy kept in memory.
    const std::string file = pictureFileInFolder(message->localImageUrl().value_or(std::string()));
    std::shared_ptr<pf::gfx::Image> picture = file.empty() ? nullptr : pf::gfx::decodeImageFile(file);
    std::optional<pf::core::Bytes> data = picture ? pf::gfx::encodeJPEG(*picture, 0.6) : std::nullopt;
    // The kept copy stands in only when the record names the very file this serial would have.
    if (!data && serial >= 0 && message->localImageUrl() == pictureFilePath(serial)) {
      // Kept for the run when its file could not be written: written now
      // when there is room, and sent.
      if (auto kept = unwrittenPictures_.find(serial); kept != unwrittenPictures_.end()) {
        // Copied out first, because the kept entry is erased once its file is written and the
        // upload below still needs the bytes.
        data = kept->second;
        if (pictureWriteResult(writePicture(pictureFilePath(serial), *data)) == kNRStoreOk)
          unwrittenPictures_.erase(kept);
      }
    }
    if (!data) {
      // The picture is gone: the message stays failed and says so.
      updateSendingFlag();
      pf::core::NotificationCenter::defaultCenter().post(
          kNotificationForPrivateMsgSendErrNotify, pf::core::Value(),
          pf::core::Value(pf::core::Dictionary{
              {kKeyOfErrMessageContent,
               pf::core::Value(pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_picture_missing"))}}));
      report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
      return nullptr;
    }
    // Listed before the upload starts, as in sendRichMedia, so that its notices are recognised.
    upLoadImageCache_.push_back(serial);
    numberId_ = serial;
    NRRichMediaUploadManager::shareInstance()->uploadMsgPic(*data, static_cast<std::uint32_t>(serial));
    started = true;
  }
  // Reached when the queue refused the post or the state fits no way above; the message keeps its
  // state.
  if (!started) return nullptr;
  isSendingMsg_ = true;
  // Set only now that something is under way, so a refused resend never shows as being sent.
  record->setMsgState(kStateSending);
  if (handler) {
    // A post on its way is stored as being sent (an upload leaves the store
    // as it was): a program that ends before the answer asks first.
    const int written =
        cachesInPrivateMessageSessionManage()->updateMsgStateForSendMsgOfSessionPage(serial, kStateSending, hostId_, 0);
    const int listed = showNewestOnList();
    notifyOwner();
    tellIfNotStored(written != kNRStoreOk ? written : listed, serial);
  }
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
  return handler;
}

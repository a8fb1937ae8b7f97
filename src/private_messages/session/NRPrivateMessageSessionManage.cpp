#include "private_messages/NRPrivateMessageSessionManage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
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
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/YLPrivateMessageSessionLayOut.h"
#include "session/PrivateMessageRules.h"
#include "storage/NRUnityCacheManager.h"

using namespace nr_private_msg;

namespace {

constexpr std::int64_t kMaxIdInPrivateMessageSessionManage = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMaxTimeInPrivateMessageSessionManage = 2147483647;
constexpr const char* kNotificationOfPostMsg = "NotificationOfPostMsg";
constexpr const char* kPictureQualitySetting = "KeyForPictureQualityOfSetting";

std::shared_ptr<NRUnityCacheManager> cachesInPrivateMessageSessionManage() { return NRUnityCacheManager::shareInstance(); }

std::int64_t contextSerial(const std::shared_ptr<NRBaseRequest>& request) {
  auto number = request ? std::dynamic_pointer_cast<NRContextNumber>(request->context()) : nullptr;
  return number ? number->value() : -1;
}

// The rows of a deletion and the records they showed when it was asked for.
class DeleteContext : public pf::core::Object {
 public:
  std::vector<std::int32_t> rows;
  std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> records;
};

bool writeAtomically(const std::string& path, const pf::core::Bytes& data) {
  namespace fs = std::filesystem;
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace

std::shared_ptr<NRPrivateMessageSessionManage> NRPrivateMessageSessionManage::initWithHostId(
    const std::string& accountId, const std::shared_ptr<NRPrivateMessageIndexManage>& owner) {
  std::shared_ptr<NRPrivateMessageSessionManage> m(new NRPrivateMessageSessionManage(accountId, owner));
  m->start();
  return m;
}

NRPrivateMessageSessionManage::NRPrivateMessageSessionManage(const std::string& accountId,
                                                             const std::shared_ptr<NRPrivateMessageIndexManage>& owner)
    : hostId_(upper(accountId)), accountId_(accountId), owner_(owner) {}

NRPrivateMessageSessionManage::~NRPrivateMessageSessionManage() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::string NRPrivateMessageSessionManage::sessionNotificationName() const {
  return hostId_ + "_" + kNotificationForPrivateMsgSession;
}

std::string NRPrivateMessageSessionManage::sendNotificationName() const {
  return hostId_ + "_" + kNotificationForSendPrivateMsg;
}

void NRPrivateMessageSessionManage::start() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRPrivateMessageSessionManage> weak =
      std::static_pointer_cast<NRPrivateMessageSessionManage>(shared_from_this());
  const void* key = static_cast<const void*>(this);
  auto observe = [&](const std::string& name, void (NRPrivateMessageSessionManage::*method)(const pf::core::Notification&)) {
    center.addObserver(key, name, [weak, method](const pf::core::Notification& n) {
      if (auto self = weak.lock()) ((*self).*method)(n);
    });
  };
  observe(sessionNotificationName(), &NRPrivateMessageSessionManage::processNotification);
  observe(sendNotificationName(), &NRPrivateMessageSessionManage::sendPrivateMsgNotification);
  observe(kNotificationForUIOfMsgPicUpload, &NRPrivateMessageSessionManage::uploadPicNotification);
  observe(kNotificationOfPostMsg, &NRPrivateMessageSessionManage::sendMediaMsgFinish);
  observe(kNotificationOfUploadMsgPicProgress, &NRPrivateMessageSessionManage::mediaTransferNotify);
  center.addObserver(key, kAllRequestCancelled, [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->allRequestsCancelled();
  });
}

void NRPrivateMessageSessionManage::setEngineDelegate(const NRPrivateMsgEngineDelegateRef& delegate) {
  if (!delegate) return;
  removeEngineDelegate(delegate);
  delegateArray_.push_back(delegate);
}

void NRPrivateMessageSessionManage::removeEngineDelegate(const NRPrivateMsgEngineDelegateRef& delegate) {
  delegateArray_.erase(std::remove_if(delegateArray_.begin(), delegateArray_.end(),
                                      [&](const auto& w) {
                                        auto d = w.lock();
                                        return !d || d == delegate;
                                      }),
                       delegateArray_.end());
}

template <class F>
void NRPrivateMessageSessionManage::report(F call) {
  const auto delegates = delegateArray_;
  for (const auto& weak : delegates)
    if (auto d = weak.lock()) call(*d);
}

void NRPrivateMessageSessionManage::notifyOwner() {
  if (auto owner = owner_.lock()) owner->notifyReloadDataForMainPage();
}

// ---- Reading ------------------------------------------------------------------------------

std::int32_t NRPrivateMessageSessionManage::getCount() {
  return cachesInPrivateMessageSessionManage()->numbersOfMsgRecordOfDataSourceForSessionPage(hostId_);
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageSessionManage::getPrivateMessageByIndex(std::int32_t row) {
  const std::int32_t count = getCount();
  if (row < 0 || row >= count) return nullptr;
  return cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(count - 1 - row, hostId_);
}

std::int32_t NRPrivateMessageSessionManage::loadCacheData(std::int32_t count, const pf::core::ObjectRef&) {
  cachesInPrivateMessageSessionManage()->loadFirstPageMsgForSessionPage(count, hostId_);
  return getCount();
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::refreshData(std::int32_t pageSize,
                                                                                 const pf::core::ObjectRef& context) {
  const std::int32_t count = getCount();
  for (std::int32_t i = 0; i < count; ++i) {
    auto record = cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(i, hostId_);
    if (!record || record->msgState() != kStateDelivered || !record->messageRecord()) continue;
    return getMsgListWithNavigation(0, pageSize, kMaxTimeInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, record->messageRecord()->msgId(),
                                    record->messageRecord()->time(), context);
  }
  return getMsgListWithNavigation(0, pageSize, kMaxTimeInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage), context);
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::getMoreData(std::int32_t pageSize,
                                                                                 const pf::core::ObjectRef& context) {
  if (getCount() <= 0)
    return getMsgListWithNavigation(0, pageSize, kMaxTimeInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, kMaxIdInPrivateMessageSessionManage, static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage), context);
  auto last = cachesInPrivateMessageSessionManage()->lastMsgRecordForDataSourceSessionPage(hostId_);
  if (!last || !last->messageRecord()) return nullptr;
  const auto& message = last->messageRecord();
  return getMsgListWithNavigation(1, pageSize, message->time(), message->msgId(), kMaxIdInPrivateMessageSessionManage,
                                  static_cast<std::int32_t>(kMaxTimeInPrivateMessageSessionManage), context);
}

void NRPrivateMessageSessionManage::cancelRequest(const Handler& handler) {
  if (!handler) return;
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [&](const auto& p) { return p.second.lock() == handler; }),
                 pending_.end());
  NRHandlerQueue::sharedInstance()->cancelRequest(handler);
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::getMsgListWithNavigation(
    std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime, std::int64_t refMsgId, std::int64_t refEndId,
    std::int32_t refEndTime, const pf::core::ObjectRef& context) {
  auto request = std::make_shared<NRGetPrivateMsgListRequest>();
  request->setMsgType(NRGetPrivateMsgListHandler::kMsgTypeSessionPage);
  request->setNavigation(navigation);
  request->setPageSize(pageSize);
  request->setRefTime(static_cast<std::int32_t>(static_cast<std::uint32_t>(refTime)));
  request->setRefMsgId(refMsgId);
  request->setRefEndId(refEndId);
  request->setRefEndTime(refEndTime);
  request->setHostId(hostId_);
  request->setPriority(500);
  request->setNotificationName(sessionNotificationName());
  request->setNeedErrorDeal(false);
  request->setMaxRetryCount(1);
  request->setContext(context);
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (handler) pending_.emplace_back(request, handler);
  return handler;
}

void NRPrivateMessageSessionManage::sessionListFailed(std::int32_t code) {
  report([](NRPrivateMsgEngineDelegate& d) { d.refreshDataFinish(0, 1000, 0, 255, nullptr); });
  report([code](NRPrivateMsgEngineDelegate& d) { d.systemError(code); });
}

void NRPrivateMessageSessionManage::processNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response) return;  // cannot be matched to a request
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == response->request(); });
  if (it == pending_.end()) return;
  pending_.erase(it);

  // A failed try may be answered by a plain response (the transport's, or an
  // answer that could not be read after a refused one): it ends the refresh
  // all the same.
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    sessionListFailed(envelopeFailure(*response));
    return;
  }
  auto list = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(response);
  auto request = std::dynamic_pointer_cast<NRGetPrivateMsgListRequest>(response->request());
  if (!list || !request) {
    report([](NRPrivateMsgEngineDelegate& d) { d.systemError(kServerError); });
    return;
  }
  const std::int32_t ret = list->ret();
  const std::int8_t hasNext = static_cast<std::int8_t>(list->hasNext());
  const std::uint8_t isShield = list->isShield();
  const auto context = request->context();
  auto cache = cachesInPrivateMessageSessionManage();
  if (request->navigation() == 1) {
    std::int32_t count = 0;
    std::int32_t height = 0;
    if (ret == 0) {
      const auto added = cache->msgRecordListOfNewAddForGetMoreForSessionPage(hostId_);
      auto config = NRConfig::sharedInstance();
      const std::int32_t width = config ? config->viewWidth() : 0;
      const float fontSize = config ? static_cast<float>(config->msgFontSize()) : 0.f;
      const float refFontSize = config ? static_cast<float>(config->refMsgFontSize()) : 0.f;
      if (added) {
        count = static_cast<std::int32_t>(added->size());
        for (const auto& record : *added) {
          auto layout = YLPrivateMessageSessionLayOut::initWithPrivateMessage(record);
          layout->layoutWithViewWidth(width, fontSize, refFontSize);
          height = static_cast<std::int32_t>(height + layout->viewSize().height);
        }
      }
    }
    report([height](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(height); });
    if (count > 0) {
      cache->updateMsgRecordAndDataForMainPage(cache->msgRecordForCurIndexSessionPage(0, hostId_),
                                               cache->msgDataForCurIndexOfSessionPage(0, hostId_), hostId_);
      notifyOwner();
    }
    report([&](NRPrivateMsgEngineDelegate& d) { d.getMoreDataFinish(hasNext, ret, count, isShield, context); });
  } else if (request->navigation() == 0) {
    const std::int8_t more = cache->numbersOfMsgRecordOfDataSourceForSessionPage(hostId_) <
                             cache->totalMsgRecordCntForSessionPage(hostId_);
    std::int32_t count = 0;
    if (ret == 0) {
      count = list->retNewMsgCnt();
      if (count < 1) {
        cache->updateUnredMsgCntForMsgRecordOfMainPage(0, hostId_);
        notifyOwner();
      } else {
        auto newest = cache->newestMsgRecordForRefreshOfSessionPage(hostId_);
        auto newestData = cache->newestMsgDataForRefreshOfSessionPage(hostId_);
        if (newest) cache->updateMsgRecordAndDataForMainPage(newest, newestData, hostId_);
        cache->updateUnredMsgCntForMsgRecordOfMainPage(0, hostId_);
        notifyOwner();
        report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
      }
    }
    report([&](NRPrivateMsgEngineDelegate& d) { d.refreshDataFinish(more, ret, count, isShield, context); });
  }
}

// ---- The optimistic record ------------------------------------------------------------

std::string NRPrivateMessageSessionManage::pictureFilePath(std::int64_t serial) {
  return NSPathEx::privateMsgImagePath() + std::to_string(serial) + ".png";
}

void NRPrivateMessageSessionManage::createPrivateMsgForSendOperation(const std::string& content, std::int64_t serial,
                                                                     std::int32_t type) {
  auto message = std::make_shared<NRDataMessage>();
  if (type == kMediaPicture) {
    message->setImageUrls(NRMakeList<std::string>({content}));
    message->setLocalImageUrls(NRMakeList<std::string>({content}));
    message->setContent(std::string(kPrivateMsgPictureContent));
  } else {
    message->setContent(content);
  }
  message->setTime(static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970));
  message->setMessageId(serial);
  message->setParentAuthor(accountId_);

  NRSimpleAccountDic refSimple;
  if (simpleAcct_) {
    refSimple = std::make_shared<NRSimpleAccountDic::element_type>();
    (*refSimple)[accountId_] = simpleAcct_;
  }
  auto display = MessageRecordTool::buildMsgRecordWith(message, nullptr, refSimple,
                                                       MessageRecordLexerDelegate::initWithSimpleAccountDic(nullptr), true);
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

  // Stored as failed: a message whose answer never comes reads failed after
  // a restart.
  auto stored = std::make_shared<NRDataPrivateMessage>();
  stored->setMsgBox(2);
  stored->setMsgState(kStateFailed);
  if (auto config = NRConfig::sharedInstance()) stored->setGroupId(config->serialNumber());
  stored->setMessage(message);

  cachesInPrivateMessageSessionManage()->insertMsgRecordForSendingOfSessionPage(record, stored, user, hostId_);
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageSessionManage::recordForSerial(std::int64_t serial) {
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
  if (handler) postsInFlight_[request] = serial;
  return handler;
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::postText(const std::string& text,
                                                                              std::int64_t serial) {
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setPriority(500);
  request->setMaxRetryCount(2);
  request->setPostType(3);
  request->setRelAccountId(hostId_);
  request->setContent(text);
  request->setNeedErrorDeal(true);
  request->setNotificationName(sendNotificationName());
  request->setContext(NRContextNumber::make(serial));
  return addPost(request, serial);
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::sendPrivateMessage(const std::string& text) {
  isSendingMsg_ = true;
  auto config = NRConfig::sharedInstance();
  const std::int64_t serial = config ? config->serialNumber() : 0;
  auto handler = postText(text, serial);
  if (handler) networkRequestCache_[serial] = handler;
  createPrivateMsgForSendOperation(text, serial, kMediaText);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
  if (!handler) {
    // The queue took nothing: the message is failed at once.
    markFailed(recordForSerial(serial), serial);
    updateSendingFlag();
    report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
  }
  return handler;
}

void NRPrivateMessageSessionManage::sendImagePrivateMessage(const std::shared_ptr<pf::gfx::Image>& picture) {
  if (!picture) return;
  auto config = NRConfig::sharedInstance();
  const std::int64_t serial = config ? config->serialNumber() : 0;
  const std::string path = pictureFilePath(serial);
  double quality = 0.6;
  if (pf::core::Reachability::isWiFi()) {
    quality = 1.0;
  } else if (NRConfig::valueForSettingKey(kPictureQualitySetting, true).toInt64() == 1) {
    quality = 1.0;
  }
  auto data = pf::gfx::encodeJPEG(*picture, quality);
  if (!data) return;
  NSPathEx::CreatePathIfNeeded(NSPathEx::privateMsgImagePath());
  writeAtomically(path, *data);
  sendRichMedia(*data, kMediaPicture, serial);
}

void NRPrivateMessageSessionManage::sendRichMedia(const pf::core::Bytes& data, std::int32_t dataType,
                                                  std::int64_t serial) {
  isSendingMsg_ = true;
  createPrivateMsgForSendOperation(pictureFilePath(serial), serial, dataType);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
  upLoadImageCache_.push_back(serial);
  numberId_ = serial;
  NRRichMediaUploadManager::shareInstance()->uploadMsgPic(data, static_cast<std::uint32_t>(serial));
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::relSend(const std::string& url,
                                                                             std::int64_t serial, bool store) {
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setPriority(500);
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

void NRPrivateMessageSessionManage::uploadPicNotification(const pf::core::Notification& notification) {
  const auto& info = notification.userInfo;
  if (info.isNull()) {
    isSendingMsg_ = false;
    return;
  }
  const std::int64_t taskId = info[kKeyForMsgPicUploadTaskId].toInt64();
  auto it = std::find(upLoadImageCache_.begin(), upLoadImageCache_.end(), taskId);
  if (it == upLoadImageCache_.end()) return;  // another manager's upload
  upLoadImageCache_.erase(it);
  const bool success = info[kKeyForMsgPicUploadIsSuccess].toBool();
  const std::string* url = info[kKeyForMsgPicUploadImageUrl].string();
  if (success && url) {
    cachesInPrivateMessageSessionManage()->updateImageUrlsForSendMsg(taskId, *url, hostId_);
    if (!relSend(*url, taskId, true)) {
      markFailed(recordForSerial(taskId), taskId);
      updateSendingFlag();
      report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    }
    return;
  }
  if (auto record = recordForSerial(taskId)) {
    record->setMsgState(kStateUploadFailed);
    cachesInPrivateMessageSessionManage()->updateMsgStateForSendMsgOfSessionPage(taskId, kStateUploadFailed, hostId_, 0);
    cachesInPrivateMessageSessionManage()->updateMsgRecordAndDataForMainPage(record, cachesInPrivateMessageSessionManage()->msgDataForMsgIdOfSessionPage(taskId, hostId_), hostId_);
    notifyOwner();
  }
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
  isSendingMsg_ = false;
}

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
  if (total != 0 && sent != 0)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForCellUploadPicProgress, pf::core::Value(), info);
}

// ---- Answers of the sends -----------------------------------------------------------------

void NRPrivateMessageSessionManage::markFailed(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                               std::int64_t serial) {
  if (!record) return;
  record->setMsgState(kStateFailed);
  auto cache = cachesInPrivateMessageSessionManage();
  cache->updateMsgStateForSendMsgOfSessionPage(serial, kStateFailed, hostId_, 0);
  cache->updateMsgRecordAndDataForMainPage(record, cache->msgDataForMsgIdOfSessionPage(serial, hostId_), hostId_);
  notifyOwner();
}

void NRPrivateMessageSessionManage::confirmSent(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                                std::int64_t serial, std::int64_t realId) {
  auto cache = cachesInPrivateMessageSessionManage();
  cache->updateMsgStateForSendMsgOfSessionPage(serial, kStateSent, hostId_, realId);
  cache->updateMsgRecordAndDataForMainPage(record, cache->msgDataForMsgIdOfSessionPage(realId, hostId_), hostId_);
  notifyOwner();
  cache->sortMsgRecordListForSessionPage(hostId_);
}

void NRPrivateMessageSessionManage::sendPrivateMsgNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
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
  if (!response) {
    isSendingMsg_ = false;
    return;
  }
  finishPostAnswer(response, true);
}

void NRPrivateMessageSessionManage::finishPostAnswer(const std::shared_ptr<NRBaseResponse>& response, bool picture) {
  // Only the answer to a post this manager sent counts.
  auto found = postsInFlight_.find(response->request());
  if (found == postsInFlight_.end()) return;
  postsInFlight_.erase(found);
  auto request = std::dynamic_pointer_cast<NRPostMsgRequest>(response->request());
  const std::int64_t serial = contextSerial(request);
  auto record = recordForSerial(serial);

  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    // The transport or the envelope failed: failed, no refusal text.
    markFailed(record, serial);
    networkRequestCache_.erase(serial);
    report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    updateSendingFlag();
    return;
  }
  const std::int32_t ret = response->ret();
  if (ret != 0) {
    errCodeProcess(ret);
    markFailed(record, serial);
    report([ret](NRPrivateMsgEngineDelegate& d) { d.sendMessageFinished(ret); });
  } else {
    auto posted = std::dynamic_pointer_cast<NRPostMsgResponse>(response);
    if (record) {
      record->setMsgState(kStateSent);
      std::int64_t realId = posted ? posted->msgId() : 0;
      if (request && request->postType() == 3) {
        const auto& list = posted ? posted->messageRecordList() : NRMsgRecordArray();
        std::shared_ptr<NRDataMsgRecord> first = list.empty() ? nullptr : list.front();
        if (first) {
          first->setIsForged(1);
          realId = first->msgId();
          if (!picture) {
            record->setMessageRecord(first);
          } else if (auto message = record->messageRecord()) {
            message->setMsgId(first->msgId());
            message->setTime(first->time());
            if (first->imageUrl() && !first->imageUrl()->empty()) {
              message->setImageUrl(first->imageUrl());
              message->setLocalImageUrl(std::nullopt);
              deleteMediaMessage(serial, kMediaPicture);
            }
          }
        } else if (record->messageRecord()) {
          record->messageRecord()->setMsgId(realId);
        }
      }
      confirmSent(record, serial, realId);
    }
    report([](NRPrivateMsgEngineDelegate& d) { d.sendMessageFinished(0); });
  }
  networkRequestCache_.erase(serial);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
  updateSendingFlag();
}

void NRPrivateMessageSessionManage::updateSendingFlag() {
  // One flag for the conversation: it stays set while another send of this
  // conversation is still under way.
  isSendingMsg_ = !postsInFlight_.empty() || !upLoadImageCache_.empty();
}

void NRPrivateMessageSessionManage::allRequestsCancelled() {
  if (postsInFlight_.empty() && pending_.empty()) return;
  std::weak_ptr<NRPrivateMessageSessionManage> weak =
      std::static_pointer_cast<NRPrivateMessageSessionManage>(shared_from_this());
  auto posts = postsInFlight_;
  auto lists = pending_;
  pf::core::performOnMainThread([weak, posts, lists] {
    auto self = weak.lock();
    if (!self) return;
    bool changed = false;
    for (const auto& [request, serial] : posts) {
      auto it = self->postsInFlight_.find(request);
      if (it == self->postsInFlight_.end()) continue;  // answered meanwhile
      self->postsInFlight_.erase(it);
      self->networkRequestCache_.erase(serial);
      self->markFailed(self->recordForSerial(serial), serial);
      changed = true;
    }
    if (changed) {
      self->updateSendingFlag();
      self->report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(0); });
    }
    for (const auto& entry : lists) {
      auto it = std::find_if(self->pending_.begin(), self->pending_.end(),
                             [&](const auto& p) { return p.first == entry.first; });
      if (it == self->pending_.end()) continue;
      self->pending_.erase(it);
      if (std::dynamic_pointer_cast<NRDeletePriMsgRequest>(entry.first)) {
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
  if (!record || !record->messageRecord()) return nullptr;
  const auto& message = record->messageRecord();
  // A record read back from the store carries its serial only as its
  // temporary message id.
  if (record->serialId() < 0 && record->msgState() != kStateDelivered && record->msgState() != kStateSent)
    record->setSerialId(message->msgId());
  const std::int64_t serial = record->serialId();
  // A record read back from the store knows its kind only by its picture.
  const bool hasLocal = message->localImageUrl() && !message->localImageUrl()->empty();
  if (record->mediaType() != kMediaText && record->mediaType() != kMediaPicture)
    record->setMediaType(hasLocal || (message->imageUrl() && !message->imageUrl()->empty()) ? kMediaPicture : kMediaText);
  // A picture whose upload never ended still names its local file.
  std::int32_t state = record->msgState();
  if (record->mediaType() == kMediaPicture && state == kStateFailed && hasLocal &&
      message->imageUrl().value_or(std::string()) == *message->localImageUrl())
    state = kStateUploadFailed;
  Handler handler;
  bool started = false;
  if (record->mediaType() == kMediaText) {
    if (state != kStateFailed) return nullptr;
    handler = postText(message->content().value_or(std::string()), serial);
    started = handler != nullptr;
  } else if (record->mediaType() == kMediaPicture && state == kStateFailed) {
    handler = relSend(message->imageUrl().value_or(std::string()), serial, false);
    started = handler != nullptr;
  } else if (record->mediaType() == kMediaPicture && state == kStateUploadFailed) {
    const std::string file = pictureFileInFolder(message->localImageUrl().value_or(std::string()));
    std::shared_ptr<pf::gfx::Image> picture = file.empty() ? nullptr : pf::gfx::decodeImageFile(file);
    std::optional<pf::core::Bytes> data = picture ? pf::gfx::encodeJPEG(*picture, 0.6) : std::nullopt;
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
    upLoadImageCache_.push_back(serial);
    numberId_ = serial;
    NRRichMediaUploadManager::shareInstance()->uploadMsgPic(*data, static_cast<std::uint32_t>(serial));
    started = true;
  }
  if (!started) return nullptr;
  isSendingMsg_ = true;
  record->setMsgState(kStateSending);
  report([](NRPrivateMsgEngineDelegate& d) { d.dataSourceNeedReload(NRPrivateMsgEngineDelegate::kNewestEndChanged); });
  return handler;
}

// ---- Deleting ---------------------------------------------------------------------------------

void NRPrivateMessageSessionManage::deleteMediaMessage(std::int64_t serial, std::int32_t type) {
  if (type != kMediaPicture) return;
  const std::string file = pictureFileInFolder(pictureFilePath(serial));
  if (file.empty()) return;
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

void NRPrivateMessageSessionManage::dropLocalPicture(const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  if (!record || !record->messageRecord()) return;
  record->messageRecord()->setLocalImageUrl(std::nullopt);
  if (record->mediaType() == kMediaPicture && record->serialId() >= 0) deleteMediaMessage(record->serialId(), kMediaPicture);
}

NRPrivateMessageSessionManage::Handler NRPrivateMessageSessionManage::deleteMessageWithIndexs(
    const std::vector<std::int32_t>& rows) {
  if (rows.empty()) {
    report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(0); });
    return nullptr;
  }
  isDeletingMsg_ = true;
  const std::int32_t count = getCount();
  auto context = std::make_shared<DeleteContext>();
  std::vector<std::int64_t> serverIds;
  for (std::int32_t row : rows) {
    if (row < 0 || row >= count) continue;
    auto record = cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(count - 1 - row, hostId_);
    if (!record) continue;
    if (std::find(context->records.begin(), context->records.end(), record) != context->records.end()) continue;
    context->rows.push_back(row);
    context->records.push_back(record);
    if ((record->msgState() == kStateDelivered || record->msgState() == kStateSent) && record->messageRecord())
      serverIds.push_back(record->messageRecord()->msgId());
  }
  if (!serverIds.empty()) {
    auto request = std::make_shared<NRDeletePriMsgRequest>();
    request->setHostId(hostId_);
    request->setMsgIdList(serverIds);
    request->setContext(context);
    request->setPriority(500);
    request->delegates().push_back(NRTargetAction::make(
        std::static_pointer_cast<NRPrivateMessageSessionManage>(shared_from_this()),
        &NRPrivateMessageSessionManage::deleteMessageIndexNotify));
    request->setNeedErrorDeal(false);
    request->setMaxRetryCount(1);
    auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
    if (handler) {
      pending_.emplace_back(request, handler);
      return handler;
    }
    isDeletingMsg_ = false;
    report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(kServerError); });
    return nullptr;
  }

  // Only messages the server does not hold: removed at once.
  for (const auto& record : context->records) {
    const std::int64_t serial = record->serialId();
    auto pendingUpload = std::find(upLoadImageCache_.begin(), upLoadImageCache_.end(), serial);
    if (serial >= 0 && pendingUpload != upLoadImageCache_.end()) {
      upLoadImageCache_.erase(pendingUpload);
      NRRichMediaUploadManager::shareInstance()->cancelMsgPicUploading(static_cast<std::uint32_t>(serial));
    } else if (auto it = networkRequestCache_.find(serial); serial >= 0 && it != networkRequestCache_.end()) {
      for (auto post = postsInFlight_.begin(); post != postsInFlight_.end();) {
        post = post->second == serial ? postsInFlight_.erase(post) : std::next(post);
      }
      NRHandlerQueue::sharedInstance()->cancelRequest(it->second);
      networkRequestCache_.erase(it);
    }
  }
  deleteFinishedLocally(context->records);
  updateSendingFlag();
  report([](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(0); });
  notifyOwner();
  isDeletingMsg_ = false;
  return nullptr;
}

void NRPrivateMessageSessionManage::deleteFinishedLocally(
    const std::vector<std::shared_ptr<NRDataPrivateMsgRecord>>& records) {
  // The chosen records are found again by identity: rows may have moved
  // while a deletion was under way.
  const std::int32_t count = getCount();
  std::set<std::int32_t> indexes;
  std::set<std::int64_t> ids;
  for (std::int32_t i = 0; i < count; ++i) {
    auto record = cachesInPrivateMessageSessionManage()->msgRecordForCurIndexSessionPage(i, hostId_);
    if (!record || std::find(records.begin(), records.end(), record) == records.end()) continue;
    indexes.insert(i);
    if (record->messageRecord()) ids.insert(record->messageRecord()->msgId());
    if (record->msgState() != kStateDelivered && record->msgState() != kStateSent) dropLocalPicture(record);
  }
  cachesInPrivateMessageSessionManage()->removeMsgRecordAndDataForSessionPage(indexes, hostId_, ids);
}

void NRPrivateMessageSessionManage::deleteMessageIndexNotify(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) {
    isDeletingMsg_ = false;
    report([](NRPrivateMsgEngineDelegate& d) { d.systemError(kServerError); });
    return;
  }
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == response->request(); });
  if (it == pending_.end()) return;
  pending_.erase(it);
  std::int32_t code = 0;
  if (response->commomErrorType() != 0 || response->iRet() != 0) {
    code = envelopeFailure(*response);
  } else if (response->ret() != 0) {
    code = -1;
  } else {
    auto request = response->request();
    auto context = request ? std::dynamic_pointer_cast<DeleteContext>(request->context()) : nullptr;
    if (context) deleteFinishedLocally(context->records);
    notifyOwner();
  }
  isDeletingMsg_ = false;
  report([code](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(code); });
}

void NRPrivateMessageSessionManage::notifyDeletingAllMsgFinish(std::int32_t code) {
  report([code](NRPrivateMsgEngineDelegate& d) { d.deleteMessageFinish(code); });
}

// ---- Error texts -------------------------------------------------------------------------------

std::string NRPrivateMessageSessionManage::errorTextForCode(std::int32_t code) {
  switch (code) {
    case 4: return pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_sensitive_words");
    case 5: return "两个人的关系不存在!";
    case 7: return "请求参数填写错误!";
    case 8: return "发表的内容过长!";
    case 9: return "发表的内容中含有垃圾信息和恶意链接!";
    case 10: return pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_send_frequently");
    case 13: return "重复发送!";
    default: return {};
  }
}

void NRPrivateMessageSessionManage::errCodeProcess(std::int32_t code) {
  const std::string text = errorTextForCode(code);
  if (text.empty()) return;
  pf::core::NotificationCenter::defaultCenter().post(
      kNotificationForPrivateMsgSendErrNotify, pf::core::Value(),
      pf::core::Value(pf::core::Dictionary{{kKeyOfErrMessageContent, pf::core::Value(text)}}));
}

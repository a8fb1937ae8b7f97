/*
 * Sends changes of the user's summary and avatar and reports the outcome to a weakly held
 * delegate. A summary change takes one request; an avatar change takes two, the picture upload and
 * then, started by its reply, an update carrying the returned URL. Each of the three requests has
 * its own handler member, so a new one cancels only its predecessor of the same kind. Replies
 * arrive as notifications and are matched to those handlers, which requires observe() to have run;
 * make() and sharedInstance() see to that.
 */
#include "logic/NRUpdateUserInfoManager.h"

#include <mutex>

#include "comments/ListReplySupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

constexpr std::int32_t kPriority = 500;

std::mutex sharedUpdateUserInfoManagerMutex;
std::shared_ptr<NRUpdateUserInfoManager>& sharedUpdateUserInfoManagerSlot() {
  static std::shared_ptr<NRUpdateUserInfoManager> slot;
  return slot;
}

// Cancelling or finishing a request empties its handler, and an empty handler matches nothing, so
// late replies fall through here.
bool isReplyTo(const std::shared_ptr<NRBaseResponse>& response, const std::shared_ptr<NRHandlerBase>& handler) {
  return handler && response && response->request() == handler->request();
}

}  // namespace

std::shared_ptr<NRUpdateUserInfoManager> NRUpdateUserInfoManager::make() {
  auto manager = std::make_shared<NRUpdateUserInfoManager>();
  // Cannot move into the constructor, where shared_from_this() has no owning shared_ptr to work
  // with yet.
  manager->observe();
  return manager;
}

std::shared_ptr<NRUpdateUserInfoManager> NRUpdateUserInfoManager::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedUpdateUserInfoManagerMutex);
  auto& slot = sharedUpdateUserInfoManagerSlot();
  if (!slot) slot = make();
  return slot;
}

std::shared_ptr<NRUpdateUserInfoManager> NRUpdateUserInfoManager::setSharedManager(
    std::shared_ptr<NRUpdateUserInfoManager> manager) {
  std::lock_guard<std::mutex> g(sharedUpdateUserInfoManagerMutex);
  auto previous = std::move(sharedUpdateUserInfoManagerSlot());
  sharedUpdateUserInfoManagerSlot() = std::move(manager);
  return previous;
}

NRUpdateUserInfoManager::NRUpdateUserInfoManager() = default;

NRUpdateUserInfoManager::~NRUpdateUserInfoManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cancel(updateSummaryHandler_);
  cancel(uploadPicHandler_);
  cancel(updateAvatarHandler_);
}

void NRUpdateUserInfoManager::observe() {
  auto self = std::static_pointer_cast<NRUpdateUserInfoManager>(shared_from_this());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(self, kNotificationOfUploadPic,
                     [this](const pf::core::Notification& n) { uploadPicNotify(n.object.objectAs<NRBaseResponse>()); });
  center.addObserver(self, kNotificationOfUpdateUserInfo, [this](const pf::core::Notification& n) {
    updateUserInfoNotify(n.object.objectAs<NRBaseResponse>());
  });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
}

// Takes the member by reference so that it is emptied along with the cancellation; an empty one is
// left alone.
void NRUpdateUserInfoManager::cancel(std::shared_ptr<NRHandlerBase>& handler) {
  if (!handler) return;
  NRHandlerQueue::sharedInstance()->cancelRequest(handler);
  handler.reset();
}

void NRUpdateUserInfoManager::modifyUserSummary(const NROptString& summary) {
  cancel(updateSummaryHandler_);
  auto request = std::make_shared<NRUpdateUserInfoRequest>();
  // Birth date and gender travel with the summary, taken from account_. With no account set they
  // go out as 0.
  request->setYear(account_ ? account_->birthYear() : 0);
  // The mask keeps the low eight bits before the value is narrowed to a signed byte: month 12
  // stays 12. The year is passed unmasked.
  request->setMonth(static_cast<std::int8_t>(account_ ? account_->birthMonth() & 0xff : 0));
  request->setDay(static_cast<std::int8_t>(account_ ? account_->birthDay() & 0xff : 0));
  request->setGender(static_cast<std::int8_t>(account_ ? account_->gender() & 0xff : 0));
  request->setSummary(summary);
  request->setOpType(0);
  request->setPriority(kPriority);
  request->setNotificationName(std::string(kNotificationOfUpdateUserInfo));
  updateSummaryHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRUpdateUserInfoManager::modifyUserAvatar(const NRBytes& picture) {
  cancel(uploadPicHandler_);
  auto request = std::make_shared<NRUploadPicRequest>();
  request->setPicData(picture);
  request->setFilter(std::string());
  request->setOpType(1);
  request->setContentType(1);
  request->setRequestType(kNRRequestTypeUpload);
  request->setPriority(kPriority);
  request->setNotificationName(std::string(kNotificationOfUploadPic));
  uploadPicHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

// Second step of an avatar change, called from uploadPicNotify(). It shares its notification name
// with modifyUserSummary(), so updateUserInfoNotify() can tell the replies apart only by handler.
void NRUpdateUserInfoManager::updateUserAvatar(const std::string& headUrl) {
  cancel(updateAvatarHandler_);
  auto request = std::make_shared<NRUpdateUserInfoRequest>();
  request->setYear(0);
  request->setMonth(0);
  request->setDay(0);
  request->setGender(0);
  request->setOpType(1);
  request->setHeadUrl(headUrl);
  request->setPriority(kPriority);
  request->setNotificationName(std::string(kNotificationOfUpdateUserInfo));
  updateAvatarHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

// Returns true when the reply has been dealt with, even if no delegate was left to tell. A
// non-zero ret() is not covered and stays with the callers, which must also have ruled out a null
// response.
bool NRUpdateUserInfoManager::reportSystemError(const std::shared_ptr<NRBaseResponse>& response) {
  if (response->commomErrorType() == 0 && response->iRet() == 0) return false;
  if (auto delegate = delegate_.lock())
    delegate->updateUserInfoSystemError(nr_lists::failureCode({response->commomErrorType(), response->iRet()}));
  return true;
}

void NRUpdateUserInfoManager::uploadPicNotify(const std::shared_ptr<NRBaseResponse>& response) {
  if (!isReplyTo(response, uploadPicHandler_)) return;
  // Emptied before anything is reported, so a delegate may start another upload from its callback.
  uploadPicHandler_.reset();
  if (reportSystemError(response)) return;
  const auto upload = std::dynamic_pointer_cast<NRUploadPicResponse>(response);
  const NROptString url = upload ? upload->picURL() : std::nullopt;
  // A reply without a URL fails even when ret() is 0, because the second request would have
  // nothing to carry.
  if (response->ret() != 0 || !url || url->empty()) {
    if (auto delegate = delegate_.lock()) delegate->updateUserInfoFailed(nr_lists::failureCode({response->ret()}));
    return;
  }
  // The delegate hears nothing yet; success is reported only after this update has been answered.
  updateUserAvatar(*url);
}

void NRUpdateUserInfoManager::updateUserInfoNotify(const std::shared_ptr<NRBaseResponse>& response) {
  const bool summary = isReplyTo(response, updateSummaryHandler_);
  // Neither handler matching means the reply belongs to a replaced or foreign request.
  if (!summary && !isReplyTo(response, updateAvatarHandler_)) return;
  (summary ? updateSummaryHandler_ : updateAvatarHandler_).reset();
  if (reportSystemError(response)) return;
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (response->ret() != 0) {
    delegate->updateUserInfoFailed(response->ret());
    return;
  }
  const auto update = std::dynamic_pointer_cast<NRUpdateUserInfoResponse>(response);
  // A reply with ret() 0 but of another type still counts as success, with a null account.
  delegate->updateUserInfoSucceed(update ? update->account() : nullptr);
}

void NRUpdateUserInfoManager::allRequestsCancelled() {
  std::weak_ptr<NRUpdateUserInfoManager> weak = std::static_pointer_cast<NRUpdateUserInfoManager>(shared_from_this());
  // Each pending request gets its own task and its own report, so a summary and an upload under
  // way together give two error calls.
  for (auto* slot : {&updateSummaryHandler_, &uploadPicHandler_, &updateAvatarHandler_}) {
    if (!*slot) continue;
    // The task carries an index instead of the slot pointer, which would dangle if the manager
    // were destroyed before the task ran. The index is turned back into a member only after
    // weak.lock() succeeds.
    const std::size_t which = slot == &updateSummaryHandler_ ? 0 : slot == &uploadPicHandler_ ? 1 : 2;
    pf::core::performOnMainThread([weak, token = *slot, which] {
      auto self = weak.lock();
      if (!self) return;
      auto& handler = which == 0   ? self->updateSummaryHandler_
                      : which == 1 ? self->uploadPicHandler_
                                   : self->updateAvatarHandler_;
      // A request of the same kind started in the meantime has another handler and must not be
      // dropped or reported as failed.
      if (handler != token) return;
      handler.reset();
      if (auto delegate = self->delegate_.lock()) delegate->updateUserInfoSystemError(nr_lists::kUnknownFailure);
    });
  }
}

void NRUpdateUserInfoManager::updateUserInfoSetAccount(const std::shared_ptr<NRDataAccount>& account) {
  setAccount(account);
}

void NRUpdateUserInfoManager::updateUserInfoSetDelegate(const NRUpdateUserInfoDelegateRef& delegate) {
  setDelegate(delegate);
}

/*
 * Completes a login for which the server asked for a verification code. verifyManagerInitData must
 * run first, as it takes the account, key and image from the login response;
 * verifyManagerSendVerifyCode then sends them back with the typed code. verifyNotify sorts the
 * reply much as the login does, and on success records the grant before telling the main delegate
 * and then the listeners.
 */
#include "logic/NRVerifyManager.h"

#include <mutex>

#include "foundation/AccountRecords.h"
#include "login/LoginSupport.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/NRHelper.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedVerifyManagerMutex;
std::shared_ptr<NRVerifyManager>& sharedVerifyManagerSlot() {
  static std::shared_ptr<NRVerifyManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRVerifyManager> NRVerifyManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedVerifyManagerMutex);
  auto& slot = sharedVerifyManagerSlot();
  if (!slot) slot = std::make_shared<NRVerifyManager>();
  return slot;
}

std::shared_ptr<NRVerifyManager> NRVerifyManager::setSharedManager(std::shared_ptr<NRVerifyManager> manager) {
  std::lock_guard<std::mutex> g(sharedVerifyManagerMutex);
  auto previous = std::move(sharedVerifyManagerSlot());
  sharedVerifyManagerSlot() = std::move(manager);
  return previous;
}

NRVerifyManager::NRVerifyManager() = default;

NRVerifyManager::~NRVerifyManager() {
  // The queue is held weakly, so the request is cancelled on the queue that accepted it, and only
  // if that queue still exists.
  if (auto queue = requestQueue_.lock(); queue && requestContext_) queue->cancelRequest(requestContext_);
}

void NRVerifyManager::verifyManagerInitData(const std::shared_ptr<NRLoginResponse>& response) {
  // A null response leaves the data of the previous login in place.
  if (!response) return;
  loginUIN_ = response->uin();
  verifyKey_ = response->verifyKey();
  // The name and e-mail are not read from the response but from the request it answers. If that is
  // no login request, both stay empty and the account is known by its number alone.
  const auto login = std::dynamic_pointer_cast<NRLoginRequest>(response->request());
  loginUN_ = login ? login->un() : std::nullopt;
  loginEmail_ = login ? login->email() : std::nullopt;
  verifyImage_ = response->verifyByte() ? pf::gfx::decodeImage(*response->verifyByte()) : nullptr;
}

void NRVerifyManager::verifyManagerSendVerifyCode(const std::string& code) {
  // A new code replaces the one still under way, so two answers cannot compete.
  if (requestContext_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(requestContext_);
    requestContext_.reset();
  }
  auto request = std::make_shared<NRVerifyRequest>();
  request->setUin(loginUIN_);
  request->setUn(loginUN_);
  request->setEmail(loginEmail_);
  request->setReturnType(1);
  request->setVerifyKey(verifyKey_);
  request->setVerifyCode(code);
  auto self = std::static_pointer_cast<NRVerifyManager>(shared_from_this());
  request->delegates().push_back(NRTargetAction::make(self, &NRVerifyManager::verifyNotify));
  request->setNeedErrorDeal(false);
  auto queue = NRHandlerQueue::sharedInstance();
  requestQueue_ = queue;
  requestContext_ = queue->addRequest(request);
}

void NRVerifyManager::verifyNotify(const std::shared_ptr<NRBaseResponse>& response) {
  const auto main = delegate();
  // A failure of the network is told as such, as for the login.
  if (response && (response->commomErrorType() == kNRCommonErrorNoNetwork ||
                   response->commomErrorType() == kNRCommonErrorTimeout ||
                   response->commomErrorType() == kNRCommonErrorNetwork)) {
    if (main) main->verifyManagerVerifyDidCommonError(response->commomErrorType());
    return;
  }
  // The network causes are sorted out above because they can come with a non-zero iRet, which
  // would be reported here as an invalid reply.
  if (!response || response->iRet() != 0) {
    if (main) main->verifyManagerVerifyRetInvalidParameter();
    return;
  }
  if (response->commomErrorType() != 0) {
    if (main) main->verifyManagerVerifyDidCommonError(response->commomErrorType());
    return;
  }
  const auto verify = std::dynamic_pointer_cast<NRVerifyResponse>(response);
  const std::int32_t ret = response->ret();
  if (ret == 0) {
    const auto account = verify ? verify->account() : nullptr;
    // A zero ret is not enough: recordLogin dereferences the account id, so a reply without an
    // account or with an empty id stops here. The check also proves that verify is not null.
    if (!nr_login::hasAccountId(account)) {
      if (main) main->verifyManagerVerifyRetInvalidParameter();
      return;
    }
    nr_login::LoginGrant grant{account, verify->uin(), verify->sid(), verify->wsid(), verify->ksid()};
    // An empty e-mail is treated like a missing one, so it does not overwrite the stored setting.
    const bool hasEmail = loginEmail_ && !loginEmail_->empty();
    nr_login::recordLogin(grant, hasEmail ? loginEmail_ : std::nullopt);
    if (main) main->verifyManagerVerifyDidFinish();
    for (const auto& listener : delegates()) listener->verifyManagerVerifyDidSuccess();
    return;
  }
  if (ret == 101 || ret == 209) {
    // The main delegate gets the raw image bytes of this reply, or nothing; verifyImage_ keeps the
    // image from the login.
    if (main) main->verifyCodeError(verify ? verify->verifyByte() : std::nullopt);
    return;
  }
  if (main) main->verifyManagerVerifyDidFailed(ret);
}

void NRVerifyManager::verifyManagerSetDelegate(const NRVerifyDelegateRef& delegate) { delegate_ = delegate; }

void NRVerifyManager::verifyManagerAddDelegate(const NRVerifyDelegateRef& delegate) {
  if (!delegate) return;
  // Adding the same delegate twice leaves one entry, at the end of the list.
  nr_login::removeWeak(delegates_, delegate);
  delegates_.push_back(delegate);
}

void NRVerifyManager::verifyManagerRemoveDelegate(const NRVerifyDelegateRef& delegate) {
  nr_login::removeWeak(delegates_, delegate);
}

// A fresh list of the delegates still alive, which the loop in verifyNotify can walk while
// delegates_ changes.
std::vector<NRVerifyDelegateRef> NRVerifyManager::delegates() const { return nr_login::liveEntries(delegates_); }

/*
 * Signs a user in with a typed account or one carried over from old data. Both ways meet in
 * sendLogin, which ends the running session, decides from the text whether it is a number, e-mail,
 * phone or name, and queues the request. The reply comes back to loginNotify, which sorts out the
 * failures in a fixed order, records a granted login and only then tells the delegates. The main
 * delegate hears every outcome, the added listeners only success.
 */
#include "logic/NRLoginManager.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "login/LoginSupport.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRDataMigrateManager.h"

namespace {

constexpr std::int64_t kUnsetInt64 = std::numeric_limits<std::int64_t>::max();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The whole text as a signed 64-bit decimal number (blanks around it and a
// minus sign allowed); nothing when it is no such number or does not fit.
std::optional<std::int64_t> scanWholeInt64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  const std::size_t digitsStart = i;
  // The magnitude, up to 2^63 (the magnitude of the smallest value).
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests before multiplying, so the magnitude never passes 2^63. After 922337203685477580 a
    // final 8 is still taken, as it gives exactly 2^63, while a 9 sets the flag. The loop goes on
    // to the last digit so that the text behind the number is checked too.
    if (magnitude > (kLimit - digit) / 10) overflow = true;
    else magnitude = magnitude * 10 + digit;
    ++i;
  }
  if (i == digitsStart) return std::nullopt;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i != text.size() || overflow) return std::nullopt;
  // 2^63 fits only with a minus sign, as the smallest value.
  if (!negative && magnitude == kLimit) return std::nullopt;
  // The subtraction is done unsigned, where it wraps, so the smallest value is reached without
  // signed overflow.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::mutex sharedLoginManagerMutex;
std::shared_ptr<NRLoginManager>& sharedLoginManagerSlot() {
  static std::shared_ptr<NRLoginManager> slot;
  return slot;
}

}  // namespace

NRLoginManager::Classification NRLoginManager::classifyAccount(std::string_view text, bool phoneKind) {
  // With phoneKind a leading + or 0 keeps the text from being read as a number, which would lose
  // the zero: "0123456" is a phone, but without phoneKind it is the number 123456. An @ still wins
  // over the phone, and what fits nothing else is a name.
  const bool looksLikePhone = phoneKind && !text.empty() && (text.front() == '+' || text.front() == '0');
  if (!looksLikePhone) {
    // The value that means "not sent" cannot name an account either.
    if (auto number = scanWholeInt64(text); number && *number != kUnsetInt64) {
      return {AccountKind::Number, *number};
    }
  }
  if (text.find('@') != std::string_view::npos) return {AccountKind::Email, 0};
  if (looksLikePhone) return {AccountKind::Phone, 0};
  return {AccountKind::Name, 0};
}

std::shared_ptr<NRLoginManager> NRLoginManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedLoginManagerMutex);
  auto& slot = sharedLoginManagerSlot();
  if (!slot) slot = std::make_shared<NRLoginManager>();
  return slot;
}

std::shared_ptr<NRLoginManager> NRLoginManager::setSharedManager(std::shared_ptr<NRLoginManager> manager) {
  std::lock_guard<std::mutex> g(sharedLoginManagerMutex);
  // The old manager is moved out and returned, so it is not destroyed under the mutex.
  auto previous = std::move(sharedLoginManagerSlot());
  sharedLoginManagerSlot() = std::move(manager);
  return previous;
}

NRLoginManager::NRLoginManager() = default;
NRLoginManager::~NRLoginManager() = default;

void NRLoginManager::AutoLoginUsingAccountFromOldVer() {
  auto migrate = NRDataMigrateManager::shareInstance();
  const std::string uin = migrate->getUinFromOldVersion();
  // The stored password is already an MD5 text and is passed on as it is; hashing it again would
  // give a different value.
  LoginUsingAccountFromOldVersion(uin, migrate->getMd5PasswordForUin(uin));
}

void NRLoginManager::LoginUsingAccountFromOldVersion(const std::string& account, const NROptString& md5Pwd) {
  sendLogin(account, false, md5Pwd);
}

void NRLoginManager::LoginManagerSendRequest(const std::string& account, const std::string& password) {
  sendLogin(account, true, NRHelper::md5String(password));
}

void NRLoginManager::sendLogin(const std::string& account, bool phoneKind, const NROptString& pwd) {
  // Must come before addRequest, since it would otherwise cancel the new login as well. The logout
  // is posted before the request is built.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForLogout);

  auto request = std::make_shared<NRLoginRequest>();
  username_ = account;
  const Classification c = classifyAccount(account, phoneKind);
  switch (c.kind) {
    case AccountKind::Number:
      request->setUin(c.uin);
      usernameType_ = kNRLoginUsernameUin;
      break;
    case AccountKind::Email:
      request->setEmail(account);
      request->setUin(kUnsetInt64);
      usernameType_ = kNRLoginUsernameEmail;
      break;
    case AccountKind::Phone:
      request->setPhone(account);
      // A phone is noted as a name. loginNotify only asks whether the type is e-mail.
      usernameType_ = kNRLoginUsernameName;
      break;
    case AccountKind::Name:
      request->setUn(account);
      request->setUin(kUnsetInt64);
      usernameType_ = kNRLoginUsernameName;
      break;
  }
  request->setReturnType(1);
  request->setPwd(pwd);
  auto self = std::static_pointer_cast<NRLoginManager>(shared_from_this());
  // The reply target has to be attached before the request enters the queue.
  request->delegates().push_back(NRTargetAction::make(self, &NRLoginManager::loginNotify));
  request->setNeedErrorDeal(false);
  NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRLoginManager::loginNotify(const std::shared_ptr<NRBaseResponse>& response) {
  const auto main = delegate();
  // A failed attempt carries its classified cause next to a non-zero
  // envelope result: a failure of the network (the server out of reach, no
  // answer in time, an answer broken off) is told as such, not as a broken
  // reply, so that the screen can say why the login failed.
  if (response && (response->commomErrorType() == kNRCommonErrorNoNetwork ||
                   response->commomErrorType() == kNRCommonErrorTimeout ||
                   response->commomErrorType() == kNRCommonErrorNetwork)) {
    if (main) main->loginManagerLoginDidCommonError(response->commomErrorType());
    return;
  }
  if (!response || response->iRet() != 0) {
    if (main) main->loginManagerLoginRetInvalidParameter();
    return;
  }
  if (response->commomErrorType() != 0) {
    if (main) main->loginManagerLoginDidCommonError(response->commomErrorType());
    return;
  }
  const auto login = std::dynamic_pointer_cast<NRLoginResponse>(response);
  // A reply with 101 that is not a login response has nothing to hand over for the verification
  // and falls through to the plain failure below.
  if (response->ret() == 101 && login) {
    if (main) main->loginManagerLoginNeedVerify(login);
    return;
  }
  if (response->ret() != 0) {
    if (main) main->loginManagerLoginDidFailed(response->ret(), login ? login->isHMT() : 0);
    return;
  }
  const auto account = login ? login->account() : nullptr;
  if (!nr_login::hasAccountId(account)) {
    if (main) main->loginManagerLoginRetInvalidParameter();
    return;
  }
  nr_login::LoginGrant grant{account, login->uin(), login->sid(), login->wsid(), login->ksid()};
  // Recorded before anyone is told, so a delegate that reads the settings finds the new account.
  // The typed text is stored as e-mail only if it was classified as one.
  nr_login::recordLogin(grant, usernameType_ == kNRLoginUsernameEmail ? username_ : std::nullopt);
  if (main) main->loginManagerLoginDidSuccess();
  // delegates() returns a copy with strong references, so a listener may add or remove entries
  // during its call without disturbing the loop.
  for (const auto& listener : delegates()) listener->loginManagerLoginDidSuccess();
}

void NRLoginManager::LoginManagerSetLoginDelegate(const NRLoginDelegateRef& delegate) { delegate_ = delegate; }

void NRLoginManager::LoginManagerVerifyDidSuccess() {
  // For a login completed by the verification code: the listeners get the same call as after a
  // direct login, the main delegate does not.
  for (const auto& listener : delegates()) listener->loginManagerLoginDidSuccess();
}

void NRLoginManager::LoginManagerRemoveDelegate(const NRLoginDelegateRef& delegate) {
  // Entries whose delegate is gone are dropped along the way; a null argument does only that.
  nr_login::removeWeak(delegates_, delegate);
}

void NRLoginManager::LoginManagerAddDelegate(const NRLoginDelegateRef& delegate) {
  if (!delegate) return;
  // Removing first keeps one entry for each delegate, so it is told once, and moves it to the end.
  nr_login::removeWeak(delegates_, delegate);
  delegates_.push_back(delegate);
}

std::vector<NRLoginDelegateRef> NRLoginManager::delegates() const { return nr_login::liveEntries(delegates_); }

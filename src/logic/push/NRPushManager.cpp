#include "logic/NRPushManager.h"

#include <cerrno>
#include <charconv>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

constexpr const char* kPushValue = "pushValue";
constexpr const char* kPushStartTime = "pushStrtTime";
constexpr const char* kPushEndTime = "pushEndTime";
constexpr const char* kPushValidateTime = "pushValidateTime";

std::mutex sharedPushManagerMutex;
std::shared_ptr<NRPushManager>& slot() {
  static std::shared_ptr<NRPushManager> s;
  return s;
}

pf::core::Dictionary defaults() {
  return {{kPushValue, pf::core::Value(std::int32_t{13})},
          {kPushStartTime, pf::core::Value(std::int32_t{9})},
          {kPushEndTime, pf::core::Value(std::int32_t{21})},
          {kPushValidateTime, pf::core::Value(std::int32_t{168})}};
}

std::int64_t entry(const pf::core::Dictionary& d, const char* key) {
  const auto it = d.find(key);
  return it == d.end() ? 0 : it->second.toInt64();
}

// An account number kept as decimal text (or as a number).
std::optional<std::string> uinText(const pf::core::Value& v) {
  if (const auto* s = v.string()) return *s;
  if (v.isNull()) return std::nullopt;
  return std::to_string(v.toInt64());
}

std::shared_ptr<NRBaseResponse> responseOf(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  return response;
}

}  // namespace

std::shared_ptr<NRPushManager> NRPushManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedPushManagerMutex);
  if (!slot()) slot() = std::make_shared<NRPushManager>();
  return slot();
}

std::shared_ptr<NRPushManager> NRPushManager::setSharedManager(std::shared_ptr<NRPushManager> m) {
  std::lock_guard<std::mutex> g(sharedPushManagerMutex);
  return std::exchange(slot(), std::move(m));
}

NRPushManager::NRPushManager() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  center.addObserver(self, kNotificationForGetPushMsg, [this](const pf::core::Notification& n) { fetchReply(n); });
  center.addObserver(self, kNotificationForPushMsg, [this](const pf::core::Notification& n) { sendReply(n); });
}

NRPushManager::~NRPushManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (getPushMsgHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(getPushMsgHandler_);
  if (setPushMsgHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(setPushMsgHandler_);
}

void NRPushManager::setPushConfigValueWithKey(const std::optional<std::string>& key, std::int32_t value) {
  if (!key || !pushDic_) return;
  if (*key == kPushValidateTime) value = value == 2 ? 720 : value == 1 ? 360 : 168;
  (*pushDic_)[*key] = pf::core::Value(value);
}

std::int32_t NRPushManager::getPushConfigValueWithKey(const std::optional<std::string>& key) {
  if (!key) return -1;
  if (!pushDic_) return 0;
  const auto value = static_cast<std::int32_t>(entry(*pushDic_, key->c_str()));
  if (*key == kPushValidateTime) return value == 720 ? 2 : value == 360 ? 1 : 0;
  return value;
}

void NRPushManager::onSaveConfigure() {
  saveAsked_ = true;
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForSavePushConfig);
}

void NRPushManager::initOrRestorePushParameter() {
  // Settings sent and not answered yet are newer than the kept copy, which
  // their answer replaces: restoring now would show (and send again) the
  // settings the user just changed away from.
  if (setSent_ && pushDic_ && pushAccount_ == NRConfig::unOfCurrentUser()) return;
  const auto stored = NRConfig::pushParameterOfCurrent();
  if (const auto* d = stored.dictionary()) {
    pushDic_ = *d;
    pushAccount_ = NRConfig::unOfCurrentUser();
    return;
  }
  if (getPushMsgHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(getPushMsgHandler_);
  auto request = std::make_shared<NRGetPushMsgRequest>();
  request->setPriority(0);
  request->setNotificationName(kNotificationForGetPushMsg);
  getSent_ = request;
  getPushMsgHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  // Not even queued: the defaults, for this run only.
  if (!getPushMsgHandler_) {
    getSent_.reset();
    useDefaultsUnlessEdited();
  }
}

void NRPushManager::useDefaultsUnlessEdited() {
  // Settings this account already has in memory (defaults of an earlier
  // failed fetch, possibly changed by the user since) stay as they are.
  const auto account = NRConfig::unOfCurrentUser();
  if (pushDic_ && pushAccount_ == account) return;
  pushDic_ = defaults();
  pushAccount_ = account;
}

int NRPushManager::storeForCurrentAccount() {
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || !pushDic_) return 0;
  const bool kept = NRConfig::setPushParameter(pf::core::Value(*pushDic_), *account);
  const int error = kept ? 0 : NRConfig::lastSaveError();
  if (const auto uin = NRConfig::uinOfCurrentUser()) NRConfig::setPushDelUin(pf::core::Value(*uin));
  return kept ? 0 : (error != 0 ? error : EIO);
}

void NRPushManager::fetchReply(const pf::core::Notification& n) {
  const auto response = responseOf(n);
  if (!response || !getSent_ || response->request() != getSent_) return;
  getPushMsgHandler_.reset();
  getSent_.reset();
  const auto reply = std::dynamic_pointer_cast<NRGetPushMsgResponse>(response);
  if (!reply || !response->isUsable()) {
    useDefaultsUnlessEdited();
    return;
  }
  pushDic_ = pf::core::Dictionary{{kPushValue, pf::core::Value(std::int32_t{reply->pushMsgFlag()})},
                                  {kPushStartTime, pf::core::Value(std::int32_t{reply->beginHour()})},
                                  {kPushEndTime, pf::core::Value(std::int32_t{reply->endHour()})},
                                  {kPushValidateTime, pf::core::Value(std::int32_t{reply->validTime()})}};
  pushAccount_ = NRConfig::unOfCurrentUser();
  storeForCurrentAccount();
}

void NRPushManager::setPushMsgToServer(const pf::core::Bytes& deviceToken, bool remoteNotificationType) {
  // A send that replaces one carrying the user's settings carries them too.
  const bool forSave = saveAsked_ || (setSent_ && sentForSave_);
  if (setPushMsgHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(setPushMsgHandler_);
  setPushMsgHandler_.reset();
  setSent_.reset();
  sentForSave_ = false;
  if (!pushDic_) return;
  saveAsked_ = false;
  sentForSave_ = forSave;
  const auto& d = *pushDic_;
  auto request = std::make_shared<NRSetPushMsgRequest>();
  request->setPriority(0);
  request->setNotificationName(kNotificationForPushMsg);
  request->setPushMsgFlag(remoteNotificationType ? static_cast<std::uint8_t>(entry(d, kPushValue)) : 0);
  request->setBeginHour(static_cast<std::uint8_t>(entry(d, kPushStartTime)));
  request->setEndHour(static_cast<std::uint8_t>(entry(d, kPushEndTime)));
  request->setValidTime(static_cast<std::int32_t>(entry(d, kPushValidateTime)));
  request->setDeviceTokenLen(32);
  request->setDeviceToken(deviceToken);
  const std::string lc(16, '0');
  request->setLcLen(16);
  request->setLc(pf::core::Bytes(lc.begin(), lc.end()));
  std::int64_t delUin = 0;
  const auto stored = uinText(NRConfig::pushDelUin());
  if (stored && stored != NRConfig::uinOfCurrentUser()) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(stored->data(), stored->data() + stored->size(), n);
    if (ec == std::errc() && end == stored->data() + stored->size()) delUin = n;
  }
  request->setDelUin(delUin);
  request->setCerVer(4);
  setSent_ = request;
  setPushMsgHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (setPushMsgHandler_) return;
  setSent_.reset();
  if (std::exchange(sentForSave_, false))
    pf::core::NotificationCenter::defaultCenter().post(kNotificationPushConfigNotSaved);
}

void NRPushManager::sendReply(const pf::core::Notification& n) {
  const auto response = responseOf(n);
  if (!response || !setSent_ || response->request() != setSent_) return;
  setPushMsgHandler_.reset();
  setSent_.reset();
  const bool forSave = std::exchange(sentForSave_, false);
  if (!response->isUsable()) {
    // The user is told; the stored settings stay, and the page shows them
    // again when it is opened.
    if (forSave) pf::core::NotificationCenter::defaultCenter().post(kNotificationPushConfigNotSaved);
    return;
  }
  // In force on the service; a copy this device could not record is said
  // when the user saved it (the next start would show the old one).
  const int notKept = storeForCurrentAccount();
  if (notKept != 0 && forSave)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationPushConfigNotKept, pf::core::Value(notKept));
}

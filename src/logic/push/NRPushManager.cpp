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
#include "settings_diagnostics/UnsentSettings.h"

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

constexpr const char* kPushKeys[] = {kPushValue, kPushStartTime, kPushEndTime, kPushValidateTime};
// The service's copy as of the last agreement, kept beside the settings.
constexpr const char* kPushServiceCopy = "pushServiceCopy";
// Kept beside them when the service's copy is not known (defaults after a
// failed fetch, changed by the user).
constexpr const char* kPushServiceUnknown = "pushServiceUnknown";
// The settings as the user changed them and no service took yet, kept at
// each change: a kill or an orderly end with the page open keeps them, and
// the next send carries them.
constexpr const char* kPushEditedCopy = "pushEdited";

bool sameSettings(const pf::core::Dictionary& a, const pf::core::Dictionary& b) {
  for (const char* key : kPushKeys)
    if (entry(a, key) != entry(b, key)) return false;
  return true;
}

pf::core::Dictionary pushSettingsOf(std::int64_t flag, std::int64_t begin, std::int64_t end, std::int64_t valid) {
  return {{kPushValue, pf::core::Value(static_cast<std::int32_t>(flag))},
          {kPushStartTime, pf::core::Value(static_cast<std::int32_t>(begin))},
          {kPushEndTime, pf::core::Value(static_cast<std::int32_t>(end))},
          {kPushValidateTime, pf::core::Value(static_cast<std::int32_t>(valid))}};
}

pf::core::Dictionary pushSettingsOfReply(const NRGetPushMsgResponse& reply) {
  return pushSettingsOf(reply.pushMsgFlag(), reply.beginHour(), reply.endHour(), reply.validTime());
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
  if (readHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(readHandler_);
  if (pageReadHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(pageReadHandler_);
}

void NRPushManager::agreed(const pf::core::Dictionary& settings, std::optional<pf::core::Dictionary> service) {
  agreedDic_ = settings;
  serviceDic_ = std::move(service);
}

void NRPushManager::setPushConfigValueWithKey(const std::optional<std::string>& key, std::int32_t value) {
  if (!key || !pushDic_) return;
  if (*key == kPushValidateTime) value = value == 2 ? 720 : value == 1 ? 360 : 168;
  (*pushDic_)[*key] = pf::core::Value(value);
  // Kept at once beside the agreed copy: the next send carries it, also
  // after an end or a kill before the page went.
  storeForCurrentAccount();
}

bool NRPushManager::hasUnsentChanges() const {
  return pushDic_ && (!agreedDic_ || !sameSettings(*pushDic_, *agreedDic_));
}

void NRPushManager::readPushParameterFromService() {
  // A fetch, a read or a send under way brings the service's copy itself.
  if (!pushDic_ || getSent_ || readSent_ || setSent_) return;
  if (pushAccount_ != NRConfig::unOfCurrentUser()) return;
  if (pageReadHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(pageReadHandler_);
  auto request = std::make_shared<NRGetPushMsgRequest>();
  request->setPriority(0);
  request->setNotificationName(kNotificationForGetPushMsg);
  pageReadSent_ = request;
  pageReadHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!pageReadHandler_) pageReadSent_.reset();
}

void NRPushManager::takeServiceCopy(const pf::core::Dictionary& service) {
  // Merged at the grain the user changes: each switch of "pushValue" (a bit)
  // and each of the other values. What was changed here since the last
  // agreement stays; what was left alone takes the service's value when the
  // service moved on from its copy then (another program changed it).
  auto& here = *pushDic_;
  for (const char* key : kPushKeys) {
    const std::int64_t mine = entry(here, key);
    const std::int64_t theirs = entry(service, key);
    std::int64_t changed = 0;
    std::int64_t moved = 0;
    if (std::string_view(key) == kPushValue) {
      changed = agreedDic_ ? (mine ^ entry(*agreedDic_, key)) : ~std::int64_t{0};
      moved = serviceDic_ ? (theirs ^ entry(*serviceDic_, key)) : ~std::int64_t{0};
    } else {
      changed = (!agreedDic_ || mine != entry(*agreedDic_, key)) ? ~std::int64_t{0} : 0;
      moved = (!serviceDic_ || theirs != entry(*serviceDic_, key)) ? ~std::int64_t{0} : 0;
    }
    const std::int64_t take = ~changed & moved;
    if (take == 0) continue;
    here[key] = pf::core::Value(static_cast<std::int32_t>((mine & ~take) | (theirs & take)));
    // What was taken is agreed with the service now.
    if (agreedDic_) {
      const std::int64_t base = entry(*agreedDic_, key);
      (*agreedDic_)[key] = pf::core::Value(static_cast<std::int32_t>((base & ~take) | (theirs & take)));
    }
  }
  if (agreedDic_) serviceDic_ = service;
}

void NRPushManager::pageReadReply(const std::shared_ptr<NRBaseResponse>& response) {
  pageReadHandler_.reset();
  pageReadSent_.reset();
  const auto reply = std::dynamic_pointer_cast<NRGetPushMsgResponse>(response);
  // Not read: the page keeps showing this program's copy.
  if (!reply || !response->isUsable() || !pushDic_) return;
  takeServiceCopy(pushSettingsOfReply(*reply));
  storeForCurrentAccount();
  pf::core::NotificationCenter::defaultCenter().post(kNotificationPushSettingsRead);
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
  if ((setSent_ || readSent_) && pushDic_ && pushAccount_ == NRConfig::unOfCurrentUser()) return;
  const auto stored = NRConfig::pushParameterOfCurrent();
  if (const auto* d = stored.dictionary()) {
    pf::core::Dictionary settings = *d;
    std::optional<pf::core::Dictionary> service;
    std::optional<pf::core::Dictionary> edited;
    if (const auto it = settings.find(kPushServiceCopy); it != settings.end()) {
      if (const auto* copy = it->second.dictionary()) service = *copy;
      settings.erase(it);
    }
    if (const auto it = settings.find(kPushEditedCopy); it != settings.end()) {
      if (const auto* copy = it->second.dictionary()) edited = *copy;
      settings.erase(it);
    }
    bool serviceUnknown = false;
    if (const auto it = settings.find(kPushServiceUnknown); it != settings.end()) {
      serviceUnknown = it->second.toBool();
      settings.erase(it);
    }
    // A copy kept before the service's was kept beside it: the service held
    // what was kept.
    if (!service && !serviceUnknown) service = settings;
    pushDic_ = edited ? *edited : settings;
    agreed(settings, serviceUnknown ? std::nullopt : std::move(service));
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
  // What the service holds is not known: a send takes its values for what
  // the user left alone.
  agreed(*pushDic_, std::nullopt);
  pushAccount_ = account;
}

int NRPushManager::storeForCurrentAccount() {
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || !agreedDic_) return 0;
  pf::core::Dictionary stored = *agreedDic_;
  if (serviceDic_) stored[kPushServiceCopy] = pf::core::Value(*serviceDic_);
  else stored[kPushServiceUnknown] = pf::core::Value(true);
  if (pushDic_ && !sameSettings(*pushDic_, *agreedDic_)) stored[kPushEditedCopy] = pf::core::Value(*pushDic_);
  const bool kept = NRConfig::setPushParameter(pf::core::Value(std::move(stored)), *account);
  const int error = kept ? 0 : NRConfig::lastSaveError();
  if (const auto uin = NRConfig::uinOfCurrentUser()) NRConfig::setPushDelUin(pf::core::Value(*uin));
  return kept ? 0 : (error != 0 ? error : EIO);
}

void NRPushManager::fetchReply(const pf::core::Notification& n) {
  const auto response = responseOf(n);
  if (response && readSent_ && response->request() == readSent_) {
    readReply(response);
    return;
  }
  if (response && pageReadSent_ && response->request() == pageReadSent_) {
    pageReadReply(response);
    return;
  }
  if (!response || !getSent_ || response->request() != getSent_) return;
  getPushMsgHandler_.reset();
  getSent_.reset();
  const auto reply = std::dynamic_pointer_cast<NRGetPushMsgResponse>(response);
  if (!reply || !response->isUsable()) {
    useDefaultsUnlessEdited();
    return;
  }
  const auto service = pushSettingsOfReply(*reply);
  if (pushDic_ && agreedDic_ && pushAccount_ == NRConfig::unOfCurrentUser()) {
    // Settings this account already has here (the defaults of an earlier
    // failed fetch) may hold a change the user made while this fetch was
    // under way: merged like the page's read, so the change stays and the
    // next send carries it.
    takeServiceCopy(service);
  } else {
    pushDic_ = service;
    agreed(service, service);
    pushAccount_ = NRConfig::unOfCurrentUser();
  }
  storeForCurrentAccount();
}

void NRPushManager::setPushMsgToServer(const pf::core::Bytes& deviceToken, bool remoteNotificationType) {
  // A send that replaces one carrying the user's settings carries them too.
  // Changes kept and not sent yet (made in an earlier run, or with the page
  // still open) count as saved: a send that fails to carry them says so.
  const bool forSave = saveAsked_ || hasUnsentChanges() || ((setSent_ || readSent_) && sentForSave_);
  if (setPushMsgHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(setPushMsgHandler_);
  if (readHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(readHandler_);
  if (pageReadHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(pageReadHandler_);
  pageReadHandler_.reset();
  pageReadSent_.reset();
  setPushMsgHandler_.reset();
  setSent_.reset();
  readHandler_.reset();
  readSent_.reset();
  sentForSave_ = false;
  if (!pushDic_) return;
  saveAsked_ = false;
  sentForSave_ = forSave;
  readToken_ = deviceToken;
  readEnabled_ = remoteNotificationType;
  // The service's copy first: another program of the account may have
  // changed it since this one last agreed with it.
  auto request = std::make_shared<NRGetPushMsgRequest>();
  request->setPriority(0);
  request->setNotificationName(kNotificationForGetPushMsg);
  readSent_ = request;
  readHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (readHandler_) return;
  readSent_.reset();
  tellSaveNotKept();
}

// A send carrying the user's save that ends without reaching the service
// says the save was not kept.
void NRPushManager::tellSaveNotKept() {
  if (std::exchange(sentForSave_, false)) unsent_settings::tellNotSaved(kPushNotSavedTextKey);
}

void NRPushManager::readReply(const std::shared_ptr<NRBaseResponse>& response) {
  readHandler_.reset();
  readSent_.reset();
  const auto reply = std::dynamic_pointer_cast<NRGetPushMsgResponse>(response);
  if (!reply || !response->isUsable() || !pushDic_) {
    // Not read, not written: a copy the service may hold that is newer
    // than this one stays. The registration ends unanswered.
    tellSaveNotKept();
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForPushMsg);
    return;
  }
  takeServiceCopy(pushSettingsOfReply(*reply));
  sendMerged();
}

void NRPushManager::sendMerged() {
  const auto& d = *pushDic_;
  const auto flag = readEnabled_ ? static_cast<std::uint8_t>(entry(d, kPushValue)) : std::uint8_t{0};
  sentDic_ = d;
  sentServiceDic_ = d;
  sentServiceDic_[kPushValue] = pf::core::Value(static_cast<std::int32_t>(flag));
  auto request = std::make_shared<NRSetPushMsgRequest>();
  request->setPriority(0);
  request->setNotificationName(kNotificationForPushMsg);
  request->setPushMsgFlag(flag);
  request->setBeginHour(static_cast<std::uint8_t>(entry(d, kPushStartTime)));
  request->setEndHour(static_cast<std::uint8_t>(entry(d, kPushEndTime)));
  request->setValidTime(static_cast<std::int32_t>(entry(d, kPushValidateTime)));
  request->setDeviceTokenLen(32);
  request->setDeviceToken(readToken_);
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
  tellSaveNotKept();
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
    if (forSave) unsent_settings::tellNotSaved(kPushNotSavedTextKey);
    return;
  }
  // In force on the service; a copy this device could not record is said
  // when the user saved it (the next start would show the old one).
  agreed(sentDic_, sentServiceDic_);
  const int notKept = storeForCurrentAccount();
  if (notKept != 0 && forSave)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationPushConfigNotKept, pf::core::Value(notKept));
}

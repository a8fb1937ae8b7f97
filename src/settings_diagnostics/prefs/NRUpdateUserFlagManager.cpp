#include "settings_diagnostics/NRUpdateUserFlagManager.h"

#include <optional>
#include <utility>

#include "pf/core/NotificationCenter.h"
#include "prefs/PreferenceRequests.h"
#include "prefs/SharedSlot.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/UnsentSettings.h"
#include "settings_diagnostics/YLUserProfileManager.h"

using pf::core::Dictionary;
using pf::core::Value;

namespace {
// The bits changed here that no send carried yet, in the profile: the mask
// and the bits as set here.
constexpr const char* kUnsentFlagName = "updateUserFlag";
constexpr const char* kUnsentMask = "mask";
constexpr const char* kUnsentBits = "bits";
constexpr const char* kNotSavedTextKey = "setting_waterMark_save_fail";

prefs_detail::SharedSlot<NRUpdateUserFlagManager>& sharedUpdateUserFlagManagerSlot() {
  static prefs_detail::SharedSlot<NRUpdateUserFlagManager> s;
  return s;
}
}  // namespace

std::shared_ptr<NRUpdateUserFlagManager> NRUpdateUserFlagManager::sharedInstance() { return sharedUpdateUserFlagManagerSlot().get(); }

std::shared_ptr<NRUpdateUserFlagManager> NRUpdateUserFlagManager::setSharedInstance(
    std::shared_ptr<NRUpdateUserFlagManager> instance) {
  return sharedUpdateUserFlagManagerSlot().replace(std::move(instance));
}

std::shared_ptr<NRUpdateUserFlagManager> NRUpdateUserFlagManager::create() {
  auto manager = std::make_shared<NRUpdateUserFlagManager>();
  manager->updateUserFlagFromPlist();
  std::weak_ptr<NRUpdateUserFlagManager> weak = manager;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      manager, kNotificationForUpdateUserFlag, [weak](const pf::core::Notification& n) {
        if (auto self = weak.lock()) self->processUpdateUserFlagNotification(n);
      });
  return manager;
}

void NRUpdateUserFlagManager::updateUserFlagFromPlist() {
  auto profile = YLUserProfileManager::sharedInstance();
  userFlag_ = profile->userProfileSwitchValue();
  unsentMask_ = 0;
  if (const auto unsent = profile->unsentChange(kUnsentFlagName); unsent && unsent->dictionary()) {
    const auto& d = *unsent->dictionary();
    const auto mask = d.find(kUnsentMask);
    const auto bits = d.find(kUnsentBits);
    if (mask != d.end() && bits != d.end()) {
      unsentMask_ = mask->second.toInt64();
      userFlag_ = (userFlag_ & ~unsentMask_) | (bits->second.toInt64() & unsentMask_);
    }
  }
}

void NRUpdateUserFlagManager::keepUnsent() {
  std::optional<Value> change;
  if (unsentMask_ != 0)
    change = Value(Dictionary{{kUnsentMask, Value(unsentMask_)}, {kUnsentBits, Value(userFlag_ & unsentMask_)}});
  YLUserProfileManager::sharedInstance()->keepUnsentChange(kUnsentFlagName, std::move(change));
}

std::int64_t NRUpdateUserFlagManager::maskForBit(std::int32_t bit) {
  // A 64-bit shift: a 32-bit one would overflow at bit 31 and sign-widen
  // into bits 32 to 63.
  if (bit < 0 || bit >= 64) return 0;
  return static_cast<std::int64_t>(std::uint64_t{1} << bit);
}

std::int8_t NRUpdateUserFlagManager::updateUserFlagManagerGetValue(std::int32_t bit) const {
  if (bit < 0 || bit >= 8) return 0;
  return static_cast<std::int8_t>((userFlag_ >> bit) & 1);
}

void NRUpdateUserFlagManager::applyBit(std::int32_t bit, bool value) {
  const std::int64_t mask = maskForBit(bit);
  userFlag_ = value ? (userFlag_ | mask) : (userFlag_ & ~mask);
}

void NRUpdateUserFlagManager::setUserFlagManagerSetting(std::int32_t bit, bool value) { applyBit(bit, value); }

void NRUpdateUserFlagManager::updateUserFlagManagerSetting(std::int32_t bit, bool value) {
  applyBit(bit, value);
  // Kept at once: a send that does not reach the service leaves it for the next.
  unsentMask_ |= maskForBit(bit);
  keepUnsent();
  updateUserFlagRequest(unsentMask_, 1);
}

void NRUpdateUserFlagManager::updateUserFlagManagerUpdateAll() {
  // The account's word and what it changed here without a send reaching the
  // service (an earlier run, or another account before the switch).
  updateUserFlagFromPlist();
  sendUnsentOrFetch();
}

void NRUpdateUserFlagManager::refreshFromService() {
  // A change under way answers with the whole word itself, and is not cancelled.
  if (netWorkRequest_) return;
  sendUnsentOrFetch();
}

void NRUpdateUserFlagManager::sendUnsentOrFetch() {
  // Bits changed here and not taken yet go up (the answer is the whole word);
  // otherwise the word is read.
  if (unsentMask_ != 0) updateUserFlagRequest(unsentMask_, 1);
  else updateUserFlagRequest(0, 0);
}

void NRUpdateUserFlagManager::updateUserFlagRequest(std::int64_t mask, std::uint8_t opType) {
  auto request = std::make_shared<NRUpdateUserFlagRequest>();
  request->setOpType(opType);
  if (opType == 1) {
    request->setUserFlag(userFlag_);
    request->setUserFlagMask(mask);
  }
  prefs_detail::sendReplacing(netWorkRequest_, request, kNotificationForUpdateUserFlag);
  // One request runs at a time (a new one replaces the one running): the
  // next answer is this one's.
  fetching_ = opType == 0 && netWorkRequest_ != nullptr;
  sentMask_ = opType == 1 && netWorkRequest_ ? mask : 0;
  if (opType == 1 && !netWorkRequest_) unsent_settings::tellNotSaved(kNotSavedTextKey);
}

void NRUpdateUserFlagManager::processUpdateUserFlagNotification(const pf::core::Notification& n) {
  netWorkRequest_.reset();
  auto response = n.object.objectAs<NRUpdateUserFlagResponse>();
  const bool good = prefs_detail::isGoodAnswer(response);
  const std::int64_t sent = std::exchange(sentMask_, 0);
  Dictionary info;
  if (std::exchange(fetching_, false)) info[kKeyFetchOfUpdateUserFlagRefreshUI] = Value(true);
  if (good) {
    // The service has the bits sent now; bits changed here since (none while
    // one request runs) stay unsent over its word.
    const std::int64_t mine = userFlag_;
    unsentMask_ &= ~sent;
    userFlag_ = (response->userFlag() & ~unsentMask_) | (mine & unsentMask_);
    auto profile = YLUserProfileManager::sharedInstance();
    int writeError = 0;
    if (sent != 0) keepUnsent();
    if (!profile->setUserProfileSwitchValue(response->userFlag(), &writeError))
      info[kKeyNotKeptOfUpdateUserFlagRefreshUI] = Value(writeError);
  } else if (sent != 0 && unsent_settings::serviceAnswered(response)) {
    // Refused by the service: the change is not kept (the page shows the
    // word as it was).
    unsentMask_ &= ~sent;
    keepUnsent();
  } else if (sent != 0) {
    // Not reached: kept for the next send, and said wherever the user is.
    info[kKeyUnsentOfUpdateUserFlagRefreshUI] = Value(true);
    unsent_settings::tellNotSaved(kNotSavedTextKey);
  }
  info[kKeyResultOfUpdateUserFlagRefreshUI] = Value(good);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForUpdateUserFlagRefreshUI, Value(),
                                                     Value(std::move(info)));
}

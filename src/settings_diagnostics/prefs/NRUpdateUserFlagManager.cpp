#include "settings_diagnostics/NRUpdateUserFlagManager.h"

#include <utility>

#include "pf/core/NotificationCenter.h"
#include "prefs/PreferenceRequests.h"
#include "prefs/SharedSlot.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"

using pf::core::Dictionary;
using pf::core::Value;

namespace {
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
  userFlag_ = YLUserProfileManager::sharedInstance()->userProfileSwitchValue();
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
  updateUserFlagRequest(maskForBit(bit), 1);
}

void NRUpdateUserFlagManager::updateUserFlagManagerUpdateAll() { updateUserFlagRequest(0, 0); }

void NRUpdateUserFlagManager::refreshFromService() {
  // A change under way answers with the whole word itself, and is not cancelled.
  if (netWorkRequest_) return;
  updateUserFlagRequest(0, 0);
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
}

void NRUpdateUserFlagManager::processUpdateUserFlagNotification(const pf::core::Notification& n) {
  netWorkRequest_.reset();
  auto response = n.object.objectAs<NRUpdateUserFlagResponse>();
  const bool good = prefs_detail::isGoodAnswer(response);
  Dictionary info;
  if (std::exchange(fetching_, false)) info[kKeyFetchOfUpdateUserFlagRefreshUI] = Value(true);
  if (good) {
    userFlag_ = response->userFlag();
    auto profile = YLUserProfileManager::sharedInstance();
    int writeError = 0;
    if (!profile->setUserProfileSwitchValue(userFlag_, &writeError))
      info[kKeyNotKeptOfUpdateUserFlagRefreshUI] = Value(writeError);
  }
  info[kKeyResultOfUpdateUserFlagRefreshUI] = Value(good);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForUpdateUserFlagRefreshUI, Value(),
                                                     Value(std::move(info)));
}

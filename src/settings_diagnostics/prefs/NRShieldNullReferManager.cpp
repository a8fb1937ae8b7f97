#include "settings_diagnostics/NRShieldNullReferManager.h"

#include <optional>

#include "pf/core/NotificationCenter.h"
#include "prefs/PreferenceRequests.h"
#include "prefs/SharedSlot.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"

using pf::core::Dictionary;
using pf::core::Value;

namespace {
prefs_detail::SharedSlot<NRShieldNullReferManager>& slot() {
  static prefs_detail::SharedSlot<NRShieldNullReferManager> s;
  return s;
}
}  // namespace

std::shared_ptr<NRShieldNullReferManager> NRShieldNullReferManager::sharedInstance() { return slot().get(); }

std::shared_ptr<NRShieldNullReferManager> NRShieldNullReferManager::setSharedInstance(
    std::shared_ptr<NRShieldNullReferManager> instance) {
  return slot().replace(std::move(instance));
}

std::shared_ptr<NRShieldNullReferManager> NRShieldNullReferManager::create() {
  auto manager = std::make_shared<NRShieldNullReferManager>();
  std::weak_ptr<NRShieldNullReferManager> weak = manager;
  pf::core::NotificationCenter::defaultCenter().addObserver(manager, kNotificationOfShieldNullRefer,
                                                            [weak](const pf::core::Notification& n) {
                                                              if (auto self = weak.lock()) self->processNotification(n);
                                                            });
  return manager;
}

void NRShieldNullReferManager::shieldNullReferWithType(std::uint8_t type) {
  auto request = std::make_shared<NRShieldNullReferRequest>();
  request->setType(type);
  prefs_detail::sendReplacing(netWorkRequest_, request, kNotificationOfShieldNullRefer);
}

void NRShieldNullReferManager::processNotification(const pf::core::Notification& n) {
  netWorkRequest_.reset();
  Value userInfo;
  if (auto response = n.object.objectAs<NRShieldNullReferResponse>()) {
    // Only an answer that came through whole changes the stored switch: a
    // transport failure carries ret 0 with the status unset.
    std::optional<int> notKept;
    if (prefs_detail::isGoodAnswer(response)) {
      auto profile = YLUserProfileManager::sharedInstance();
      int writeError = 0;
      if (!profile->setUserProfileValue(response->status(), kYLKD_PAD_KEY_ShieldBlankRelay, &writeError))
        notKept = writeError;
    }
    Dictionary info;
    if (notKept) info[kKeyOfShieldNullReferResultNotKept] = Value(*notKept);
    info[kKeyOfShieldNullReferResultStatus] = Value(response->status());
    info[kKeyOfShieldNullReferResultRet] = Value(response->ret());
    userInfo = Value(std::move(info));
  }
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfShieldNullReferFinishToInformUI, Value(),
                                                     std::move(userInfo));
}

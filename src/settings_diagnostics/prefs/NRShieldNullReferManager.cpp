/*
 * Changes one profile switch at once and then tells the service, keeping the choice in the profile
 * as an unsent change meanwhile. shieldNullReferWithType stores the choice and sends it;
 * sendUnsent repeats one still waiting. The answer reaches processNotification, which either takes
 * the service's status, restores the value in before_ on a refusal, or leaves the choice unsent
 * when the service was not reached. It then posts the outcome for the UI.
 */
#include "settings_diagnostics/NRShieldNullReferManager.h"

#include <optional>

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
  // Weak, so the handler does not own the manager it calls.
  std::weak_ptr<NRShieldNullReferManager> weak = manager;
  pf::core::NotificationCenter::defaultCenter().addObserver(manager, kNotificationOfShieldNullRefer,
                                                            [weak](const pf::core::Notification& n) {
                                                              if (auto self = weak.lock()) self->processNotification(n);
                                                            });
  return manager;
}

void NRShieldNullReferManager::shieldNullReferWithType(std::uint8_t type) {
  auto profile = YLUserProfileManager::sharedInstance();
  // Recorded only when no choice is waiting. With 0 stored, choosing 1 records 0; choosing again
  // before an answer must not record the 1, which the service has not accepted.
  if (!profile->unsentChange(kUnsentShieldNullRefer)) before_ = profile->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay);
  // Holds here at once, and is kept until the service takes it.
  profile->setUserProfileValue(type == 1 ? 1 : 0, kYLKD_PAD_KEY_ShieldBlankRelay);
  // The type is kept as given, though the switch holds just 0 or 1: type 2 sets the switch to 0
  // but is sent again as 2.
  profile->keepUnsentChange(kUnsentShieldNullRefer, Value(static_cast<std::int32_t>(type)));
  send(type);
}

void NRShieldNullReferManager::sendUnsent() {
  // A request under way already carries the choice, and sending again would cancel it.
  if (netWorkRequest_) return;
  const auto unsent = YLUserProfileManager::sharedInstance()->unsentChange(kUnsentShieldNullRefer);
  if (unsent) send(static_cast<std::uint8_t>(unsent->toInt64()));
}

void NRShieldNullReferManager::send(std::uint8_t type) {
  auto request = std::make_shared<NRShieldNullReferRequest>();
  request->setType(type);
  prefs_detail::sendReplacing(netWorkRequest_, request, kNotificationOfShieldNullRefer);
  // A null handler means the queue took no request, so no answer will settle the choice. It stays
  // unsent and the user is told now.
  if (!netWorkRequest_) unsent_settings::tellNotSaved(kShieldNullReferNotSavedTextKey);
}

void NRShieldNullReferManager::processNotification(const pf::core::Notification& n) {
  // Cleared before the outcome is posted, so an observer that calls sendUnsent is not turned away.
  netWorkRequest_.reset();
  Value userInfo;
  auto profile = YLUserProfileManager::sharedInstance();
  if (auto response = n.object.objectAs<NRShieldNullReferResponse>()) {
    // Only an answer that came through whole changes the stored switch: a
    // transport failure carries ret 0 with the status unset.
    std::optional<int> notKept;
    bool unsent = false;
    if (prefs_detail::isGoodAnswer(response)) {
      // The waiting choice is dropped before the service's status is stored, so the profile file
      // written last holds the status without it.
      profile->keepUnsentChange(kUnsentShieldNullRefer, std::nullopt);
      int writeError = 0;
      if (!profile->setUserProfileValue(response->status(), kYLKD_PAD_KEY_ShieldBlankRelay, &writeError))
        notKept = writeError;
    } else if (unsent_settings::serviceAnswered(response)) {
      // Refused: the earlier choice holds.
      if (profile->unsentChange(kUnsentShieldNullRefer)) {
        profile->keepUnsentChange(kUnsentShieldNullRefer, std::nullopt);
        profile->setUserProfileValue(before_, kYLKD_PAD_KEY_ShieldBlankRelay);
      }
    } else {
      unsent = true;
      unsent_settings::tellNotSaved(kShieldNullReferNotSavedTextKey);
    }
    Dictionary info;
    // The error code can be 0, for instance when the profile has no account, so the presence of
    // the key is what tells of the failed write.
    if (notKept) info[kKeyOfShieldNullReferResultNotKept] = Value(*notKept);
    if (unsent) info[kKeyOfShieldNullReferResultUnsent] = Value(true);
    info[kKeyOfShieldNullReferResultStatus] = Value(response->status());
    info[kKeyOfShieldNullReferResultRet] = Value(response->ret());
    // Reached when the object is not this command's response; a missing response counts as
    // unanswered too. A response of another class that was answered leaves userInfo empty.
    userInfo = Value(std::move(info));
  } else if (!unsent_settings::serviceAnswered(n.object.objectAs<NRBaseResponse>())) {
    // No answer of the command (the connection failed): kept for the next send.
    unsent_settings::tellNotSaved(kShieldNullReferNotSavedTextKey);
    userInfo = Value(Dictionary{{kKeyOfShieldNullReferResultUnsent, Value(true)}});
  }
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfShieldNullReferFinishToInformUI, Value(),
                                                     std::move(userInfo));
}

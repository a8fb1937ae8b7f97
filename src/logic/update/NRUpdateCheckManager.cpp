#include "logic/NRUpdateCheckManager.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedUpdateCheckManagerMutex;
std::shared_ptr<NRUpdateCheckManager>& sharedUpdateCheckManagerSlot() {
  static std::shared_ptr<NRUpdateCheckManager> slot;
  return slot;
}

NRUpdateCheckManager::Terminator& terminatorSlot() {
  static NRUpdateCheckManager::Terminator slot;
  return slot;
}

void defaultTerminate() {
  pf::ui::Application::sharedApplication().terminate();
  std::exit(0);
}

using pf::core::localized;

constexpr std::int32_t kRetNewVersion = 0;
constexpr std::int32_t kRetForcedUpgrade = 10;

}  // namespace

std::shared_ptr<NRUpdateCheckManager> NRUpdateCheckManager::shareUpdateCheckManager() {
  std::lock_guard<std::mutex> g(sharedUpdateCheckManagerMutex);
  auto& slot = sharedUpdateCheckManagerSlot();
  if (!slot) slot = std::make_shared<NRUpdateCheckManager>();
  return slot;
}

std::shared_ptr<NRUpdateCheckManager> NRUpdateCheckManager::setSharedManager(std::shared_ptr<NRUpdateCheckManager> m) {
  std::lock_guard<std::mutex> g(sharedUpdateCheckManagerMutex);
  return std::exchange(sharedUpdateCheckManagerSlot(), std::move(m));
}

NRUpdateCheckManager::Terminator NRUpdateCheckManager::setTerminator(Terminator terminator) {
  return std::exchange(terminatorSlot(), std::move(terminator));
}

NRUpdateCheckManager::NRUpdateCheckManager() {
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfCheckUpdate,
      [this](const pf::core::Notification& n) { processCheckUpdateNotification(n); });
}

NRUpdateCheckManager::~NRUpdateCheckManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void NRUpdateCheckManager::reset() {
  hasLatestVersion_ = false;
  updateForce_ = false;
  version_.clear();
  name_.clear();
  descr_.clear();
  updateUrl_.clear();
}

// The answer of the last check stays until another is accepted: whether a
// newer client exists is the program's, not the account's, so a check at an
// account change that gets no usable answer (the service away or busy, the
// request cancelled) does not turn a known newer version into "the newest".
void NRUpdateCheckManager::checkForUpdate() {
  auto request = std::make_shared<NRCheckForUpDateRequest>();
  request->setType(3);
  request->setShortQUA(NRConfig::sharedInstance()->getQUA());
  request->setVer(std::string(kClientVersion));
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationOfCheckUpdate));
  request->setNeedErrorDeal(false);
  NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRUpdateCheckManager::processCheckUpdateNotification(const pf::core::Notification& notification) {
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = notification.object.objectAs<NRBaseResponse>();
  if (!response || response->iRet() != 0 || response->commomErrorType() != 0) return;
  auto answer = std::dynamic_pointer_cast<NRCheckForUpDateResponse>(response);
  auto config = NRConfig::sharedInstance();
  const std::int32_t ret = response->ret();
  if (answer && (ret == kRetNewVersion || ret == kRetForcedUpgrade)) {
    hasLatestVersion_ = true;
    updateForce_ = ret == kRetForcedUpgrade;
    version_ = answer->ver().value_or(std::string());
    updateUrl_ = answer->url().value_or(std::string());
    descr_ = answer->descr().value_or(std::string());
    name_ = answer->name().value_or(std::string());
    if (!updateForce_) {
      if (!config->hasRemindedForVersionUpdate()) {
        config->setHasRemindedForVersionUpdate(true);
        showAlert("str_pelto_upgrade_tip", "str_check_has_new_version", "str_emit", "str_check", false);
      }
    } else {
      if (config->hasRemindedForVersionUpdate()) config->setHasRemindedForVersionUpdate(false);
      showAlert("str_important_upgrade_tip", "str_current_vertion_too_old", "str_exit", "str_upgrade", true);
    }
  } else {
    reset();
    if (config->hasRemindedForVersionUpdate()) config->setHasRemindedForVersionUpdate(false);
    if (config->hasShownForSettingNewTip()) config->setHasShownForSettingNewTip(false);
  }
  pf::core::NotificationCenter::defaultCenter().post(kNotificationCheckUpdate, pf::core::Value(hasLatestVersion_));
}

void NRUpdateCheckManager::showAlert(const char* title, const char* message, const char* cancel, const char* other,
                                     bool forced) {
  std::weak_ptr<pf::ui::AlertViewDelegate> self =
      std::shared_ptr<pf::ui::AlertViewDelegate>(shared_from_this(), static_cast<pf::ui::AlertViewDelegate*>(this));
  auto alert = std::make_shared<pf::ui::AlertView>(localized(title), localized(message), self, localized(cancel),
                                                   std::vector<std::string>{localized(other)});
  alerts_.emplace_back(alert, forced);
  alert->show();
}

void NRUpdateCheckManager::clickedButtonAtIndex(pf::ui::AlertView& alert, long index) {
  bool forced = false;
  std::shared_ptr<pf::ui::AlertView> keep;  // the alert outlives its own callback
  for (auto it = alerts_.begin(); it != alerts_.end(); ++it) {
    if (it->first.get() != &alert) continue;
    keep = it->first;
    forced = it->second;
    alerts_.erase(it);
    break;
  }
  if (index == alert.firstOtherButtonIndex() && !updateUrl_.empty()) {
    // Only http and https addresses are opened (the application checks).
    pf::ui::Application::sharedApplication().openURL(updateUrl_);
  }
  if (forced) {
    auto& terminator = terminatorSlot();
    if (terminator) {
      terminator();
    } else {
      defaultTerminate();
    }
  }
}

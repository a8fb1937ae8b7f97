#include "SettingNotKept.h"

#include "app_shell/NRTipsView.h"
#include "foundation/NRConfig.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"

namespace settings_ui {

void tellSettingNotKept(const std::string& key, int saveError) {
  auto tips = NRTipsView::shareInstance();
  tips->hide();
  tips->showFailedTips(pf::core::localized(NRConfig::notKeptKey(key, saveError)), 2.0, false);
  NRConfig::noteToldNotKept(key);
}

void observeSettingsKeptAgain() {
  static const int owner = 0;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(&owner, kNRConfigSettingsKeptNotification);
  center.addObserver(&owner, kNRConfigSettingsKeptNotification, [](const pf::core::Notification& n) {
    const auto* keys = n.object.array();
    if (!keys || keys->empty()) return;
    const std::string* only = keys->size() == 1 ? (*keys)[0].string() : nullptr;
    const std::string text = pf::core::localized(only ? *only + "_now_kept" : std::string("setting_now_kept"));
    auto tips = NRTipsView::shareInstance();
    tips->hide();
    tips->showFinishTips(text, 2.0, false);
  });
}

}  // namespace settings_ui

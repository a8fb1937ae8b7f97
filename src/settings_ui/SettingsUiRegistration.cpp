#include "settings_ui/SettingsUiRegistration.h"

#include "SettingNotKept.h"

#include <cstdint>
#include <optional>
#include <random>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "logic/NRPushManager.h"
#include "pf/core/Bundle.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Value.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"
#include "settings_diagnostics/UnsentSettings.h"
#include "settings_ui/NRSettingViewController.h"
#include "settings_ui/NRSkinMainView.h"

namespace {

// This process's device token for push registrations: 32 random bytes made
// once. Nothing delivers pushes here, but the token lets the push settings
// the user changed reach the service, which keeps them for the account.
const pf::core::Bytes& processDeviceToken() {
  static const pf::core::Bytes token = [] {
    std::random_device source;
    pf::core::Bytes bytes(32);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(source() & 0xFF);
    return bytes;
  }();
  return token;
}

// A setting the service keeps is sent when it changes or its page goes away:
// a send that does not reach the service tells the user, wherever he went,
// that it was not saved there (it holds here and goes with the next send).
void observeSettingsNotSaved() {
  static const int owner = 0;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.removeObserver(&owner, kNotificationServiceSettingNotSaved);
  center.addObserver(&owner, kNotificationServiceSettingNotSaved, [](const pf::core::Notification& n) {
    const std::string* key = n.object.string();
    if (!key) return;
    const std::string text = pf::core::Bundle::mainBundle()->localizedStringForKey(*key);
    auto show = [text] {
      auto tips = NRTipsView::shareInstance();
      tips->hide();
      tips->showFailedTips(text, 2.0, false);
    };
    if (pf::core::isMainThread()) show();
    else pf::core::performOnMainThread(show);
  });
  // Taken by the service, not recorded here: said as the other settings say it.
  center.removeObserver(&owner, kNotificationPushConfigNotKept);
  center.addObserver(&owner, kNotificationPushConfigNotKept, [](const pf::core::Notification& n) {
    settings_ui::tellSettingNotKept("setting_push_not_kept", static_cast<int>(n.object.toInt64()));
  });
}

}  // namespace

void registerSettingsUi() {
  observeSettingsNotSaved();
  settings_ui::observeSettingsKeptAgain();
  NRShellHooks::setMainBackgroundProvider(
      [](int orientation) { return NRSkinBgImageMan::sharedInstance()->getMainBgImage(orientation); });
  NRShellHooks::setSkinChooserMaker(
      [](const pf::gfx::Rect& frame) -> std::shared_ptr<NRSkinChooserView> { return NRSkinMainView::initWithFrame(frame); });
  // The root page's settings tool: the screen with its finish button, the
  // application delegate answering its log-out.
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::Settings), [](const NRScreenRequest&) {
    auto screen = NRSettingViewController::settingViewController();
    screen->setDelegate(
        std::dynamic_pointer_cast<YLAccountControlProtocol>(pf::ui::Application::sharedApplication().delegate()));
    screen->installFinishButton();
    return std::static_pointer_cast<pf::ui::ViewController>(screen);
  });
  PelToAppDelegate::Hooks hooks = PelToAppDelegate::hooks();
  hooks.skinBgImageRelease = [] { NRSkinBgImageMan::releaseSharedInstance(); };
  // The push registration answers with this process's token unless a token
  // source is installed already.
  if (!hooks.pushDeviceToken)
    hooks.pushDeviceToken = [] { return std::optional<pf::core::Bytes>(processDeviceToken()); };
  PelToAppDelegate::setHooks(std::move(hooks));
}

#include "settings_ui/SettingsUiRegistration.h"

#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"
#include "settings_ui/NRSettingViewController.h"
#include "settings_ui/NRSkinMainView.h"

void registerSettingsUi() {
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
  PelToAppDelegate::setHooks(std::move(hooks));
}

/*
 * Plugs the skin background images and the skin chooser view into the app shell through callbacks,
 * which look up the image manager only when called.
 */
#include "settings_ui/SettingsUiRegistration.h"

#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "pf/gfx/Image.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"
#include "settings_ui/NRSkinMainView.h"

void registerSettingsUi() {
  NRShellHooks::setMainBackgroundProvider(
      [](int orientation) { return NRSkinBgImageMan::sharedInstance()->getMainBgImage(orientation); });
  NRShellHooks::setSkinChooserMaker(
      [](const pf::gfx::Rect& frame) -> std::shared_ptr<NRSkinChooserView> { return NRSkinMainView::initWithFrame(frame); });
  // Starts from the hooks() value and changes one member, so the other members go back through
  // setHooks as they were read.
  PelToAppDelegate::Hooks hooks = PelToAppDelegate::hooks();
  hooks.skinBgImageRelease = [] { NRSkinBgImageMan::releaseSharedInstance(); };
  PelToAppDelegate::setHooks(std::move(hooks));
}

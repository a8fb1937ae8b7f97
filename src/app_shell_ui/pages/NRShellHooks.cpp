/*
 * Lets other code plug in four callbacks that the shell asks for unread counts, update state, a
 * background image and a skin chooser. All of them live in one shared struct, and each query falls
 * back to a neutral answer while its callback is unset.
 */
#include "app_shell_ui/NRShellHooks.h"

#include "app_shell_ui/NRSkinChooserView.h"
#include "pf/gfx/Image.h"

namespace {
struct Hooks {
  NRShellHooks::UnreadProvider unread;
  std::function<bool()> latest;
  NRShellHooks::BackgroundProvider background;
  NRShellHooks::SkinChooserMaker skinChooser;
};
Hooks& hooks() {
  // Built on first use, so a setter may run during static initialization without depending on the
  // order of other globals.
  static Hooks h;
  return h;
}
}  // namespace

void NRShellHooks::setUnreadProvider(UnreadProvider provider) { hooks().unread = std::move(provider); }
NRUnreadCounts NRShellHooks::unreadCounts(const pf::core::Value& controller) {
  return hooks().unread ? hooks().unread(controller) : NRUnreadCounts{};
}
void NRShellHooks::setHasLatestVersionProvider(std::function<bool()> provider) { hooks().latest = std::move(provider); }
// With no provider the test stops at the empty function and the answer is false.
bool NRShellHooks::hasLatestVersion() { return hooks().latest && hooks().latest(); }
void NRShellHooks::setMainBackgroundProvider(BackgroundProvider provider) { hooks().background = std::move(provider); }
std::shared_ptr<pf::gfx::Image> NRShellHooks::mainBackgroundImage(int orientation) {
  return hooks().background ? hooks().background(orientation) : nullptr;
}
void NRShellHooks::setSkinChooserMaker(SkinChooserMaker maker) { hooks().skinChooser = std::move(maker); }
std::shared_ptr<NRSkinChooserView> NRShellHooks::makeSkinChooser(const pf::gfx::Rect& frame) {
  return hooks().skinChooser ? hooks().skinChooser(frame) : nullptr;
}
// Assigning a fresh struct drops the four callbacks together, along with whatever they captured.
void NRShellHooks::reset() { hooks() = Hooks{}; }

#include "app_shell_ui/NRMusicPanelHook.h"

namespace {
// Kept for the whole process (pages may go during exit).
std::shared_ptr<NRMusicPanelHook>& current() {
  static auto* hook = new std::shared_ptr<NRMusicPanelHook>();
  return *hook;
}
}  // namespace

void NRMusicPanelHook::setHook(std::shared_ptr<NRMusicPanelHook> hook) { current() = std::move(hook); }

NRMusicPanelHook* NRMusicPanelHook::hook() { return current().get(); }

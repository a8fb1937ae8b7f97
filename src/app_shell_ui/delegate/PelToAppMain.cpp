#include "app_shell_ui/PelToAppMain.h"

#include "app_shell/UINavigationControllerKeyboardDismiss.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/MainThread.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "settings_diagnostics/CrashLogManager.h"
#include "settings_diagnostics/PeltoCrashDebug.h"

std::shared_ptr<PelToAppDelegate> PelToAppLaunch() {
  pf::core::markMainThread();
  CrashLogManager::shareInstance()->install();
  PeltoCrashDebug::hijack();
  // The settings sheet and the other sheets wrapped in a navigation
  // controller let the keyboard go when their input gives up the focus.
  UINavigationControllerKeyboardDismiss::install();
  PelToAppDelegate::registerStartupServices();
  auto& app = pf::ui::Application::sharedApplication();
  auto delegate = PelToAppDelegate::create();
  app.setDelegate(delegate);
  return app.launch() ? delegate : nullptr;
}

int PelToAppMain(int, char**) {
  if (!PelToAppLaunch()) return 1;
  auto& app = pf::ui::Application::sharedApplication();
  pf::core::RunLoop::main()->run();

  // Leaving: the background step saves the memory caches, which must be on
  // disk before the process ends.
  if (app.applicationState() != pf::ui::ApplicationState::Background) app.enterBackground();
  NRLogicService::shareService()->saveMsgDataToLocalSync();
  app.terminate();
  return 0;
}

void PelToAppQuit() { pf::core::RunLoop::main()->stop(); }

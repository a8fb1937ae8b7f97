#include "AppShutdown.h"

#include "pf/core/RunLoop.h"
#include "pf/core/SharedInstances.h"
#include "pf/ui/Application.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"
#include "protocol/NRHandlerQueue.h"
#include "storage/NRImagesManagerV2.h"

void shutDownApplication() {
  // Screens: their controllers let go of the managers they observe.
  auto& app = pf::ui::Application::sharedApplication();
  for (const auto& window : app.windows()) {
    if (!window) continue;
    if (auto root = pf::ui::ViewController::rootViewController(*window)) {
      if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    }
    pf::ui::ViewController::setRootViewController(window, nullptr);
    const auto views = window->subviews();  // a copy: each removal changes the list
    for (const auto& view : views) {
      if (view) view->removeFromSuperview();
    }
  }
  app.setDelegate(nullptr);
  pf::ui::Application::resetShared();

  // Nothing more comes back from the network or the disk.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  NRImagesManagerV2::sharedInstance()->cancelAllRequest();

  // The shared managers, from the libraries at the top down, each library's
  // latest made first (the libraries add their steps when they make them).
  pf::core::SharedInstances::shutDown();

  // What the cancellations and releases queued for the main thread.
  pf::core::RunLoop::main()->runFor(0);
}

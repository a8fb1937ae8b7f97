#include "AppShutdown.h"

#include <iostream>

#include "pf/core/RunLoop.h"
#include "pf/core/SharedInstances.h"
#include "pf/core/Thread.h"
#include "pf/ui/Application.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"
#include "protocol/NRHandlerQueue.h"
#include "storage/NRImagesManagerV2.h"

namespace {
void joinThreads() {
  const auto left = pf::core::Thread::stopAndJoinAll();
  for (const auto& name : left) std::cerr << "thread still running at the end: " << name << std::endl;
}
}  // namespace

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

  // Every thread started ends and is joined while what it uses still exists:
  // decoders and trims stop early, operations still running are cancelled,
  // run loops of threads are stopped. The main loop keeps turning meanwhile.
  joinThreads();

  // The shared managers, from the libraries at the top down, each library's
  // latest made first (the libraries add their steps when they make them).
  pf::core::SharedInstances::shutDown();
  // Threads the managers' releases started (a last save, a sink's end).
  joinThreads();

  // What the cancellations and releases queued for the main thread.
  pf::core::RunLoop::main()->runFor(0);
}

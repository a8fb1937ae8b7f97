#pragma once
// Shared set-up of the shell screen tests: a virtual clock, a fresh
// application in the asked orientation with a key window, the root page in a
// navigation controller as the window's root, placeholders for every page,
// and a folder for the pictures the tests write.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRShellHooks.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"

namespace shell_ui_test {

class ShellFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    NRPageFactory::reset();
    NRShellHooks::reset();
  }
  void TearDown() override {
    clock_->advance(30);  // lets whatever still animates end
    touches_.reset();
    if (major_) major_->releaseMembers();
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    std::weak_ptr<pf::ui::Window> window = window_;
    std::weak_ptr<NRMajorViewController> major = major_;
    major_.reset();
    nav_.reset();
    window_.reset();
    // Nothing of the page outlives the test.
    EXPECT_TRUE(window.expired());
    EXPECT_TRUE(major.expired());
    NRPageFactory::reset();
    NRShellHooks::reset();
    // Runs the layout pass that the teardown scheduled while this clock is
    // installed: a pass left pending would hold back every later one.
    clock_->advance(1);
    pf::ui::Application::resetShared();
    scoped_.reset();
  }

  // The application in the orientation, a key window and the root page with its members.
  void start(int orientation, bool members = true) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    major_ = NRBaseUIViewController::create<NRMajorViewController>();
    nav_ = pf::ui::NavigationController::create(major_);
    nav_->setNavigationBarHidden(true);
    pf::ui::ViewController::setRootViewController(window_, nav_);
    window_->makeKeyAndVisible();
    if (members) major_->initMembers();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }

  void advance(double seconds) { clock_->advance(seconds); }
  void settle() { pf::core::RunLoop::current()->runFor(0); }

  // Where a test's pictures go (kept after the run as artefacts).
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  // A window point of the root page's view.
  pf::gfx::Point inWindow(pf::gfx::Point p) const { return major_->view()->convertPointToView(p, nullptr); }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRMajorViewController> major_;
  std::shared_ptr<pf::ui::NavigationController> nav_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

}  // namespace shell_ui_test

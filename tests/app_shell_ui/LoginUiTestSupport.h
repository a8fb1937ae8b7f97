#pragma once
// Shared set-up of the splash, login, web panel, router and guide tests: the
// login test base (a settings store over the test's own files routed to a
// loopback command server, fresh login and verification managers), a
// virtual clock, a fresh application in the asked orientation with a key
// window, a latest-configuration manager whose image manager writes into the
// test's folder, and a folder for the pictures the tests write.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../logic/LoginTestSupport.h"
#include "app_shell/NRGetCfgLatestInfoManager.h"
#include "app_shell/NRTipsView.h"
#include "run_loop_wait.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "storage/NRImagesManagerV2.h"

namespace login_ui_test {

class LoginUiFixture : public logic_test::LoginTest {
 protected:
  void SetUp() override {
    LoginTest::SetUp();
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    std::filesystem::remove(NRGetCfgLatestInfoManager::splashDataFilePath());
    NRImagesManagerV2::Options options;
    options.cachesFolder = (dir_ / "caches").string();
    options.documentsFolder = (dir_ / "documents").string();
    options.screenScale = 1;
    images_ = NRImagesManagerV2::create(options);
    images_->waitForStartUpWork();
    previousCfg_ = NRGetCfgLatestInfoManager::setSharedManager(NRGetCfgLatestInfoManager::create(images_));
  }
  void TearDown() override {
    clock_->advance(30);  // lets whatever still animates end
    dismissAlerts();
    NRTipsView::releaseSharedInstance();
    touches_.reset();
    nav_.reset();
    window_.reset();
    if (auto m = NRGetCfgLatestInfoManager::setSharedManager(previousCfg_)) {
      m->cancelAllLatestInfoHandle();
      m->waitForFileWork();
    }
    images_->cancelAllRequest();
    images_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
    LoginTest::TearDown();
  }

  // The application in the orientation with a key window whose root is a
  // navigation controller around `root` (when given).
  void start(int orientation, const std::shared_ptr<pf::ui::ViewController>& root) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    if (root) {
      nav_ = pf::ui::NavigationController::create(root);
      nav_->setNavigationBarHidden(true);
      pf::ui::ViewController::setRootViewController(window_, nav_);
    }
    window_->makeKeyAndVisible();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }

  void advance(double seconds) { clock_->advance(seconds); }
  void settle() { pf::core::RunLoop::current()->runFor(0); }
  bool pumpUntil(const std::function<bool()>& pred) { return nrtest::spinUntil(pred); }

  static std::string alertMessage() {
    auto alert = pf::ui::AlertView::visibleAlert();
    return alert ? alert->message() : std::string("<none>");
  }
  static void dismissAlerts() {
    while (auto alert = pf::ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
  }
  static std::string localized(const char* key) {
    return pf::core::Bundle::mainBundle()->localizedStringForKey(key);
  }

  // Where a test's pictures go (kept after the run as artefacts).
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  void writeWindow(const std::string& name) {
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact(name)));
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<NRImagesManagerV2> images_;
  std::shared_ptr<NRGetCfgLatestInfoManager> previousCfg_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<pf::ui::NavigationController> nav_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

}  // namespace login_ui_test

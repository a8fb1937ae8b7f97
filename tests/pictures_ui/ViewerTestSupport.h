/*
 * Builds and takes down the shell around each viewer test. SetUp installs the virtual clock before
 * anything can read the time, then clears the process-wide registries and registers the viewers. A
 * test calls start once its server handler is in place; until then window_, major_, nav_ and
 * touches_ are null. TearDown unwinds in an order that lets timed work finish, and checks that
 * nothing still owns the window. A test that needs several orientations runs TearDown and SetUp
 * itself between rounds.
 */
#pragma once
// The picture viewer tests' set-up: a home and settings of the test's own
// whose picture servers point at a loopback HTTP server, a virtual clock, the
// application in the asked orientation, the root page in a navigation
// controller, the picture viewers registered with the shell, an album
// folder of the test's own and a folder for the pictures the tests write.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRShellHooks.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "image_test_support.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PhotoAlbum.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "pictures_ui/PicturesUi.h"

namespace viewers_test {

class ViewerFixture : public image_test::ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    NRPageFactory::reset();
    NRShellHooks::reset();
    registerPicturesUi();
    pf::ui::PhotoAlbum::setFolder((dir_ / "album").string());
  }
  void TearDown() override {
    // Work timed within the next 30 virtual seconds comes due here, while the pages it may touch
    // still exist.
    clock_->advance(30);
    touches_.reset();
    NRTipsView::releaseSharedInstance();
    if (major_) major_->releaseMembers();
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    // A weak pointer does not keep the window alive, so the check after the three resets fails if
    // anything else still owns it.
    std::weak_ptr<pf::ui::Window> window = window_;
    major_.reset();
    nav_.reset();
    window_.reset();
    EXPECT_TRUE(window.expired());
    NRPageFactory::reset();
    NRShellHooks::reset();
    clock_->advance(1);
    pf::ui::Application::resetShared();
    pf::ui::PhotoAlbum::setFolder(std::nullopt);
    scoped_.reset();
    ImageFixture::TearDown();
  }
  void start(int orientation) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    major_ = NRBaseUIViewController::create<NRMajorViewController>();
    nav_ = pf::ui::NavigationController::create(major_);
    nav_->setNavigationBarHidden(true);
    pf::ui::ViewController::setRootViewController(window_, nav_);
    window_->makeKeyAndVisible();
    // Paired with releaseMembers in TearDown, which tests major_ first because a test may end
    // without having called start.
    major_->initMembers();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  void advance(double seconds) { clock_->advance(seconds); }
  // A zero-length turn of the run loop for work already queued; use advance when a delay has to
  // pass.
  void settle() { pf::core::RunLoop::current()->runFor(0); }
  template <class Pred>
  bool pumpUntil(Pred pred) {
    return image_test::pumpMainUntil(pred);
  }
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  // A message of an author with a picture.
  static std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, const std::string& author) {
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setMsgId(id);
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(author);
    account->setNickName("摄影师" + author);
    record->setAccount(account);
    return record;
  }
  static std::string pic(const std::string& name) { return "http://pic.example.invalid/pics/" + name; }
  template <class T>
  std::shared_ptr<T> top() const {
    // Null when the top page is of another type, so tests also use it to tell which page is
    // showing.
    return std::dynamic_pointer_cast<T>(nav_->topViewController());
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRMajorViewController> major_;
  std::shared_ptr<pf::ui::NavigationController> nav_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

}  // namespace viewers_test

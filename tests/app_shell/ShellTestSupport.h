#pragma once
// Shared set-up of the app-shell tests: a virtual clock, a fresh application
// and a key window; pages that record their hooks.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app_shell/YLView.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "pf/ui/Window.h"

namespace shell_test {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(pf::ui::kOrientationPortrait));
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    clock_->advance(30);  // lets whatever still animates end
    window_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  void advance(double seconds) { clock_->advance(seconds); }
  void settle() { pf::core::RunLoop::current()->runFor(0); }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
};

// A page that counts its hooks.
class RecordingPage : public YLView {
 public:
  using YLView::YLView;
  void viewShouldLoad() override { ++loads; }
  void layoutFromInterfaceOrientation(int from) override { fromOrientations.push_back(from); }
  int loads = 0;
  std::vector<int> fromOrientations;
};

inline std::shared_ptr<RecordingPage> makePage(pf::gfx::Color color) {
  auto page = YLView::create<RecordingPage>(pf::gfx::Rect(0, 0, 480, 1004));
  page->nrContentView()->setBackgroundColor(color);
  return page;
}

}  // namespace shell_test

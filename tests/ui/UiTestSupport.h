#pragma once
// Shared set-up of the UI tests: a virtual clock, a fresh application and
// helpers to settle the main run loop.

#include <gtest/gtest.h>

#include <memory>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"

namespace pf::ui::testing {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    Application::resetShared();
    View::setAnimationsEnabled(true);
  }
  void TearDown() override {
    clock_->advance(30);  // lets whatever is still animating end
    Application::resetShared();
    scoped_.reset();
  }
  // Moves time on (firing timers of the main run loop).
  void advance(double seconds) { clock_->advance(seconds); }
  // Runs what is due now without moving time.
  void settle() { pf::core::RunLoop::current()->runFor(0); }

  std::shared_ptr<Window> makeWindow() {
    auto w = std::make_shared<Window>(Application::screenBounds(kOrientationPortrait));
    w->makeKeyAndVisible();
    return w;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
};

inline pf::gfx::Rect R(double x, double y, double w, double h) { return pf::gfx::Rect(x, y, w, h); }

}  // namespace pf::ui::testing

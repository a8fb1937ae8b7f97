/*
 * Puts each test on a virtual clock with view animations switched on, so time passes only when the
 * test advances it, and hands out paths in an artefacts directory.
 */
#pragma once
// A virtual clock for the editor's view tests, and small helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "pf/core/Clock.h"
#include "pf/ui/Application.h"
#include "pf/ui/View.h"

namespace compose_test {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::View::setAnimationsEnabled(true);
  }
  void TearDown() override {
    // Lets pending animations run out while the virtual clock is still installed.
    clock_->advance(30);
    scoped_.reset();
  }
  void advance(double s) { clock_->advance(s); }
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
};

}  // namespace compose_test

#pragma once
// The window host's tests share this fixture: a host window on SDL's
// offscreen video driver over a tree of two tab pages, with synthetic SDL
// events and the application's terminations counted.

#include <gtest/gtest.h>

#include <SDL.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/SharedInstances.h"
#include "pf/core/Timer.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TextField.h"
#include "pf/ui/Touch.h"
#include "pf/ui/Transaction.h"
#include "pf/ui/View.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"
#include "pf/ui/WindowHost.h"
#include "x11_stamps.h"
#include "../support/hang_guard.h"

// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace window_host_fixture {

using pf::gfx::Color;
using pf::gfx::Rect;
using namespace pf::ui;

// A bar of two tabs; a finger lifted over a tab selects its page.
class TabBar : public View {
 public:
  std::vector<std::string> seen;  // "began x,y", "moved", "ended x,y"
  std::function<void(int)> select;

  void touchesBegan(const TouchSet& touches, const Event&) override { note("began", touches); }
  void touchesMoved(const TouchSet& touches, const Event&) override { note("moved", touches); }
  void touchesEnded(const TouchSet& touches, const Event&) override {
    note("ended", touches);
    const auto p = touches.front()->locationInView(this);
    if (select) select(p.x < bounds().size.width / 2 ? 0 : 1);
  }

 private:
  void note(const char* what, const TouchSet& touches) {
    const auto p = touches.front()->locationInView(this);
    seen.push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                   std::to_string(static_cast<int>(p.y)));
  }
};

class Terminations : public ApplicationDelegate {
 public:
  int count = 0;
  void applicationWillTerminate(Application&) override { ++count; }
};

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    Application::resetShared();
    terminations_ = std::make_shared<Terminations>();
    Application::sharedApplication().setDelegate(terminations_);

    window_ = std::make_shared<Window>(Application::screenBounds(1));
    root_ = std::make_shared<View>(Rect(0, 0, 768, 1004));
    root_->setBackgroundColor(Color::white());
    window_->setRootView(root_);
    pages_[0] = std::make_shared<View>(Rect(0, 0, 768, 900));
    pages_[0]->setBackgroundColor(Color::rgba(0.9, 0.3, 0.2));
    pages_[1] = std::make_shared<View>(Rect(0, 0, 768, 900));
    pages_[1]->setBackgroundColor(Color::rgba(0.2, 0.5, 0.9));
    pages_[1]->setHidden(true);
    tabs_ = std::make_shared<TabBar>();
    tabs_->setFrame(Rect(0, 900, 768, 104));
    tabs_->setBackgroundColor(Color::rgba(0.2, 0.2, 0.2));
    tabs_->select = [this](int page) {
      pages_[0]->setHidden(page != 0);
      pages_[1]->setHidden(page != 1);
    };
    root_->addSubview(pages_[0]);
    root_->addSubview(pages_[1]);
    root_->addSubview(tabs_);
    window_->makeKeyAndVisible();

    std::string error;
    host_ = WindowHost::open(window_, "test", &error);
    ASSERT_TRUE(host_) << error;
  }
  void TearDown() override {
    host_.reset();
    window_.reset();
    Application::resetShared();
    scoped_.reset();
  }

  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  static void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
    }
    push(e);
  }

  // The number of pixels whose colour differs (alpha left aside).
  static int differences(const pf::gfx::Image& a, const pf::gfx::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i)
      if ((a.pixels()[i] & 0xFFFFFF) != (b.pixels()[i] & 0xFFFFFF)) ++n;
    return n;
  }

  // The screen drawn window by window, each into a picture of its own: the
  // main window over black, then the windows over it at their frames.
  std::shared_ptr<pf::gfx::Image> drawnWindowByWindow(const std::vector<std::shared_ptr<Window>>& above) {
    const auto size = window_->bounds().size;
    auto screen = pf::gfx::BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
    screen->setFillColor(Color::black());
    screen->fillRect(Rect(0, 0, size.width, size.height));
    screen->drawImage(*Renderer::renderView(*window_), pf::gfx::Point{0, 0});
    for (const auto& w : above) screen->drawImage(*Renderer::renderView(*w), w->frame());
    return screen->snapshot();
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<Terminations> terminations_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> root_;
  std::shared_ptr<View> pages_[2];
  std::shared_ptr<TabBar> tabs_;
  std::unique_ptr<WindowHost> host_;
};

}  // namespace window_host_fixture
using namespace window_host_fixture;

// The window host's typed keys while an editor opens or changes hands, on
// SDL's offscreen video driver.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/ui/Application.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/View.h"
#include "pf/ui/Window.h"
#include "pf/ui/WindowHost.h"

namespace {

using pf::gfx::Rect;
using namespace pf::ui;

class HeldKeysHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    Application::resetShared();
    window_ = std::make_shared<Window>(Application::screenBounds(1));
    root_ = std::make_shared<View>(Rect(0, 0, 768, 1004));
    window_->setRootView(root_);
    window_->makeKeyAndVisible();
    std::string error;
    host_ = WindowHost::open(window_, "test", &error);
    ASSERT_TRUE(host_) << error;
  }
  void TearDown() override {
    // The keyboard's slides end before the next test's clock.
    clock_->advance(1);
    host_.reset();
    window_.reset();
    Application::resetShared();
    scoped_.reset();
  }
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> root_;
  std::unique_ptr<WindowHost> host_;
};

// Keys typed while an editor opens (made first responder on a later pass of
// the run loop) or while the focus changes hands (resigned in a layout, taken
// again) are held and typed into it in order; a backspace held with them
// counts. Keys with nothing to take them for longer than a moment are not
// typed into an editor opened later.
TEST_F(HeldKeysHostTest, KeysTypedWhileAnEditorOpensOrChangesHandsAreTypedIntoIt) {
  auto type = [](const char* text) {
    SDL_Event e{};
    if (std::strcmp(text, "\b") == 0) {
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_BACKSPACE;
    } else {
      e.type = SDL_TEXTINPUT;
      std::strcpy(e.text.text, text);
    }
    push(e);
  };
  struct Case {
    const char* name;
    std::vector<const char*> beforeFocus;  // typed before the editor takes keys
    std::vector<const char*> afterFocus;
    double waited;  // seconds between the keys before and the focus
    int turns;  // turns of the host's loop meanwhile (a frame each when idle)
    bool resignFirst;  // the field had the focus and lost it for the layout
    const char* expected;
  };
  const Case cases[] = {
      {"opening", {"图"}, {"评"}, 0.1, 2, false, "图评"},
      {"opening, a backspace held", {"给", "x", "\b", "图"}, {"评"}, 0.3, 10, false, "给图评"},
      {"changing hands", {"片的"}, {"评论"}, 0.05, 1, true, "给图片的评论"},
      // The program busy opening the editor (a heavy page laid out and
      // drawn) for longer than a second: the loop hardly turned, the key waits.
      {"opening while the program is busy", {"评"}, {"论"}, 2.5, 2, false, "评论"},
      {"nothing opened in time", {"旧"}, {"新"}, 2.0, 120, false, "新"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = std::make_shared<TextField>(Rect(20, 20, 400, 40));
    root_->addSubview(field);
    if (c.resignFirst) {
      ASSERT_TRUE(field->becomeFirstResponder());
      type("给图");
      host_->processEvents();
      ASSERT_EQ(field->text(), "给图");
      field->resignFirstResponder();
      Application::sharedApplication().keyboard().hide(false);
    }
    for (const char* k : c.beforeFocus) type(k);
    host_->processEvents();
    for (int t = 0; t < c.turns; ++t) {
      clock_->advance(c.waited / c.turns);
      host_->processEvents();
    }
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(Application::sharedApplication().keyboard().isVisible());
    for (const char* k : c.afterFocus) type(k);
    host_->processEvents();
    EXPECT_EQ(field->text(), c.expected);
    field->resignFirstResponder();
    Application::sharedApplication().keyboard().hide(false);
    field->removeFromSuperview();
    clock_->advance(1);
  }
}

}  // namespace

namespace {

// Keys go only to the input on screen that holds the focus: not to one whose
// page faded out or slid out of the window while it kept the focus, and keys
// held while an editor opens never reach one that is closing.
TEST_F(HeldKeysHostTest, KeysNeverReachAnInputWhosePageIsClosing) {
  auto type = [](const char* text) {
    SDL_Event e{};
    if (std::strcmp(text, "\b") == 0) {
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_BACKSPACE;
    } else {
      e.type = SDL_TEXTINPUT;
      std::strcpy(e.text.text, text);
    }
    push(e);
  };
  struct Case {
    const char* name;
    void (*close)(View& page);
  };
  const Case cases[] = {
      {"faded out", [](View& page) { page.setAlpha(0); }},
      {"slid out of the window", [](View& page) { page.setFrame(Rect(800, 0, 480, 1004)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = std::make_shared<View>(Rect(0, 0, 480, 1004));
    root_->addSubview(page);
    auto closing = std::make_shared<TextField>(Rect(20, 20, 400, 40));
    page->addSubview(closing);
    closing->setText("你好再见");
    ASSERT_TRUE(closing->becomeFirstResponder());
    c.close(*page);
    for (const char* k : {"a", "b", "\b", "\b", "\b"}) type(k);
    host_->processEvents();
    EXPECT_EQ(closing->text(), "你好再见") << "typed into the closing page";

    // Held meanwhile: they go to the input that opens on screen, not back to
    // the closing one.
    auto opened = std::make_shared<TextField>(Rect(20, 80, 400, 40));
    root_->addSubview(opened);
    ASSERT_TRUE(opened->becomeFirstResponder());
    host_->processEvents();
    EXPECT_EQ(closing->text(), "你好再见");
    EXPECT_EQ(opened->text(), "");
    opened->resignFirstResponder();
    Application::sharedApplication().keyboard().hide(false);
    opened->removeFromSuperview();
    page->removeFromSuperview();
    for (int turn = 0; turn < 70; ++turn) {
      clock_->advance(0.03);
      host_->processEvents();
    }
  }
}

}  // namespace

namespace {

// The arrow keys, Home and End move the caret of the input that takes keys,
// in their order among the typed text: what is typed after them goes in
// where the caret went, in a one-line field and in a multi-line view alike.
TEST_F(HeldKeysHostTest, ArrowsHomeAndEndMoveTheCaretTextIsTypedAt) {
  auto key = [](SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    push(e);
  };
  auto type = [](const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, text);
    push(e);
  };
  auto field = std::make_shared<TextField>(Rect(20, 20, 400, 40));
  auto view = std::make_shared<TextView>(Rect(20, 80, 400, 200));
  root_->addSubview(field);
  root_->addSubview(view);
  struct Case {
    const char* name;
    std::shared_ptr<Responder> input;
    std::function<std::string()> text;
    const char* expected;
  };
  const Case cases[] = {
      {"field", field, [field] { return field->text(); }, "评论YX内容Z"},
      {"view", view, [view] { return view->text(); }, "评论YX内容Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.input->becomeFirstResponder());
    type("论内容");
    key(SDLK_LEFT);
    key(SDLK_LEFT);
    type("X");
    key(SDLK_HOME);
    type("评");
    key(SDLK_RIGHT);
    type("Y");
    key(SDLK_END);
    type("Z");
    host_->processEvents();
    EXPECT_EQ(c.text(), c.expected);
    c.input->resignFirstResponder();
    clock_->advance(1);
  }
}

}  // namespace

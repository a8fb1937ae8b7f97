// The window host on SDL's offscreen video driver: synthetic SDL events reach
// the view tree as touches and typed text, the drawn surface matches the
// headless render of the same tree, rotation and closing.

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

namespace {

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

TEST_F(WindowHostTest, MouseEventsReachTheTreeAsTouchesAndATapOnATabSwitchesThePage) {
  const double top = root_->frame().origin.y;  // the status bar lies above the root view
  mouse(SDL_MOUSEBUTTONDOWN, 600, static_cast<int>(top) + 950);
  mouse(SDL_MOUSEBUTTONUP, 600, static_cast<int>(top) + 950);
  EXPECT_TRUE(host_->processEvents());
  EXPECT_EQ(tabs_->seen, (std::vector<std::string>{"began 600,50", "ended 600,50"}));
  EXPECT_TRUE(pages_[0]->isHidden());
  EXPECT_FALSE(pages_[1]->isHidden());

  // A drag with the button held: began, moved, ended where it was let go.
  tabs_->seen.clear();
  mouse(SDL_MOUSEBUTTONDOWN, 100, static_cast<int>(top) + 920);
  mouse(SDL_MOUSEMOTION, 150, static_cast<int>(top) + 930);
  mouse(SDL_MOUSEBUTTONUP, 160, static_cast<int>(top) + 940);
  host_->processEvents();
  ASSERT_GE(tabs_->seen.size(), 3u);
  EXPECT_EQ(tabs_->seen.front(), "began 100,20");
  EXPECT_EQ(tabs_->seen[1], "moved 150,30");
  EXPECT_EQ(tabs_->seen.back(), "ended 160,40");
  EXPECT_FALSE(pages_[0]->isHidden());

  // Motion without a pressed button is no touch.
  tabs_->seen.clear();
  mouse(SDL_MOUSEMOTION, 300, static_cast<int>(top) + 930);
  host_->processEvents();
  EXPECT_TRUE(tabs_->seen.empty());
}

TEST_F(WindowHostTest, TheWheelScrollsTheScrollViewUnderThePointerAndTouchesNothing) {
  const double top = root_->frame().origin.y;
  auto list = std::make_shared<ScrollView>(Rect(0, 0, 768, 900));
  list->setContentSize(pf::gfx::Size{768, 5000});
  pages_[0]->addSubview(list);
  const double notch = ScrollView::kWheelLinePoints * ScrollView::kWheelNotchLines;
  auto wheel = [&](int x, int y, float preciseY, Uint32 direction, int overY) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.x = x;
    e.wheel.preciseY = preciseY;
    e.wheel.direction = direction;
    e.wheel.mouseX = 400;
    e.wheel.mouseY = static_cast<int>(top) + overY;
    push(e);
    host_->processEvents();
  };
  struct Case {
    int y;
    float preciseY;
    Uint32 direction;
    double by;  // the content offset's change
  } cases[] = {
      {-1, -1, SDL_MOUSEWHEEL_NORMAL, notch},             // a notch toward the user: down the content
      {1, 1, SDL_MOUSEWHEEL_NORMAL, -notch},              // away from the user: back up
      {0, -0.5f, SDL_MOUSEWHEEL_NORMAL, notch / 2},       // a touchpad's half notch
      {-2, 0, SDL_MOUSEWHEEL_NORMAL, 2 * notch},          // no precise amount: the whole notches
      {1, 1, SDL_MOUSEWHEEL_FLIPPED, notch},              // natural scrolling: the sign turned back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "y " << c.y << " precise " << c.preciseY << " direction " << c.direction);
    list->setContentOffset(pf::gfx::Point{0, 1000});
    wheel(0, c.y, c.preciseY, c.direction, 400);
    EXPECT_DOUBLE_EQ(list->contentOffset().y, 1000 + c.by);
    EXPECT_FALSE(list->isMoving());
  }
  // Over the tab bar nothing scrolls, and the wheel is no touch.
  list->setContentOffset(pf::gfx::Point{0, 1000});
  wheel(0, -1, -1, SDL_MOUSEWHEEL_NORMAL, 960);
  EXPECT_DOUBLE_EQ(list->contentOffset().y, 1000);
  EXPECT_TRUE(tabs_->seen.empty());
}

TEST_F(WindowHostTest, TheSurfaceShowsTheHeadlessRenderAndIsDrawnWhenTheTreeChanges) {
  ASSERT_TRUE(host_->drawIfChanged());
  EXPECT_FALSE(host_->drawIfChanged()) << "nothing changed";
  auto surface = host_->surfaceImage();
  auto render = Renderer::renderView(*window_);
  ASSERT_TRUE(surface);
  ASSERT_TRUE(render);
  EXPECT_EQ(surface->pixelWidth(), 768);
  EXPECT_EQ(surface->pixelHeight(), 1024);
  EXPECT_EQ(differences(*surface, *render), 0);
  EXPECT_EQ(surface->pixelColor(10, 100), render->pixelColor(10, 100));

  pages_[0]->setBackgroundColor(Color::rgba(0.1, 0.8, 0.3));
  ASSERT_TRUE(host_->drawIfChanged());
  auto after = host_->surfaceImage();
  EXPECT_EQ(differences(*after, *Renderer::renderView(*window_)), 0);
  EXPECT_GT(differences(*after, *surface), 768 * 800);
}

// A view that draws a square of its own colour and counts its drawings.
class CountingSquare : public View {
 public:
  int drawn = 0;
  Color colour = Color::rgba(0.1, 0.1, 0.6);
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    ++drawn;
    ctx.setFillColor(colour);
    ctx.fillRect(Rect(10, 10, 80, 80));  // past its bounds unless it clips
  }
};

TEST_F(WindowHostTest, ALookThatFindsNothingChangedDrawsNothingAndAForgottenRequestShowsWithinTwoSeconds) {
  auto square = std::make_shared<CountingSquare>();
  square->setFrame(Rect(100, 100, 60, 60));
  root_->addSubview(square);
  ASSERT_TRUE(host_->drawIfChanged());
  const int once = square->drawn;
  EXPECT_FALSE(host_->drawIfChanged());
  EXPECT_FALSE(host_->drawIfChanged());
  EXPECT_EQ(square->drawn, once) << "the tree was drawn again with nothing changed";

  // Drawn state changed without a drawing request: the picture catches up a
  // little later, not never.
  square->colour = Color::rgba(0.9, 0.9, 0.1);
  EXPECT_FALSE(host_->drawIfChanged());
  clock_->advance(2.5);
  ASSERT_TRUE(host_->drawIfChanged());
  EXPECT_EQ(differences(*host_->surfaceImage(), *Renderer::renderView(*window_)), 0);

  square->colour = Color::rgba(0.2, 0.9, 0.4);
  square->setNeedsDisplay();
  ASSERT_TRUE(host_->drawIfChanged());
  EXPECT_EQ(differences(*host_->surfaceImage(), *Renderer::renderView(*window_)), 0);
}

TEST_F(WindowHostTest, EveryKindOfChangeOnScreenIsDrawnAtTheNextLook) {
  auto square = std::make_shared<CountingSquare>();
  square->setFrame(Rect(100, 100, 60, 60));
  root_->addSubview(square);
  auto label = std::make_shared<Label>(Rect(200, 100, 300, 40));
  label->setText("one");
  root_->addSubview(label);
  auto below = std::make_shared<View>(Rect(300, 300, 100, 100));
  below->setBackgroundColor(Color::rgba(0.8, 0.2, 0.8));
  auto above = std::make_shared<View>(Rect(350, 350, 100, 100));
  above->setBackgroundColor(Color::rgba(0.2, 0.8, 0.8));
  root_->addSubview(below);
  root_->addSubview(above);
  // A layer of its own, changed without implicit animations (a running one
  // would make every look draw).
  const auto still = [](const std::function<void()>& change) {
    Transaction::begin();
    Transaction::setDisableActions(true);
    change();
    Transaction::commit();
  };
  auto layer = Layer::create();
  still([&] {
    layer->setFrame(Rect(500, 500, 80, 80));
    layer->setBackgroundColor(Color::rgba(0.5, 0.5, 0.1));
  });
  pf::gfx::Image::Pixels pixels(16 * 16, 0xFF00AA00u);
  auto picture = pf::gfx::Image::create(16, 16, std::move(pixels), false);
  std::shared_ptr<Window> overlay;

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"frame", [&] { square->setFrame(Rect(120, 110, 60, 60)); }},
      {"opacity", [&] { square->setAlpha(0.5); }},
      {"hidden", [&] { square->setHidden(true); }},
      {"shown again", [&] { square->setHidden(false); }},
      {"transform", [&] { square->setTransform(pf::gfx::AffineTransform::scale(1.5, 1.5)); }},
      {"masks to bounds", [&] { square->setClipsToBounds(true); }},
      {"drawing request", [&] { square->colour = Color::black(); square->setNeedsDisplay(); }},
      {"text", [&] { label->setText("two words"); }},
      {"order of subviews", [&] { root_->exchangeSubviewAt(root_->subviews().size() - 1, root_->subviews().size() - 2); }},
      {"background colour", [&] { below->setBackgroundColor(Color::rgba(0.1, 0.9, 0.1)); }},
      {"corner radius", [&] { below->layer()->setCornerRadius(30); }},
      {"background removed", [&] { below->setBackgroundColor(std::nullopt); }},
      {"subview removed", [&] { above->removeFromSuperview(); }},
      {"sublayer added", [&] { root_->layer()->addSublayer(layer); }},
      {"contents", [&] { layer->setContents(picture); }},
      {"sublayer removed", [&] { layer->removeFromSuperlayer(); }},
      {"window over everything", [&] {
         overlay = std::make_shared<Window>(Rect(0, 0, 200, 200));
         overlay->setWindowLevel(kWindowLevelAlert);
         overlay->setBackgroundColor(Color::rgba(0.3, 0.3, 0.3));
         overlay->makeKeyAndVisible();
       }},
      {"that window gone", [&] { overlay->setHidden(true); }},
      {"orientation", [&] { Application::sharedApplication().setStatusBarOrientation(3, false); }},
  };
  ASSERT_TRUE(host_->drawIfChanged());
  for (const auto& change : changes) {
    change.make();
    ASSERT_FALSE(layer->hasAnimations()) << change.what;
    EXPECT_TRUE(host_->drawIfChanged()) << change.what;
    EXPECT_EQ(differences(*host_->surfaceImage(), *host_->composedImage()), 0) << change.what;
  }

  // An animation moves the picture at each look while it runs, with no
  // other change.
  View::animateWithDuration(1.0, [&] { square->setAlpha(1); });
  host_->drawIfChanged();
  for (int step = 0; step < 3; ++step) {
    clock_->advance(0.2);
    EXPECT_TRUE(host_->drawIfChanged()) << "animation step " << step;
  }
}

TEST_F(WindowHostTest, TypedTextGoesIntoTheFocusedFieldThroughTheKeyboard) {
  auto field = std::make_shared<TextField>(Rect(20, 20, 400, 40));
  root_->addSubview(field);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "你好");
  push(text);
  host_->processEvents();
  EXPECT_EQ(field->text(), "") << "no focus, no keyboard: nothing is typed";
  // Held a moment for an editor about to open; none did, so they go.
  clock_->advance(2);
  host_->processEvents();

  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(Application::sharedApplication().keyboard().isVisible());
  push(text);
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_BACKSPACE;
  push(back);
  std::strcpy(text.text.text, "呀");
  push(text);
  host_->processEvents();
  EXPECT_EQ(field->text(), "你呀");
  // The keyboard is drawn over the window once it has slid in.
  clock_->advance(1);
  ASSERT_TRUE(host_->drawIfChanged());
  auto surface = host_->surfaceImage();
  EXPECT_GT(differences(*surface, *Renderer::renderView(*window_)), 0);
  EXPECT_EQ(differences(*surface, *host_->composedImage()), 0);
  auto keyboardWindow = Application::sharedApplication().keyboard().window();
  ASSERT_TRUE(keyboardWindow);
  EXPECT_EQ(differences(*surface, *drawnWindowByWindow({keyboardWindow})), 0);
  // Drawn again (into the bitmaps kept from the last frame): the same.
  EXPECT_EQ(differences(*host_->composedImage(), *surface), 0);
  // Kept as a test artefact.
  if (auto png = pf::gfx::encodePNG(*surface)) {
    std::ofstream out("window-host-keyboard.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }
}

TEST_F(WindowHostTest, AnAlertIsDrawnOverTheWindowAndTakesTheClicksUntilItsButtonDismissesIt) {
  ASSERT_TRUE(host_->drawIfChanged());
  auto alert = std::make_shared<AlertView>("登录失败", "密码错误", std::weak_ptr<AlertViewDelegate>(),
                                           std::optional<std::string>("确定"), std::vector<std::string>{});
  alert->show();
  ASSERT_TRUE(alert->isVisible());
  // The alert's window lies over the main one: the screen shows it.
  ASSERT_TRUE(host_->drawIfChanged());
  auto surface = host_->surfaceImage();
  const auto box = alert->convertRectToView(alert->bounds(), nullptr);
  const auto under = Renderer::renderView(*window_);
  // The dimming over the whole screen, and the alert's dark blue panel where
  // the window shows its red page.
  EXPECT_GT(differences(*surface, *under), 768 * 1000);
  const int cx = static_cast<int>(box.origin.x + 8), cy = static_cast<int>(box.midY());
  EXPECT_GT(under->pixelColor(cx, cy).r, under->pixelColor(cx, cy).b);
  EXPECT_GT(surface->pixelColor(cx, cy).b, surface->pixelColor(cx, cy).r);
  ASSERT_TRUE(alert->window());
  EXPECT_EQ(differences(*surface, *drawnWindowByWindow({alert->window()})), 0);
  if (auto png = pf::gfx::encodePNG(*surface)) {
    std::ofstream out("window-host-alert.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }

  // A click on the tab bar under the alert's dimming reaches nothing.
  const int tabY = static_cast<int>(root_->frame().origin.y) + 950;
  mouse(SDL_MOUSEBUTTONDOWN, 600, tabY);
  mouse(SDL_MOUSEBUTTONUP, 600, tabY);
  host_->processEvents();
  EXPECT_TRUE(tabs_->seen.empty());
  EXPECT_TRUE(alert->isVisible());

  // A click on its button dismisses it, and the window takes clicks again.
  auto button = alert->buttonAtIndex(0);
  ASSERT_TRUE(button);
  const auto b = button->convertRectToView(button->bounds(), nullptr);
  mouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(b.midX()), static_cast<int>(b.midY()));
  mouse(SDL_MOUSEBUTTONUP, static_cast<int>(b.midX()), static_cast<int>(b.midY()));
  host_->processEvents();
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(AlertView::visibleAlert(), nullptr);
  ASSERT_TRUE(host_->drawIfChanged());
  EXPECT_EQ(differences(*host_->surfaceImage(), *Renderer::renderView(*window_)), 0);
  mouse(SDL_MOUSEBUTTONDOWN, 600, tabY);
  mouse(SDL_MOUSEBUTTONUP, 600, tabY);
  host_->processEvents();
  EXPECT_EQ(tabs_->seen.size(), 2u);
  EXPECT_FALSE(pages_[1]->isHidden());
}

// Where a paging drag lets go, and how fast the content went.
class ReleaseNotes : public ScrollViewDelegate {
 public:
  std::optional<pf::gfx::Point> velocity, target;
  void scrollViewWillEndDragging(ScrollView&, pf::gfx::Point v, pf::gfx::Point* t) override {
    velocity = v;
    target = *t;
  }
};

// The X server stamps a stroke's events as the finger makes them; a program
// that takes them all at once (it was busy) still measures the stroke's own
// speed, so a short quick drag turns the page.
TEST_F(WindowHostTest, AQuickStrokeTakenAllAtOnceIsMeasuredByTheWindowSystemsOwnTimes) {
  const double top = root_->frame().origin.y;
  auto pager = std::make_shared<ScrollView>(Rect(0, 0, 768, 900));
  pager->setContentSize(pf::gfx::Size{768 * 3, 900});
  pager->setPagingEnabled(true);
  auto notesKept = std::make_shared<ReleaseNotes>();
  auto& notes = *notesKept;
  pager->setDelegate(notesKept);
  pages_[0]->addSubview(pager);
  auto stamped = [](x11_stamps::Kind kind, Uint32 milliseconds) {
    ASSERT_TRUE(x11_stamps::push(kind, milliseconds)) << SDL_GetError();
  };
  using x11_stamps::Kind;
  const int y = static_cast<int>(top) + 400;
  // 90 points to the left over 0.6 s: 150 points a second, 15 in each 0.1 s.
  stamped(Kind::Press, 50000);
  mouse(SDL_MOUSEBUTTONDOWN, 430, y);
  for (int i = 1; i <= 6; ++i) {
    stamped(Kind::Motion, 50000 + 100 * i);
    mouse(SDL_MOUSEMOTION, 430 - 15 * i, y);
  }
  stamped(Kind::Release, 50600);
  mouse(SDL_MOUSEBUTTONUP, 340, y);
  host_->processEvents();
  ASSERT_TRUE(notes.velocity);
  EXPECT_NEAR(notes.velocity->x, 150, 1e-6);
  EXPECT_DOUBLE_EQ(notes.target->x, 768) << "the page turns to the next";
  pager->setDelegate({});

  // A tap taken all at once, 2 s of the program's clock later: its press and
  // its release keep the 80 ms between them.
  clock_->advance(2);
  notes.velocity.reset();
  auto seen = std::make_shared<std::vector<double>>();
  class Times : public View {
   public:
    std::shared_ptr<std::vector<double>> times;
    void touchesBegan(const TouchSet& t, const Event&) override { times->push_back(t.front()->timestamp()); }
    void touchesEnded(const TouchSet& t, const Event&) override { times->push_back(t.front()->timestamp()); }
  };
  auto times = std::make_shared<Times>();
  times->times = seen;
  times->setFrame(Rect(0, 0, 768, 900));
  pages_[0]->addSubview(times);
  stamped(Kind::Press, 52100);
  mouse(SDL_MOUSEBUTTONDOWN, 100, y);
  stamped(Kind::Release, 52180);
  mouse(SDL_MOUSEBUTTONUP, 100, y);
  host_->processEvents();
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_NEAR((*seen)[1] - (*seen)[0], 0.08, 1e-9);
}

TEST_F(WindowHostTest, ControlRRotatesAndClosingTerminatesOnce) {
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_r;
  key.key.keysym.mod = KMOD_LCTRL;
  push(key);
  host_->processEvents();
  EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), 3);
  EXPECT_EQ(window_->bounds().size.width, 1024);
  host_->drawIfChanged();
  auto surface = host_->surfaceImage();
  EXPECT_EQ(surface->pixelWidth(), 1024);
  EXPECT_EQ(surface->pixelHeight(), 768);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  push(quit);
  EXPECT_FALSE(host_->processEvents());
  EXPECT_TRUE(host_->closed());
  EXPECT_EQ(terminations_->count, 1);
  EXPECT_FALSE(host_->processEvents());
}

// A page that takes every orientation and notes the turns it takes part in.
class TurningPage : public ViewController {
 public:
  std::vector<std::string> turns;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void willAnimateRotationToInterfaceOrientation(int o, double) override { turns.push_back("to " + std::to_string(o)); }
};

// A page shown only in landscape, as the first-use guide is.
class LandscapeOnlyPage : public ViewController {
 public:
  bool shouldAutorotateToInterfaceOrientation(int o) override { return o == 3 || o == 4; }
  int preferredInterfaceOrientationForPresentation() const override { return 4; }
};

TEST_F(WindowHostTest, TheWindowFollowsEveryTurnOfTheInterfaceAndControlRAsksThePages) {
  auto page = std::make_shared<TurningPage>();
  ViewController::setRootViewController(window_, page);
  auto surfaceSize = [this] {
    host_->drawIfChanged();
    auto surface = host_->surfaceImage();
    return std::make_pair(surface->pixelWidth(), surface->pixelHeight());
  };
  auto controlR = [this] {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_r;
    key.key.keysym.mod = KMOD_LCTRL;
    push(key);
    host_->processEvents();
  };
  ASSERT_EQ(surfaceSize(), std::make_pair(768, 1024));

  // A landscape-only page turns the interface, and the window with it.
  auto guide = std::make_shared<LandscapeOnlyPage>();
  ASSERT_TRUE(page->presentViewController(guide, false));
  EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), 4);
  EXPECT_EQ(surfaceSize(), std::make_pair(1024, 768));
  EXPECT_EQ(guide->view()->frame(), Rect(0, 20, 1024, 748));
  // Ctrl+R to portrait is refused while it is up.
  controlR();
  EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), 4);
  EXPECT_EQ(surfaceSize(), std::make_pair(1024, 768));

  // Its going turns both back.
  page->dismissViewControllerAnimated(false);
  EXPECT_EQ(Application::sharedApplication().statusBarOrientation(), 1);
  EXPECT_EQ(surfaceSize(), std::make_pair(768, 1024));
  EXPECT_EQ(page->view()->frame(), Rect(0, 20, 768, 1004));

  // Ctrl+R turns the pages, which take part, and the window.
  page->turns.clear();
  controlR();
  EXPECT_EQ(page->turns, (std::vector<std::string>{"to 3"}));
  EXPECT_EQ(page->view()->frame(), Rect(0, 20, 1024, 748));
  EXPECT_EQ(surfaceSize(), std::make_pair(1024, 768));
  controlR();
  EXPECT_EQ(page->turns, (std::vector<std::string>{"to 3", "to 1"}));
  EXPECT_EQ(page->view()->frame(), Rect(0, 20, 768, 1004));
  EXPECT_EQ(surfaceSize(), std::make_pair(768, 1024));
  ViewController::setRootViewController(window_, nullptr);
}

TEST_F(WindowHostTest, RunEndsWhenTheWindowIsClosed) {
  const int y = static_cast<int>(root_->frame().origin.y) + 950;
  mouse(SDL_MOUSEBUTTONDOWN, 600, y);
  mouse(SDL_MOUSEBUTTONUP, 600, y);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(close);
  host_->run();
  EXPECT_TRUE(host_->closed());
  EXPECT_EQ(terminations_->count, 1);
  EXPECT_FALSE(pages_[1]->isHidden());
}

TEST_F(WindowHostTest, WhenAskedTheRunKeepsADescriptionOfTheScreenInAFile) {
  auto title = std::make_shared<Label>(Rect(20, 40, 300, 30));
  title->setText("第二页的标题");
  pages_[1]->addSubview(title);
  const std::string path = (std::filesystem::current_path() / "window-host-screen.json").string();
  std::filesystem::remove(path);
  // A tap on the second tab, then (once the loop has drawn) the close.
  const int y = static_cast<int>(root_->frame().origin.y) + 950;
  mouse(SDL_MOUSEBUTTONDOWN, 600, y);
  mouse(SDL_MOUSEBUTTONUP, 600, y);
  // The loop runs on real time here: it draws, looks again, then the close comes.
  scoped_.reset();
  auto closer = pf::core::Timer::scheduled(0.3, false, [this](pf::core::Timer&) { host_->requestClose(); });
  host_->inspectInto(path);
  host_->run();
  std::ifstream in(path);
  ASSERT_TRUE(in) << "no description written";
  std::stringstream text;
  text << in.rdbuf();
  const std::string d = text.str();
  EXPECT_NE(d.find("\"text\":\"第二页的标题\""), std::string::npos) << d;
  EXPECT_NE(d.find("{\"text\":\"第二页的标题\",\"frame\":[20,"), std::string::npos) << d;
  EXPECT_NE(d.find("\"orientation\":\"portrait\""), std::string::npos) << d;
  std::filesystem::remove(path);
}

// Restores one environment variable as it was.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedVariable() {
    if (value_)
      ::setenv(name_, value_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// With no session bus anywhere, the bus library would fork the program to
// start one: the start names the standard place instead, where nothing
// listens. A bus that is named, or that listens at that place, is left alone.
TEST(WindowHostProcess, NoSessionBusIsStartedByForkingTheProgram) {
  SavedVariable address("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
  const auto folder = std::filesystem::temp_directory_path() / ("nr-bus-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string bus = (folder / "bus").string();
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  struct Case {
    const char* what;
    const char* named;  // DBUS_SESSION_BUS_ADDRESS before, or nothing
    bool listening;     // a socket at <runtime>/bus
    bool set;
    std::string after;
  };
  const Case cases[] = {
      {"nothing anywhere", nullptr, false, true, "unix:path=" + bus},
      {"an empty address", "", false, true, "unix:path=" + bus},
      {"a named bus", "unix:path=/elsewhere/bus", false, false, "unix:path=/elsewhere/bus"},
      {"a bus at the standard place", nullptr, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.named)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", c.named, 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    int fd = -1;
    if (c.listening) {
      fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un where{};
      where.sun_family = AF_UNIX;
      std::strncpy(where.sun_path, bus.c_str(), sizeof where.sun_path - 1);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    }
    EXPECT_EQ(WindowHost::prepareProcess(), c.set);
    const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(now ? std::string(now) : std::string(), c.after);
    if (fd >= 0) {
      ::close(fd);
      std::filesystem::remove(bus);
    }
  }
  std::filesystem::remove_all(folder);
}

// The end of a run whose display goes, in a process of its own (the host
// stays on X until the process ends): the child opens a window on an X server
// of the test's own, says "open", waits for a line, then takes the host down
// and SDL with it as the program's end does, and says "ended".
TEST(WindowHostDisplayEnd, Child) {
  const char* role = std::getenv("NR_HOST_END_CHILD");
  if (!role || std::string(role) != "1") GTEST_SKIP() << "run by TheEndDoesNotWaitOnADisplayThatWent";
  WindowHost::prepareProcess();  // as the program does
  auto window = std::make_shared<Window>(Application::screenBounds(1));
  window->setRootView(std::make_shared<View>(Rect(0, 0, 768, 1004)));
  window->makeKeyAndVisible();
  std::string error;
  auto host = WindowHost::open(window, "end", &error);
  ASSERT_TRUE(host) << error;
  host->drawIfChanged();
  std::printf("open\n");
  std::fflush(stdout);
  char line[8];
  ASSERT_TRUE(std::fgets(line, sizeof line, stdin));
  host.reset();
  window.reset();
  pf::core::SharedInstances::shutDown();
  std::printf("ended\n");
  std::fflush(stdout);
}

// A started Xvfb on a display of its own, ended with the object.
struct TestXServer {
  TestXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (!std::freopen("/dev/null", "w", stderr)) ::_exit(126);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) display = ":" + number;
  }
  ~TestXServer() { kill(SIGKILL); }
  void kill(int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    if (signal == SIGKILL) {
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  pid_t pid = -1;
  std::string display;
};

// Whether `pid` ended within `seconds`; its wait status then.
std::optional<int> waitAtMost(pid_t pid, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A program ended while its display goes: the host's end (its window and
// SDL's video taken down) meets the lost connection inside SDL, which would
// wait there for an answer that never comes. It ends within seconds, both
// when the X server is gone before the end begins and when it goes while
// the end waits on it (stopped first, killed a moment into the end).
TEST(WindowHostDisplayEnd, TheEndDoesNotWaitOnADisplayThatWent) {
  if (::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    const char* what;
    bool goesDuringTheEnd;
  };
  for (const Case c : {Case{"gone before the end", false}, Case{"going while the end waits", true}}) {
    SCOPED_TRACE(c.what);
    TestXServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const std::string display = x.display;
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::setenv("NR_HOST_END_CHILD", "1", 1);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::execl("/proc/self/exe", "window_host_child", "--gtest_filter=WindowHostDisplayEnd.Child",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::string said;
    char ch = 0;
    while (said.find("open\n") == std::string::npos && ::read(out[0], &ch, 1) == 1) said.push_back(ch);
    ASSERT_NE(said.find("open\n"), std::string::npos) << said;
    if (c.goesDuringTheEnd) {
      x.kill(SIGSTOP);
      ASSERT_EQ(::write(in[1], "end\n", 4), 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      x.kill(SIGKILL);
    } else {
      x.kill(SIGKILL);
      ASSERT_EQ(::write(in[1], "end\n", 4), 4);
    }
    const auto status = waitAtMost(child, static_cast<double>(nrtest::kHangGuard.count()));
    if (!status) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    ::close(in[1]);
    while (::read(out[0], &ch, 1) == 1) said.push_back(ch);
    ::close(out[0]);
    ASSERT_TRUE(status) << "the end still waited on the lost display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << said;
    EXPECT_NE(said.find("ended\n"), std::string::npos) << said;
  }
}

}  // namespace

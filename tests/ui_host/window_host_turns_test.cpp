// The window host's strokes measured by the window system's own times,
// rotation and the pages' turns, closing, and the run's end and screen
// description.
#include "WindowHostFixture.h"

#include <cmath>

namespace {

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

// A drag let go outside the window, then at once a click outside it (which
// the window gets while the pointer is still captured, its release lost
// elsewhere), then the pointer back into the window: nothing stays held, the
// pager under the drag rests on a page, and the next click (which SDL, still
// holding the button, passes on as a release only) is a tap. A release lost
// in the middle of a drag ends the drag at the window system's next word.
TEST_F(WindowHostTest, ADragLetGoOutsideTheWindowLeavesNothingHeld) {
  const int top = static_cast<int>(root_->frame().origin.y);
  using x11_stamps::Kind;
  auto stamped = [](Kind kind, Uint32 milliseconds, int x, int y) {
    ASSERT_TRUE(x11_stamps::push(kind, milliseconds, x, y)) << SDL_GetError();
  };
  struct Case {
    const char* name;
    bool outsideClick;  // else the release is lost while the pointer is inside
  };
  const Case cases[] = {{"let go outside, a click outside", true}, {"a release lost inside", false}};
  Uint32 ms = 10000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pager = std::make_shared<ScrollView>(Rect(0, 0, 768, 900));
    pager->setContentSize(pf::gfx::Size{768 * 3, 900});
    pager->setPagingEnabled(true);
    pages_[0]->setHidden(false);
    pages_[1]->setHidden(true);
    pages_[0]->addSubview(pager);
    tabs_->seen.clear();

    stamped(Kind::Press, ms, 430, top + 333);
    mouse(SDL_MOUSEBUTTONDOWN, 430, top + 333);
    for (int i = 1; i <= 8; ++i) {
      ms += 30;
      const int x = 430 - 20 * i, y = top + 333 + (c.outsideClick ? 110 * i : 0);
      stamped(Kind::Motion, ms, x, y);
      mouse(SDL_MOUSEMOTION, x, y);
    }
    if (c.outsideClick) {
      stamped(Kind::Release, ms += 10, 270, top + 1213);
      mouse(SDL_MOUSEBUTTONUP, 270, top + 1213);
      stamped(Kind::Press, ms += 20, 976, 876);
      mouse(SDL_MOUSEBUTTONDOWN, 976, 876);
      stamped(Kind::Enter, ms += 200, 0, 0);
      mouse(SDL_MOUSEMOTION, 0, 0);  // SDL still holds the button
    } else {
      stamped(Kind::Hover, ms += 200, 5, 5);
      mouse(SDL_MOUSEMOTION, 5, 5);
    }
    for (int turn = 0; turn < 20; ++turn) {
      host_->processEvents();
      clock_->advance(0.1);
      pf::core::RunLoop::current()->runFor(0);
    }
    EXPECT_FALSE(pager->isDragging());
    EXPECT_DOUBLE_EQ(std::fmod(pager->contentOffset().x, 768), 0) << "the pager rests on a page, not at " << pager->contentOffset().x;

    // The next click: SDL drops its press (no change for it), its release comes.
    stamped(Kind::Press, ms += 500, 600, top + 950);
    stamped(Kind::Release, ms += 80, 600, top + 950);
    mouse(SDL_MOUSEBUTTONUP, 600, top + 950);
    host_->processEvents();
    EXPECT_EQ(tabs_->seen, (std::vector<std::string>{"began 600,50", "ended 600,50"}));
    EXPECT_FALSE(pages_[1]->isHidden());
    pager->removeFromSuperview();
    clock_->advance(1);
  }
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

}  // namespace

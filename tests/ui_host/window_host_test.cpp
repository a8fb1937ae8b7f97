// The window host on SDL's offscreen video driver: synthetic SDL events reach
// the view tree as touches and typed text, the drawn surface matches the
// headless render of the same tree, and alerts take the clicks.
#include "WindowHostFixture.h"

namespace {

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
  for (int turn = 0; turn < 70; ++turn) {
    clock_->advance(0.03);
    host_->processEvents();
  }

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

}  // namespace

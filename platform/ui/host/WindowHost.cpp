#include "pf/ui/WindowHost.h"

#include <SDL.h>

#include "DisplayWatch.h"
#include "InputTimes.h"
#include "KeymapWatch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/SharedInstances.h"
#include "pf/core/SharedLibrary.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Application.h"
#include "pf/ui/Inspector.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/Responder.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TextField.h"
#include "pf/ui/TextView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/ViewController.h"
#include "pf/ui/Window.h"

namespace pf::ui {

namespace {

constexpr double kFrame = 1.0 / 60;
// After input or a change on screen the tree is drawn every frame for this
// long (animations); otherwise it is looked at this often (pictures arriving).
constexpr double kBusyTime = 1.0;
constexpr double kIdleInterval = 0.25;
// A look that finds no layer changed since the picture on screen was drawn
// draws nothing; the picture is still drawn anew this often, in case
// something drawn changed without telling its layer.
constexpr double kRedrawAnyway = 2.0;
// The inspector's description (a walk of every view and a file written) is
// made at most this often: a reader polls it, it does not follow frames.
constexpr double kDescribeInterval = 0.05;
// Keys typed while no editor takes them wait for one (an editor opening on a
// later pass of the run loop, or changing hands in a layout) for a second of
// the program's own time: at least this long and this many turns of the
// host's loop (a frame each when idle). A program busy opening the editor (a
// page laid out, pictures decoded) for longer than that keeps them for it.
constexpr double kHeldKeyTime = 1.0;
constexpr std::size_t kHeldKeyTurns = 60;

// SDL2 is opened with the first window (pf/core/SharedLibrary.h): a run that
// never needs it does not load it, nor the many libraries it loads.
#define PF_SDL_FUNCTIONS(X) \
  X(SDL_SetWindowSize) \
  X(SDL_GetWindowSurface) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_SetSurfaceBlendMode) \
  X(SDL_UpperBlit) \
  X(SDL_FreeSurface) \
  X(SDL_UpdateWindowSurface) \
  X(SDL_SetHint) \
  X(SDL_InitSubSystem) \
  X(SDL_GetError) \
  X(SDL_Quit) \
  X(SDL_CreateWindow) \
  X(SDL_QuitSubSystem) \
  X(SDL_StartTextInput) \
  X(SDL_PumpEvents) \
  X(SDL_FlushEvents) \
  X(SDL_StopTextInput) \
  X(SDL_DestroyWindow) \
  X(SDL_PollEvent) \
  X(SDL_GetWindowID) \
  X(SDL_PushEvent) \
  X(SDL_ConvertSurfaceFormat) \
  X(SDL_LockSurface) \
  X(SDL_UnlockSurface) \
  X(SDL_EventState)

struct SdlFunctions {
#define PF_SDL_POINTER(name) decltype(&::name) name = nullptr;
  PF_SDL_FUNCTIONS(PF_SDL_POINTER)
#undef PF_SDL_POINTER
};

// The functions, or nullptr (with the reason) when SDL2 cannot be loaded.
const SdlFunctions* loadSdl(std::string* error) {
  static pf::core::SharedLibrary library("libSDL2-2.0.so.0");
  static const SdlFunctions* loaded = [] () -> const SdlFunctions* {
    static SdlFunctions functions;
    bool ok = library.load();
#define PF_SDL_RESOLVE(name) ok = ok && library.resolve(functions.name, #name);
    PF_SDL_FUNCTIONS(PF_SDL_RESOLVE)
#undef PF_SDL_RESOLVE
    return ok ? &functions : nullptr;
  }();
  if (!loaded && error) *error = library.error().empty() ? "SDL2 lacks a function this program uses" : library.error();
  return loaded;
}

// The functions once loadSdl has found them.
const SdlFunctions& sdlVideo() { return *loadSdl(nullptr); }

// The displays the environment names ("DISPLAY :0", "WAYLAND_DISPLAY wayland-0",
// joined by " and "), or "" when it names none.
std::string hostNamedDisplays() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    if (!named.empty()) named += " and ";
    named += std::string(variable) + " " + value;
  }
  return named;
}

// SDL's drivers for the displays the environment names, in SDL's own order.
std::string hostDisplayDrivers() {
  std::string drivers;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) drivers = "x11";
  if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

}  // namespace

struct WindowHost::Impl {
  std::shared_ptr<Window> window;
  SDL_Window* sdl = nullptr;
  std::unique_ptr<TouchInjector> touches;
  std::shared_ptr<Window> touched;  // the window the touches go to
  int mouseTouch = -1;
  pf::gfx::Point mouseAt;
  InputTimes inputTimes;
  // The keyboard map as the window system changes it (null: not watched),
  // and the text of the key press just passed on, read by the map in force
  // when it was made: it stands for SDL's own reading of that press (made
  // now, by the map as it is now) or, where SDL read nothing, is typed alone.
  std::unique_ptr<KeymapWatch> keymap;
  std::optional<std::string> pressText;
  bool closed = false;
  std::size_t handled = 0;  // SDL events handled so far
  // Bitmaps kept from frame to frame (a screen-sized bitmap made anew for
  // every frame costs more than drawing it): the window's own picture, the
  // frame composed from the windows, and the frame the surface shows.
  std::unique_ptr<pf::gfx::BitmapContext> windowPicture;
  std::vector<std::unique_ptr<pf::gfx::BitmapContext>> abovePictures;  // the windows over it, in order
  std::unique_ptr<pf::gfx::BitmapContext> composed;
  std::unique_ptr<pf::gfx::BitmapContext> shown;
  // What the picture on screen was drawn from: the layers' generation
  // (Layer::drawingGeneration) and the windows shown, and when.
  std::uint64_t shownGeneration = 0;
  std::vector<const Window*> shownFrom;
  double shownAt = 0;
  int sdlWidth = 0;  // the SDL window's size as last set
  int sdlHeight = 0;
  std::unique_ptr<Inspector> inspector;  // only when asked for
  std::function<void()> lookObserver;  // only when asked for

  pf::gfx::Point toWindow(int x, int y) const { return {static_cast<double>(x), static_cast<double>(y)}; }

  // The windows shown over everything (alerts), bottom to top. The
  // keyboard's window, just above the normal level, is drawn apart at its
  // own frame and typed into, not touched.
  std::vector<std::shared_ptr<Window>> windowsAbove() const {
    std::vector<std::shared_ptr<Window>> above;
    for (const auto& w : Application::sharedApplication().windows())
      if (w && w != window && !w->isHidden() && w->windowLevel() >= kWindowLevelStatusBar) above.push_back(w);
    return above;
  }

  // The windows the host shows, bottom first: the window, the keyboard's
  // while it is up, and the windows over everything (alerts).
  std::vector<std::shared_ptr<Window>> shownWindows() const {
    std::vector<std::shared_ptr<Window>> windows{window};
    auto kw = Application::sharedApplication().keyboard().window();
    if (kw && kw.get() != window.get()) windows.push_back(kw);
    for (auto& above : windowsAbove()) windows.push_back(std::move(above));
    return windows;
  }

  // A new touch goes to the topmost window: an alert takes every touch
  // while it is shown, as it covers the screen.
  void aimTouches() {
    const auto above = windowsAbove();
    const auto target = above.empty() ? window : above.back();
    if (target == touched) return;
    touched = target;
    touches = std::make_unique<TouchInjector>(target);
  }

  bool insideWindow(int x, int y) const {
    const auto size = window->bounds().size;
    return x >= 0 && y >= 0 && x < size.width && y < size.height;
  }

  // A press of the left button the window system reported inside the
  // window, until SDL's own press for it comes.
  std::optional<pf::gfx::Point> pressSeen;

  // The window system's word on the pointer. Its spot is where the pointer
  // is (an entry into the window moves it there at once). A touch held while
  // the window system says the button is up lost its release (made after the
  // pointer's capture ended, it went to another window): the touch ends
  // there, so nothing stays dragged.
  void pointerSeen(const WindowSystemPointer& pointer) {
    if (inspector) inspector->setPointer({static_cast<double>(pointer.x), static_cast<double>(pointer.y)});
    if (pointer.leftPress) {
      pressSeen.reset();
      if (mouseTouch < 0 && insideWindow(pointer.x, pointer.y)) pressSeen = toWindow(pointer.x, pointer.y);
      return;
    }
    if (!pointer.leftHeld && mouseTouch >= 0) {
      touches->up(mouseTouch, pf::core::monotonicNow());
      mouseTouch = -1;
    }
    if (!pointer.leftHeld) pressSeen.reset();
  }

  // SDL, still holding the button from a release it never saw, drops the
  // next press as no change: a motion or release after the window system's
  // press, with no press of SDL's between, starts the touch at that press.
  void startDroppedPress(double at) {
    if (!pressSeen) return;
    const pf::gfx::Point p = *pressSeen;
    pressSeen.reset();
    if (mouseTouch >= 0) return;
    aimTouches();
    mouseAt = p;
    mouseTouch = touches->down(mouseAt, at);
  }

  void moveTo(pf::gfx::Point p, double at) {
    if (p.x == mouseAt.x && p.y == mouseAt.y) return;
    mouseAt = p;
    touches->move(mouseTouch, p, at);
  }

  // Keys typed while no editor takes them: an editor still opening (its
  // page presented, its field made first responder on a later pass of the
  // run loop) or changing hands during a layout. They wait, in order, for
  // the next editor with the keyboard up, but only briefly: keys typed with
  // nothing open to take them are not dropped into an editor opened later.
  struct HeldKey {
    std::string text;  // empty for a caret move
    std::optional<CaretMove> move;
    double typedAt;
    std::size_t typedAtTurn;
  };
  std::vector<HeldKey> heldKeys;
  std::size_t turns = 0;  // processEvents calls so far

  // The field or text view keys go to now, if any: one shown on screen with
  // the keyboard up, under no modal (Responder::typingResponder). An input on
  // a page closing or closed never takes them, held keys included.
  static std::shared_ptr<Responder> typingTarget() { return Responder::typingResponder(); }

  static void typeInto(const std::shared_ptr<Responder>& responder, const HeldKey& key) {
    if (key.move) {
      if (auto field = std::dynamic_pointer_cast<TextField>(responder)) field->moveCaret(*key.move);
      else if (auto view = std::dynamic_pointer_cast<TextView>(responder)) view->moveCaret(*key.move);
      return;
    }
    const std::string& text = key.text;
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) {
      if (text == "\b") field->deleteBackward();
      else if (text == "\n") field->returnKey();
      else field->insertText(text);
    } else if (auto view = std::dynamic_pointer_cast<TextView>(responder)) {
      if (text == "\b") view->deleteBackward();
      else view->insertText(text);
    }
  }

  // Held keys go to the editor that takes keys now; those held too long go.
  void deliverHeldKeys() {
    if (heldKeys.empty()) return;
    const double now = pf::core::monotonicNow();
    const std::size_t turn = turns;
    std::erase_if(heldKeys, [now, turn](const HeldKey& k) {
      return now - k.typedAt > kHeldKeyTime && turn - k.typedAtTurn > kHeldKeyTurns;
    });
    while (!heldKeys.empty()) {
      auto target = typingTarget();
      if (!target) return;
      const HeldKey key = std::move(heldKeys.front());
      heldKeys.erase(heldKeys.begin());
      typeInto(target, key);
    }
  }

  // A key typed (text, or a caret move): to the editor that takes keys now,
  // after any held before it; held while none does.
  void typeKey(HeldKey key) {
    deliverHeldKeys();
    auto target = heldKeys.empty() ? typingTarget() : nullptr;
    if (!target) {
      heldKeys.push_back(std::move(key));
      return;
    }
    typeInto(target, key);
  }
  void typeText(const std::string& text) { typeKey({text, std::nullopt, pf::core::monotonicNow(), turns}); }
  void moveCaret(CaretMove move) { typeKey({"", move, pf::core::monotonicNow(), turns}); }

  // The caret move a key asks for, if any.
  static std::optional<CaretMove> caretMoveOf(SDL_Keycode key) {
    switch (key) {
      case SDLK_LEFT: return CaretMove::Left;
      case SDLK_RIGHT: return CaretMove::Right;
      case SDLK_UP: return CaretMove::Up;
      case SDLK_DOWN: return CaretMove::Down;
      case SDLK_HOME: return CaretMove::LineStart;
      case SDLK_END: return CaretMove::LineEnd;
      default: return std::nullopt;
    }
  }

  void handle(const SDL_Event& e) {
    ++handled;
    switch (e.type) {
      case SDL_QUIT:
        close();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) close();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) shown.reset();
        break;
      case SDL_SYSWMEVENT:
        flushPressText();
        if (keymap) pressText = keymap->textOfPress(e.syswm.msg);
        if (auto stamp = windowSystemStamp(e.syswm.msg)) inputTimes.stamped(*stamp);
        if (auto pointer = windowSystemPointer(e.syswm.msg)) pointerSeen(*pointer);
        break;
      case SDL_MOUSEBUTTONDOWN: {
        const double at = inputTimes.take(pf::core::monotonicNow(), mouseTouch < 0);
        pressSeen.reset();
        // A press outside the window reaches it only while the pointer is
        // still captured by the drag before (a click elsewhere right after a
        // drag let go outside): it is no touch.
        if (e.button.button == SDL_BUTTON_LEFT && mouseTouch < 0 && insideWindow(e.button.x, e.button.y)) {
          aimTouches();
          mouseAt = toWindow(e.button.x, e.button.y);
          mouseTouch = touches->down(mouseAt, at);
        }
        break;
      }
      case SDL_MOUSEMOTION: {
        const double at = inputTimes.take(pf::core::monotonicNow(), false);
        if (inspector) inspector->setPointer({static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)});
        startDroppedPress(at);
        if (mouseTouch >= 0) moveTo(toWindow(e.motion.x, e.motion.y), at);
        break;
      }
      case SDL_MOUSEBUTTONUP: {
        const double at = inputTimes.take(pf::core::monotonicNow(), false);
        if (e.button.button == SDL_BUTTON_LEFT) startDroppedPress(at);
        if (e.button.button == SDL_BUTTON_LEFT && mouseTouch >= 0) {
          moveTo(toWindow(e.button.x, e.button.y), at);
          touches->up(mouseTouch, at);
          mouseTouch = -1;
        }
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (mouseTouch >= 0) break;
        aimTouches();
        // Notches, in fractions where the device has them (touchpads, fine
        // wheels); SDL counts up and right as positive, the scroll view
        // counts toward the end of the content (down, right).
        double x = e.wheel.preciseX, y = e.wheel.preciseY;
        if (x == 0 && y == 0) x = e.wheel.x, y = e.wheel.y;
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        ScrollView::scrollWheel(*touched, toWindow(e.wheel.mouseX, e.wheel.mouseY), {x * flip, -y * flip});
        break;
      }
      case SDL_TEXTINPUT:
        if (pressText) {
          typeText(*pressText);
          pressText.reset();
        } else {
          typeText(e.text.text);
        }
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_r && (e.key.keysym.mod & KMOD_CTRL)) rotate();
        else if (e.key.keysym.sym == SDLK_BACKSPACE) typeText("\b");
        else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) typeText("\n");
        else if (auto move = caretMoveOf(e.key.keysym.sym)) moveCaret(*move);
        break;
      default:
        break;
    }
  }

  // The text of a key press SDL gave no text for: typed now.
  void flushPressText() {
    if (!pressText) return;
    const std::string text = std::move(*pressText);
    pressText.reset();
    typeText(text);
  }

  void close() {
    if (closed) return;
    closed = true;
    Application::sharedApplication().terminate();
  }

  // Ctrl+R: the turn the device makes. A window with a root controller turns
  // as the controllers agree (they take part in it, and a page that allows
  // only one orientation refuses the other); one they refuse is kept until
  // they allow it (a page busy with an animation) or the device turns back.
  // A bare window turns at once.
  void rotate() {
    auto& app = Application::sharedApplication();
    const int pending = app.pendingDeviceOrientation();
    const int device = pending != kOrientationUnknown ? pending : app.statusBarOrientation();
    const int next = device <= 2 ? 3 : 1;
    if (ViewController::rootViewController(*window))
      ViewController::deviceDidTurnToOrientation(next, 0);
    else
      app.setStatusBarOrientation(next, false);
  }

  // Whatever turned the interface (Ctrl+R, a page that shows only in
  // landscape, its going), the window and the SDL window follow.
  void followOrientation() {
    const int orientation = Application::sharedApplication().statusBarOrientation();
    window->applyOrientation(orientation);
    const auto bounds = Application::screenBounds(orientation);
    const int w = static_cast<int>(bounds.size.width), h = static_cast<int>(bounds.size.height);
    if (w == sdlWidth && h == sdlHeight) return;
    if (display_watch::lost()) return;
    sdlWidth = w;
    sdlHeight = h;
    sdlVideo().SDL_SetWindowSize(sdl, w, h);
    shown.reset();
  }

  // A kept bitmap of that size: the one there when it has it, else a new one.
  static bool fit(std::unique_ptr<pf::gfx::BitmapContext>& bitmap, int w, int h) {
    if (!bitmap || bitmap->width() != w || bitmap->height() != h) bitmap = pf::gfx::BitmapContext::create(w, h);
    return bitmap != nullptr;
  }

  // Composes the windows shown into `composed`: the window, the keyboard's,
  // the alerts, over black.
  bool composeFrame() {
    const auto bounds = window->bounds();
    const int w = static_cast<int>(bounds.size.width), h = static_cast<int>(bounds.size.height);
    if (w <= 0 || h <= 0 || !fit(composed, w, h)) return false;
    composed->reset();
    composed->setFillColor(pf::gfx::Color::black());
    composed->fillRect(pf::gfx::Rect(0, 0, w, h));
    const auto size = Renderer::renderSize(*window);
    if (size.width > 0 && size.height > 0 &&
        fit(windowPicture, static_cast<int>(size.width), static_cast<int>(size.height)) &&
        Renderer::renderViewInto(*window, *windowPicture))
      composed->drawBitmap(*windowPicture, pf::gfx::Point{0, 0});
    std::size_t slot = 0;
    auto& keyboard = Application::sharedApplication().keyboard();
    if (auto kw = keyboard.window(); kw && kw.get() != window.get()) composeAbove(*kw, slot++);
    for (const auto& above : windowsAbove()) composeAbove(*above, slot++);
    abovePictures.resize(slot);
    return true;
  }

  // Draws a window over the main one (the keyboard's, an alert's) into
  // `composed`. One drawn at its own size on whole pixels goes through a
  // bitmap kept from frame to frame (a new one at every frame costs more
  // than drawing it); any other is drawn into a picture of its own and
  // fitted to its frame.
  void composeAbove(Window& above, std::size_t slot) {
    if (abovePictures.size() <= slot) abovePictures.resize(slot + 1);
    const auto size = Renderer::renderSize(above);
    const auto frame = above.frame();
    const bool ownSize = size.width > 0 && size.height > 0 && frame.size.width == size.width &&
                         frame.size.height == size.height && frame.origin.x == std::floor(frame.origin.x) &&
                         frame.origin.y == std::floor(frame.origin.y);
    auto& kept = abovePictures[slot];
    if (ownSize && fit(kept, static_cast<int>(size.width), static_cast<int>(size.height)) &&
        Renderer::renderViewInto(above, *kept)) {
      composed->drawBitmap(*kept, frame.origin);
      return;
    }
    kept.reset();
    if (auto picture = Renderer::renderView(above)) composed->drawImage(*picture, frame);
  }

  std::shared_ptr<pf::gfx::Image> compose() { return composeFrame() ? composed->snapshot() : nullptr; }

  // Whether the picture on screen may differ from what the tree draws now.
  // Layout runs first: what it moves counts as a change.
  bool mayHaveChanged(const std::vector<const Window*>& windows, std::uint64_t generation, double now) const {
    if (!shown || windows != shownFrom || generation != shownGeneration) return true;
    return now - shownAt >= kRedrawAnyway;
  }

  bool draw() {
    if (display_watch::lost()) return false;
    std::vector<const Window*> windows;
    for (const auto& w : shownWindows()) {
      w->layoutIfNeeded();
      windows.push_back(w.get());
    }
    const std::uint64_t generation = Layer::drawingGeneration();
    const double now = pf::core::monotonicNow();
    if (!mayHaveChanged(windows, generation, now)) return false;
    if (!composeFrame()) return false;
    const auto remember = [&] {
      shownGeneration = generation;
      shownFrom = std::move(windows);
      shownAt = now;
    };
    if (shown && shown->samePixels(*composed)) {
      remember();
      return false;
    }
    // The display can be lost inside any call that reaches it (the surface
    // is made anew after a resize, with a round trip to the X server):
    // after such a call nothing more goes to it.
    SDL_Surface* target = sdlVideo().SDL_GetWindowSurface(sdl);
    if (!target || display_watch::lost()) return false;
    SDL_Surface* source = sdlVideo().SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(composed->pixelData()), composed->width(), composed->height(), 32,
        composed->bytesPerRow(), SDL_PIXELFORMAT_ARGB8888);
    if (!source) return false;
    sdlVideo().SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    sdlVideo().SDL_UpperBlit(source, nullptr, target, nullptr);
    sdlVideo().SDL_FreeSurface(source);
    sdlVideo().SDL_UpdateWindowSurface(sdl);
    if (display_watch::lost()) return false;
    // What was shown before is the next frame's bitmap.
    std::swap(shown, composed);
    remember();
    return true;
  }
};

bool WindowHost::prepareProcess() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(::getuid());
  const std::string bus = folder + "/bus";
  struct stat st {};
  if (::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return false;  // the library finds it itself
  return ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1) == 0;
}

std::unique_ptr<WindowHost> WindowHost::open(std::shared_ptr<Window> window, const std::string& title,
                                             std::string* error, OpenFailure* failure) {
  if (failure) *failure = OpenFailure::kOther;
  if (!window) {
    if (error) *error = "no window";
    return nullptr;
  }
  if (!loadSdl(error)) return nullptr;
  if (display_watch::lost()) {
    if (error) *error = "the connection to the display was lost";
    return nullptr;
  }
  // The window surface is filled by the renderer in memory: no GL context
  // (and no GL library loaded) behind it.
  sdlVideo().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Left to itself, SDL goes on to a driver that shows nothing ("offscreen")
  // when the display named cannot be reached: only the drivers of the
  // displays named are tried, unless the environment chooses one.
  const std::string named = hostNamedDisplays();
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool onlyNamed = !(chosen && *chosen) && !named.empty();
  if (onlyNamed) sdlVideo().SDL_SetHint(SDL_HINT_VIDEODRIVER, hostDisplayDrivers().c_str());
  if (sdlVideo().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = onlyNamed ? "the display (" + named + ") cannot be reached" : sdlVideo().SDL_GetError();
    if (failure && onlyNamed) *failure = OpenFailure::kDisplayUnreachable;
    return nullptr;
  }
  // At the program's end, after every window is gone: SDL lets go of what
  // it holds for the process (its desktop connections among them).
  // Not after the display was lost: that would write to the lost connection.
  // A display that goes meanwhile is left where SDL meets it (DisplayWatch.h).
  pf::core::SharedInstances::add("SDL video", pf::core::SharedInstances::kPlatform, [] {
    display_watch::leaveOnLoss([](void*) { sdlVideo().SDL_Quit(); }, nullptr);
  });
  auto impl = std::make_unique<Impl>();
  impl->window = std::move(window);
  const int orientation = Application::sharedApplication().statusBarOrientation();
  impl->window->applyOrientation(orientation);
  const auto bounds = Application::screenBounds(orientation);
  impl->sdl = sdlVideo().SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height), SDL_WINDOW_SHOWN);
  if (!impl->sdl) {
    if (error) *error = sdlVideo().SDL_GetError();
    sdlVideo().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // A display that goes away (its X server ends) ends the run in order.
  display_watch::watch(impl->sdl);
  // Keys typed through a key bound for the moment are read by the map of
  // their moment, however long the program takes to handle them.
  impl->keymap = KeymapWatch::start(impl->sdl);
  impl->sdlWidth = static_cast<int>(bounds.size.width);
  impl->sdlHeight = static_cast<int>(bounds.size.height);
  impl->touched = impl->window;
  impl->touches = std::make_unique<TouchInjector>(impl->window);
  Impl* followed = impl.get();
  pf::core::NotificationCenter::defaultCenter().addObserver(
      followed, kApplicationDidChangeStatusBarOrientationNotification,
      [followed](const pf::core::Notification&) { followed->followOrientation(); });
  sdlVideo().SDL_StartTextInput();
  // The window system's own events come along, for the times of its input.
  sdlVideo().SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  // Whatever is still queued was meant for an earlier window. (A display
  // lost already is left alone: the host's loop ends at once.)
  if (!display_watch::lost()) {
    sdlVideo().SDL_PumpEvents();
    sdlVideo().SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WindowHost::~WindowHost() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(impl_.get()));
  impl_->keymap.reset();
  // A lost display's window is left as it is: nothing more goes to it. A
  // display that goes during these calls is left where SDL meets it (hiding
  // the window, SDL would wait for ever for the dead connection's answer).
  display_watch::leaveOnLoss(
      [](void* sdl) {
        sdlVideo().SDL_StopTextInput();
        sdlVideo().SDL_DestroyWindow(static_cast<SDL_Window*>(sdl));
      },
      impl_->sdl);
  // The video subsystem stays up for the process: shutting it down unloads
  // the driver's libraries, and a later window would load them again.
}

bool WindowHost::processEvents() {
  // Keys held for an editor that opened since the last events.
  ++impl_->turns;
  impl_->deliverHeldKeys();
  SDL_Event e;
  while (!impl_->closed && !display_watch::lost() && sdlVideo().SDL_PollEvent(&e)) impl_->handle(e);
  impl_->flushPressText();
  return !impl_->closed && !display_watch::lost();
}

bool WindowHost::drawIfChanged() { return impl_->draw(); }

void WindowHost::run() {
  auto loop = pf::core::RunLoop::current();
  double lastActivity = pf::core::monotonicNow();
  double lastLook = 0;
  std::size_t seen = impl_->handled;
  double lastDescribed = -kDescribeInterval;
  bool textsStale = true;  // drawn since the texts were last collected
  while (processEvents()) {
    loop->runFor(kFrame);
    const double now = pf::core::monotonicNow();
    if (impl_->handled != seen) {
      seen = impl_->handled;
      lastActivity = now;
    }
    if (now - lastActivity > kBusyTime && now - lastLook < kIdleInterval) continue;
    lastLook = now;
    const bool drew = drawIfChanged();
    if (drew) lastActivity = now;
    textsStale = textsStale || drew;
    if (impl_->inspector && now - lastDescribed >= kDescribeInterval) {
      impl_->inspector->update(impl_->shownWindows(), textsStale);
      textsStale = false;
      lastDescribed = now;
    }
    if (impl_->lookObserver) impl_->lookObserver();
  }
}

void WindowHost::rotate() { impl_->rotate(); }

bool WindowHost::closed() const { return impl_->closed; }

bool WindowHost::displayLost() const { return display_watch::lost(); }

void WindowHost::inspectInto(const std::string& path) { impl_->inspector = std::make_unique<Inspector>(path); }

void WindowHost::observeLooks(std::function<void()> observer) { impl_->lookObserver = std::move(observer); }

void WindowHost::requestClose() {
  // A lost display ends the loop by itself; its window is not asked again.
  if (display_watch::lost()) return;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = sdlVideo().SDL_GetWindowID(impl_->sdl);
  sdlVideo().SDL_PushEvent(&close);
}

std::shared_ptr<pf::gfx::Image> WindowHost::composedImage() const { return impl_->compose(); }

std::shared_ptr<pf::gfx::Image> WindowHost::surfaceImage() const {
  if (display_watch::lost()) return nullptr;
  SDL_Surface* target = sdlVideo().SDL_GetWindowSurface(impl_->sdl);
  if (!target) return nullptr;
  SDL_Surface* copy = sdlVideo().SDL_ConvertSurfaceFormat(target, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!copy) return nullptr;
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(copy->w) * copy->h);
  sdlVideo().SDL_LockSurface(copy);
  for (int y = 0; y < copy->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(copy->pixels) + y * copy->pitch);
    for (int x = 0; x < copy->w; ++x) pixels[static_cast<std::size_t>(y) * copy->w + x] = row[x] | 0xFF000000u;
  }
  sdlVideo().SDL_UnlockSurface(copy);
  const int w = copy->w, h = copy->h;
  sdlVideo().SDL_FreeSurface(copy);
  return pf::gfx::Image::create(w, h, std::move(pixels), false);
}

}  // namespace pf::ui

#include "DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <csetjmp>

#include "pf/core/SharedLibrary.h"

#if defined(SDL_VIDEO_DRIVER_X11)
// The display's own lock (LockDisplay), for the exit handler below. Last: the
// header defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max
#endif

namespace pf::ui::display_watch {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

std::atomic<bool> gLost{false};
// SDL keeps one connection for every window of its video driver.
std::atomic<Display*> gWatched{nullptr};
std::atomic<Display*> gQuiet{nullptr};
XIOErrorHandler gPreviousHandler = nullptr;
// Where a loss met inside leaveOnLoss's calls goes back to (on the thread
// that makes them), or nullptr.
thread_local std::jmp_buf* tEscape = nullptr;

// Called by Xlib when a connection fails. For the watched one it only takes
// note (Xlib's own handler would print its "fatal IO error" lines): the exit
// handler below then returns into the failing call. Another connection of
// the process keeps the handler it had.
int onIoError(Display* display) {
  if (display == gWatched.load()) {
    gLost = true;
    return 0;
  }
  if (display == gQuiet.load()) return 0;
  return gPreviousHandler ? gPreviousHandler(display) : 0;
}

// Called after the handler above in place of exit(1): the failing call
// returns, and Xlib sends and reads nothing more on the connection (its later
// calls return at once). Xlib lets go of the display's lock before the
// handlers, as exit(1) would follow, and the failing call still lets go of it
// on its way out: the lock is taken back here so that the call leaves it as
// it found it. (Without this, a mutex that nobody holds is unlocked, which
// the thread sanitizer reports in whatever call met the loss.)
//
// Inside leaveOnLoss the failing call is not returned into: SDL's own
// teardown meets the loss in a round trip and then waits in XIfEvent for an
// event that the dead connection never brings (Xlib returns at once from
// every read after this handler), a loop that never ends. Back in
// leaveOnLoss instead, with the display's lock left as Xlib left it (let go),
// which is how the failing call would have left it; nothing goes to the
// connection again.
void onIoErrorExit(Display* display, void*) {
  gLost = true;
  if (std::jmp_buf* escape = tEscape) {
    tEscape = nullptr;
    std::longjmp(*escape, 1);
  }
  if (display && display->lock_fns) display->lock_fns->lock_display(display);
}

#endif

}  // namespace

bool watch(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window) return false;
  // Both libraries are loaded already (SDL by the host, libX11 by SDL's X
  // driver): these only find them again.
  static pf::core::SharedLibrary sdl("libSDL2-2.0.so.0");
  static pf::core::SharedLibrary x11("libX11.so.6");
  decltype(&::SDL_GetWindowWMInfo) windowInfo = nullptr;
  if (!sdl.load() || !sdl.resolve(windowInfo, "SDL_GetWindowWMInfo")) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!windowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
  decltype(&::XSetIOErrorHandler) setHandler = nullptr;
  decltype(&::XSetIOErrorExitHandler) setExitHandler = nullptr;
  if (!x11.load() || !x11.resolve(setHandler, "XSetIOErrorHandler") ||
      !x11.resolve(setExitHandler, "XSetIOErrorExitHandler"))
    return false;
  Display* display = info.info.x11.display;
  if (gWatched.load() == display) return true;
  gWatched = display;
  setExitHandler(display, onIoErrorExit, nullptr);
  if (const XIOErrorHandler previous = setHandler(onIoError); previous != onIoError) gPreviousHandler = previous;
  return true;
#else
  (void)window;
  return false;
#endif
}

void quietLoss(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  gQuiet = static_cast<Display*>(display);
#else
  (void)display;
#endif
}

bool lost() {
#if defined(SDL_VIDEO_DRIVER_X11)
  return gLost.load();
#else
  return false;
#endif
}

bool leaveOnLoss(void (*calls)(void*), void* data) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (gLost.load()) return false;
  std::jmp_buf escape;
  // Nothing here that setjmp's return could leave inconsistent: `calls` and
  // `data` are not changed, and the frames jumped over (the calls' and
  // SDL's and Xlib's) are C or hold nothing that needs destroying.
  if (setjmp(escape) != 0) return false;
  tEscape = &escape;
  calls(data);
  tEscape = nullptr;
  return !gLost.load();
#else
  calls(data);
  return true;
#endif
}

}  // namespace pf::ui::display_watch

#include "KeymapWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "DisplayWatch.h"
#include "KeymapHistory.h"
#include "pf/core/SharedLibrary.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
// The display's own lock, for the loss handler below. Last: the header
// defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max
#endif

namespace pf::ui {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// libX11 is loaded already (by SDL's X driver): these find it again.
#define PF_X11_FUNCTIONS(X) \
  X(XOpenDisplay) \
  X(XCloseDisplay) \
  X(XDisplayString) \
  X(XConnectionNumber) \
  X(XkbQueryExtension) \
  X(XkbSelectEvents) \
  X(XPending) \
  X(XNextEvent) \
  X(XGetKeyboardMapping) \
  X(XFree) \
  X(XFlush) \
  X(XSetIOErrorExitHandler)

struct X11Functions {
#define PF_X11_POINTER(name) decltype(&::name) name = nullptr;
  PF_X11_FUNCTIONS(PF_X11_POINTER)
#undef PF_X11_POINTER
};

const X11Functions* loadX11() {
  static pf::core::SharedLibrary library("libX11.so.6");
  static const X11Functions* loaded = [] () -> const X11Functions* {
    static X11Functions functions;
    bool ok = library.load();
#define PF_X11_RESOLVE(name) ok = ok && library.resolve(functions.name, #name);
    PF_X11_FUNCTIONS(PF_X11_RESOLVE)
#undef PF_X11_RESOLVE
    return ok ? &functions : nullptr;
  }();
  return loaded;
}

}  // namespace

struct KeymapWatch::Impl {
  const X11Functions* x = nullptr;
  Display* display = nullptr;
  int xkbEvents = 0;  // the keyboard extension's first event code
  int stop[2] = {-1, -1};  // a pipe: written to end the thread
  std::atomic<bool> lost{false};
  KeymapHistory history;
  std::thread thread;

  // The connection failed (the X server ended): Xlib returns from the
  // failing call instead of ending the process, and the thread ends. The
  // display's lock is taken back as the failing call expects it.
  static void onLoss(Display* display, void* self) {
    static_cast<Impl*>(self)->lost = true;
    if (display && display->lock_fns) display->lock_fns->lock_display(display);
  }

  // The symbols of the keys a change touched, read at once.
  void read(const XkbMapNotifyEvent& change) {
    if (!(change.changed & XkbKeySymsMask) || change.num_key_syms <= 0) return;
    int perKey = 0;
    KeySym* syms = x->XGetKeyboardMapping(display, change.first_key_sym, change.num_key_syms, &perKey);
    if (lost || !syms) return;
    for (int i = 0; i < change.num_key_syms; ++i) {
      const KeySym plain = perKey > 0 ? syms[i * perKey] : 0;
      const KeySym shifted = perKey > 1 ? syms[i * perKey + 1] : 0;
      history.changed(static_cast<unsigned>(change.first_key_sym + i), static_cast<std::uint32_t>(change.time),
                      static_cast<std::uint32_t>(plain), static_cast<std::uint32_t>(shifted));
    }
    x->XFree(syms);
  }

  void run() {
    const int fd = x->XConnectionNumber(display);
    while (!lost) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {stop[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      while (!lost && x->XPending(display) > 0) {
        XEvent event;
        x->XNextEvent(display, &event);
        if (lost || event.type != xkbEvents) continue;
        const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
        if (xkb.any.xkb_type == XkbMapNotify) read(xkb.map);
      }
    }
  }
};

std::unique_ptr<KeymapWatch> KeymapWatch::start(SDL_Window* window) {
  if (!window || display_watch::lost()) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  static pf::core::SharedLibrary sdl("libSDL2-2.0.so.0");
  decltype(&::SDL_GetWindowWMInfo) windowInfo = nullptr;
  if (!sdl.load() || !sdl.resolve(windowInfo, "SDL_GetWindowWMInfo")) return nullptr;
  if (!windowInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->x = loadX11();
  if (!impl->x) return nullptr;
  impl->display = impl->x->XOpenDisplay(impl->x->XDisplayString(info.info.x11.display));
  if (!impl->display) return nullptr;
  // Its loss is only noted (the window's own connection tells the program).
  display_watch::quietLoss(impl->display);
  impl->x->XSetIOErrorExitHandler(impl->display, Impl::onLoss, impl.get());
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!impl->x->XkbQueryExtension(impl->display, &opcode, &impl->xkbEvents, &error, &major, &minor) ||
      !impl->x->XkbSelectEvents(impl->display, XkbUseCoreKbd, XkbMapNotifyMask, XkbMapNotifyMask) ||
      ::pipe(impl->stop) != 0) {
    impl->x->XCloseDisplay(impl->display);
    return nullptr;
  }
  impl->x->XFlush(impl->display);
  Impl* watched = impl.get();
  impl->thread = std::thread([watched] { watched->run(); });
  return std::unique_ptr<KeymapWatch>(new KeymapWatch(std::move(impl)));
}

KeymapWatch::~KeymapWatch() {
  const char end = 1;
  [[maybe_unused]] const auto written = ::write(impl_->stop[1], &end, 1);
  if (impl_->thread.joinable()) impl_->thread.join();
  ::close(impl_->stop[0]);
  ::close(impl_->stop[1]);
  // A lost connection is left as it is: nothing more goes to it.
  if (!impl_->lost) impl_->x->XCloseDisplay(impl_->display);
}

std::optional<std::string> KeymapWatch::textOfPress(const SDL_SysWMmsg* msg) const {
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& e = msg->msg.x11.event;
  if (e.type != KeyPress) return std::nullopt;
  return impl_->history.textAt(e.xkey.keycode, static_cast<std::uint32_t>(e.xkey.time),
                               (e.xkey.state & ShiftMask) != 0, (e.xkey.state & (ControlMask | Mod1Mask)) != 0);
}

#else

struct KeymapWatch::Impl {};
std::unique_ptr<KeymapWatch> KeymapWatch::start(SDL_Window*) { return nullptr; }
KeymapWatch::~KeymapWatch() = default;
std::optional<std::string> KeymapWatch::textOfPress(const SDL_SysWMmsg*) const { return std::nullopt; }

#endif

KeymapWatch::KeymapWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

}  // namespace pf::ui

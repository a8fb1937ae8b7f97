#pragma once
// Shows a pf::ui window on the desktop through SDL2: one SDL window of the
// pad's screen size in the current orientation. The view tree is drawn with
// the renderer whenever the drawn picture changes; mouse presses and drags
// reach the tree as touches, the wheel scrolls the scroll view under the
// pointer (ScrollView::scrollWheel), typed text goes into the
// focused text input while the simulated keyboard is shown, only one on
// screen and under no modal (Responder::typingResponder; Backspace
// deletes, Return ends a line), Ctrl+R rotates between portrait and
// landscape, the SDL window keeps the size of the interface's orientation,
// and closing the window ends the application (its will-terminate
// step runs first).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pf::gfx {
class Image;
}

namespace pf::ui {

class Window;

class WindowHost {
 public:
  // Why open() gave no window: the display the environment names (DISPLAY,
  // WAYLAND_DISPLAY) cannot be reached, or anything else.
  enum class OpenFailure { kDisplayUnreachable, kOther };
  // Opens the SDL window for `window`. SDL's video driver is the one
  // SDL_VIDEODRIVER names ("offscreen" included); without it, the driver of a
  // display the environment names (x11, wayland), never one that shows
  // nothing. Nothing, with `error` and `failure` set, when no video driver
  // works. The video subsystem stays up until the shared instances'
  // teardown (pf::core::SharedInstances) ends SDL, after the last host.
  static std::unique_ptr<WindowHost> open(std::shared_ptr<Window> window, const std::string& title,
                                          std::string* error, OpenFailure* failure = nullptr);
  // To be called at the start of a windowed run, before any thread starts
  // (it may change the environment). With no session bus named and none at
  // the user's standard place, the D-Bus library that SDL's video start uses
  // would start one itself: it forks this process and waits on the child,
  // which in a process with threads can hang for ever (the child may wait on
  // a lock another thread held at the fork). The address of the standard
  // place is set instead: nothing listens there, the connection fails at
  // once, and SDL goes on without the bus (as it does on any machine without
  // one). Returns whether it set the address.
  static bool prepareProcess();
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Handles every pending SDL event; false once the window was closed.
  bool processEvents();
  // Draws the tree when its picture differs from the one on screen; returns
  // whether it drew. The tree is drawn at all only when a layer changed
  // since the picture on screen was drawn (Layer::drawingGeneration), or
  // the windows shown changed, or two seconds went by (a view that changed
  // what it draws without asking for display catches up then).
  bool drawIfChanged();
  // Until the window is closed or the display lost: events, the main run
  // loop in slices of a frame, looks at the tree (every frame for a second
  // after input or a change on screen, otherwise four times a second).
  void run();
  // Portrait <-> landscape: asks the window's root controllers (a bare
  // window turns at once). The SDL window follows every orientation change.
  void rotate();
  bool closed() const;
  // Whether the connection to the display was lost (its X server ended).
  // Where libX11 allows it (1.7.1 on), that no longer ends the process from
  // inside Xlib: run() returns, and from then on nothing goes to the display
  // (no drawing, no events, the window and SDL's video are not taken down),
  // and no window opens again in this process.
  bool displayLost() const;
  // Queues the event the desktop sends when the user closes the window; the
  // next processEvents() handles it like the user's close.
  void requestClose();

  // From now on, a description of what the window shows (pf/ui/Inspector.h)
  // is kept in the file at `path`: run() rewrites it after each look at the
  // tree that finds the description changed. Without a call nothing is
  // described.
  void inspectInto(const std::string& path);
  // From now on `observer` is called after each look run() takes at the tree
  // (the picture drawn when it changed): the window then shows the tree as
  // it is. Empty: no more calls.
  void observeLooks(std::function<void()> observer);

  // What the SDL window surface shows now (opaque 0xFFRRGGBB pixels).
  std::shared_ptr<pf::gfx::Image> surfaceImage() const;
  // The picture the host draws for the tree now: the window, the keyboard on
  // top while it is shown, over black.
  std::shared_ptr<pf::gfx::Image> composedImage() const;

 private:
  struct Impl;
  explicit WindowHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::ui

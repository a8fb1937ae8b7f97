/*
 * Puts mouse events on the installed clock and reads the pointer's stamp and state from the X11
 * events inside SDL's messages. A stamp waits in InputTimes until take uses it up.
 */
#include "InputTimes.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace pf::ui {

double InputTimes::take(double now, bool strokeStarts) {
  if (!pending_) return now;
  const double at = *pending_ / 1000.0;
  // A stamp serves one event, so a later event without its own falls back to `now`.
  pending_.reset();
  // The server's clock wrapped (after 49 days) or the server restarted:
  // the delay is measured again.
  if (last_ && at < *last_ - 60) delay_.reset();
  last_ = at;
  // A press stamped 5000 ms and handled at 105.2 gives a delay of 100.2; a move stamped 5050 ms
  // then becomes 105.25, however late it is handled.
  if (strokeStarts && (!delay_ || now - at < *delay_)) delay_ = now - at;
  return delay_ ? at + *delay_ : now;
}

std::optional<std::uint32_t> windowSystemStamp(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (msg && msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = msg->msg.x11.event;
    if (x.type == ButtonPress || x.type == ButtonRelease) return static_cast<std::uint32_t>(x.xbutton.time);
    if (x.type == MotionNotify) return static_cast<std::uint32_t>(x.xmotion.time);
    // SDL turns a pointer entering or leaving into a motion too.
    if (x.type == EnterNotify || x.type == LeaveNotify) return static_cast<std::uint32_t>(x.xcrossing.time);
  }
#else
  (void)msg;
#endif
  return std::nullopt;
}

std::optional<WindowSystemPointer> windowSystemPointer(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (msg && msg->subsystem == SDL_SYSWM_X11) {
    const XEvent& x = msg->msg.x11.event;
    // X reports the button state from just before a press, so held is set here directly.
    if (x.type == ButtonPress && x.xbutton.button == Button1) return WindowSystemPointer{x.xbutton.x, x.xbutton.y, true, true};
    if (x.type == MotionNotify)
      return WindowSystemPointer{x.xmotion.x, x.xmotion.y, false, (x.xmotion.state & Button1Mask) != 0};
    if (x.type == EnterNotify || x.type == LeaveNotify)
      return WindowSystemPointer{x.xcrossing.x, x.xcrossing.y, false, (x.xcrossing.state & Button1Mask) != 0};
  }
#else
  (void)msg;
#endif
  return std::nullopt;
}

}  // namespace pf::ui

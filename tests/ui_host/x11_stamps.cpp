/*
 * Fills in a bare X11 event by hand, wraps it in SDL's system-message event and queues it, so the
 * caller chooses the server time.
 */
#include "x11_stamps.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace x11_stamps {

bool push(Kind kind, std::uint32_t milliseconds, int px, int py) {
  SDL_SysWMmsg msg{};
  SDL_VERSION(&msg.version);
  msg.subsystem = SDL_SYSWM_X11;
  XEvent& x = msg.msg.x11.event;
  switch (kind) {
    case Kind::Press:
    case Kind::Release:
      x.type = kind == Kind::Press ? ButtonPress : ButtonRelease;
      x.xbutton.time = milliseconds;
      x.xbutton.button = Button1;
      x.xbutton.x = px;
      x.xbutton.y = py;
      break;
    case Kind::Motion:
    case Kind::Hover:
      x.type = MotionNotify;
      x.xmotion.time = milliseconds;
      x.xmotion.x = px;
      x.xmotion.y = py;
      // Apart from this held-button mask, a drag's motion and a hover are built alike.
      x.xmotion.state = kind == Kind::Motion ? Button1Mask : 0;
      break;
    case Kind::Enter:
      x.type = EnterNotify;
      x.xcrossing.time = milliseconds;
      x.xcrossing.x = px;
      x.xcrossing.y = py;
      break;
  }
  SDL_Event e{};
  e.type = SDL_SYSWMEVENT;
  e.syswm.msg = &msg;
  // A filtered event (0) and an error (negative) both come back as false.
  return SDL_PushEvent(&e) == 1;  // SDL keeps a copy of the message
}

}  // namespace x11_stamps

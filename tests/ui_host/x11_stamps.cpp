#include "x11_stamps.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace x11_stamps {

bool push(Kind kind, std::uint32_t milliseconds) {
  SDL_SysWMmsg msg{};
  SDL_VERSION(&msg.version);
  msg.subsystem = SDL_SYSWM_X11;
  XEvent& x = msg.msg.x11.event;
  switch (kind) {
    case Kind::Press:
      x.type = ButtonPress;
      x.xbutton.time = milliseconds;
      break;
    case Kind::Release:
      x.type = ButtonRelease;
      x.xbutton.time = milliseconds;
      break;
    case Kind::Motion:
      x.type = MotionNotify;
      x.xmotion.time = milliseconds;
      break;
  }
  SDL_Event e{};
  e.type = SDL_SYSWMEVENT;
  e.syswm.msg = &msg;
  return SDL_PushEvent(&e) == 1;  // SDL keeps a copy of the message
}

}  // namespace x11_stamps

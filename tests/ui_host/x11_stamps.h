#pragma once
// X input events as SDL passes them on (SDL_SYSWMEVENT), pushed into SDL's
// queue: Xlib's header is kept to its own file, as its macros (None, Always,
// Status) clash with common names.

#include <cstdint>

namespace x11_stamps {

// A press, a motion with the left button held (a drag's), a release, a
// motion with no button held and the pointer entering the window.
enum class Kind { Press, Motion, Release, Hover, Enter };

// Pushes an X event of that kind stamped with the server's milliseconds, at
// that spot of the window.
bool push(Kind kind, std::uint32_t milliseconds, int x = 0, int y = 0);

}  // namespace x11_stamps

#pragma once
// X input events as SDL passes them on (SDL_SYSWMEVENT), pushed into SDL's
// queue: Xlib's header is kept to its own file, as its macros (None, Always,
// Status) clash with common names.

#include <cstdint>

namespace x11_stamps {

enum class Kind { Press, Motion, Release };

// Pushes an X event of that kind stamped with the server's milliseconds.
bool push(Kind kind, std::uint32_t milliseconds);

}  // namespace x11_stamps

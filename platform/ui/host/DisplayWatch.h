#pragma once
// The X connection under the SDL window, watched for its loss. Xlib treats a
// connection that fails (the X server ended, the link dropped) as fatal: it
// calls the I/O error handler and then ends the process with exit(1), so the
// program would leave without saving its caches or joining its threads.
// Where libX11 lets a program leave the failing call instead
// (XSetIOErrorExitHandler, libX11 1.7.1 on), the watch marks the display lost
// and returns (with the display's lock held again, as the failing call expects
// it); Xlib does nothing more on that connection afterwards, and the host
// makes no further call into SDL's video (nor through it into Xlib), so that
// the run can end in order.
// Main thread only (the thread that drives SDL's video).

struct SDL_Window;

namespace pf::ui::display_watch {

// Watches the X connection of `window` (SDL's video driver for X; other
// drivers have none). False when there is nothing to watch or libX11 cannot
// be told to return (then a lost connection still ends the process).
bool watch(SDL_Window* window);

// Whether the watched connection was lost. Once lost it stays lost for the
// process: SDL's video is not used again, SDL_Quit included.
bool lost();

// Another connection of the process (the keyboard map's watch) whose loss is
// only noted by its own exit handler: no message, and the process goes on.
void quietLoss(void* display);

// Runs `calls(data)`, the end's calls into SDL's video, unless the connection
// is lost already. A loss met inside them returns here at once instead of
// into the failing call (SDL would wait there for ever on the dead
// connection); the calls are then left unfinished and the connection is not
// used again. `calls` must own nothing that needs destroying (plain calls
// into SDL). True when the calls ran to their end on a live connection.
bool leaveOnLoss(void (*calls)(void*), void* data);

}  // namespace pf::ui::display_watch

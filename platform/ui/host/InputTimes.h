#pragma once
// When the finger did it. The window system stamps each input event with the
// milliseconds of its own clock as it happens; SDL stamps them only when the
// program fetches them, so a program busy for a moment would see a quick
// stroke's moves arrive together, or spread out, and measure its speed
// wrong. The host keeps the window system's stamps and turns them into times
// of the installed clock.

#include <cstdint>
#include <optional>

struct SDL_SysWMmsg;

namespace pf::ui {

// A stamp becomes a time of the installed clock through the least delay seen
// so far between stamping and handling, taken at the start of a stroke so
// that the times within one stroke keep their own spacing.
class InputTimes {
 public:
  // The stamp of the window-system event behind the next mouse event.
  void stamped(std::uint32_t milliseconds) { pending_ = milliseconds; }

  // The time for a mouse event handled `now` (the installed clock's seconds);
  // `strokeStarts` for a press that puts a finger down. Without a stamp (a
  // window system that passes none on), the time is `now`.
  double take(double now, bool strokeStarts);

 private:
  std::optional<std::uint32_t> pending_;
  std::optional<double> last_;   // the last stamp taken, in seconds
  std::optional<double> delay_;  // handling time minus stamp, the least seen
};

// What a window-system pointer event SDL passes on says of the pointer:
// where it is in the window, whether it is a press of the left button, and
// whether the left button is held (for a motion, an entry or an exit: held
// now; a press: true). SDL's own record of the button can be wrong: a
// release the window never got (made after the pointer's capture ended)
// leaves it held, and SDL then drops the next press as no change.
struct WindowSystemPointer {
  int x = 0;
  int y = 0;
  bool leftPress = false;
  bool leftHeld = false;
};
std::optional<WindowSystemPointer> windowSystemPointer(const SDL_SysWMmsg* msg);

// The stamp of a window-system event SDL passes on (SDL_SYSWMEVENT), when it
// is a press, release, motion, entry or exit of the pointer.
std::optional<std::uint32_t> windowSystemStamp(const SDL_SysWMmsg* msg);

}  // namespace pf::ui

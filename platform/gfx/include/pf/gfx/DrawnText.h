#pragma once
// What text a drawing put on the screen: an observer told of every line of
// text drawn on the calling thread while it is set (plain text, frames and
// labels alike), with the line's characters and its box in the pixels of the
// context drawn into. An inspection of what a screen shows sets one around a
// drawing; without one nothing is recorded and nothing is spent.

#include <functional>
#include <string_view>

#include "pf/gfx/Geometry.h"

namespace pf::gfx {

using DrawnTextObserver = std::function<void(std::string_view line, const Rect& box)>;

// Sets the calling thread's observer (an empty one stops the telling);
// returns the one it replaces.
DrawnTextObserver setDrawnTextObserver(DrawnTextObserver observer);

}  // namespace pf::gfx

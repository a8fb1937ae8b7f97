#pragma once
// An arc drawn as two quadratic curves (the landing path of the map's paper
// aircraft), added to a path whose current point is the arc's start.

#include "pf/gfx/Geometry.h"

namespace pf::ui {
class AnimationPath;
}

// Clockwise from `startAngle` to `endAngle` (radians) around the centre: a
// curve to the middle angle and one to the end, their control points on the
// tangents. Counter-clockwise adds nothing.
void addSemiCircleWithCenter(pf::ui::AnimationPath& path, pf::gfx::Point center, double radius, double startAngle,
                             double endAngle, bool clockwise);

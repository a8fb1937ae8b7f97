// Cubic Bezier timing curves.
#include "pf/ui/MediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace pf::ui {

// Maps a fraction of time to a fraction of progress along a cubic Bezier curve that runs from (0,
// 0) to (1, 1). Names resolve to preset control points, and evaluate() finds the curve parameter
// whose x equals the time, then reads y there.
std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithName(std::string_view name) {
  if (name == kTimingFunctionEaseIn) return functionWithControlPoints(0.42, 0, 1, 1);
  if (name == kTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58, 1);
  if (name == kTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42, 0, 0.58, 1);
  if (name == kTimingFunctionDefault) return functionWithControlPoints(0.25, 0.1, 0.25, 1);
  // Unknown names end here too: these points make x(s) equal y(s), a straight line.
  return functionWithControlPoints(0, 0, 1, 1);
}

std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithControlPoints(double c1x, double c1y,
                                                                                     double c2x, double c2y) {
  return std::make_shared<MediaTimingFunction>(c1x, c1y, c2x, c2y);
}

// Only x is clamped, as the search in evaluate() needs; y may leave [0, 1], so a curve can
// overshoot.
MediaTimingFunction::MediaTimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(std::clamp(c1x, 0.0, 1.0)), c1y_(c1y), c2x_(std::clamp(c2x, 0.0, 1.0)), c2y_(c2y) {}

namespace {
// One coordinate of the curve: the start point is 0 and drops out, the end point is 1. With p1 =
// 0, p2 = 1 and s = 0.5 this gives 0.375 + 0.125 = 0.5.
double bezier(double p1, double p2, double s) {
  double u = 1 - s;
  return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
}  // namespace

double MediaTimingFunction::evaluate(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // x(s) is monotonic for control x values in [0, 1]: bisection finds s.
  double lo = 0, hi = 1, s = t;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    double x = bezier(c1x_, c2x_, s);
    if (std::fabs(x - t) < 1e-9) break;
    if (x < t)
      lo = s;
    else
      hi = s;
  }
  return bezier(c1y_, c2y_, s);
}

}  // namespace pf::ui

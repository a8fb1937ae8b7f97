#pragma once
// Timing curves: a cubic Bezier from (0, 0) to (1, 1) through two control points.

#include <memory>
#include <string_view>

#include "pf/core/Object.h"

namespace pf::ui {

inline constexpr const char* kTimingFunctionLinear = "linear";
inline constexpr const char* kTimingFunctionEaseIn = "easeIn";
inline constexpr const char* kTimingFunctionEaseOut = "easeOut";
inline constexpr const char* kTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr const char* kTimingFunctionDefault = "default";

class MediaTimingFunction : public pf::core::Object {
 public:
  // A named curve; an unknown name gives the linear curve.
  static std::shared_ptr<MediaTimingFunction> functionWithName(std::string_view name);
  static std::shared_ptr<MediaTimingFunction> functionWithControlPoints(double c1x, double c1y, double c2x,
                                                                         double c2y);
  MediaTimingFunction(double c1x, double c1y, double c2x, double c2y);

  // The curve's output for an input time fraction from 0 to 1.
  double evaluate(double t) const;

 private:
  double c1x_, c1y_, c2x_, c2y_;
};

}  // namespace pf::ui

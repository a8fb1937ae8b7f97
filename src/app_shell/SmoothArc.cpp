#include "app_shell/SmoothArc.h"

#include <cmath>

#include "pf/ui/LayerAnimation.h"

void addSemiCircleWithCenter(pf::ui::AnimationPath& path, pf::gfx::Point center, double radius, double startAngle,
                             double endAngle, bool clockwise) {
  if (!clockwise) return;
  const double middle = startAngle + std::fabs(endAngle - startAngle) / 2;
  const double quarter = (middle - startAngle) / 2;
  const double k = radius / std::cos(quarter);
  auto on = [&](double r, double angle) {
    return pf::gfx::Point{center.x + r * std::cos(angle), center.y + r * std::sin(angle)};
  };
  path.quadCurveTo(on(k, startAngle + quarter), on(radius, middle));
  path.quadCurveTo(on(k, middle + quarter), on(radius, endAngle));
}

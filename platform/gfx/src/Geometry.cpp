/*
 * Rectangle and affine transform arithmetic in doubles. Rectangles may carry negative sizes, so
 * operations work from the standardized form or from the edge accessors built on it. A null
 * rectangle, marked by an origin at positive infinity, stands for no area at all: a union ignores
 * it and an intersection with it is null. Transforms treat points as row vectors, so concat
 * applies the left operand first.
 */
#include "pf/gfx/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pf::gfx {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

Rect Rect::null() { return Rect(kInf, kInf, 0, 0); }

// Moves the origin to the smallest corner without changing the area covered: x 10 with width -4
// becomes x 6 with width 4. Null is returned as it is.
Rect Rect::standardized() const {
  if (isNull()) return *this;
  Rect r = *this;
  if (r.size.width < 0) {
    r.origin.x += r.size.width;
    r.size.width = -r.size.width;
  }
  if (r.size.height < 0) {
    r.origin.y += r.size.height;
    r.size.height = -r.size.height;
  }
  return r;
}

double Rect::minX() const { return standardized().origin.x; }
double Rect::minY() const { return standardized().origin.y; }
double Rect::maxX() const { return minX() + width(); }
double Rect::maxY() const { return minY() + height(); }
double Rect::midX() const { return minX() + width() / 2; }
double Rect::midY() const { return minY() + height() / 2; }
double Rect::width() const { return std::fabs(size.width); }
double Rect::height() const { return std::fabs(size.height); }

bool Rect::isNull() const { return std::isinf(origin.x) && origin.x > 0 && std::isinf(origin.y) && origin.y > 0; }
// A negative size is not empty, since it still covers area once standardized.
bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }
// Looks at the size alone, so the null rectangle, with infinite origin but zero size, is not
// infinite.
bool Rect::isInfinite() const { return std::isinf(size.width) || std::isinf(size.height); }

// Rounds the edges outward, not the size: x 1.2 with width 2.5 ends at 3.7, so the result runs
// from 1 to 4.
Rect Rect::integral() const {
  if (isNull()) return *this;
  Rect s = standardized();
  double x0 = std::floor(s.origin.x), y0 = std::floor(s.origin.y);
  double x1 = std::ceil(s.origin.x + s.size.width), y1 = std::ceil(s.origin.y + s.size.height);
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Each amount is taken from both sides, and negative amounts grow the rectangle. A width of 10
// inset by 5 leaves an empty rectangle that keeps its position; inset by 6 it becomes null.
Rect Rect::insetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect s = standardized();
  s.origin.x += dx;
  s.origin.y += dy;
  s.size.width -= 2 * dx;
  s.size.height -= 2 * dy;
  if (s.size.width < 0 || s.size.height < 0) return null();
  return s;
}

Rect Rect::offsetBy(double dx, double dy) const {
  if (isNull()) return *this;
  Rect s = standardized();
  s.origin.x += dx;
  s.origin.y += dy;
  return s;
}

// Only null is ignored; an empty rectangle with a real origin still stretches the union to its
// position.
Rect Rect::unionWith(const Rect& other) const {
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  double x0 = std::min(minX(), other.minX()), y0 = std::min(minY(), other.minY());
  double x1 = std::max(maxX(), other.maxX()), y1 = std::max(maxY(), other.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect Rect::intersection(const Rect& other) const {
  if (isNull() || other.isNull()) return null();
  double x0 = std::max(minX(), other.minX()), y0 = std::max(minY(), other.minY());
  double x1 = std::min(maxX(), other.maxX()), y1 = std::min(maxY(), other.maxY());
  // Rectangles that merely touch pass this test: spans 0 to 10 and 10 to 20 give a zero width at
  // 10. intersects then reports false because that result is empty.
  if (x1 < x0 || y1 < y0) return null();
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

// The far edges are excluded, so a point on the border shared by two adjoining rectangles belongs
// to just one of them.
bool Rect::contains(Point p) const {
  if (isEmpty()) return false;
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

// Here the far edges are included, so a rectangle contains itself, and an empty one lying on its
// edge.
bool Rect::contains(const Rect& other) const {
  if (isNull() || other.isNull()) return false;
  return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
         other.maxY() <= maxY();
}

Rect insetRect(const Rect& r, const EdgeInsets& in) {
  Rect s = r.standardized();
  return Rect(s.origin.x + in.left, s.origin.y + in.top, s.size.width - in.left - in.right,
              s.size.height - in.top - in.bottom);
}

AffineTransform AffineTransform::translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
AffineTransform AffineTransform::scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
AffineTransform AffineTransform::rotation(double r) {
  double c = std::cos(r), s = std::sin(r);
  return {c, s, -s, c, 0, 0};
}

bool AffineTransform::isIdentity() const { return *this == AffineTransform{}; }

// The result applies this transform first and then t, so this translation is itself carried
// through t's matrix.
AffineTransform AffineTransform::concat(const AffineTransform& t) const {
  return {a * t.a + b * t.c,       a * t.b + b * t.d,       c * t.a + d * t.c,
          c * t.b + d * t.d,       tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

// The new step goes before the existing transform, in its input coordinates: scale(2,
// 2).translated(5, 0) sends the origin to (10, 0), not (5, 0). The next two work the same way.
AffineTransform AffineTransform::translated(double x, double y) const { return translation(x, y).concat(*this); }
AffineTransform AffineTransform::scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
AffineTransform AffineTransform::rotated(double r) const { return rotation(r).concat(*this); }

AffineTransform AffineTransform::inverted() const {
  double det = a * d - b * c;
  // A transform that cannot be inverted comes back unchanged, so callers that need to know must
  // test the determinant themselves.
  if (det == 0 || !std::isfinite(det)) return *this;
  AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
  // Uses the inverted matrix computed just above: a scale of 2 with tx 10 inverts to a scale of
  // 0.5 with tx -5.
  r.tx = -(tx * r.a + ty * r.c);
  r.ty = -(tx * r.b + ty * r.d);
  return r;
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
// A size has no position, so the translation is left out; a flip can make the result negative.
Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

// Gives the upright bounding box of the four moved corners, so after a rotation it can be larger
// than the shape, and applying the inverse need not restore the original. Null returns early
// because infinity times a zero coefficient would give NaN.
Rect AffineTransform::apply(const Rect& r) const {
  if (r.isNull()) return r;
  Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace pf::gfx

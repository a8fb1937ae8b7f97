#pragma once
// Points, sizes, rectangles, edge insets and affine transforms in points.
// The origin is the top-left corner and y grows downwards. Rectangles follow
// the platform's rules: a rectangle with a negative size is read as its
// standardised form, the null rectangle (an infinite origin) is what an empty
// intersection gives and what a union ignores, and a point on the maximum edge
// is outside.

namespace pf::gfx {

// Point and Size take (x, y) and (width, height) in parentheses as well as in
// braces: every compiler the project builds with accepts both.
struct Point {
  constexpr Point() = default;
  constexpr Point(double x, double y) : x(x), y(y) {}
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  constexpr Size() = default;
  constexpr Size(double width, double height) : width(width), height(height) {}
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
  Rect(Point o, Size s) : origin(o), size(s) {}

  static Rect null();  // the rectangle of no area at an infinite origin
  static Rect zero() { return {}; }

  double minX() const;
  double midX() const;
  double maxX() const;
  double minY() const;
  double midY() const;
  double maxY() const;
  double width() const;   // absolute width
  double height() const;  // absolute height

  bool isNull() const;
  bool isEmpty() const;  // null, or no width or no height
  bool isInfinite() const;

  Rect standardized() const;
  // Smallest rectangle with whole-number edges that holds this one.
  Rect integral() const;
  // Moved in by dx on the left and the right and dy at the top and the bottom;
  // null when nothing is left.
  Rect insetBy(double dx, double dy) const;
  Rect offsetBy(double dx, double dy) const;
  Rect unionWith(const Rect& other) const;
  Rect intersection(const Rect& other) const;  // null when they do not meet
  bool intersects(const Rect& other) const;
  bool contains(Point p) const;
  bool contains(const Rect& other) const;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The rectangle with the insets taken off its edges (negative insets grow it).
Rect insetRect(const Rect& r, const EdgeInsets& insets);

// x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double tx, double ty);
  static AffineTransform scale(double sx, double sy);
  static AffineTransform rotation(double radians);  // clockwise on screen for positive angles

  bool isIdentity() const;
  // This transform followed by `then`.
  AffineTransform concat(const AffineTransform& then) const;
  // The transform that first translates, scales or rotates and then applies this one.
  AffineTransform translated(double tx, double ty) const;
  AffineTransform scaled(double sx, double sy) const;
  AffineTransform rotated(double radians) const;
  // The inverse; this transform unchanged when it cannot be inverted.
  AffineTransform inverted() const;

  Point apply(Point p) const;
  Size apply(Size s) const;  // without the translation
  Rect apply(const Rect& r) const;  // the bounding box of the transformed corners

  friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace pf::gfx

// Geometry with the platform's conventions, and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
namespace {

// Pins the edge cases of the rectangle, transform and colour types through small literal values.
// The rectangle test works out unions, intersections and insets by hand, including null and
// negative sizes. The transform test fixes the order in which operations compose, then reuses one
// matrix for the inverse and a quarter turn for points and boxes. The colour test goes from
// components to a packed pixel and back. The tests share no state.
TEST(GeometryTest, RectangleOperations) {
  const Rect a(0, 0, 10, 10), b(5, 5, 10, 10), far(20, 20, 5, 5);
  EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
  EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
  EXPECT_TRUE(a.intersection(far).isNull());
  EXPECT_EQ(Rect::null().unionWith(b), b);  // null is ignored by a union
  EXPECT_TRUE(Rect::null().isEmpty());
  EXPECT_FALSE(a.intersects(far));
  EXPECT_TRUE(a.intersects(b));
  // A point on the maximum edge is outside.
  EXPECT_TRUE(a.contains(Point{0, 0}));
  EXPECT_FALSE(a.contains(Point{10, 5}));
  // This rectangle ends exactly at 10, 10, so containing a rectangle allows touching the maximum
  // edges although containing a point does not.
  EXPECT_TRUE(a.contains(Rect(2, 2, 8, 8)));
  EXPECT_FALSE(a.contains(b));
  // Negative sizes are read standardised.
  EXPECT_EQ(Rect(10, 10, -4, -6).standardized(), Rect(6, 4, 4, 6));
  EXPECT_DOUBLE_EQ(Rect(10, 10, -4, -6).minY(), 4);
  // Edges round outwards: x runs 0.4 to 2.6 and becomes 0 to 3, y runs 1.6 to 4.9 and becomes 1 to
  // 5.
  EXPECT_EQ(Rect(0.4, 1.6, 2.2, 3.3).integral(), Rect(0, 1, 3, 4));
  EXPECT_EQ(a.insetBy(2, 3), Rect(2, 3, 6, 4));
  // Taking 6 from both sides would leave a width of -2, which gives null instead of a flipped
  // rectangle.
  EXPECT_TRUE(a.insetBy(6, 0).isNull());
  EXPECT_EQ(a.offsetBy(-1, 2), Rect(-1, 2, 10, 10));
  EXPECT_EQ(insetRect(a, EdgeInsets{1, 2, 3, 4}), Rect(2, 1, 4, 6));
  EXPECT_TRUE(Rect(3, 3, 0, 5).isEmpty());
}

TEST(GeometryTest, AffineTransforms) {
  auto t = AffineTransform::translation(10, 20).concat(AffineTransform::scale(2, 3));
  EXPECT_EQ(t.apply(Point{1, 1}), (Point{22, 63}));  // translate first, then scale
  auto u = AffineTransform::identity().translated(10, 20).scaled(2, 3);
  EXPECT_EQ(u.apply(Point{1, 1}), (Point{12, 23}));  // scale first, then translate
  auto r = AffineTransform::rotation(M_PI / 2);
  Point p = r.apply(Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);  // clockwise on screen: +x turns to +y (down)
  auto inv = t.inverted();
  Point back = inv.apply(t.apply(Point{3, -7}));
  EXPECT_NEAR(back.x, 3, 1e-12);
  EXPECT_NEAR(back.y, -7, 1e-12);
  // A scale by zero has no inverse; the transform comes back unchanged.
  EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::scale(0, 1));
  // The turn maps (x, y) to (-y, x), so the box spans x from -1 to 0 and y from 0 to 2.
  Rect box = r.apply(Rect(0, 0, 2, 1));
  EXPECT_NEAR(box.minX(), -1, 1e-12);
  EXPECT_NEAR(box.minY(), 0, 1e-12);
  EXPECT_NEAR(box.width(), 1, 1e-12);
  EXPECT_NEAR(box.height(), 2, 1e-12);
  EXPECT_TRUE(AffineTransform::identity().isIdentity());
}

TEST(ColorTest, ComponentsNamedColoursAndPixels) {
  EXPECT_EQ(Color::rgb255(255, 0, 51), Color::rgba(1, 0, 0.2));
  EXPECT_EQ(Color::rgba(2, -1, 0.5, 3), Color::rgba(1, 0, 0.5, 1));
  EXPECT_DOUBLE_EQ(Color::darkGray().r, 1.0 / 3);
  EXPECT_EQ(Color::clear().a, 0);
  // Alpha 127.5 rounds to 0x80, and green is 0.5 * 0.5 * 255 = 63.75, stored as 0x40.
  EXPECT_EQ(Color::rgba(1, 0.5, 0, 0.5).premultipliedARGB(), 0x80804000u);
  Color back = Color::fromPremultipliedARGB(0x80804000u);
  EXPECT_NEAR(back.r, 1, 0.01);
  EXPECT_NEAR(back.g, 0.5, 0.01);
  EXPECT_NEAR(back.a, 0.5, 0.01);
}

}  // namespace
}  // namespace pf::gfx

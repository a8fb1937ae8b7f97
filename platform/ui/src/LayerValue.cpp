// Key paths of layer properties and arithmetic on animatable values.
#include "pf/ui/LayerValue.h"

#include <cmath>
#include <functional>
#include <string>

namespace pf::ui {

using pf::gfx::AffineTransform;
using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Maps key-path strings to fields of LayerProperties and does arithmetic on the typed values they
// hold. Each path is one table row with a getter and a setter, and reading, writing and the
// animatable test all look it up through find. Arithmetic picks its formula by the type a value
// holds, and two operands must hold the same type, or the result is empty (zero for a distance).
// Transforms are split into translation, rotation and scale for blending, scaling and
// single-component writes, then rebuilt. The frame of a layer is derived here as well, from
// bounds, anchor, transform and position.
Rect LayerProperties::frame() const {
  // The rectangle is laid out with the anchor at the origin, so the transform turns and scales
  // about the anchor. The origin of the bounds plays no part. Bounds of 100 by 50, anchor (0.5,
  // 0.5) and position (200, 100) give a local origin of (-50, -25) and, untransformed, a frame at
  // (150, 75).
  Rect local(-anchorPoint.x * bounds.size.width, -anchorPoint.y * bounds.size.height, bounds.size.width,
             bounds.size.height);
  AffineTransform t = transform;
  Rect r = t.isIdentity() ? local : t.apply(local);
  return r.offsetBy(position.x, position.y);
}

namespace {

// A transform split into translation, rotation and scale (with a shear
// left out, which the view transforms of this toolkit never carry).
struct Decomposed {
  double tx, ty, rotation, sx, sy;
};

// The first matrix row (a, b) gives the x scale as its length and the rotation as its angle, in
// radians from -pi to pi. The x scale is therefore never negative.
Decomposed decompose(const AffineTransform& t) {
  Decomposed d{};
  d.tx = t.tx;
  d.ty = t.ty;
  d.sx = std::hypot(t.a, t.b);
  d.rotation = std::atan2(t.b, t.a);
  double det = t.a * t.d - t.b * t.c;
  // Dividing the determinant by the x scale keeps its sign, so a mirror shows as a negative y
  // scale. A flip in x (a = -1, d = 1) becomes rotation pi with scales 1 and -1, which compose
  // turns back into the same matrix. When the first row is zero, the length of the second row is
  // used instead.
  d.sy = d.sx != 0 ? det / d.sx : std::hypot(t.c, t.d);
  return d;
}

// The inverse of decompose for transforms without shear: the x scale goes into the first row and
// the y scale into the second, both turned by the rotation.
AffineTransform compose(const Decomposed& d) {
  double c = std::cos(d.rotation), s = std::sin(d.rotation);
  AffineTransform t;
  t.a = d.sx * c;
  t.b = d.sx * s;
  t.c = -d.sy * s;
  t.d = d.sy * c;
  t.tx = d.tx;
  t.ty = d.ty;
  return t;
}

const double* asNumber(const LayerValue& v) { return std::get_if<double>(&v); }

// A row of the key-path table. The setter returns false and changes nothing when the value holds
// another type than the property.
struct KeyPathEntry {
  const char* name;
  std::function<LayerValue(const LayerProperties&)> get;
  std::function<bool(LayerProperties&, const LayerValue&)> set;
};

// The type must match exactly, with no conversion: a Size is not accepted for a Point property,
// even though both hold two numbers.
template <class T>
bool assign(T& field, const LayerValue& v) {
  if (auto p = std::get_if<T>(&v)) {
    field = *p;
    return true;
  }
  return false;
}

bool assignNumber(double& field, const LayerValue& v) { return assign(field, v); }

// Changes one component of the transform and keeps the others, by splitting, editing and
// rebuilding the matrix. The type is checked first, so a value that is not a number leaves the
// transform as it was.
bool setDecomposed(LayerProperties& p, const LayerValue& v, const std::function<void(Decomposed&, double)>& fn) {
  auto n = asNumber(v);
  if (!n) return false;
  Decomposed d = decompose(p.transform);
  fn(d, *n);
  p.transform = compose(d);
  return true;
}

// Built once, on the first call, and kept for the life of the program, so pointers to its rows
// stay valid. Component paths such as position.x refer to the same storage as the whole property,
// so a later write to position replaces an earlier one to position.x. Translation components are
// assigned directly, since they are separate from the rotation and scale part of the matrix.
const std::vector<KeyPathEntry>& table() {
  static const std::vector<KeyPathEntry> entries = {
      {"bounds", [](const LayerProperties& p) { return LayerValue(p.bounds); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.bounds, v); }},
      {"bounds.origin", [](const LayerProperties& p) { return LayerValue(p.bounds.origin); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.bounds.origin, v); }},
      {"bounds.size", [](const LayerProperties& p) { return LayerValue(p.bounds.size); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.bounds.size, v); }},
      {"bounds.origin.x", [](const LayerProperties& p) { return LayerValue(p.bounds.origin.x); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.bounds.origin.x, v); }},
      {"bounds.origin.y", [](const LayerProperties& p) { return LayerValue(p.bounds.origin.y); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.bounds.origin.y, v); }},
      {"bounds.size.width", [](const LayerProperties& p) { return LayerValue(p.bounds.size.width); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.bounds.size.width, v); }},
      {"bounds.size.height", [](const LayerProperties& p) { return LayerValue(p.bounds.size.height); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.bounds.size.height, v); }},
      {"position", [](const LayerProperties& p) { return LayerValue(p.position); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.position, v); }},
      {"position.x", [](const LayerProperties& p) { return LayerValue(p.position.x); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.position.x, v); }},
      {"position.y", [](const LayerProperties& p) { return LayerValue(p.position.y); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.position.y, v); }},
      {"anchorPoint", [](const LayerProperties& p) { return LayerValue(p.anchorPoint); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.anchorPoint, v); }},
      {"zPosition", [](const LayerProperties& p) { return LayerValue(p.zPosition); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.zPosition, v); }},
      {"opacity", [](const LayerProperties& p) { return LayerValue(p.opacity); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.opacity, v); }},
      {"transform", [](const LayerProperties& p) { return LayerValue(p.transform); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.transform, v); }},
      {"transform.scale", [](const LayerProperties& p) { return LayerValue(decompose(p.transform).sx); },
       [](LayerProperties& p, const LayerValue& v) {
         // Writing sets both axes, while reading this path reports the x scale alone: scales 2 and
         // 3 read as 2, and writing 2 back makes both 2.
         return setDecomposed(p, v, [](Decomposed& d, double n) { d.sx = d.sy = n; });
       }},
      {"transform.scale.x", [](const LayerProperties& p) { return LayerValue(decompose(p.transform).sx); },
       [](LayerProperties& p, const LayerValue& v) {
         return setDecomposed(p, v, [](Decomposed& d, double n) { d.sx = n; });
       }},
      {"transform.scale.y", [](const LayerProperties& p) { return LayerValue(decompose(p.transform).sy); },
       [](LayerProperties& p, const LayerValue& v) {
         return setDecomposed(p, v, [](Decomposed& d, double n) { d.sy = n; });
       }},
      {"transform.rotation", [](const LayerProperties& p) { return LayerValue(decompose(p.transform).rotation); },
       [](LayerProperties& p, const LayerValue& v) {
         // Angles written outside the range -pi to pi are accepted, but they read back wrapped
         // into it, since only the matrix is stored.
         return setDecomposed(p, v, [](Decomposed& d, double n) { d.rotation = n; });
       }},
      {"transform.rotation.z", [](const LayerProperties& p) { return LayerValue(decompose(p.transform).rotation); },
       [](LayerProperties& p, const LayerValue& v) {
         // The same component as transform.rotation, because these transforms are flat and turn
         // only about the z axis.
         return setDecomposed(p, v, [](Decomposed& d, double n) { d.rotation = n; });
       }},
      {"transform.translation.x", [](const LayerProperties& p) { return LayerValue(p.transform.tx); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.transform.tx, v); }},
      {"transform.translation.y", [](const LayerProperties& p) { return LayerValue(p.transform.ty); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.transform.ty, v); }},
      {"backgroundColor",
       [](const LayerProperties& p) {
         // A layer without a background reads as clear rather than as empty. An empty value would
         // make basic and key-frame animations skip the property, so this lets a background fade
         // in from nothing.
         return p.backgroundColor ? LayerValue(*p.backgroundColor) : LayerValue(Color::clear());
       },
       [](LayerProperties& p, const LayerValue& v) {
         // The field is optional, so the plain assign helper does not fit; a write also gives a
         // background to a layer that had none.
         auto c = std::get_if<Color>(&v);
         if (!c) return false;
         p.backgroundColor = *c;
         return true;
       }},
      {"cornerRadius", [](const LayerProperties& p) { return LayerValue(p.cornerRadius); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.cornerRadius, v); }},
      {"borderWidth", [](const LayerProperties& p) { return LayerValue(p.borderWidth); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.borderWidth, v); }},
      {"borderColor", [](const LayerProperties& p) { return LayerValue(p.borderColor); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.borderColor, v); }},
      {"shadowColor", [](const LayerProperties& p) { return LayerValue(p.shadowColor); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.shadowColor, v); }},
      {"shadowOpacity", [](const LayerProperties& p) { return LayerValue(p.shadowOpacity); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.shadowOpacity, v); }},
      {"shadowOffset", [](const LayerProperties& p) { return LayerValue(p.shadowOffset); },
       [](LayerProperties& p, const LayerValue& v) { return assign(p.shadowOffset, v); }},
      {"shadowRadius", [](const LayerProperties& p) { return LayerValue(p.shadowRadius); },
       [](LayerProperties& p, const LayerValue& v) { return assignNumber(p.shadowRadius, v); }},
  };
  return entries;
}

// Compares whole names in table order and gives null for an unknown path, which callers turn into
// an empty value or false.
const KeyPathEntry* find(std::string_view keyPath) {
  for (auto& e : table())
    if (keyPath == e.name) return &e;
  return nullptr;
}

// The fraction is not clamped, so an easing result above 1 overshoots: from 0 to 10 at 1.1 gives
// 11.
double lerp(double a, double b, double f) { return a + (b - a) * f; }

}  // namespace

bool isAnimatableKeyPath(std::string_view keyPath) { return find(keyPath) != nullptr; }

// An unknown path gives an empty value, which the animations take as a sign to do nothing.
LayerValue readKeyPath(const LayerProperties& p, std::string_view keyPath) {
  auto e = find(keyPath);
  return e ? e->get(p) : LayerValue();
}

// False means an unknown path or a value of the wrong type; in both cases the properties are
// unchanged.
bool writeKeyPath(LayerProperties& p, std::string_view keyPath, const LayerValue& value) {
  auto e = find(keyPath);
  return e && e->set(p, value);
}

LayerValue interpolate(const LayerValue& from, const LayerValue& to, double f) {
  // Equal indexes guarantee that the std::get below finds the same type in the second value and
  // cannot throw.
  if (from.index() != to.index()) return {};
  return std::visit(
      [&](const auto& a) -> LayerValue {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(to);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, double>) {
          return lerp(a, b, f);
        } else if constexpr (std::is_same_v<T, Point>) {
          return Point{lerp(a.x, b.x, f), lerp(a.y, b.y, f)};
        } else if constexpr (std::is_same_v<T, Size>) {
          return Size{lerp(a.width, b.width, f), lerp(a.height, b.height, f)};
        } else if constexpr (std::is_same_v<T, Rect>) {
          return Rect(lerp(a.origin.x, b.origin.x, f), lerp(a.origin.y, b.origin.y, f),
                      lerp(a.size.width, b.size.width, f), lerp(a.size.height, b.size.height, f));
        } else if constexpr (std::is_same_v<T, Color>) {
          return Color::rgba(lerp(a.r, b.r, f), lerp(a.g, b.g, f), lerp(a.b, b.b, f), lerp(a.a, b.a, f));
        } else {
          // Blending matrix elements directly would shrink a turning layer: halfway between
          // rotations of 0 and 180 degrees, a and d would both be 0. Blending the parts keeps the
          // scale at 1 and gives 90 degrees.
          Decomposed da = decompose(a), db = decompose(b);
          // From 170 to -170 degrees the plain difference is -340; adding a full turn makes it 20,
          // so the midpoint is 180 rather than 0. As a result, two transforms a full turn apart do
          // not spin at all; a rotation key path blends plain numbers and does.
          double dr = db.rotation - da.rotation;
          // Turn the short way round.
          while (dr > M_PI) dr -= 2 * M_PI;
          while (dr < -M_PI) dr += 2 * M_PI;
          Decomposed d{lerp(da.tx, db.tx, f), lerp(da.ty, db.ty, f), da.rotation + dr * f, lerp(da.sx, db.sx, f),
                       lerp(da.sy, db.sy, f)};
          return compose(d);
        }
      },
      from);
}

namespace {
// Adds y to x or subtracts it, depending on a sign of 1 or -1, part by part for every type but
// transforms.
LayerValue combine(const LayerValue& x, const LayerValue& y, double sign) {
  if (x.index() != y.index()) return {};
  return std::visit(
      [&](const auto& a) -> LayerValue {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(y);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, double>) {
          return a + sign * b;
        } else if constexpr (std::is_same_v<T, Point>) {
          return Point{a.x + sign * b.x, a.y + sign * b.y};
        } else if constexpr (std::is_same_v<T, Size>) {
          return Size{a.width + sign * b.width, a.height + sign * b.height};
        } else if constexpr (std::is_same_v<T, Rect>) {
          return Rect(a.origin.x + sign * b.origin.x, a.origin.y + sign * b.origin.y,
                      a.size.width + sign * b.size.width, a.size.height + sign * b.size.height);
        } else if constexpr (std::is_same_v<T, Color>) {
          return Color::rgba(a.r + sign * b.r, a.g + sign * b.g, a.b + sign * b.b, a.a + sign * b.a);
        } else {
          // Transforms are combined by concatenation, so the operand order matters. The two forms
          // match: subtracting b from a and then adding the result to b gives a again, provided b
          // can be inverted. Cumulative steps and by-values rely on this.
          return sign > 0 ? b.concat(a) : a.concat(b.inverted());
        }
      },
      x);
}
}  // namespace

LayerValue addValues(const LayerValue& a, const LayerValue& b) { return combine(a, b, 1); }
LayerValue subtractValues(const LayerValue& a, const LayerValue& b) { return combine(a, b, -1); }

// Used to repeat a per-pass change k times for cumulative animations. An empty value stays empty.
LayerValue scaleValue(const LayerValue& v, double k) {
  return std::visit(
      [&](const auto& a) -> LayerValue {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, double>) {
          return a * k;
        } else if constexpr (std::is_same_v<T, Point>) {
          return Point{a.x * k, a.y * k};
        } else if constexpr (std::is_same_v<T, Size>) {
          return Size{a.width * k, a.height * k};
        } else if constexpr (std::is_same_v<T, Rect>) {
          return Rect(a.origin.x * k, a.origin.y * k, a.size.width * k, a.size.height * k);
        } else if constexpr (std::is_same_v<T, Color>) {
          return Color::rgba(a.r * k, a.g * k, a.b * k, a.a * k);
        } else if constexpr (std::is_same_v<T, AffineTransform>) {
          Decomposed d = decompose(a);
          // Translation and rotation grow in proportion, but repeated scaling multiplies, hence
          // the power: a step with scale 1.5 and a 30 degree turn, taken twice, gives 2.25 and 60
          // degrees. With k = 0 the result is the identity.
          return compose({d.tx * k, d.ty * k, d.rotation * k, std::pow(d.sx, k), std::pow(d.sy, k)});
        } else {
          return {};
        }
      },
      v);
}

// Measures how far apart two key-frame values are, for paced timing. Only the ratios between
// distances matter: positions 0, 10 and 40 give lengths 10 and 30, hence times {0, 0.25, 1}.
double valueDistance(const LayerValue& x, const LayerValue& y) {
  if (x.index() != y.index()) return 0;
  return std::visit(
      [&](const auto& a) -> double {
        using T = std::decay_t<decltype(a)>;
        const T& b = std::get<T>(y);
        if constexpr (std::is_same_v<T, double>) {
          return std::fabs(b - a);
        } else if constexpr (std::is_same_v<T, Point>) {
          return std::hypot(b.x - a.x, b.y - a.y);
        } else if constexpr (std::is_same_v<T, Size>) {
          return std::hypot(b.width - a.width, b.height - a.height);
        } else if constexpr (std::is_same_v<T, Rect>) {
          // Movement and growth both count: an origin shifted by (3, 4) and a width grown by 5
          // give 5 + 5 = 10.
          return std::hypot(b.origin.x - a.origin.x, b.origin.y - a.origin.y) +
                 std::hypot(b.size.width - a.size.width, b.size.height - a.size.height);
        } else if constexpr (std::is_same_v<T, Color>) {
          return std::fabs(b.r - a.r) + std::fabs(b.g - a.g) + std::fabs(b.b - a.b) + std::fabs(b.a - a.a);
        } else if constexpr (std::is_same_v<T, AffineTransform>) {
          // The matrix elements are compared directly, without splitting. Translation is in layer
          // units while the other terms are of the order of the scale, so a long move outweighs a
          // turn in the pacing.
          return std::hypot(b.tx - a.tx, b.ty - a.ty) + std::fabs(b.a - a.a) + std::fabs(b.b - a.b) +
                 std::fabs(b.c - a.c) + std::fabs(b.d - a.d);
        } else {
          return 0;
        }
      },
      x);
}

}  // namespace pf::ui

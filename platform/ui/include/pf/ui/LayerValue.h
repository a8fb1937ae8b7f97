#pragma once
// The values a layer's animatable properties take, and the properties
// themselves as one plain record (the model and the presentation of a layer).

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {

// An animatable value: none, a number, a point, a size, a rectangle, a
// colour or an affine transform.
using LayerValue = std::variant<std::monostate, double, pf::gfx::Point, pf::gfx::Size, pf::gfx::Rect, pf::gfx::Color,
                                pf::gfx::AffineTransform>;

inline bool hasValue(const LayerValue& v) { return !std::holds_alternative<std::monostate>(v); }

struct LayerProperties {
  pf::gfx::Rect bounds;
  pf::gfx::Point position;
  pf::gfx::Point anchorPoint{0.5, 0.5};
  double zPosition = 0;
  pf::gfx::AffineTransform transform;
  double opacity = 1;
  std::optional<pf::gfx::Color> backgroundColor;  // absent: nothing is filled
  double cornerRadius = 0;
  double borderWidth = 0;
  pf::gfx::Color borderColor = pf::gfx::Color::black();
  pf::gfx::Color shadowColor = pf::gfx::Color::black();
  double shadowOpacity = 0;
  pf::gfx::Size shadowOffset{0, -3};
  double shadowRadius = 3;
  bool hidden = false;
  bool masksToBounds = false;
  std::shared_ptr<const pf::gfx::Image> contents;  // drawn to fill the bounds
  // A picture repeated at its own size from the bounds' origin over the
  // background (inside the rounded corners), as a patterned background colour.
  std::shared_ptr<const pf::gfx::Image> backgroundPattern;

  // The rectangle the layer covers in its superlayer (bounding box when transformed).
  pf::gfx::Rect frame() const;
};

// Reading and writing a property by key path ("position", "position.x",
// "bounds.size.width", "transform.scale", "transform.rotation.z",
// "opacity", "backgroundColor", ...). Reading an unknown path gives none;
// writing one, or a value of the wrong kind, returns false.
bool isAnimatableKeyPath(std::string_view keyPath);
LayerValue readKeyPath(const LayerProperties& p, std::string_view keyPath);
bool writeKeyPath(LayerProperties& p, std::string_view keyPath, const LayerValue& value);

// Interpolation and arithmetic on values of the same kind (none when the
// kinds differ). Transforms interpolate by translation, rotation and scale.
LayerValue interpolate(const LayerValue& from, const LayerValue& to, double fraction);
LayerValue addValues(const LayerValue& a, const LayerValue& b);
LayerValue subtractValues(const LayerValue& a, const LayerValue& b);
LayerValue scaleValue(const LayerValue& a, double factor);
double valueDistance(const LayerValue& a, const LayerValue& b);

}  // namespace pf::ui

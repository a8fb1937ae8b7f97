#pragma once
// Something placed on the map at a coordinate. Subclasses give the place
// and, optionally, a title and subtitle.

#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/map/Geometry.h"

namespace pf::map {

class Annotation : public pf::core::Object {
 public:
  ~Annotation() override;
  virtual Coordinate coordinate() const = 0;
  virtual std::optional<std::string> title() const { return std::nullopt; }
  virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

}  // namespace pf::map

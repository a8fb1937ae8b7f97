#pragma once
// A centre or current-location pin of the map screen: a fixed coordinate, a
// title (the localized "current location" at creation), a subtitle and a
// pin kind that chooses the pin's colour.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/map/Annotation.h"

class NRSimpleAnnotation : public pf::map::Annotation {
 public:
  static std::shared_ptr<NRSimpleAnnotation> initWithLatitude(double latitude, double longitude);
  NRSimpleAnnotation(double latitude, double longitude);  // use initWithLatitude
  ~NRSimpleAnnotation() override;

  pf::map::Coordinate coordinate() const override { return coordinate_; }
  std::optional<std::string> title() const override { return title_; }
  std::optional<std::string> subtitle() const override { return subtitle_; }
  void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
  void setSubtitle(std::optional<std::string> s) { subtitle_ = std::move(s); }
  std::int32_t type() const { return type_; }
  void setType(std::int32_t t) { type_ = t; }

 private:
  pf::map::Coordinate coordinate_;
  std::optional<std::string> title_;
  std::optional<std::string> subtitle_;
  std::int32_t type_ = 0;
};

#pragma once
// A plain position marker for the small map of the message detail, with an
// optional title and subtitle (absent unless set).

#include <memory>
#include <optional>
#include <string>

#include "map/NRMapAnnotation.h"

class POI : public NRMapAnnotation {
 public:
  static std::shared_ptr<POI> initWithCoords(pf::map::Coordinate coordinate);
  explicit POI(pf::map::Coordinate coordinate) : NRMapAnnotation(coordinate) {}  // use initWithCoords
  ~POI() override;

  std::optional<std::string> title() const override { return title_; }
  std::optional<std::string> subtitle() const override { return subtitle_; }
  void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
  void setSubtitle(std::optional<std::string> s) { subtitle_ = std::move(s); }

 private:
  std::optional<std::string> title_;
  std::optional<std::string> subtitle_;
};

#pragma once
// One cell of the docking grid during a search: its centre as a map point.

#include <memory>

#include "pf/map/Geometry.h"

class NRMapGridPoint {
 public:
  static std::shared_ptr<NRMapGridPoint> initWithMapPoint(pf::map::MapPoint point) {
    return std::make_shared<NRMapGridPoint>(point);
  }
  explicit NRMapGridPoint(pf::map::MapPoint point) : point_(point) {}

  pf::map::MapPoint point() const { return point_; }
  void setPoint(pf::map::MapPoint point) { point_ = point; }

 private:
  pf::map::MapPoint point_;
};

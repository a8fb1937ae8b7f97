#pragma once
// The annotation of the destination of a paper-aircraft trip, at the place itself. It holds its record; a record
// without a position gives the coordinate (0, 0).

#include <memory>

#include "map/NRMapAnnotation.h"

class NRDataGpsInfo;

class NRMapTravelDestAnnotation : public NRMapAnnotation {
 public:
  static std::shared_ptr<NRMapTravelDestAnnotation> initWithTravelDest(std::shared_ptr<NRDataGpsInfo> record);
  explicit NRMapTravelDestAnnotation(std::shared_ptr<NRDataGpsInfo> record);  // use initWithTravelDest
  ~NRMapTravelDestAnnotation() override;

  const std::shared_ptr<NRDataGpsInfo>& travelDest() const { return travelDest_; }
  void setTravelDest(std::shared_ptr<NRDataGpsInfo> record) { travelDest_ = std::move(record); }

 private:
  std::shared_ptr<NRDataGpsInfo> travelDest_;
};

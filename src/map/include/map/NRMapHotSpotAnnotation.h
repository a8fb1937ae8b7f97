#pragma once
// The annotation of a location hot spot, at its message's position. It holds its record; a record
// without a position gives the coordinate (0, 0).

#include <memory>

#include "map/NRMapAnnotation.h"

class NRDataMsgRecord;

class NRMapHotSpotAnnotation : public NRMapAnnotation {
 public:
  static std::shared_ptr<NRMapHotSpotAnnotation> initWithHotSpot(std::shared_ptr<NRDataMsgRecord> record);
  explicit NRMapHotSpotAnnotation(std::shared_ptr<NRDataMsgRecord> record);  // use initWithHotSpot
  ~NRMapHotSpotAnnotation() override;

  const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord() const { return hotSpotRecord_; }
  void setHotSpotRecord(std::shared_ptr<NRDataMsgRecord> record) { hotSpotRecord_ = std::move(record); }

 private:
  std::shared_ptr<NRDataMsgRecord> hotSpotRecord_;
};

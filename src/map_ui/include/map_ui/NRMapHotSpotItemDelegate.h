#pragma once
// Told which hot spot the user chose in the hot-spot bar: its message
// record, whose position the tile has just set.

#include <memory>

class NRDataMsgRecord;

class NRMapHotSpotItemDelegate {
 public:
  virtual ~NRMapHotSpotItemDelegate();
  virtual void hotSpotSelected(const std::shared_ptr<NRDataMsgRecord>& record) {}
};

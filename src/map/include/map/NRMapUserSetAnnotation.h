#pragma once
// A map annotation at a place the user set, with the accounts shown there
// (none at creation). A map without a delegate shows it with its default pin.

#include <memory>
#include <vector>

#include "pf/map/Annotation.h"

class NRDataSimpleAccount;

class NRMapUserSetAnnotation : public pf::map::Annotation {
 public:
  static std::shared_ptr<NRMapUserSetAnnotation> initWithCoordinate(double latitude, double longitude);
  NRMapUserSetAnnotation(double latitude, double longitude);  // use initWithCoordinate
  ~NRMapUserSetAnnotation() override;

  pf::map::Coordinate coordinate() const override { return coordinate_; }
  void setCoordinate(pf::map::Coordinate coordinate) { coordinate_ = coordinate; }
  std::vector<std::shared_ptr<NRDataSimpleAccount>>& accountList() { return accountList_; }
  const std::vector<std::shared_ptr<NRDataSimpleAccount>>& accountList() const { return accountList_; }

 private:
  pf::map::Coordinate coordinate_;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accountList_;
};

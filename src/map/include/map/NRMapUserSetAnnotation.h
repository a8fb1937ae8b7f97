#pragma once
// A map annotation at a place the user set, with the accounts shown there
// (none at creation). A map without a delegate shows it with its default pin.

#include <memory>
#include <vector>

#include "map/NRMapAnnotation.h"

class NRDataSimpleAccount;

class NRMapUserSetAnnotation : public NRMapAnnotation {
 public:
  static std::shared_ptr<NRMapUserSetAnnotation> initWithCoordinate(double latitude, double longitude);
  NRMapUserSetAnnotation(double latitude, double longitude);  // use initWithCoordinate
  ~NRMapUserSetAnnotation() override;

  std::vector<std::shared_ptr<NRDataSimpleAccount>>& accountList() { return accountList_; }
  const std::vector<std::shared_ptr<NRDataSimpleAccount>>& accountList() const { return accountList_; }

 private:
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accountList_;
};

#pragma once
// A list of nearby messages or users that a page hands to the map screen
// through the page factory (NRScreenRequest::neighbours), with the place
// (NRScreenRequest::location, an NRDataGpsInfo) they were fetched around.

#include <memory>
#include <vector>

#include "pf/core/Object.h"

class NRDataMsgRecord;
class NRDataSimpleAccount;

class NRMapNeighbourList : public pf::core::Object {
 public:
  std::vector<std::shared_ptr<NRDataMsgRecord>> records;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accounts;
};

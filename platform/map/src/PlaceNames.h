#pragma once
// The few place names the map draws on its plain ground (a table of our own).

#include <cstddef>

namespace pf::map::detail {

struct PlaceName {
  const char* name;
  double latitude;
  double longitude;
  int rank;  // 0 capitals and large cities, 1 cities, 2 districts
};

const PlaceName* placeNames(std::size_t& count);

}  // namespace pf::map::detail

#pragma once
// What the home page's head views report: the group header's choice of a
// group (page index 0 all groups, 4 and 5 the fixed groups, 6 any other) and
// the filter bar's choice of a filter (0 to 3). Both optional.

#include <cstdint>

class NRTimeLineHeaderViewDelegate {
 public:
  virtual ~NRTimeLineHeaderViewDelegate();
  virtual void timelineClassDidSelected(std::int64_t groupID, int index) {}
  virtual void timelineSubClassDidSelected(std::int64_t groupID, int index) {}
};

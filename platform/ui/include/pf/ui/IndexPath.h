#pragma once
// A row's place in a sectioned list: section and row, ordered section first.

#include <compare>
#include <string>

namespace pf::ui {

struct IndexPath {
  long section = 0;
  long row = 0;
  static IndexPath indexPathForRow(long row, long section) { return IndexPath{section, row}; }
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
  std::string description() const { return "{" + std::to_string(section) + ", " + std::to_string(row) + "}"; }
};

}  // namespace pf::ui

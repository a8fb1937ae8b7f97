#pragma once
// Docks map annotations on a hexagonal grid of fixed ground size so that no
// two annotations of one layout pass share a spot. Cells are 1024 map points
// apart; every other row (bit 10 of y set) is shifted by half a cell. Each
// cell has six docks on the corners of a hexagon around its centre, shared
// with its neighbours; a breadth-first search from an annotation's own cell
// finds the first free dock, which then counts as taken until the next
// reset. A small random offset (128 map points in one of twelve directions)
// keeps the docked annotations from looking aligned. The tables are
// process-wide: main thread only, one pass at a time.

#include <memory>
#include <vector>

#include "pf/map/Geometry.h"

class NRMapGridPoint;

class NRMapGridUtil {
 public:
  static constexpr double kCellSize = 1024;
  static constexpr double kJitter = 128;

  // Empties the tables; the map screen calls it at the start of each layout pass.
  static void reset();
  // Drops the tables until the next reset.
  static void clean();
  // The docked, jittered position for one annotation; takes one dock. The
  // invalid coordinate when no dock is left (never on the unbounded grid).
  static pf::map::Coordinate adjustedCoordinate(pf::map::Coordinate coordinate);

  static pf::map::MapPoint gridPointForMapPoint(pf::map::MapPoint point);
  // The six neighbours: east, south-east, south-west, west, north-west, north-east.
  static std::vector<std::shared_ptr<NRMapGridPoint>> nearbyGridPointsForPoint(const NRMapGridPoint& point);
  // The first free dock of the cell, now taken; (-1, -1) when all six are taken.
  static pf::map::MapPoint availableDockForGridPoint(pf::map::MapPoint cell);
  // The free dock the search from the cell finds, now taken; (-1, -1) when none.
  static pf::map::MapPoint traverseGridPointsAroundPoint(pf::map::MapPoint cell);
  // The point moved by kJitter in one of twelve directions (k * 30 degrees,
  // k a uniform random number modulo 12; y grows south).
  static pf::map::MapPoint randomPoint(pf::map::MapPoint point);

  // Whether a reset made the tables (for tests).
  static bool hasTables();
  static std::size_t takenDockCount();
};

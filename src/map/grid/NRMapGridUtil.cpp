/*
 * Spreads annotations over free docks of a hexagonal grid. adjustedCoordinate projects a
 * coordinate to a map point, snaps it to a cell, searches outwards for a free dock, jitters the
 * result and converts it back. The taken docks persist from one call to the next until reset or
 * clean, which is what keeps annotations of one pass apart; the visited cells matter to a single
 * search only.
 */
#include "map/NRMapGridUtil.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_set>
#include <utility>

#include "map/NRMapGridPoint.h"
#include "pf/core/Random.h"

namespace {

using pf::map::MapPoint;
// Every dock and cell centre has whole-number coordinates, so the pair of
// integers is as exact a key as the position itself.
using Key = std::pair<std::int64_t, std::int64_t>;

Key keyOf(MapPoint p) { return {std::int64_t(std::llround(p.x)), std::int64_t(std::llround(p.y))}; }

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    // Multiplying x before mixing in y keeps (a, b) and (b, a) from hashing alike as a rule; a
    // collision costs only time, since the set still compares whole keys.
    return std::hash<std::uint64_t>()(std::uint64_t(k.first) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(k.second));
  }
};

struct Tables {
  std::unordered_set<Key, KeyHash> taken;
  std::unordered_set<Key, KeyHash> visited;
};

// A null pointer here means that no pass is open, which the functions below test for.
std::unique_ptr<Tables>& tables() {
  static std::unique_ptr<Tables> t;
  return t;
}

constexpr double kNeighbours[6][2] = {{1024, 0}, {512, 1024}, {-512, 1024}, {-1024, 0}, {-512, -1024}, {512, -1024}};
// The order is the order of trial. Neighbouring cells name the same spot: the first dock of (0, 0)
// is (512, -256), which is also the fifth dock of its east neighbour (1024, 0).
constexpr double kDocks[6][2] = {{512, -256}, {-512, 256}, {0, -768}, {0, 768}, {-512, -256}, {512, 256}};
// Cannot clash with a dock of a snapped cell, whose coordinates are multiples of 256.
constexpr MapPoint kNone{-1, -1};

bool isNone(MapPoint p) { return p.x == -1 && p.y == -1; }

}  // namespace

void NRMapGridUtil::reset() {
  clean();
  tables() = std::make_unique<Tables>();
}

void NRMapGridUtil::clean() { tables().reset(); }

bool NRMapGridUtil::hasTables() { return tables() != nullptr; }

std::size_t NRMapGridUtil::takenDockCount() { return tables() ? tables()->taken.size() : 0; }

MapPoint NRMapGridUtil::gridPointForMapPoint(MapPoint p) {
  const auto xi = std::int64_t(std::floor(p.x));
  const auto yi = std::int64_t(std::floor(p.y));
  // Formed from the low 32 bits as unsigned numbers, which covers the plane.
  std::uint32_t x = std::uint32_t(xi) & ~std::uint32_t(1023);
  const std::uint32_t y = std::uint32_t(yi) & ~std::uint32_t(1023);
  // For example, (1500.7, 1100) is floored and masked to (1024, 1024); bit 10 of y is set, so the
  // cell is (1536, 1024).
  if (std::uint32_t(yi) & 1024u) x += 512;
  return {double(x), double(y)};
}

std::vector<std::shared_ptr<NRMapGridPoint>> NRMapGridUtil::nearbyGridPointsForPoint(const NRMapGridPoint& point) {
  std::vector<std::shared_ptr<NRMapGridPoint>> out;
  out.reserve(6);
  const MapPoint c = point.point();
  for (const auto& n : kNeighbours) out.push_back(NRMapGridPoint::initWithMapPoint({c.x + n[0], c.y + n[1]}));
  return out;
}

MapPoint NRMapGridUtil::availableDockForGridPoint(MapPoint cell) {
  // No pass open: the first dock, taken by nobody.
  if (!tables()) return {cell.x + kDocks[0][0], cell.y + kDocks[0][1]};
  for (const auto& d : kDocks) {
    const MapPoint dock{cell.x + d[0], cell.y + d[1]};
    // The insert both tests and claims the dock, and it fails if a neighbouring cell has already
    // given that spot away.
    if (tables()->taken.insert(keyOf(dock)).second) return dock;
  }
  return kNone;
}

MapPoint NRMapGridUtil::traverseGridPointsAroundPoint(MapPoint start) {
  if (!tables()) return availableDockForGridPoint(start);
  // Only the visited cells are forgotten; clearing the taken docks too would let annotations share
  // a spot.
  tables()->visited.clear();
  std::deque<std::shared_ptr<NRMapGridPoint>> queue;
  queue.push_back(NRMapGridPoint::initWithMapPoint(start));
  tables()->visited.insert(keyOf(start));
  while (!queue.empty()) {
    auto cell = queue.front();
    queue.pop_front();
    const MapPoint dock = availableDockForGridPoint(cell->point());
    if (!isNone(dock)) return dock;
    for (auto& n : nearbyGridPointsForPoint(*cell)) {
      // Cells are marked when queued, not when searched, so a cell reached from several sides is
      // queued once. In a fresh pass, the seventh annotation of cell (0, 0) finds its six docks
      // taken and gets (1536, -256) from the east neighbour.
      if (tables()->visited.insert(keyOf(n->point())).second) queue.push_back(std::move(n));
    }
  }
  return kNone;
}

MapPoint NRMapGridUtil::randomPoint(MapPoint p) {
  const auto k = pf::core::Random::next32() % 12;
  const double angle = double(k) * M_PI / 6;
  // With k = 3 the angle is 90 degrees and the point moves by about (0, 128). Docks lie at least
  // 512 apart, so two jittered points cannot meet.
  return {p.x + kJitter * std::cos(angle), p.y + kJitter * std::sin(angle)};
}

pf::map::Coordinate NRMapGridUtil::adjustedCoordinate(pf::map::Coordinate coordinate) {
  const MapPoint cell = gridPointForMapPoint(pf::map::mapPointForCoordinate(coordinate));
  const MapPoint dock = traverseGridPointsAroundPoint(cell);
  // Tested before the jitter, which would turn the marker into an ordinary-looking point.
  if (isNone(dock)) return pf::map::kInvalidCoordinate;
  return pf::map::coordinateForMapPoint(randomPoint(dock));
}

// The order the loopback server's freed threads take parked requests in:
// the owner served the longest ago first, a newcomer (never served, or
// forgotten) placed as if served when its first request came (behind the
// owners waiting; among owners of one turn, the one parked first), an
// owner's requests in the order they were parked, an owner's turn one for
// every lane. A table of arrivals and handovers, and the same rule as a
// scan of every parked request over a long run of random steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "loopback/parked_turns.h"

namespace sample_test {
namespace {

using nrloop::ParkedTurns;

// One step: a request parked on a connection, a freed thread of a lane (the
// connection whose request it takes; 0: none), a connection closed with its
// request parked, an owner's turn forgotten, or the turns cut to `keep`.
struct Step {
  enum Kind { Park, Next, Drop, Forget, Keep } kind;
  std::size_t lane = 0;
  std::string owner;
  std::uint64_t connection = 0;
};
Step park(std::size_t lane, const std::string& owner, std::uint64_t connection) {
  return {Step::Park, lane, owner, connection};
}
Step next(std::size_t lane, std::uint64_t expected) { return {Step::Next, lane, {}, expected}; }
Step drop(std::uint64_t connection) { return {Step::Drop, 0, {}, connection}; }
Step forget(const std::string& owner) { return {Step::Forget, 0, owner, 0}; }
Step keep(std::uint64_t n) { return {Step::Keep, 0, {}, n}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(ParkedTurns, FreedThreadsTakeTheRequestsInTurn) {
  const Case cases[] = {
      {"a newcomer waits behind an owner served before whose request came first",
       {park(0, "a", 1), park(0, "a", 2), next(0, 1), park(0, "b", 3), next(0, 2), next(0, 3), next(0, 0)}},
      {"newcomers one after another never go ahead of an owner waiting",
       {park(0, "a", 1), next(0, 1), park(0, "b", 2), next(0, 2), park(0, "a", 3), park(0, "n1", 4), park(0, "n2", 5),
        next(0, 3), park(0, "n3", 6), next(0, 4), park(0, "a", 7), park(0, "n4", 8), next(0, 5), next(0, 6),
        next(0, 7), next(0, 8)}},
      {"a newcomer goes before an owner served after it came",
       {park(0, "a", 1), park(0, "b", 2), next(0, 1), park(0, "n", 3), next(0, 2), park(0, "b", 4), park(0, "a", 5),
        next(0, 3), next(0, 5), next(0, 4)}},
      {"an owner's requests on several connections in the order parked, one turn among the others",
       {park(0, "a", 1), park(0, "b", 2), park(0, "a", 3), park(0, "a", 4), park(0, "c", 5), next(0, 1), next(0, 2),
        next(0, 5), next(0, 3), next(0, 4)}},
      {"owners never served in the order their first requests came",
       {park(0, "c", 5), park(0, "b", 4), park(0, "a", 1), next(0, 5), next(0, 4), next(0, 1)}},
      {"the lanes apart: a thread takes only its lane's",
       {park(1, "a", 1), park(0, "b", 2), next(0, 2), next(0, 0), next(1, 1), next(1, 0)}},
      {"served in one lane, an owner waits behind the others in every lane",
       {park(0, "a", 1), park(1, "a", 2), park(1, "b", 3), next(0, 1), next(1, 3), next(1, 2)}},
      {"a request whose connection closed is not taken",
       {park(0, "a", 1), park(0, "b", 2), drop(1), next(0, 2), next(0, 0)}},
      {"the first of an owner's requests dropped: the next of its requests keeps the owner's place",
       {park(0, "b", 9), next(0, 9), park(0, "a", 1), park(0, "a", 2), park(0, "b", 3), drop(1), next(0, 2), next(0, 3)}},
      {"a later request of an owner dropped: the first keeps its place",
       {park(0, "a", 1), park(0, "a", 2), park(0, "b", 3), drop(2), next(0, 1), next(0, 3), next(0, 0)}},
      {"a forgotten owner comes back as a newcomer, behind those waiting",
       {park(0, "a", 1), next(0, 1), park(0, "b", 2), next(0, 2), forget("a"), park(0, "b", 3), park(0, "a", 4),
        next(0, 3), next(0, 4)}},
      {"an owner with requests parked keeps its place when forgotten, in every lane",
       {park(0, "a", 1), next(0, 1), park(0, "b", 2), next(0, 2), park(1, "b", 3), park(1, "a", 4), park(0, "a", 5),
        park(0, "b", 6), forget("a"), next(0, 5), next(1, 3), next(1, 4), next(0, 6)}},
      {"past the turns kept, the older half of those with nothing parked is forgotten and comes back behind",
       {park(0, "a", 1), next(0, 1), park(0, "b", 2), next(0, 2), park(0, "c", 3), next(0, 3), park(0, "d", 4),
        next(0, 4), park(0, "c", 5), keep(2), park(0, "d", 6), park(0, "a", 7), next(0, 5), next(0, 6), next(0, 7)}},
      {"within the turns kept nothing is forgotten",
       {park(0, "a", 1), next(0, 1), park(0, "b", 2), next(0, 2), park(0, "b", 3), park(0, "a", 4), keep(2),
        next(0, 4), next(0, 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParkedTurns turns(2);
    std::map<std::uint64_t, std::tuple<std::size_t, std::string, std::uint64_t>> parked;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      switch (s.kind) {
        case Step::Park: parked[s.connection] = {s.lane, s.owner, turns.park(s.lane, s.owner, s.connection)}; break;
        case Step::Next: EXPECT_EQ(turns.next(s.lane).value_or(0), s.connection); break;
        case Step::Drop: {
          const auto& [lane, owner, seq] = parked.at(s.connection);
          turns.drop(lane, owner, seq);
          break;
        }
        case Step::Forget: turns.forget(s.owner); break;
        case Step::Keep: turns.forgetOldest(static_cast<std::size_t>(s.connection)); break;
      }
    }
  }
}

// The rule as a scan of every parked request, and a long run of random
// arrivals, handovers, closings and forgettings checked against it: every
// handover the same, and the count of parked requests.
TEST(ParkedTurns, TakesWhatAScanOfEveryParkedRequestTakes) {
  struct Parked {
    std::uint64_t connection;
    std::size_t lane;
    std::string owner;
    std::uint64_t seq;
  };
  std::vector<Parked> scan;
  // Each owner's turn: when it was last served, or came (the turn then).
  std::unordered_map<std::string, std::uint64_t> lastServed;
  std::uint64_t handedOver = 0;
  auto hasParked = [&](const std::string& owner) {
    return std::any_of(scan.begin(), scan.end(), [&](const Parked& p) { return p.owner == owner; });
  };
  auto scanNext = [&](std::size_t lane) -> std::optional<std::uint64_t> {
    const Parked* best = nullptr;
    std::uint64_t bestServed = 0;
    for (const auto& p : scan) {
      if (p.lane != lane) continue;
      const std::uint64_t served = lastServed.at(p.owner);
      if (!best || served < bestServed || (served == bestServed && p.seq < best->seq)) {
        best = &p;
        bestServed = served;
      }
    }
    if (!best) return std::nullopt;
    lastServed[best->owner] = ++handedOver;
    const std::uint64_t connection = best->connection;
    scan.erase(scan.begin() + (best - scan.data()));
    return connection;
  };
  auto scanForgetOldest = [&](std::size_t keep) {
    if (lastServed.size() <= keep) return;
    std::vector<std::uint64_t> turns;
    for (const auto& [owner, turn] : lastServed)
      if (!hasParked(owner)) turns.push_back(turn);
    if (turns.empty()) return;
    auto middle = turns.begin() + static_cast<std::ptrdiff_t>(turns.size() / 2);
    std::nth_element(turns.begin(), middle, turns.end());
    const std::uint64_t oldest = *middle;
    for (auto it = lastServed.begin(); it != lastServed.end();)
      it = it->second <= oldest && !hasParked(it->first) ? lastServed.erase(it) : std::next(it);
  };

  constexpr std::size_t kLanes = 3;
  ParkedTurns turns(kLanes);
  std::mt19937 dice(20240601);
  std::uint64_t nextConnection = 1;
  int handovers = 0;
  for (int step = 0; step < 20000; ++step) {
    const unsigned roll = dice() % 100;
    const std::size_t lane = dice() % kLanes;
    if (roll < 45) {
      const std::string owner = "o" + std::to_string(dice() % 12);
      const std::uint64_t connection = nextConnection++;
      lastServed.try_emplace(owner, handedOver);
      scan.push_back({connection, lane, owner, turns.park(lane, owner, connection)});
    } else if (roll < 85) {
      const auto expected = scanNext(lane);
      ASSERT_EQ(turns.next(lane), expected) << "step " << step;
      if (expected) ++handovers;
    } else if (roll < 93) {
      if (scan.empty()) continue;
      const std::size_t at = dice() % scan.size();
      turns.drop(scan[at].lane, scan[at].owner, scan[at].seq);
      scan.erase(scan.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (roll < 97) {
      const std::string owner = "o" + std::to_string(dice() % 12);
      turns.forget(owner);
      if (!hasParked(owner)) lastServed.erase(owner);
    } else {
      const std::size_t keep = dice() % 8;
      turns.forgetOldest(keep);
      scanForgetOldest(keep);
    }
    ASSERT_EQ(turns.parked(), scan.size()) << "step " << step;
    ASSERT_EQ(turns.remembered(), lastServed.size()) << "step " << step;
  }
  EXPECT_GT(handovers, 5000);
}

}  // namespace
}  // namespace sample_test

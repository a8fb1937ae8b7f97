// The order the loopback server's freed threads take parked requests in:
// each lane on its own, the owner whose turn is the earliest first; an owner
// with nothing waiting in the lane and nothing owed there (never served,
// back after a pause, or forgotten) placed as if served when its first
// request came (behind the owners waiting; among owners of one turn, the
// one parked first); an owner's requests in the order they were parked; a
// request's work beyond its turn charged as later turns. A table of
// arrivals and handovers, and the same rule as a scan of every parked
// request over a long run of random steps.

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
// connection whose request it takes, 0: none; the request done at once,
// costing `charged` turns beyond its own, of which it was expected to cost
// what it was parked with), a connection closed with its request parked, an
// owner's turn forgotten, or the turns cut to `keep`.
struct Step {
  enum Kind { Park, Next, Drop, Forget, Keep, Learn } kind;
  std::size_t lane = 0;
  std::string owner;  // Learn: the kind of work
  std::uint64_t connection = 0;
  std::uint64_t charged = 0;
  std::uint64_t expected = 0;
  std::string workKind;  // Park: its kind ("costing <expected>" by default)
};
// A request expected to cost `expected` turns beyond its own (a kind of its
// own for each cost, told as it is parked).
Step park(std::size_t lane, const std::string& owner, std::uint64_t connection, std::uint64_t expected = 0) {
  return {Step::Park, lane, owner, connection, 0, expected, expected > 0 ? "costing " + std::to_string(expected) : ""};
}
// A request of a kind whose cost is learned later.
Step parkOfKind(std::size_t lane, const std::string& owner, std::uint64_t connection, const std::string& kind) {
  return {Step::Park, lane, owner, connection, 0, 0, kind};
}
// What a kind is expected to cost from now on.
Step learn(std::size_t lane, const std::string& kind, std::uint64_t turns) {
  return {Step::Learn, lane, kind, 0, turns};
}
Step next(std::size_t lane, std::uint64_t expected, std::uint64_t charged = 0) {
  return {Step::Next, lane, {}, expected, charged};
}
Step drop(std::uint64_t connection) { return {Step::Drop, 0, {}, connection}; }
Step forget(const std::string& owner) { return {Step::Forget, 0, owner, 0}; }
Step keep(std::uint64_t n) { return {Step::Keep, 0, {}, n}; }

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// Runs the steps of a case and checks each handover.
void runCase(const Case& c) {
  SCOPED_TRACE(c.name);
  ParkedTurns turns(2);
  // connection -> (lane, owner, parking number)
  std::map<std::uint64_t, std::tuple<std::size_t, std::string, std::uint64_t>> parked;
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    switch (s.kind) {
      case Step::Park: {
        if (s.expected > 0) turns.expect(s.lane, s.workKind, s.expected);
        parked[s.connection] = {s.lane, s.owner, turns.park(s.lane, s.owner, s.connection, s.workKind)};
        break;
      }
      case Step::Learn: turns.expect(s.lane, s.owner, s.charged); break;
      case Step::Next: {
        std::uint64_t charged = 0;
        const std::uint64_t taken = turns.next(s.lane, &charged).value_or(0);
        EXPECT_EQ(taken, s.connection);
        if (auto it = parked.find(taken); it != parked.end())
          turns.charge(std::get<0>(it->second), std::get<1>(it->second), s.charged, charged);
        break;
      }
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
        next(0, 3), next(0, 4), next(0, 5)}},
      {"owners back after a pause come in the order they came back, however long ago they were served",
       {park(0, "old", 1), next(0, 1), park(0, "b", 2), next(0, 2), park(0, "c", 3), next(0, 3), park(0, "c", 4),
        park(0, "b", 5), park(0, "old", 6), next(0, 4), next(0, 5), next(0, 6)}},
      {"owners named in turn, each served long ago, never go ahead of an owner waiting",
       {park(0, "u1", 1), park(0, "u2", 2), park(0, "u3", 3), next(0, 1), next(0, 2), next(0, 3), park(0, "me", 4),
        next(0, 4), park(0, "u1", 5), park(0, "me", 6), park(0, "u2", 7), park(0, "u3", 8), next(0, 5), next(0, 6),
        next(0, 7), next(0, 8)}},
      {"an owner's requests on several connections in the order parked, one turn among the others",
       {park(0, "a", 1), park(0, "b", 2), park(0, "a", 3), park(0, "a", 4), park(0, "c", 5), next(0, 1), next(0, 2),
        next(0, 5), next(0, 3), next(0, 4)}},
      {"owners never served in the order their first requests came",
       {park(0, "c", 5), park(0, "b", 4), park(0, "a", 1), next(0, 5), next(0, 4), next(0, 1)}},
      {"the lanes apart: a thread takes only its lane's",
       {park(1, "a", 1), park(0, "b", 2), next(0, 2), next(0, 0), next(1, 1), next(1, 0)}},
      {"each lane keeps its own turns: served in one, an owner keeps its place in another",
       {park(0, "a", 1), park(1, "a", 2), park(1, "b", 3), next(0, 1), next(1, 2), next(1, 3)}},
      {"an owner whose request cost more turns waits behind the owners that come meanwhile",
       {park(0, "a", 1), park(0, "b", 2), next(0, 1, 3), park(0, "a", 3), park(0, "c", 4), next(0, 2), park(0, "d", 5),
        next(0, 4), next(0, 5), next(0, 3)}},
      {"a charge moves the owner's requests parked already",
       {park(0, "a", 1), park(0, "a", 2), park(0, "b", 3), next(0, 1, 2), next(0, 3), park(0, "c", 4), next(0, 4),
        next(0, 2)}},
      {"what an owner owes outlives a pause, and is paid off by the others' turns",
       {park(0, "a", 1), next(0, 1, 2), park(0, "b", 2), park(0, "a", 3), next(0, 2), park(0, "c", 4), next(0, 4),
        next(0, 3), park(0, "d", 5), next(0, 5), park(0, "a", 6), park(0, "e", 7), next(0, 6), next(0, 7)}},
      {"a charge in one lane leaves the owner's turn in another",
       {park(0, "a", 1), park(1, "a", 2), park(1, "b", 3), next(0, 1, 5), next(1, 2), next(1, 3)}},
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
      {"past the owners kept, the half that owes least is forgotten and comes back as a newcomer",
       {park(0, "a", 1), next(0, 1, 2), park(0, "b", 2), next(0, 2, 4), park(0, "c", 3), next(0, 3, 8), keep(2),
        park(0, "c", 4), park(0, "a", 5), park(0, "b", 6), next(0, 5), next(0, 6), next(0, 4)}},
      {"within the owners kept nothing owed is forgotten",
       {park(0, "a", 1), next(0, 1, 3), park(0, "b", 2), next(0, 2), park(0, "a", 3), park(0, "c", 4), keep(2),
        next(0, 4), next(0, 3)}},
  };
  for (const auto& c : cases) runCase(c);
}

// Work charged as a request is parked, at what its kind is expected to
// cost: a cheap request placed ahead of the costly first requests of new
// owners parked a little before it, a costly one still first once the turns
// it is expected to cost have passed, an owner's next request behind its
// own estimate, and once done the charge corrected by what it really used
// (what it was charged too much never puts its owner ahead of the clock).
TEST(ParkedTurns, ChargesTheWorkExpectedWhenParked) {
  const Case cases[] = {
      {"a cheap request goes ahead of the costly first requests of new owners parked just before",
       {park(0, "n1", 1, 10), park(0, "n2", 2, 10), park(0, "n3", 3, 10), park(0, "me", 4), next(0, 4), next(0, 1),
        next(0, 2), next(0, 3)}},
      {"once the turns a costly request is expected to cost have passed, it goes first",
       {park(0, "n1", 1, 2), park(0, "a", 2), park(0, "b", 3), next(0, 2), next(0, 3), park(0, "me", 4), next(0, 1),
        next(0, 4)}},
      {"taking a costly request moves the lane on by its work shared among the owners waiting",
       {park(0, "n1", 1, 6), park(0, "n2", 2, 6), next(0, 1), park(0, "costly", 3, 4), park(0, "cheap", 4),
        next(0, 4), next(0, 2), next(0, 3)}},
      {"a burst of costly first requests parked before their cost was known is placed again once it is",
       {parkOfKind(0, "n1", 1, "search"), parkOfKind(0, "n2", 2, "search"), parkOfKind(0, "n3", 3, "search"),
        parkOfKind(0, "n4", 4, "search"), next(0, 1), learn(0, "search", 40), park(0, "me", 5), next(0, 5), next(0, 2), next(0, 3), next(0, 4)}},
      {"an owner's next request waits behind what its last is expected to cost",
       {park(0, "a", 1, 3), park(0, "a", 2, 3), park(0, "b", 3), next(0, 3), next(0, 1, 3), park(0, "c", 4),
        next(0, 4), next(0, 2)}},
      {"a request cheaper than expected gives back no place ahead of the lane's clock",
       {park(0, "a", 1, 4), park(0, "b", 2), park(0, "a", 3), next(0, 2), park(0, "b", 4), next(0, 4), park(0, "b", 5),
        next(0, 5), park(0, "b", 6), next(0, 6), park(0, "b", 7), next(0, 1, 0), next(0, 7), next(0, 3)}},
      {"a request costlier than expected moves its owner later by what passed the estimate",
       {park(0, "a", 1, 4), park(0, "b", 2), park(0, "a", 3), next(0, 2), park(0, "b", 4), next(0, 4), park(0, "b", 5),
        next(0, 5), park(0, "b", 6), next(0, 6), park(0, "b", 7), next(0, 1, 12), next(0, 7), next(0, 3)}},
      {"as expected, nothing more: the owner keeps the place its estimate gave",
       {park(0, "a", 1, 4), park(0, "b", 2), park(0, "a", 3), next(0, 2), park(0, "b", 4), next(0, 4), park(0, "b", 5),
        next(0, 5), park(0, "b", 6), next(0, 6), park(0, "b", 7), next(0, 1, 4), next(0, 7), next(0, 3)}},
  };
  for (const auto& c : cases) runCase(c);
}

// Whether the owner next in turn owes the lane nothing (what a lane's spare
// threads wait for): a newcomer does, an owner charged more than the turns
// handed over since does not, nor one with a request running.
TEST(ParkedTurns, TellsWhetherTheOwnerNextInTurnOwesNothing) {
  ParkedTurns turns(1);
  EXPECT_FALSE(turns.nextOwesNothing(0));  // nothing waits
  turns.park(0, "a", 1);
  EXPECT_TRUE(turns.nextOwesNothing(0));
  ASSERT_EQ(turns.next(0).value_or(0), 1u);
  turns.park(0, "a", 2);
  EXPECT_FALSE(turns.nextOwesNothing(0)) << "its request is running, its work not known";
  turns.charge(0, "a", 2);
  EXPECT_FALSE(turns.nextOwesNothing(0)) << "it owes two turns";
  turns.park(0, "b", 3);
  EXPECT_TRUE(turns.nextOwesNothing(0)) << "the newcomer goes first";
  ASSERT_EQ(turns.next(0).value_or(0), 3u);
  turns.charge(0, "b", 0);
  EXPECT_FALSE(turns.nextOwesNothing(0));
  turns.park(0, "c", 4);
  ASSERT_EQ(turns.next(0).value_or(0), 4u);
  turns.charge(0, "c", 0);
  EXPECT_TRUE(turns.nextOwesNothing(0)) << "paid off by the turns of others";
  EXPECT_EQ(turns.next(0).value_or(0), 2u);
}

// The rule as a scan of every parked request, and a long run of random
// arrivals, handovers with their charges, closings and forgettings checked
// against it: every handover the same, the count of parked requests and of
// owners remembered.
TEST(ParkedTurns, TakesWhatAScanOfEveryParkedRequestTakes) {
  constexpr std::size_t kLanes = 3;
  struct Parked {
    std::uint64_t connection;
    std::size_t lane;
    std::string owner;
    std::uint64_t seq;
  };
  std::vector<Parked> scan;
  // Each lane's owners remembered and their turns, and its handovers.
  std::vector<std::unordered_map<std::string, std::uint64_t>> turnOf(kLanes);
  std::vector<std::uint64_t> handedOver(kLanes, 0);
  auto hasParked = [&](std::size_t lane, const std::string& owner) {
    return std::any_of(scan.begin(), scan.end(), [&](const Parked& p) { return p.lane == lane && p.owner == owner; });
  };
  auto forgetIfIdle = [&](std::size_t lane, const std::string& owner) {
    auto it = turnOf[lane].find(owner);
    if (it != turnOf[lane].end() && !hasParked(lane, owner) && it->second <= handedOver[lane]) turnOf[lane].erase(it);
  };
  auto scanPark = [&](std::size_t lane, const std::string& owner) {
    auto [it, fresh] = turnOf[lane].try_emplace(owner, handedOver[lane]);
    if (!hasParked(lane, owner)) it->second = std::max(it->second, handedOver[lane]);
  };
  auto scanNext = [&](std::size_t lane, std::uint64_t charged) -> std::optional<std::uint64_t> {
    const Parked* best = nullptr;
    std::uint64_t bestTurn = 0;
    for (const auto& p : scan) {
      if (p.lane != lane) continue;
      const std::uint64_t turn = turnOf[lane].at(p.owner);
      if (!best || turn < bestTurn || (turn == bestTurn && p.seq < best->seq)) {
        best = &p;
        bestTurn = turn;
      }
    }
    if (!best) return std::nullopt;
    const std::string owner = best->owner;
    const std::uint64_t connection = best->connection;
    scan.erase(scan.begin() + (best - scan.data()));
    std::uint64_t& turn = turnOf[lane].at(owner);
    turn = ++handedOver[lane];
    turn += charged;
    forgetIfIdle(lane, owner);
    return connection;
  };
  auto scanForgetOldest = [&](std::size_t keep) {
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      auto& owners = turnOf[lane];
      if (owners.size() <= keep) continue;
      std::vector<std::uint64_t> turns;
      for (const auto& [owner, turn] : owners)
        if (!hasParked(lane, owner)) turns.push_back(turn);
      if (turns.empty()) continue;
      auto middle = turns.begin() + static_cast<std::ptrdiff_t>(turns.size() / 2);
      std::nth_element(turns.begin(), middle, turns.end());
      const std::uint64_t least = *middle;
      for (auto it = owners.begin(); it != owners.end();)
        it = it->second <= least && !hasParked(lane, it->first) ? owners.erase(it) : std::next(it);
    }
  };
  auto remembered = [&] {
    std::size_t n = 0;
    for (const auto& owners : turnOf) n += owners.size();
    return n;
  };

  ParkedTurns turns(kLanes);
  std::mt19937 dice(20240601);
  std::uint64_t nextConnection = 1;
  std::unordered_map<std::uint64_t, std::string> ownerOf;
  int handovers = 0;
  for (int step = 0; step < 20000; ++step) {
    const unsigned roll = dice() % 100;
    const std::size_t lane = dice() % kLanes;
    if (roll < 45) {
      const std::string owner = "o" + std::to_string(dice() % 12);
      const std::uint64_t connection = nextConnection++;
      scanPark(lane, owner);
      scan.push_back({connection, lane, owner, turns.park(lane, owner, connection)});
      ownerOf[connection] = owner;
    } else if (roll < 85) {
      const std::uint64_t charged = dice() % 4 == 0 ? dice() % 6 : 0;
      const auto expected = scanNext(lane, charged);
      const auto taken = turns.next(lane);
      ASSERT_EQ(taken, expected) << "step " << step;
      if (taken) {
        turns.charge(lane, ownerOf.at(*taken), charged);
        ++handovers;
      }
    } else if (roll < 93) {
      if (scan.empty()) continue;
      const std::size_t at = dice() % scan.size();
      const Parked gone = scan[at];
      turns.drop(gone.lane, gone.owner, gone.seq);
      scan.erase(scan.begin() + static_cast<std::ptrdiff_t>(at));
      forgetIfIdle(gone.lane, gone.owner);
    } else if (roll < 97) {
      const std::string owner = "o" + std::to_string(dice() % 12);
      turns.forget(owner);
      for (std::size_t l = 0; l < kLanes; ++l)
        if (!hasParked(l, owner)) turnOf[l].erase(owner);
    } else {
      const std::size_t keep = dice() % 8;
      turns.forgetOldest(keep);
      scanForgetOldest(keep);
    }
    ASSERT_EQ(turns.parked(), scan.size()) << "step " << step;
    ASSERT_EQ(turns.remembered(), remembered()) << "step " << step;
  }
  EXPECT_GT(handovers, 5000);
}

}  // namespace
}  // namespace sample_test

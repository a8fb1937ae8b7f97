#pragma once
// The requests of the HTTP server that wait for a free thread of their lane,
// and the order the threads take them in. Each lane keeps its own turns: a
// thread that comes free takes the request whose place is the earliest, of
// an owner's requests the one parked first.
//
// An owner's turn in a lane is when its last request there went to a thread
// (the lane's clock: a count of its handovers), pushed later by the work that
// request cost beyond one turn's (`charge`). An owner with nothing parked in
// a lane and whose work is paid off there takes its place when its first
// request is parked, as if served just then: behind every owner already
// waiting, never ahead of them all. So time not used earns no turns: an
// owner that comes back after a pause, or a new connection, or one of many
// accounts a client names in turn, waits behind those waiting now, and the
// number of owners a client brings changes nothing for the others. Among
// owners of one place, the one whose request was parked first goes first.
//
// Work is charged when a request is parked, not only once it is done: a
// request is placed later than its owner's turn by the turns beyond one its
// kind is expected to cost (`expect`: what its kind cost lately, as it is
// when the request comes first among its owner's parked), and taking it
// moves the lane's clock on by that work shared among the owners waiting
// (each of them waits for it). So a cheap request of an owner that comes now
// is placed ahead of the costly ones parked before it until their share of
// the work has passed, even when each of those is the first of a new owner
// (a client naming the next of many accounts with each costly request is
// never charged after the work, as it never asks again, and many of them
// parked at once do not push a newcomer behind them all). Once done, the
// request's work is charged with its estimate taken off: beyond it, the
// owner's turn moves later; below it, the owner gets back what it was
// charged too much, never more and never a place earlier than the lane's
// clock (a newcomer's: what was charged too much does not put the owner
// ahead of those that come now). With no request expected to cost more than
// a turn, the order is the turns' alone.
//
// Each lane keeps its owners with parked requests ordered by (place, first
// parked request): parking, taking the next, dropping a request and a
// charge cost a lookup and a few ordered-set steps, whatever the number of
// requests and owners parked; a kind's estimate that moves by more than a
// quarter costs a pass over the owners waiting in its lane.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace nrloop {

class ParkedTurns {
 public:
  explicit ParkedTurns(std::size_t lanes) : lanes_(lanes) {}

  // What a request of `kind` in `lane` is expected to cost from now on, in
  // turns of work beyond one turn's (a request of a kind never told: none).
  // A request is placed at what its kind is expected to cost when it comes
  // first among its owner's requests parked.
  // When the estimate moves by more than a quarter, the requests of the
  // kind first among their owners' are placed again at it (the first
  // requests of a burst were parked before their kind's cost was known).
  void expect(std::size_t lane, const std::string& kind, std::uint64_t turns) {
    Lane& l = lanes_[lane];
    turns = std::min(turns, kMostCharged);
    std::uint64_t& known = l.expected[kind];
    const std::uint64_t before = known;
    known = turns;
    const std::uint64_t larger = std::max(before, turns), moved = larger - std::min(before, turns);
    if (moved == 0 || moved * 4 <= larger) return;
    std::vector<std::string> again;
    for (const auto& [at, seq, owner] : l.order)
      if (l.owners.at(owner).queue.begin()->second.kind == kind) again.push_back(owner);
    for (const std::string& owner : again) {
      Owner& o = l.owners.at(owner);
      unplace(l, o, owner);
      place(l, o, owner);
    }
  }

  // Parks the request of `owner` on connection `connection` for `lane`, of
  // the kind of work `kind`; the number of its parking (parked requests are
  // ordered by it).
  std::uint64_t park(std::size_t lane, const std::string& owner, std::uint64_t connection,
                     const std::string& kind = {}) {
    const std::uint64_t seq = ++parkedSoFar_;
    Lane& l = lanes_[lane];
    Owner& o = l.owners.try_emplace(owner).first->second;
    const bool first = o.queue.empty();
    o.queue.emplace(seq, Parked{connection, kind, 0});  // later than any there
    if (first) {
      // Time not used earns no turns: at best it comes after the owners
      // waiting now; work not paid off yet keeps it later.
      o.turn = std::max(o.turn, l.handedOver);
      place(l, o, owner);
    }
    ++parked_;
    return seq;
  }

  // Takes out a parked request (its connection is gone): the lane, owner and
  // number `park` gave it.
  void drop(std::size_t lane, const std::string& owner, std::uint64_t seq) {
    Lane& l = lanes_[lane];
    auto it = l.owners.find(owner);
    if (it == l.owners.end()) return;
    Owner& o = it->second;
    auto entry = o.queue.find(seq);
    if (entry == o.queue.end()) return;
    const bool head = entry == o.queue.begin();
    if (head) unplace(l, o, owner);
    o.queue.erase(entry);
    --parked_;
    if (!o.queue.empty()) {
      if (head) place(l, o, owner);
    } else if (idle(o, l)) {
      l.owners.erase(it);  // nothing owed: it comes back as a newcomer
    }
  }

  // The connection whose request a freed thread of `lane` takes (nothing
  // when none waits); its owner is marked served now, the lane's clock
  // moved on by the work the request is expected to cost shared among the
  // owners waiting, a turn at least.
  // `expected` receives the turns it was charged ahead (for `charge`).
  std::optional<std::uint64_t> next(std::size_t lane, std::uint64_t* expected = nullptr) {
    Lane& l = lanes_[lane];
    if (l.order.empty()) return std::nullopt;
    const std::string owner = std::get<2>(*l.order.begin());
    l.order.erase(l.order.begin());
    Owner& o = l.owners.at(owner);
    const Parked taken = o.queue.begin()->second;
    o.queue.erase(o.queue.begin());
    --parked_;
    // The work it is expected to cost, shared among the owners waiting (it
    // is theirs to wait for): a turn at least.
    l.handedOver += std::max<std::uint64_t>(1, taken.expected / (l.order.size() + 1));
    o.turn = l.handedOver;
    ++o.running;  // remembered until its work is charged
    if (!o.queue.empty()) place(l, o, owner);
    if (expected) *expected = taken.expected;
    return taken.connection;
  }

  // A request `next` took from `lane` is done, and cost `turns` turns of
  // work more than one turn's, `expected` of which it was charged when
  // taken (what `next` said): the owner's turn there moves later by
  // what passed the estimate (it goes behind owners that come meanwhile),
  // or earlier by what the estimate passed it (never earlier than the
  // lane's clock), whether or not it has requests parked. Every request
  // taken is charged once.
  void charge(std::size_t lane, const std::string& owner, std::uint64_t turns, std::uint64_t expected = 0) {
    Lane& l = lanes_[lane];
    auto it = l.owners.find(owner);
    if (it == l.owners.end()) return;
    Owner& o = it->second;
    if (o.running > 0) --o.running;
    turns = std::min(turns, kMostCharged);
    expected = std::min(expected, kMostCharged);
    if (turns != expected) {
      if (!o.queue.empty()) unplace(l, o, owner);
      if (turns > expected) o.turn = std::max(o.turn, l.handedOver) + (turns - expected);
      else o.turn = std::max(o.turn - std::min(o.turn, expected - turns), std::min(o.turn, l.handedOver));
      if (!o.queue.empty()) place(l, o, owner);
    }
    if (idle(o, l)) l.owners.erase(it);
  }

  // Forgets the owner in every lane where it has nothing parked (a closed
  // connection that will not come back); what it owed goes with it.
  void forget(const std::string& owner) {
    for (Lane& l : lanes_)
      if (auto it = l.owners.find(owner); it != l.owners.end() && it->second.queue.empty()) l.owners.erase(it);
  }

  // With more than `keep` owners remembered in a lane, forgets the half of
  // those with nothing parked or running that owe the least (they come back
  // as newcomers; an owner with nothing owed is forgotten as it goes idle).
  void forgetOldest(std::size_t keep) {
    for (Lane& l : lanes_) {
      if (l.owners.size() <= keep) continue;
      std::vector<std::uint64_t> turns;
      turns.reserve(l.owners.size());
      for (const auto& [owner, o] : l.owners)
        if (o.queue.empty() && o.running == 0) turns.push_back(o.turn);
      if (turns.empty()) continue;
      auto middle = turns.begin() + static_cast<std::ptrdiff_t>(turns.size() / 2);
      std::nth_element(turns.begin(), middle, turns.end());
      const std::uint64_t least = *middle;
      for (auto it = l.owners.begin(); it != l.owners.end();) {
        const Owner& o = it->second;
        it = o.queue.empty() && o.running == 0 && o.turn <= least ? l.owners.erase(it) : std::next(it);
      }
    }
  }

  // Whether the owner whose request `next` would take from `lane` owes the
  // lane no work and has none of its requests there running, whose work is
  // not known yet (nothing waits: false).
  bool nextOwesNothing(std::size_t lane) const {
    const Lane& l = lanes_[lane];
    if (l.order.empty()) return false;
    const Owner& o = l.owners.at(std::get<2>(*l.order.begin()));
    return o.turn <= l.handedOver && o.running == 0;
  }

  std::size_t parked() const { return parked_; }
  // Owners remembered, all lanes together (those with requests parked, and
  // those served whose turn has not passed yet).
  std::size_t remembered() const {
    std::size_t n = 0;
    for (const Lane& l : lanes_) n += l.owners.size();
    return n;
  }

  // The most turns one charge (or estimate) moves an owner by: past it the
  // owner only waits for the others, however costly its request was.
  static constexpr std::uint64_t kMostCharged = 1u << 20;

 private:
  // (place, first parked request, owner)
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  struct Parked {
    std::uint64_t connection = 0;
    std::string kind;
    std::uint64_t expected = 0;  // turns beyond one its kind was expected to cost, once placed
  };
  struct Owner {
    std::uint64_t turn = 0;                  // see the top of the file
    std::map<std::uint64_t, Parked> queue;   // by parking number
    std::size_t running = 0;                 // taken, not charged yet
    std::uint64_t placed = 0;                // its first request's place, while in `order`
  };
  struct Lane {
    // The owners with requests parked, and those remembered since: an owner
    // not here is a newcomer.
    std::unordered_map<std::string, Owner> owners;
    std::set<Key> order;  // the owners with requests parked
    std::uint64_t handedOver = 0;  // the lane's clock: turns handed over so far
    std::unordered_map<std::string, std::uint64_t> expected;  // by kind (`expect`)
  };

  // Puts the owner's first parked request in the lane's order: at its
  // owner's turn and the work its kind is expected to cost now.
  static void place(Lane& l, Owner& o, const std::string& owner) {
    auto& head = *o.queue.begin();
    const auto known = head.second.kind.empty() ? l.expected.end() : l.expected.find(head.second.kind);
    head.second.expected = known == l.expected.end() ? 0 : known->second;
    o.placed = o.turn + head.second.expected;
    l.order.insert({o.placed, head.first, owner});
  }
  static void unplace(Lane& l, Owner& o, const std::string& owner) {
    l.order.erase({o.placed, o.queue.begin()->first, owner});
  }

  // Nothing parked or running, nothing owed: the same as a newcomer.
  static bool idle(const Owner& o, const Lane& l) {
    return o.queue.empty() && o.running == 0 && o.turn <= l.handedOver;
  }

  std::vector<Lane> lanes_;
  std::uint64_t parkedSoFar_ = 0;
  std::size_t parked_ = 0;
};

}  // namespace nrloop

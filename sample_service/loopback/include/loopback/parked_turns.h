#pragma once
// The requests of the HTTP server that wait for a free thread of their lane,
// and the order the threads take them in. Each lane keeps its own turns: a
// thread that comes free takes the request of the owner whose turn is the
// earliest, of an owner's requests the one parked first.
//
// An owner's turn in a lane is when its last request there went to a thread
// (a count of the lane's handovers), pushed later by the work that request
// cost beyond one turn's (`charge`). An owner with nothing parked in a lane
// and whose work is paid off there takes its place when its first request
// is parked, as if served just then: behind every owner already waiting,
// never ahead of them all. So time not used earns no turns: an owner that
// comes back after a pause, or a new connection, or one of many accounts a
// client names in turn, waits behind those waiting now, and the number of
// owners a client brings changes nothing for the others. Among owners of
// one turn, the one whose request was parked first goes first.
//
// Each lane keeps its owners with parked requests ordered by (turn, first
// parked request): parking, taking the next, dropping a request and a
// charge cost a lookup and a few ordered-set steps, whatever the number of
// requests and owners parked.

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

  // Parks the request of `owner` on connection `connection` for `lane`; the
  // number of its parking (parked requests are ordered by it).
  std::uint64_t park(std::size_t lane, const std::string& owner, std::uint64_t connection) {
    const std::uint64_t seq = ++parkedSoFar_;
    Lane& l = lanes_[lane];
    Owner& o = l.owners.try_emplace(owner, Owner{l.handedOver, {}, 0}).first->second;
    if (o.queue.empty()) {
      // Time not used earns no turns: at best it comes after the owners
      // waiting now; work not paid off yet keeps it later.
      o.turn = std::max(o.turn, l.handedOver);
      l.order.insert({o.turn, seq, owner});
    }
    o.queue.emplace(seq, connection);  // later than any there: the head stays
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
    if (head) l.order.erase({o.turn, seq, owner});
    o.queue.erase(entry);
    --parked_;
    if (!o.queue.empty()) {
      if (head) l.order.insert({o.turn, o.queue.begin()->first, owner});
    } else if (idle(o, l)) {
      l.owners.erase(it);  // nothing owed: it comes back as a newcomer
    }
  }

  // The connection whose request a freed thread of `lane` takes (nothing
  // when none waits); its owner is marked served now.
  std::optional<std::uint64_t> next(std::size_t lane) {
    Lane& l = lanes_[lane];
    if (l.order.empty()) return std::nullopt;
    const std::string owner = std::get<2>(*l.order.begin());
    l.order.erase(l.order.begin());
    Owner& o = l.owners.at(owner);
    const std::uint64_t connection = o.queue.begin()->second;
    o.queue.erase(o.queue.begin());
    --parked_;
    o.turn = ++l.handedOver;
    ++o.running;  // remembered until its work is charged
    if (!o.queue.empty()) l.order.insert({o.turn, o.queue.begin()->first, owner});
    return connection;
  }

  // A request `next` took from `lane` is done, and cost `turns` turns of
  // work more than one turn's: the owner's turn there moves that much later
  // (it goes behind owners that come meanwhile), whether or not it has
  // requests parked. Every request taken is charged once (0 when it cost no
  // more than a turn).
  void charge(std::size_t lane, const std::string& owner, std::uint64_t turns) {
    Lane& l = lanes_[lane];
    auto it = l.owners.find(owner);
    if (it == l.owners.end()) return;
    Owner& o = it->second;
    if (o.running > 0) --o.running;
    if (turns > 0) {
      if (!o.queue.empty()) l.order.erase({o.turn, o.queue.begin()->first, owner});
      o.turn = std::max(o.turn, l.handedOver) + std::min(turns, kMostCharged);
      if (!o.queue.empty()) l.order.insert({o.turn, o.queue.begin()->first, owner});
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
    const auto& [turn, seq, owner] = *l.order.begin();
    return turn <= l.handedOver && l.owners.at(owner).running == 0;
  }

  std::size_t parked() const { return parked_; }
  // Owners remembered, all lanes together (those with requests parked, and
  // those served whose turn has not passed yet).
  std::size_t remembered() const {
    std::size_t n = 0;
    for (const Lane& l : lanes_) n += l.owners.size();
    return n;
  }

  // The most turns one charge moves an owner by: past it the owner only
  // waits for the others, however costly its request was.
  static constexpr std::uint64_t kMostCharged = 1u << 20;

 private:
  // (turn, first parked request, owner)
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  struct Owner {
    std::uint64_t turn = 0;                          // see the top of the file
    std::map<std::uint64_t, std::uint64_t> queue;    // parking number -> connection
    std::size_t running = 0;                         // taken, not charged yet
  };
  struct Lane {
    // The owners with requests parked, and those remembered since: an owner
    // not here is a newcomer.
    std::unordered_map<std::string, Owner> owners;
    std::set<Key> order;  // the owners with requests parked
    std::uint64_t handedOver = 0;  // requests the lane's threads took so far
  };

  // Nothing parked or running, nothing owed: the same as a newcomer.
  static bool idle(const Owner& o, const Lane& l) {
    return o.queue.empty() && o.running == 0 && o.turn <= l.handedOver;
  }

  std::vector<Lane> lanes_;
  std::uint64_t parkedSoFar_ = 0;
  std::size_t parked_ = 0;
};

}  // namespace nrloop

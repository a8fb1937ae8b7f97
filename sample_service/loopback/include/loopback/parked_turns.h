#pragma once
// The requests of the HTTP server that wait for a free thread of their lane,
// and the order the threads take them in: a thread that comes free takes the
// request of the owner it served the longest ago, of an owner's requests the
// one parked first. An owner the threads do not know yet (never served, or
// forgotten) takes its place when its first request is parked, as if it had
// been served just then: behind every owner already waiting, never ahead of
// them all, so that a client that comes as a new owner with every request
// (a new connection each time) waits its turn like the others. Among owners
// of one turn, the one whose request was parked first goes first. An
// owner's turn is one for all lanes: served in one, it waits behind the
// others in every lane.
//
// Each lane keeps its owners with parked requests ordered by (turn, first
// parked request): parking, taking the next and dropping a request cost a
// lookup and a few ordered-set steps, whatever the number of requests and
// owners parked.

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
    // A newcomer's turn is the latest handed over: it comes after the owners
    // waiting now.
    Owner& o = owners_.try_emplace(owner, Owner{handedOver_, 0}).first->second;
    Lane& l = lanes_[lane];
    auto& queue = l.queues[owner];
    if (queue.empty()) l.order.insert({o.turn, seq, owner});
    queue.emplace(seq, connection);  // later than any there: the head stays
    ++o.parked;
    ++parked_;
    return seq;
  }

  // Takes out a parked request (its connection is gone): the lane, owner and
  // number `park` gave it.
  void drop(std::size_t lane, const std::string& owner, std::uint64_t seq) {
    Lane& l = lanes_[lane];
    auto q = l.queues.find(owner);
    if (q == l.queues.end()) return;
    auto entry = q->second.find(seq);
    if (entry == q->second.end()) return;
    Owner& o = owners_.at(owner);
    const bool head = entry == q->second.begin();
    if (head) l.order.erase({o.turn, seq, owner});
    q->second.erase(entry);
    --o.parked;
    --parked_;
    if (q->second.empty())
      l.queues.erase(q);
    else if (head)
      l.order.insert({o.turn, q->second.begin()->first, owner});
  }

  // The connection whose request a freed thread of `lane` takes (nothing
  // when none waits); its owner is marked served now.
  std::optional<std::uint64_t> next(std::size_t lane) {
    Lane& l = lanes_[lane];
    if (l.order.empty()) return std::nullopt;
    const std::string owner = std::get<2>(*l.order.begin());
    Owner& o = owners_.at(owner);
    auto q = l.queues.find(owner);
    const std::uint64_t connection = q->second.begin()->second;
    l.order.erase(l.order.begin());
    q->second.erase(q->second.begin());
    --o.parked;
    --parked_;
    if (q->second.empty()) l.queues.erase(q);
    const std::uint64_t old = o.turn;
    o.turn = ++handedOver_;
    rekey(owner, old, o.turn, lane);
    if (auto again = l.queues.find(owner); again != l.queues.end())
      l.order.insert({o.turn, again->second.begin()->first, owner});
    return connection;
  }

  // Forgets the owner's turn (it comes back as a newcomer), unless it has
  // requests parked: those keep their place.
  void forget(const std::string& owner) {
    auto it = owners_.find(owner);
    if (it != owners_.end() && it->second.parked == 0) owners_.erase(it);
  }

  // With more than `keep` owners remembered, forgets the older half of those
  // with nothing parked (they come back as newcomers, behind those waiting).
  void forgetOldest(std::size_t keep) {
    if (owners_.size() <= keep) return;
    std::vector<std::uint64_t> turns;
    turns.reserve(owners_.size());
    for (const auto& [owner, o] : owners_)
      if (o.parked == 0) turns.push_back(o.turn);
    if (turns.empty()) return;
    auto middle = turns.begin() + static_cast<std::ptrdiff_t>(turns.size() / 2);
    std::nth_element(turns.begin(), middle, turns.end());
    const std::uint64_t oldest = *middle;
    for (auto it = owners_.begin(); it != owners_.end();) {
      if (it->second.parked == 0 && it->second.turn <= oldest)
        it = owners_.erase(it);
      else
        ++it;
    }
  }

  std::size_t parked() const { return parked_; }
  std::size_t remembered() const { return owners_.size(); }

 private:
  // (turn, first parked request, owner)
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  struct Lane {
    std::unordered_map<std::string, std::map<std::uint64_t, std::uint64_t>> queues;  // parking number -> connection
    std::set<Key> order;
  };
  struct Owner {
    std::uint64_t turn = 0;    // when its request last went to a thread, or it came
    std::size_t parked = 0;    // its requests parked, all lanes
  };

  // The owner's place in every lane but `skip`, once its turn moved from
  // `old` to `now`.
  void rekey(const std::string& owner, std::uint64_t old, std::uint64_t now, std::size_t skip) {
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
      if (i == skip) continue;
      Lane& l = lanes_[i];
      auto q = l.queues.find(owner);
      if (q == l.queues.end()) continue;
      const std::uint64_t head = q->second.begin()->first;
      l.order.erase({old, head, owner});
      l.order.insert({now, head, owner});
    }
  }

  std::vector<Lane> lanes_;
  // The owners with requests parked, and those remembered since: when each
  // came or last had a request go to a thread (a count of requests handed
  // over). An owner not here is a newcomer.
  std::unordered_map<std::string, Owner> owners_;
  std::uint64_t handedOver_ = 0;
  std::uint64_t parkedSoFar_ = 0;
  std::size_t parked_ = 0;
};

}  // namespace nrloop

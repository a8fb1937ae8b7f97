#pragma once
// The requests of the HTTP server that wait for a free thread of their lane,
// and the order the threads take them in: a thread that comes free takes the
// request of the owner it served the longest ago (an owner never served, or
// forgotten, first; among those, the one whose request was parked first), of
// an owner's requests the one parked first. An owner's turn is one for all
// lanes: served in one, it waits behind the others in every lane.
//
// Each lane keeps its owners with parked requests ordered by (last turn,
// first parked request): parking, taking the next and dropping a request
// cost a lookup and a few ordered-set steps, whatever the number of requests
// and owners parked.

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
    auto& queue = l.queues[owner];
    if (queue.empty()) l.order.insert({servedOf(owner), seq, owner});
    queue.emplace(seq, connection);  // later than any there: the head stays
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
    const bool head = entry == q->second.begin();
    if (head) l.order.erase({servedOf(owner), seq, owner});
    q->second.erase(entry);
    --parked_;
    if (q->second.empty())
      l.queues.erase(q);
    else if (head)
      l.order.insert({servedOf(owner), q->second.begin()->first, owner});
  }

  // The connection whose request a freed thread of `lane` takes (nothing
  // when none waits); its owner is marked served now.
  std::optional<std::uint64_t> next(std::size_t lane) {
    Lane& l = lanes_[lane];
    if (l.order.empty()) return std::nullopt;
    const std::string owner = std::get<2>(*l.order.begin());
    auto q = l.queues.find(owner);
    const std::uint64_t connection = q->second.begin()->second;
    l.order.erase(l.order.begin());
    q->second.erase(q->second.begin());
    --parked_;
    if (q->second.empty()) l.queues.erase(q);
    const std::uint64_t old = servedOf(owner);
    const std::uint64_t now = ++handedOver_;
    lastServed_[owner] = now;
    rekey(owner, old, now, lane);
    if (auto again = l.queues.find(owner); again != l.queues.end())
      l.order.insert({now, again->second.begin()->first, owner});
    return connection;
  }

  // Forgets the owner's last turn (it counts as never served).
  void forget(const std::string& owner) {
    auto it = lastServed_.find(owner);
    if (it == lastServed_.end()) return;
    const std::uint64_t old = it->second;
    lastServed_.erase(it);
    rekey(owner, old, 0, lanes_.size());
  }

  // With more than `keep` turns remembered, forgets the older half of them
  // (those served the longest ago would come first anyway).
  void forgetOldest(std::size_t keep) {
    if (lastServed_.size() <= keep) return;
    std::vector<std::uint64_t> turns;
    turns.reserve(lastServed_.size());
    for (const auto& [owner, turn] : lastServed_) turns.push_back(turn);
    auto middle = turns.begin() + static_cast<std::ptrdiff_t>(turns.size() / 2);
    std::nth_element(turns.begin(), middle, turns.end());
    const std::uint64_t oldest = *middle;
    std::vector<std::pair<std::string, std::uint64_t>> forgotten;
    for (auto it = lastServed_.begin(); it != lastServed_.end();) {
      if (it->second <= oldest) {
        forgotten.emplace_back(it->first, it->second);
        it = lastServed_.erase(it);
      } else {
        ++it;
      }
    }
    for (const auto& [owner, turn] : forgotten) rekey(owner, turn, 0, lanes_.size());
  }

  std::size_t parked() const { return parked_; }
  std::size_t remembered() const { return lastServed_.size(); }

 private:
  // (last turn, first parked request, owner)
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  struct Lane {
    std::unordered_map<std::string, std::map<std::uint64_t, std::uint64_t>> queues;  // parking number -> connection
    std::set<Key> order;
  };

  std::uint64_t servedOf(const std::string& owner) const {
    auto it = lastServed_.find(owner);
    return it == lastServed_.end() ? 0 : it->second;
  }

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
  // When each owner's request last went to a thread (a count of requests
  // handed over); an owner not here was never served, or long ago.
  std::unordered_map<std::string, std::uint64_t> lastServed_;
  std::uint64_t handedOver_ = 0;
  std::uint64_t parkedSoFar_ = 0;
  std::size_t parked_ = 0;
};

}  // namespace nrloop

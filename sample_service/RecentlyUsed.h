#pragma once
// A bounded table by string key that forgets the entry used the longest ago
// when a new one would pass its bound: what anyone may add to (sessions)
// cannot grow the service without end, and an entry in use stays.

#include <algorithm>
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace sample {

template <class Value>
class RecentlyUsed {
 public:
  explicit RecentlyUsed(std::size_t most) : most_(std::max<std::size_t>(1, most)) {}

  // The entry's value, now counted as used; null when there is none.
  Value* use(const std::string& key) {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }
  bool contains(const std::string& key) const { return byKey_.count(key) != 0; }
  // Sets the entry (used now), forgetting the one used the longest ago when
  // the table is full.
  void put(const std::string& key, Value value) {
    if (Value* held = use(key)) {
      *held = std::move(value);
      return;
    }
    if (byKey_.size() >= most_) {
      byKey_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    byKey_[key] = order_.begin();
  }
  template <class Predicate>
  void eraseIf(Predicate&& forget) {
    for (auto it = order_.begin(); it != order_.end();) {
      if (forget(it->second)) {
        byKey_.erase(it->first);
        it = order_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  using Entries = std::list<std::pair<std::string, Value>>;  // the most recently used first
  std::size_t most_;
  Entries order_;
  std::unordered_map<std::string, typename Entries::iterator> byKey_;
};

}  // namespace sample

/*
 * Caches cell layouts by message id and evicts the least recently used one when full, while
 * heights outlive that eviction. A list holds the ids from oldest to newest, and each map entry
 * keeps its place in that list so a lookup can move it without searching. The mutex guards
 * creating and swapping the shared pointers, not the contents of a cache.
 */
#include "richtext/NRMsgCellLayoutCache.h"

#include <mutex>

#include "richtext/NRMsgDetailedCellLayout.h"

namespace {

std::mutex& sharedMsgCellLayoutCacheMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<NRMsgCellLayoutCache>& sharedMsgCellLayoutCacheSlot() {
  static std::shared_ptr<NRMsgCellLayoutCache> cache;
  return cache;
}

std::shared_ptr<NRMsgCellLayoutCache>& sharedWqSlot() {
  static std::shared_ptr<NRMsgCellLayoutCache> cache;
  return cache;
}

std::shared_ptr<NRMsgCellLayoutCache> getOrMake(std::shared_ptr<NRMsgCellLayoutCache>& slot) {
  std::lock_guard guard(sharedMsgCellLayoutCacheMutex());
  if (!slot) slot = std::make_shared<NRMsgCellLayoutCache>(NRMsgCellLayoutCache::kSharedCapacity);
  return slot;
}

}  // namespace

std::shared_ptr<NRMsgCellLayoutCache> NRMsgCellLayoutCache::sharedInstance() { return getOrMake(sharedMsgCellLayoutCacheSlot()); }

std::shared_ptr<NRMsgCellLayoutCache> NRMsgCellLayoutCache::sharedWqInstance() { return getOrMake(sharedWqSlot()); }

// Drops only the cache behind sharedInstance. Callers still holding it keep it alive, and the next
// sharedInstance call makes a new one.
void NRMsgCellLayoutCache::freeInstance() {
  std::shared_ptr<NRMsgCellLayoutCache> old;
  {
    std::lock_guard guard(sharedMsgCellLayoutCacheMutex());
    old.swap(sharedMsgCellLayoutCacheSlot());
  }
  // `old` (and its layouts) goes away here, outside the lock.
}

NRMsgCellLayoutCache::NRMsgCellLayoutCache(unsigned capacity) : capacity_(capacity) {}

std::shared_ptr<NRMsgCellLayoutCache> NRMsgCellLayoutCache::initWithCapacity(unsigned capacity) {
  return std::make_shared<NRMsgCellLayoutCache>(capacity);
}

NRMsgCellLayoutCache::LayoutRef NRMsgCellLayoutCache::cellLayoutForMsgId(std::int64_t msgId) {
  auto it = layouts_.find(msgId);
  if (it == layouts_.end()) return nullptr;
  // Splicing relinks the node in place, so the iterator stored in the entry stays valid.
  order_.splice(order_.end(), order_, it->second.position);
  return it->second.layout;
}

std::optional<double> NRMsgCellLayoutCache::cellHeightForMsgId(std::int64_t msgId) const {
  auto it = heights_.find(msgId);
  if (it == heights_.end()) return std::nullopt;
  return it->second;
}

// A known height wins, so makeLayout runs only for an id without one. A null layout gives 0 and
// stores nothing, which lets the next call try again.
double NRMsgCellLayoutCache::cellHeightForMsgId(std::int64_t msgId, const std::function<LayoutRef()>& makeLayout) {
  if (auto height = cellHeightForMsgId(msgId)) return *height;
  LayoutRef layout = makeLayout ? makeLayout() : nullptr;
  if (!layout) return 0;
  setCellLayout(layout, msgId);
  return layout->cellRect().height();
}

void NRMsgCellLayoutCache::setCellLayout(const LayoutRef& layout, std::int64_t msgId) {
  if (!layout) return;
  heights_[msgId] = layout->cellRect().height();
  if (capacity_ == 0) return;  // heights only
  auto it = layouts_.find(msgId);
  if (it != layouts_.end()) {
    it->second.layout = layout;  // keeps its place in the order
    return;
  }
  // With capacity 3 and ids 1, 2, 3 in order, storing 4 drops 1. The map entry goes first because
  // the id is read from the list node that pop_front destroys.
  while (order_.size() >= capacity_) {
    layouts_.erase(order_.front());
    order_.pop_front();
  }
  order_.push_back(msgId);
  layouts_.emplace(msgId, Entry{layout, std::prev(order_.end())});
}

// Follows the map's iteration order rather than recency, and does not count as a use of the
// layouts.
std::vector<NRMsgCellLayoutCache::LayoutRef> NRMsgCellLayoutCache::layoutEnumerator() const {
  std::vector<LayoutRef> out;
  out.reserve(layouts_.size());
  for (const auto& [id, entry] : layouts_) out.push_back(entry.layout);
  return out;
}

#pragma once
// The most recently used cell layouts of a list, by message id, and the cell
// height of every message ever stored. Every message-list adapter owns one of
// capacity 90; two shared caches of capacity 30 serve the top message of the
// message-detail page (ordinary and micro-group messages).
//
// Storing a new id when the cache is full drops the layout of the least
// recently used id (its height stays); storing a known id keeps its place in
// the order. A lookup that finds a layout makes its id the most recently used.
// Main thread only (the shared instances are made safely from any thread).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class NRMsgDetailedCellLayout;

class NRMsgCellLayoutCache {
 public:
  using LayoutRef = std::shared_ptr<NRMsgDetailedCellLayout>;

  static constexpr unsigned kListCapacity = 90;
  static constexpr unsigned kSharedCapacity = 30;

  // The shared cache of ordinary messages, made on first use.
  static std::shared_ptr<NRMsgCellLayoutCache> sharedInstance();
  // The shared cache of micro-group messages, made on first use.
  static std::shared_ptr<NRMsgCellLayoutCache> sharedWqInstance();
  // Drops the ordinary shared cache (after a change of the text size, so that
  // no layout made with the old fonts survives); the next sharedInstance()
  // makes a new, empty one.
  static void freeInstance();

  explicit NRMsgCellLayoutCache(unsigned capacity);
  static std::shared_ptr<NRMsgCellLayoutCache> initWithCapacity(unsigned capacity);

  unsigned capacity() const { return capacity_; }
  // Takes effect at the next store: a store trims the layouts to below the
  // capacity before it adds a new id.
  void setCapacity(unsigned capacity) { capacity_ = capacity; }

  // The layout, or null; a hit makes the id the most recently used.
  LayoutRef cellLayoutForMsgId(std::int64_t msgId);
  // The height stored for the id; none when no layout of it was ever stored.
  // A list must not read a missing height as 0 (the row would vanish): use
  // the overload below, which builds the layout then.
  std::optional<double> cellHeightForMsgId(std::int64_t msgId) const;
  // The stored height; on a miss the layout is made by `makeLayout` (which
  // lays it out), stored, and its height returned. 0 only when `makeLayout`
  // gives no layout.
  double cellHeightForMsgId(std::int64_t msgId, const std::function<LayoutRef()>& makeLayout);
  // Stores the layout under the id (a null layout is ignored) and remembers
  // the height of its cellRect.
  void setCellLayout(const LayoutRef& layout, std::int64_t msgId);

  // Every cached layout, in no particular order (for re-laying out times).
  std::vector<LayoutRef> layoutEnumerator() const;
  // How many layouts are cached.
  std::size_t count() const { return layouts_.size(); }

 private:
  struct Entry {
    LayoutRef layout;
    std::list<std::int64_t>::iterator position;
  };
  unsigned capacity_;
  std::list<std::int64_t> order_;  // oldest first
  std::unordered_map<std::int64_t, Entry> layouts_;
  std::unordered_map<std::int64_t, double> heights_;
};

/*
 * Keeps a set of delegates without owning them. Entries are weak, so a delegate that has been
 * destroyed simply stops being counted or returned, and its entry is cleared at the next add or
 * remove.
 */
#include "logic/NRPersonalRelationData.h"

#include <algorithm>

#include "logic/NRGroupRelationData.h"

NRPersonalRelationData::NRPersonalRelationData() = default;
NRPersonalRelationData::~NRPersonalRelationData() = default;
NRGroupRelationData::~NRGroupRelationData() = default;

void NRPersonalRelationData::addDelegate(const pf::core::ObjectRef& delegate) {
  if (!delegate) return;
  // Removing first keeps a delegate from being listed twice; adding it again moves it to the end.
  removeDelegate(delegate);
  delegates_.push_back(delegate);
}

void NRPersonalRelationData::removeDelegate(const pf::core::ObjectRef& delegate) {
  if (!delegate) return;
  std::erase_if(delegates_, [&](const auto& entry) {
    // Neither owner ordering before the other means both share one control block, which identifies
    // the same delegate without locking the entry. Expired entries are dropped in the same pass.
    return entry.expired() || (!entry.owner_before(delegate) && !delegate.owner_before(entry));
  });
}

// The result holds strong references, so the delegates stay alive and the list may change while a
// caller walks over it.
std::vector<pf::core::ObjectRef> NRPersonalRelationData::getDelegates() const {
  std::vector<pf::core::ObjectRef> live;
  live.reserve(delegates_.size());
  for (const auto& entry : delegates_) {
    if (auto d = entry.lock()) live.push_back(std::move(d));
  }
  return live;
}

std::int32_t NRPersonalRelationData::getDelegatesCount() const {
  return static_cast<std::int32_t>(std::count_if(delegates_.begin(), delegates_.end(),
                                                 [](const auto& entry) { return !entry.expired(); }));
}

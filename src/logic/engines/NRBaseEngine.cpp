/*
 * Base of the engines: it holds delegates weakly, so being listed here doesn't keep one alive, and
 * gives each engine a number that sets its notification names apart.
 */
#include "logic/NRBaseEngine.h"

#include <algorithm>
#include <atomic>


namespace {

// Engine numbers: one per engine made in this process, never reused.
std::atomic<std::uint64_t> nextEngineNumber{1};

// Compares ownership, not addresses, so no lock is needed and an expired entry can still be
// compared.
bool sameObject(const pf::core::WeakRef<pf::core::Object>& entry, const pf::core::ObjectRef& object) {
  return !entry.owner_before(object) && !object.owner_before(entry);
}

}  // namespace

NRBaseEngine::NRBaseEngine(pf::core::Value flag)
    : flag_(std::move(flag)), instanceNumber_(nextEngineNumber.fetch_add(1, std::memory_order_relaxed)) {
  cacheArray_.reserve(30);
  delegates_.reserve(2);
}

NRBaseEngine::~NRBaseEngine() = default;

// Prefix "Read" on engine 3 gives "Read_3", so two engines using one prefix get different names.
std::string NRBaseEngine::uniqueRequestNotificationName(std::string_view prefix) const {
  return std::string(prefix) + "_" + std::to_string(instanceNumber_);
}

void NRBaseEngine::addDelegate(const pf::core::ObjectRef& delegate) {
  if (!delegate) return;
  // Removing first keeps a delegate listed once; adding it again moves it to the end.
  removeDelegate(delegate);
  delegates_.push_back(delegate);
}

void NRBaseEngine::removeDelegate(const pf::core::ObjectRef& delegate) {
  if (!delegate) return;
  // Expired entries are dropped here too, so the list is pruned on every add or remove.
  std::erase_if(delegates_, [&](const auto& entry) { return entry.expired() || sameObject(entry, delegate); });
}

std::vector<pf::core::ObjectRef> NRBaseEngine::delegates() const {
  std::vector<pf::core::ObjectRef> live;
  live.reserve(delegates_.size());
  for (const auto& entry : delegates_) {
    if (auto d = entry.lock()) live.push_back(std::move(d));
  }
  return live;
}

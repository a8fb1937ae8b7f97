/*
 * Shared entry point to the per-account topic lists. Each list is found under its service name in
 * the base manager, which obtains new engines from engine(). Loads for an unknown name do nothing,
 * and queries answer false or nullopt.
 */
#include "logic/NRTopicPicsManager.h"

#include <mutex>
#include <utility>

#include "logic/NRTopicPicsEngine.h"

namespace {

std::mutex sharedTopicPicsManagerMutex;
// Use the reference only while holding sharedTopicPicsManagerMutex.
std::shared_ptr<NRTopicPicsManager>& sharedTopicPicsManagerSlot() {
  static std::shared_ptr<NRTopicPicsManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRTopicPicsManager> NRTopicPicsManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedTopicPicsManagerMutex);
  auto& slot = sharedTopicPicsManagerSlot();
  if (!slot) slot = std::make_shared<NRTopicPicsManager>();
  return slot;
}

// Returns the former manager, so a caller can swap in its own and put the old one back afterwards.
std::shared_ptr<NRTopicPicsManager> NRTopicPicsManager::setSharedManager(
    std::shared_ptr<NRTopicPicsManager> manager) {
  std::lock_guard<std::mutex> g(sharedTopicPicsManagerMutex);
  return std::exchange(sharedTopicPicsManagerSlot(), std::move(manager));
}

// The account id itself is the name, so callers asking for the same account share a list; an
// absent id becomes the empty name.
std::string NRTopicPicsManager::topicPicsManagerSreviceName(const NROptString& accountId) {
  return accountId.value_or("");
}

// The engine expects the account id as the flag's string.
std::shared_ptr<NRBaseEngine> NRTopicPicsManager::engine(const pf::core::Value& flag) {
  return std::make_shared<NRTopicPicsEngine>(flag);
}

std::shared_ptr<NRTopicPicsEngine> NRTopicPicsManager::engineNamed(const NROptString& serviceName) const {
  // The cast also gives null for an engine of another class registered under that name.
  return std::dynamic_pointer_cast<NRTopicPicsEngine>(getEngineForRegisterName(serviceName));
}

bool NRTopicPicsManager::topicPicsManagerHasMoreData(const NROptString& serviceName) const {
  const auto e = engineNamed(serviceName);
  return e && e->hasMore();
}

std::optional<NRTopicPicsList> NRTopicPicsManager::topicPicsManagerGetData(
    const NROptString& serviceName) const {
  const auto e = engineNamed(serviceName);
  // A nullopt means no engine, while an empty list means an engine without topics so far.
  if (!e) return std::nullopt;
  return e->cacheArray();
}

void NRTopicPicsManager::topicPicsManagerLoadNextPageData(const NROptString& serviceName) {
  if (const auto e = engineNamed(serviceName)) e->loadNextPageData();
}

void NRTopicPicsManager::topicPicsManagerRefreshData(const NROptString& serviceName) {
  if (const auto e = engineNamed(serviceName)) e->refreshData();
}

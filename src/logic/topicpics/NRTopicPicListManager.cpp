/*
 * Shared entry point to the topic picture lists, each addressed by its service name. The base
 * manager keeps the engines by registered name and engine() builds new ones; the other calls look
 * an engine up and pass the request on. A name without an engine is no error: loads do nothing and
 * queries answer false or nullopt.
 */
#include "logic/NRTopicPicListManager.h"

#include <mutex>
#include <utility>

#include "logic/NRTopicPicListEngine.h"

namespace {

std::mutex sharedTopicPicListManagerMutex;
// Use the reference only while holding sharedTopicPicListManagerMutex.
std::shared_ptr<NRTopicPicListManager>& sharedTopicPicListManagerSlot() {
  static std::shared_ptr<NRTopicPicListManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRTopicPicListManager> NRTopicPicListManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedTopicPicListManagerMutex);
  auto& slot = sharedTopicPicListManagerSlot();
  if (!slot) slot = std::make_shared<NRTopicPicListManager>();
  return slot;
}

// Returns the former manager so that the caller can put it back; after a null, shareInstance
// builds a new one.
std::shared_ptr<NRTopicPicListManager> NRTopicPicListManager::setSharedManager(
    std::shared_ptr<NRTopicPicListManager> manager) {
  std::lock_guard<std::mutex> g(sharedTopicPicListManagerMutex);
  return std::exchange(sharedTopicPicListManagerSlot(), std::move(manager));
}

// Topic 15 with the custom name "top" gives "15_top"; an absent and an empty name both give "15_"
// and so mean the same list.
std::string NRTopicPicListManager::topicPicListManagerSreviceName(std::int64_t topicId,
                                                                  const NROptString& customName) {
  return std::to_string(topicId) + "_" + customName.value_or("");
}

// The engine reads its topic and host from the flag, which should hold an NRTopicPicKey.
std::shared_ptr<NRBaseEngine> NRTopicPicListManager::engine(const pf::core::Value& flag) {
  return std::make_shared<NRTopicPicListEngine>(flag);
}

std::shared_ptr<NRTopicPicListEngine> NRTopicPicListManager::engineNamed(const NROptString& serviceName) const {
  // Null both for an unknown name and for an engine of another class.
  return std::dynamic_pointer_cast<NRTopicPicListEngine>(getEngineForRegisterName(serviceName));
}

bool NRTopicPicListManager::topicPicListManagerHasMoreData(const NROptString& serviceName) const {
  const auto e = engineNamed(serviceName);
  return e && e->hasMore();
}

std::optional<NRTopicPicList> NRTopicPicListManager::topicPicListManagerGetData(
    const NROptString& serviceName) const {
  const auto e = engineNamed(serviceName);
  // Lets callers tell a missing engine from one whose list is still empty.
  if (!e) return std::nullopt;
  return e->cacheArray();
}

void NRTopicPicListManager::topicPicListManagerLoadNextPageData(const NROptString& serviceName) {
  if (const auto e = engineNamed(serviceName)) e->loadNextPageData();
}

void NRTopicPicListManager::topicPicListManagerRefreshData(const NROptString& serviceName) {
  if (const auto e = engineNamed(serviceName)) e->refreshData();
}

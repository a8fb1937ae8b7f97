/*
 * Routes broadcast list calls to the NRPersonalAccountEngine registered under a given name. The
 * methods here keep no list of their own: each refresh, load or get call finds its engine through
 * engineNamed() and forwards to it. When no such engine is found, the caller gets null or nullopt,
 * so results must be checked.
 */
#include "logic/NRPersonalBroadcastListManager.h"

#include <mutex>

#include "logic/NRPersonalAccountEngine.h"

namespace {

std::mutex sharedPersonalBroadcastListManagerMutex;
std::shared_ptr<NRPersonalBroadcastListManager>& sharedPersonalBroadcastListManagerSlot() {
  static std::shared_ptr<NRPersonalBroadcastListManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRPersonalBroadcastListManager> NRPersonalBroadcastListManager::shareInstance() {
  // Covers both the check and the creation, so threads calling at the same time receive one
  // instance.
  std::lock_guard<std::mutex> g(sharedPersonalBroadcastListManagerMutex);
  auto& slot = sharedPersonalBroadcastListManagerSlot();
  if (!slot) slot = std::make_shared<NRPersonalBroadcastListManager>();
  return slot;
}

std::shared_ptr<NRPersonalBroadcastListManager> NRPersonalBroadcastListManager::setSharedManager(
    std::shared_ptr<NRPersonalBroadcastListManager> manager) {
  std::lock_guard<std::mutex> g(sharedPersonalBroadcastListManagerMutex);
  auto previous = std::move(sharedPersonalBroadcastListManagerSlot());
  sharedPersonalBroadcastListManagerSlot() = std::move(manager);
  return previous;
}

// Joins the two parts with an underscore, so "list" and 3 give "list_3".
std::string NRPersonalBroadcastListManager::broadcastManagerSreviceName(const std::string& name, std::int32_t flag) {
  return name + "_" + std::to_string(flag);
}

std::shared_ptr<NRBaseEngine> NRPersonalBroadcastListManager::engine(const pf::core::Value& flag) {
  return NRPersonalAccountEngine::initWithFlag(flag);
}

// An engine of another type under this name counts as not found, because the cast yields null.
std::shared_ptr<NRPersonalAccountEngine> NRPersonalBroadcastListManager::engineNamed(
    const NROptString& registerName) const {
  return std::dynamic_pointer_cast<NRPersonalAccountEngine>(getEngineForRegisterName(registerName));
}

std::shared_ptr<NRHandlerBase> NRPersonalBroadcastListManager::broadcastManagerRefreshMsgList(
    const NROptString& accountId, const NROptString& registerName) {
  auto engine = engineNamed(registerName);
  return engine ? engine->broadcastManagerRefreshMsgList(accountId) : nullptr;
}

std::shared_ptr<NRHandlerBase> NRPersonalBroadcastListManager::broadcastManagerLoadMsgList(
    const NROptString& accountId, const NROptString& registerName) {
  auto engine = engineNamed(registerName);
  return engine ? engine->broadcastManagerLoadMsgList(accountId) : nullptr;
}

// The account id plays no part here; the register name alone selects the list.
std::optional<NRBroadcastList> NRPersonalBroadcastListManager::broadcastManagerGetBroadcastList(
    const NROptString&, const NROptString& registerName) {
  auto engine = engineNamed(registerName);
  if (!engine) return std::nullopt;
  return engine->broadcastManagerGetBroadcastList();
}

// Returns the whole broadcast list, with no photo URLs picked out of it.
std::optional<NRBroadcastList> NRPersonalBroadcastListManager::broadcastManagerGetPhotoUrlList(
    const NROptString& accountId, const NROptString& registerName) {
  return broadcastManagerGetBroadcastList(accountId, registerName);
}

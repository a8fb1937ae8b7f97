/*
 * Gives the program one shared entry point to the channel lists and passes each call on to the
 * engine of the content type it names. An engine is built when its type is first used and stays in
 * the dictionary; a cleanup empties it but does not remove it. The state of a list lives in its
 * engine, while this class guards only the lookup.
 */
#include "logic/NRChannelListManager.h"

#include <utility>

#include "logic/NRChannelListEngine.h"

namespace {

std::mutex sharedChannelListManagerMutex;
// A static inside a function is built on first use, so the slot is ready even if it is asked for
// during static initialisation. Both callers hold the mutex.
std::shared_ptr<NRChannelListManager>& slot() {
  static std::shared_ptr<NRChannelListManager> manager;
  return manager;
}

}  // namespace

std::shared_ptr<NRChannelListManager> NRChannelListManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedChannelListManagerMutex);
  if (!slot()) slot() = std::make_shared<NRChannelListManager>();
  return slot();
}

// Puts another manager in place and hands back the previous one, so a caller can restore it later.
// After passing null, the next shareManager builds a fresh one.
std::shared_ptr<NRChannelListManager> NRChannelListManager::setSharedManager(
    std::shared_ptr<NRChannelListManager> manager) {
  std::lock_guard<std::mutex> g(sharedChannelListManagerMutex);
  return std::exchange(slot(), std::move(manager));
}

NRChannelListManager::NRChannelListManager() = default;
NRChannelListManager::~NRChannelListManager() = default;

std::shared_ptr<NRChannelListEngine> NRChannelListManager::engineForContentType(std::uint8_t type) {
  // The lock covers the lookup and creation, not the call made on the engine afterwards. A
  // delegate told by the engine can therefore call back into the manager without blocking on this
  // non-recursive mutex.
  std::lock_guard<std::mutex> g(lock_);
  auto& engine = enginesDict_[type];
  if (!engine) engine = std::make_shared<NRChannelListEngine>(type);
  return engine;
}

void NRChannelListManager::ChannelListManagerLoadChannelData(std::uint8_t type) {
  engineForContentType(type)->loadChannelDataInBackground();
}

void NRChannelListManager::ChannelListManagerRemoveDelegate(const NRChannelListDelegateRef& delegate,
                                                            std::uint8_t type) {
  engineForContentType(type)->ChannelListManagerRemoveDelegate(delegate);
}

void NRChannelListManager::ChannelListManagerAddDelegate(const NRChannelListDelegateRef& delegate, std::uint8_t type) {
  engineForContentType(type)->ChannelListManagerAddDelegate(delegate);
}

void NRChannelListManager::ChannelListManagerCleanup(std::uint8_t type) {
  engineForContentType(type)->ChannelListManagerCleanup();
}

// Even a plain query builds the engine, and with it its observers, if the type was not used
// before.
NRChannelList NRChannelListManager::ChannelListManagerGetChannelList(std::uint8_t type) {
  return engineForContentType(type)->ChannelListManagerGetChannelList();
}

void NRChannelListManager::ChannelListManagerLoadNextPage(std::uint8_t type) {
  engineForContentType(type)->channelListManagerLoadNextPage();
}

void NRChannelListManager::ChannelListManagerLoadFirstPage(std::uint8_t type) {
  engineForContentType(type)->ChannelListManagerLoadFirstPage();
}

std::int32_t NRChannelListManager::ChannelListManagerGetChannelTotalCount(std::uint8_t type) {
  return engineForContentType(type)->ChannelListManagerGetChannelTotalCount();
}

bool NRChannelListManager::ChannelListManagerChannelHasMore(std::uint8_t type) {
  return engineForContentType(type)->ChannelListManagerChannelHasMore();
}

void NRChannelListManager::ChannelListManagerCancelRequest(std::uint8_t type) {
  engineForContentType(type)->ChannelListManagerCancelRequest();
}

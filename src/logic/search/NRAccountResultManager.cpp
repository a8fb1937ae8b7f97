/*
 * Hands out one search engine per key and forwards each call to it, so searches under different
 * keys keep separate words, pages and delegates. Engines are created on first use and dropped when
 * their delegate is cleared. One mutex guards the shared instance, another the engine map.
 */
#include "logic/NRAccountResultManager.h"

#include <utility>

#include "logic/NRAccountResultEngine.h"

namespace {

std::mutex sharedAccountResultManagerMutex;
// Created on first use and reached only under the mutex above.
std::shared_ptr<NRAccountResultManager>& slot() {
  static std::shared_ptr<NRAccountResultManager> s;
  return s;
}

}  // namespace

std::shared_ptr<NRAccountResultManager> NRAccountResultManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedAccountResultManagerMutex);
  if (!slot()) slot() = std::make_shared<NRAccountResultManager>();
  return slot();
}

std::shared_ptr<NRAccountResultManager> NRAccountResultManager::setSharedManager(
    std::shared_ptr<NRAccountResultManager> m) {
  std::lock_guard<std::mutex> g(sharedAccountResultManagerMutex);
  // The previous manager goes back to the caller, so it is not destroyed under the lock. After a
  // null, shareManager() creates a new one.
  return std::exchange(slot(), std::move(m));
}

NRAccountResultManager::NRAccountResultManager() = default;
NRAccountResultManager::~NRAccountResultManager() = default;

std::shared_ptr<NRAccountResultEngine> NRAccountResultManager::engineForAccountResultKey(const std::string& key) {
  std::lock_guard<std::mutex> g(lock_);
  auto& engine = engineDic_[key];
  // The key doubles as the request type the engine sends.
  if (!engine) engine = std::make_shared<NRAccountResultEngine>(key);
  return engine;
}

// Unlike the lookup above, this never creates an engine.
std::shared_ptr<NRAccountResultEngine> NRAccountResultManager::existingEngine(const std::string& key) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = engineDic_.find(key);
  return it == engineDic_.end() ? nullptr : it->second;
}

void NRAccountResultManager::accountResultManagerSetDelegate(const NRAccountResultDelegateRef& delegate,
                                                             const std::string& key) {
  // The lookup takes lock_ itself, so the lock must not be held yet. The local pointer also keeps
  // the engine alive until the guard below has been released, so its destructor does not run under
  // the lock.
  auto engine = engineForAccountResultKey(key);
  engine->setDelegate(delegate);
  if (delegate) return;
  std::lock_guard<std::mutex> g(lock_);
  engineDic_.erase(key);
}

void NRAccountResultManager::accountResultManagerRefreshData(const std::string& keyword, const std::string& key) {
  engineForAccountResultKey(key)->refreshData(keyword);
}

void NRAccountResultManager::accountResultManagerGetMoreData(const std::string& key) {
  engineForAccountResultKey(key)->getMoreData();
}

NRAccountResultList NRAccountResultManager::accountResultManagerGetDataSource(const std::string& key) {
  return engineForAccountResultKey(key)->dataSource();
}

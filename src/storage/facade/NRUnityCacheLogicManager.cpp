/*
 * Runs loads and saves of message data through the cache facade and reports the end of a
 * background load to a weakly held delegate on the main thread.
 */
#include "storage/NRUnityCacheLogicManager.h"

#include "pf/core/MainThread.h"
#include "pf/core/Thread.h"
#include "storage/NRUnityCacheManager.h"

std::shared_ptr<NRUnityCacheLogicManager> NRUnityCacheLogicManager::shareInstance() {
  static const auto instance = std::make_shared<NRUnityCacheLogicManager>();
  return instance;
}

// A null facade selects the shared one, so facade_ can be used without checks.
NRUnityCacheLogicManager::NRUnityCacheLogicManager(std::shared_ptr<NRUnityCacheManager> facade)
    : facade_(facade ? std::move(facade) : NRUnityCacheManager::shareInstance()) {}

NRUnityCacheLogicManager::~NRUnityCacheLogicManager() = default;

void NRUnityCacheLogicManager::setLoadLocalDataFinishDelegate(
    std::weak_ptr<NRLoadLocalDataFinishReportDelegate> delegate) {
  std::lock_guard guard(mutex_);
  loadLocalDataFinishDelegate_ = std::move(delegate);
}

void NRUnityCacheLogicManager::initUnityCacheSystemForCurAccount(const NROptString& accountId) {
  facade_->initCacheSystemForCurAccount(accountId);
}

void NRUnityCacheLogicManager::loadLocalMsgData() {
  // The thread holds a strong reference, so this object outlives the load.
  auto self = std::static_pointer_cast<NRUnityCacheLogicManager>(shared_from_this());
  pf::core::Thread::start("cache-local-load", [self] {
    self->facade_->loadLocalMsgToCache();
    pf::core::performOnMainThreadAndWait([self] { self->notifyLoadLocalDataFinish(); });
  });
}

// Loads on the calling thread and does not notify the delegate.
void NRUnityCacheLogicManager::loadLocalMsgDataNow() { facade_->loadLocalMsgToCache(); }

void NRUnityCacheLogicManager::notifyLoadLocalDataFinish() {
  std::shared_ptr<NRLoadLocalDataFinishReportDelegate> delegate;
  {
    std::lock_guard guard(mutex_);
    // The delegate is pinned under the mutex but called after its release, so the callback may set
    // another delegate.
    delegate = loadLocalDataFinishDelegate_.lock();
  }
  if (delegate) delegate->unityCacheLoadLocalDataFinish();
}

void NRUnityCacheLogicManager::saveMsgDataToLocalSync() { facade_->saveMsgToLocalSync(); }

void NRUnityCacheLogicManager::saveMsgDataToLocalInBackground() { facade_->saveMsgToLocalAsync(); }

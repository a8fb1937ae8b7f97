#pragma once
// NRUnityCacheLogicManager: the thin companion of the cache facade through
// which the logic services run the per-account cycle: start the cache system
// for an account, load the stored messages on a background thread and tell
// the local-data delegate (the application delegate) on the main thread when
// they are in memory, and save synchronously or in the background.

#include <memory>
#include <mutex>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "storage/NRUnityCacheLogicManagerProtocol.h"

class NRUnityCacheManager;

class NRUnityCacheLogicManager : public pf::core::Object, public NRUnityCacheLogicManagerProtocol {
 public:
  // The shared companion of the shared facade, created on first use.
  static std::shared_ptr<NRUnityCacheLogicManager> shareInstance();

  // A companion of `facade` (tests); the shared facade when null.
  explicit NRUnityCacheLogicManager(std::shared_ptr<NRUnityCacheManager> facade = nullptr);
  ~NRUnityCacheLogicManager() override;

  // Not retained; replaces any earlier delegate. An expired or empty one
  // (nothing set, or cleared) means nobody is told.
  void setLoadLocalDataFinishDelegate(std::weak_ptr<NRLoadLocalDataFinishReportDelegate> delegate) override;
  // Facade initCacheSystemForCurAccount.
  void initUnityCacheSystemForCurAccount(const NROptString& accountId) override;
  // Runs the facade's first load pass on a new background thread, then tells
  // the delegate on the main thread (waiting until it has been told); returns
  // at once.
  void loadLocalMsgData() override;
  // Facade loadLocalMsgToCache on the calling thread; nobody is told.
  void loadLocalMsgDataNow() override;
  // Facade saveMsgToLocalSync / saveMsgToLocalAsync.
  void saveMsgDataToLocalSync() override;
  void saveMsgDataToLocalInBackground() override;

  const std::shared_ptr<NRUnityCacheManager>& facade() const { return facade_; }

 private:
  void notifyLoadLocalDataFinish();

  std::shared_ptr<NRUnityCacheManager> facade_;
  mutable std::mutex mutex_;
  std::weak_ptr<NRLoadLocalDataFinishReportDelegate> loadLocalDataFinishDelegate_;
};

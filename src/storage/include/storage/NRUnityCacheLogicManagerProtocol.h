#pragma once
// What the logic services call of the cache companion (NRUnityCacheLogicManager),
// and the delegate it tells when the stored messages are in memory.

#include <memory>

#include "foundation/DataModel.h"

// Told on the main thread when the first pass of the start-up load is done.
class NRLoadLocalDataFinishReportDelegate {
 public:
  virtual ~NRLoadLocalDataFinishReportDelegate() = default;
  virtual void unityCacheLoadLocalDataFinish() = 0;
};

// What the logic services call of the companion.
class NRUnityCacheLogicManagerProtocol {
 public:
  virtual ~NRUnityCacheLogicManagerProtocol() = default;
  virtual void setLoadLocalDataFinishDelegate(std::weak_ptr<NRLoadLocalDataFinishReportDelegate> delegate) = 0;
  virtual void initUnityCacheSystemForCurAccount(const NROptString& accountId) = 0;
  virtual void loadLocalMsgData() = 0;
  // The first load pass now, on the calling thread (a typed login, which has no
  // splash to wait behind); the rest follows in the background.
  virtual void loadLocalMsgDataNow() = 0;
  virtual void saveMsgDataToLocalSync() = 0;
  virtual void saveMsgDataToLocalInBackground() = 0;
};

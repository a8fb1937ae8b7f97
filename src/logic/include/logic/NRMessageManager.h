#pragma once
// NRMessageManager: the registry of timeline engines. Each list (kind,
// content filter, sub filter, host account, and the group id for kind 11)
// has one engine, made on first use of its key and kept until its screen
// clears it (while still its delegate) or the account changes
// (clearAllEngine). Engines of the unfiltered home timeline (0, 0, 0) are
// NRTimeLineMessageEngine, every other NRMessageEngineV2.
//
// Reply names: "NotificationOfGetMsgList_<kind>_<content>_<sub>" (kind 11
// adds "_<group id>"), followed by "_<host account id>", so that engines of
// two accounts never hear each other's replies.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "logic/NRMessageManagerProtocol.h"
#include "pf/core/Object.h"

class NRMessageEngineV2;

class NRMessageManager : public pf::core::Object, public NRMessageManagerProtocol {
 public:
  static std::shared_ptr<NRMessageManager> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareManager create a new one.
  static std::shared_ptr<NRMessageManager> setSharedManager(std::shared_ptr<NRMessageManager> manager);

  // The reply name of a key (see above).
  static std::string notificationNameFor(const MsgTypeParam& param, const NROptString& hostId);

  NRMessageManager();
  ~NRMessageManager() override;

  NR_MESSAGE_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // Drops every engine (the account changed). Not offered to screens: the
  // account-change step calls it on the manager.
  void clearAllEngine();

  // Points the page caches' trim report at cleanupMsgData: when a page cache
  // drops its oldest records past its limit, the shared manager is told on
  // the main thread (the report comes from the thread that spliced the
  // page). Called once at start-up; null hosts stay null.
  static void registerPageCacheTrimReports();

  // Finds the engine of the key or makes it; host null is the current account.
  std::shared_ptr<NRMessageEngineV2> getEngineByMsgTypeParam(const MsgTypeParam& param, const NROptString& hostId);
  const std::vector<std::shared_ptr<NRMessageEngineV2>>& engineArray() const { return engineArray_; }

 private:
  std::shared_ptr<NRMessageEngineV2> findEngine(const MsgTypeParam& param, const NROptString& host) const;

  std::vector<std::shared_ptr<NRMessageEngineV2>> engineArray_;
};

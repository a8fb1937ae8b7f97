#pragma once
// NRRelationChainManager: the current user's two relation lists, each kept
// by an NRRelationDataCacher: the accounts the user follows (the idols
// operations, relation type 1) and the accounts that follow each other with
// the user (the fans operations, relation type 2).
//
// Main thread, except that the cachers read the store on a thread of their own.

#include <memory>

#include "logic/NRRelationChainProtocols.h"
#include "pf/core/Object.h"

class NRRelationDataCacher;

class NRRelationChainManager : public pf::core::Object, public NRIdolsManagerProtocol, public NRFansManagerProtocol {
 public:
  // The shared manager, created on first use.
  static std::shared_ptr<NRRelationChainManager> shareInstance();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareInstance create a new one.
  static std::shared_ptr<NRRelationChainManager> setSharedManager(std::shared_ptr<NRRelationChainManager> manager);

  NRRelationChainManager();
  ~NRRelationChainManager() override;

  NR_IDOLS_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  NR_FANS_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // After an account change: show the new account's stored lists and update them.
  void idolsManagerClearAndReload();
  void fansManagerClearAndReload();

  const std::shared_ptr<NRRelationDataCacher>& dataCacherForIdols() const { return idols_; }
  const std::shared_ptr<NRRelationDataCacher>& dataCacherForFollowEachOther() const { return fans_; }

 private:
  std::shared_ptr<NRRelationDataCacher> idols_;
  std::shared_ptr<NRRelationDataCacher> fans_;
};

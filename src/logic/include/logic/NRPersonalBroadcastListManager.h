#pragma once
// NRPersonalBroadcastListManager: the profile lists of the shared list-engine
// frame, one NRPersonalAccountEngine per registration name (made from the
// flag of the first registration: 1 broadcasts, 2 pictures).

#include <cstdint>
#include <memory>
#include <string>

#include "logic/NRBaseManager.h"
#include "logic/NRBroadcastListManagerProtocol.h"

class NRPersonalAccountEngine;

class NRPersonalBroadcastListManager : public NRBaseManager {
 public:
  static std::shared_ptr<NRPersonalBroadcastListManager> shareInstance();
  static std::shared_ptr<NRPersonalBroadcastListManager> setSharedManager(
      std::shared_ptr<NRPersonalBroadcastListManager> manager);

  // "<name>_<flag>": the registration name of a profile list.
  static std::string broadcastManagerSreviceName(const std::string& name, std::int32_t flag);

  std::shared_ptr<NRBaseEngine> engine(const pf::core::Value& flag) override;

  // Each answers nothing when no engine is registered under the name.
  std::shared_ptr<NRHandlerBase> broadcastManagerRefreshMsgList(const NROptString& accountId,
                                                                const NROptString& registerName);
  std::shared_ptr<NRHandlerBase> broadcastManagerLoadMsgList(const NROptString& accountId,
                                                             const NROptString& registerName);
  std::optional<NRBroadcastList> broadcastManagerGetBroadcastList(const NROptString& accountId,
                                                                  const NROptString& registerName);
  std::optional<NRBroadcastList> broadcastManagerGetPhotoUrlList(const NROptString& accountId,
                                                                 const NROptString& registerName);

 protected:
  std::string managerClassName() const override { return "NRPersonalBroadcastListManager"; }

 private:
  std::shared_ptr<NRPersonalAccountEngine> engineNamed(const NROptString& registerName) const;
};

#pragma once
// NRKeepSearchRecordManager: keeps a search word on the server or drops it
// ("keepSearchRecord"); when the server accepted, the account's store and the
// kept-word list follow. Every delegate hears the outcome. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRSearchRecordProtocols.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfKeepSearchRecord = "NotificationOfKeepSearchRecord";

class NRKeepSearchRecordManager : public pf::core::Object, public NRKeepSearchRecordManagerProtocol {
 public:
  static std::shared_ptr<NRKeepSearchRecordManager> shareManager();
  static std::shared_ptr<NRKeepSearchRecordManager> setSharedManager(
      std::shared_ptr<NRKeepSearchRecordManager> manager);

  NRKeepSearchRecordManager();
  ~NRKeepSearchRecordManager() override;

  NR_KEEP_SEARCH_RECORD_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

 private:
  void reply(const pf::core::Notification& n);
  void allCancelled();
  void reportFailed(std::int32_t code);

  std::vector<std::weak_ptr<NRKeepSearchRecordManagerDelegate>> delegateArr_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  std::shared_ptr<NRBaseRequest> sent_;
  std::string word_;
  std::uint8_t type_ = 0;
};

#pragma once
// NRAccountResultManager: users matching a keyword ("searchAccount"), 50 a
// page, with one independent result list per key (the search page's user
// tab, the mention picker's search box, ...). The key's engine is made on
// first use under the manager's lock and dropped when its delegate is
// cleared. The page number moves on only when a page arrived.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "logic/NRSearchManagerProtocols.h"
#include "pf/core/Object.h"

class NRAccountResultEngine;

inline constexpr const char* kNotificationOfGetUserListForSearch = "NotificationOfGetUserListForSearch";

class NRAccountResultManager : public pf::core::Object, public NRAccountResultManagerProtocol {
 public:
  static std::shared_ptr<NRAccountResultManager> shareManager();
  static std::shared_ptr<NRAccountResultManager> setSharedManager(std::shared_ptr<NRAccountResultManager> manager);

  NRAccountResultManager();
  ~NRAccountResultManager() override;

  NR_ACCOUNT_RESULT_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The engine of `key`, made when there is none.
  std::shared_ptr<NRAccountResultEngine> engineForAccountResultKey(const std::string& key);
  // The engine of `key` if one lives (tests).
  std::shared_ptr<NRAccountResultEngine> existingEngine(const std::string& key) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<NRAccountResultEngine>> engineDic_;
};

#pragma once
// NRPersonalAccountManager: fetches the account record of a profile page
// ("getAccount") and tells every delegate registered for that account id
// (ids compared without regard to case). One request in flight for the
// whole manager: a new refresh cancels the one before, whatever its account.
//
// A reply is success only when its transport, envelope and command results
// are all 0 and it carries the asked-for account; a failure is told with its
// code; a reply without the asked-for account, and a request that a
// cancel-all ended (on a later turn), as -10005.
//
// Main thread only.

#include <map>
#include <memory>
#include <string>

#include "logic/NRAccountManagerProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;
class NRPersonalRelationData;

inline constexpr const char* kNotificationOfGetAccountOnPerson = "NotificationOfGetAccountOnPerson";

class NRPersonalAccountManager : public pf::core::Object, public NRAccountManagerProtocol {
 public:
  static std::shared_ptr<NRPersonalAccountManager> shareInstance();
  static std::shared_ptr<NRPersonalAccountManager> setSharedManager(std::shared_ptr<NRPersonalAccountManager> manager);
  static std::shared_ptr<NRPersonalAccountManager> make();

  NRPersonalAccountManager();
  ~NRPersonalAccountManager() override;

  NR_ACCOUNT_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  static std::string getKey(const std::string& accountId);
  const std::shared_ptr<NRHandlerBase>& getAccountRequestContext() const { return request_; }

 private:
  void observe();
  void cancelRequest();
  void processAccountNotification(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();
  void reportFailure(const std::string& key, std::int32_t code);

  std::map<std::string, std::shared_ptr<NRPersonalRelationData>> accountIds_;
  std::shared_ptr<NRHandlerBase> request_;
};

#pragma once
// NRPersonalListenUserListManager: the accounts an account follows (one
// paged "getUserList" list of user type 1 per account id, with the server's
// total). Every list request ends in one delegate call, except one that a
// newer request replaced; a request that a cancel-all ended is told as
// -10005 on a later turn.
//
// Main thread only.

#include <memory>

#include "logic/NRUserListProtocols.h"
#include "pf/core/Object.h"

namespace nr_relations {
class UserListPager;
}

inline constexpr const char* kNotificationOfGetListenUsers = "NotificationOfGetListenUsers";

class NRPersonalListenUserListManager : public pf::core::Object, public NRListenUserListManagerProtocol {
 public:
  static std::shared_ptr<NRPersonalListenUserListManager> shareInstance();
  static std::shared_ptr<NRPersonalListenUserListManager> setSharedManager(
      std::shared_ptr<NRPersonalListenUserListManager> manager);
  static std::shared_ptr<NRPersonalListenUserListManager> make();

  NRPersonalListenUserListManager();
  ~NRPersonalListenUserListManager() override;

  NR_LISTEN_USER_LIST_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  const NRRequestHandle& requestListenUserListContext() const;
  // `follower` no longer follows `followed` (the service confirmed it): the
  // follower's list loses that account at once, and its screens hear of it
  // as of a refreshed list.
  void followingEnded(const NROptString& follower, const std::string& followed);

 private:
  void observe();

  std::unique_ptr<nr_relations::UserListPager> pager_;
};

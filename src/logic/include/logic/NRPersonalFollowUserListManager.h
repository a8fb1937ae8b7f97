#pragma once
// NRPersonalFollowUserListManager: the accounts that follow an account (one
// paged "getUserList" list of user type 0 per account id), and the follow
// and unfollow command "followUser" of the current user. After a follow or
// unfollow succeeds, the current user's relation lists (NRRelationChainManager)
// are updated. Follow results go to the delegates registered under the
// current user's id.
//
// Every list request and every follow ends in one delegate call, except one
// that a newer request of the same kind replaced; a request that a cancel-all
// ended is told as a failure (-10005 for a page) on a later turn.
//
// Main thread only.

#include <memory>

#include "logic/NRUserListProtocols.h"
#include "pf/core/Object.h"

class NRBaseResponse;

namespace nr_relations {
class UserListPager;
}

inline constexpr const char* kNotificationOfGetFollowUsers = "NotificationOfGetFollowUsers";
inline constexpr const char* kNotificationOfFollowUser = "followUser";

class NRPersonalFollowUserListManager : public pf::core::Object, public NRFollowUserListManagerProtocol {
 public:
  static std::shared_ptr<NRPersonalFollowUserListManager> shareInstance();
  // Replaces the shared manager (tests) and returns the one it replaced.
  static std::shared_ptr<NRPersonalFollowUserListManager> setSharedManager(
      std::shared_ptr<NRPersonalFollowUserListManager> manager);
  // A manager observing its replies (what shareInstance makes).
  static std::shared_ptr<NRPersonalFollowUserListManager> make();

  NRPersonalFollowUserListManager();
  ~NRPersonalFollowUserListManager() override;

  NR_FOLLOW_USER_LIST_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  const NROptString& currentUserAccountId() const { return currentUserAccountId_; }
  const NRRequestHandle& requestFollowUserListContext() const;
  const NRRequestHandle& requestFollowUserContext() const { return followRequest_; }

 private:
  void observe();
  void cancelFollowRequest();
  void processFollowUserNotification(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();
  // `failure` 0 reports success.
  void reportFollow(const std::string& key, const std::string& target, std::int8_t type, std::int32_t failure);

  std::unique_ptr<nr_relations::UserListPager> pager_;
  NROptString currentUserAccountId_;
  NRRequestHandle followRequest_;
};

#pragma once
// NRGroupManager: the user's timeline groups shown in the home page's group
// selector. groupManagerReset() shows the list stored for the current
// account; groupManagerRefresh() asks the server ("getGroupList") for one
// screen, and a list that arrives replaces the shown one and is stored
// (the stored pages of groups that left it are dropped with it).
//
// Every refresh with a delegate ends in exactly one call to it: success, or
// a failure with a code that is never 0 (the classified transport failure,
// the envelope result, the server's result, or -10005 when nothing says
// what failed, also for a request that a cancel-all ended). A failure
// changes neither the shown nor the stored list. A refresh without a
// delegate empties the shown list and drops its reply.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "logic/NRGroupProtocol.h"
#include "pf/core/Object.h"

class NRBaseResponse;
class NRHandlerBase;

// The reply notification of the group list request.
inline constexpr const char* kNotificationOfGetGroupList = "NotificationOfGetGroupList";

class NRGroupManager : public pf::core::Object, public NRGroupProtocol {
 public:
  // The shared manager, created on first use.
  static std::shared_ptr<NRGroupManager> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareManager create a new one.
  static std::shared_ptr<NRGroupManager> setSharedManager(std::shared_ptr<NRGroupManager> manager);
  // A manager observing its reply (what shareManager makes).
  static std::shared_ptr<NRGroupManager> make();

  NRGroupManager();
  ~NRGroupManager() override;

  NR_GROUP_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // Only when it is the current delegate: cancels the request in flight,
  // clears the delegate and empties the shown list.
  void groupManagerRemoveDelegate(const NRGroupDelegateRef& delegate);

  NRGroupDelegateRef delegate() const { return delegate_.lock(); }
  const std::shared_ptr<NRHandlerBase>& netWorkRequest() const { return request_; }

 private:
  void observe();
  void cancelRequest();
  void groupListNotify(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();

  NRGroupInfoArray groupArray_;
  std::weak_ptr<NRGroupDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> request_;
};

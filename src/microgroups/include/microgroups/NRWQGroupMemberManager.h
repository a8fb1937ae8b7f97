#pragma once
// NRWQGroupMemberManager: member lists of micro-groups ("getWQUsrList", 20 a
// page). A group has a record (its list, page and has-next flag, and the
// screens listening) while at least one screen of the group is registered.
// Each group has at most one request in flight; a new request of the group
// cancels its previous one, and removing a group's last screen cancels that
// group's request only. Only the answer to a group's request in flight
// counts; the page number moves on only when a page arrived. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "microgroups/NRWQGroupListProtocols.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRBaseRequest;
class NRGroupRelationData;

inline constexpr const char* kNotificationForPeltoGroupGetUserList = "NotificationForPeltoGroupGetUserList";

class NRWQGroupMemberManager : public pf::core::Object, public NRWQGroupMemberManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 20;

  static std::shared_ptr<NRWQGroupMemberManager> shareInstance();
  static std::shared_ptr<NRWQGroupMemberManager> setSharedManager(std::shared_ptr<NRWQGroupMemberManager> manager);
  static void releaseIntance();

  NRWQGroupMemberManager();
  ~NRWQGroupMemberManager() override;

  NR_WQ_GROUP_MEMBER_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The group's record, or null (tests).
  std::shared_ptr<NRGroupRelationData> groupData(std::int64_t wqId) const;

 private:
  struct Group {
    std::shared_ptr<NRGroupRelationData> data;
    std::vector<std::weak_ptr<NRWQGroupMemberManagerDelegate>> delegates;
  };
  struct Pending {
    std::shared_ptr<NRHandlerBase> token;
    std::shared_ptr<NRBaseRequest> sent;
  };

  std::shared_ptr<NRHandlerBase> send(std::int64_t wqId, std::int32_t type, std::int32_t pNo);
  void cancelPending(std::int64_t wqId);
  void processGetMemberListNotification(const pf::core::Notification& n);
  void allRequestsCancelled();
  // kNotificationForAccountFaceSaved: the account's rows of every group held
  // are replaced by copies with the new face (the rows held before are left
  // to their other holders). Nobody is told: the save step posts the notice
  // the screens fetch faces again on. Whether a row changed.
  bool takeAccountFace(const pf::core::Notification& notification);
  void reportFailure(std::int64_t wqId, std::int32_t code);
  std::vector<std::shared_ptr<NRWQGroupMemberManagerDelegate>> delegatesOf(std::int64_t wqId) const;

  std::map<std::int64_t, Pending> requestWQMemberListContext_;
  std::map<std::int64_t, Group> wqGroupData_;
};

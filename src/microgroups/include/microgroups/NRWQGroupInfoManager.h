#pragma once
// NRWQGroupInfoManager: details of micro-groups ("getWQInf"). Each request
// empties the held list and table; a good answer fills them (an answer with
// exactly one group goes only to a delegate that takes the record). One
// request at a time; only the answer to the request in flight counts. Main
// thread.

#include <cstdint>
#include <map>
#include <memory>

#include "microgroups/NRWQGroupListProtocols.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRBaseRequest;

inline constexpr const char* kNotificationForPeltoGroupGetGroupInf = "NotificationForPeltoGroupGetGroupInf";

class NRWQGroupInfoManager : public pf::core::Object, public NRWQGroupInfoManagerProtocol {
 public:
  static std::shared_ptr<NRWQGroupInfoManager> shareInstance();
  static std::shared_ptr<NRWQGroupInfoManager> setSharedManager(std::shared_ptr<NRWQGroupInfoManager> manager);
  static void releaseIntance();

  NRWQGroupInfoManager();
  ~NRWQGroupInfoManager() override;

  NR_WQ_GROUP_INFO_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The table's record of a group, or null.
  std::shared_ptr<NRDataWQDtl> groupInfoOfGroup(std::int64_t wqId) const;

 private:
  void processGetGroupInfoNotification(const pf::core::Notification& n);
  void allRequestsCancelled();
  void reportFailure(std::int32_t code);

  NRWQGroupInfoList groupInfoList_;
  std::weak_ptr<NRWQGroupInfoManagerDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> requestWQGroupInfoContext_;
  std::shared_ptr<NRBaseRequest> sent_;
  std::map<std::int64_t, std::shared_ptr<NRDataWQDtl>> groupInfoDict_;
};

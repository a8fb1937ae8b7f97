#pragma once
// NRWQGroupListManager: the user's micro-groups ("getWQList", 100 a page).
// A good answer drops groups without a name, is merged into the order the
// user stored (stored groups keep their places, groups no longer listed
// leave, new ones are appended) and stored again for the account. The page
// number moves on only when a page arrived. One request at a time; only the
// answer to the request in flight counts. Main thread.

#include <cstdint>
#include <memory>

#include "microgroups/NRWQGroupListProtocols.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRBaseRequest;

inline constexpr const char* kNotificationForPeltoGroupGetGroupList = "NotificationForPeltoGroupGetGroupList";

class NRWQGroupListManager : public pf::core::Object, public NRWQGroupListManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 100;

  static std::shared_ptr<NRWQGroupListManager> shareInstance();
  static std::shared_ptr<NRWQGroupListManager> setSharedManager(std::shared_ptr<NRWQGroupListManager> manager);
  static void releaseIntance();

  NRWQGroupListManager();
  ~NRWQGroupListManager() override;

  NR_WQ_GROUP_LIST_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  std::int32_t currentPage() const { return currentPage_; }

 private:
  std::shared_ptr<NRHandlerBase> sendPage();
  void cancelPending();
  void processGetGroupListNotification(const pf::core::Notification& n);
  void allRequestsCancelled();
  void rearrangeGroupList(const NRWQGroupList& received);
  void reportFailure(std::int32_t code);

  NRWQGroupList groupList_;
  std::weak_ptr<NRWQGroupListManagerDelegate> delegate_;
  std::shared_ptr<NRHandlerBase> requestWQGroupListContext_;
  std::shared_ptr<NRBaseRequest> sent_;
  std::int32_t currentPage_ = 0;
};

#pragma once
// NRCollectionManager: the user's favourite messages ("getKeptMsg"), 10 a
// page, newest first, told to every delegate. The server's references move
// on only when a page arrived, so a failed next page is asked again from the
// same place. A keep or un-keep answered with success anywhere
// ("NotificationOfKeepMsg") makes the total unknown again, so the next
// question for it loads the first page instead of answering a stale count.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "logic/NRCollectionManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationGetFavorites = "NotificationGetFavoritesNotification";

class NRCollectionManager : public pf::core::Object, public NRCollectionManagerProtocol {
 public:
  static std::shared_ptr<NRCollectionManager> shareManager();
  static std::shared_ptr<NRCollectionManager> setSharedManager(std::shared_ptr<NRCollectionManager> manager);

  NRCollectionManager();
  ~NRCollectionManager() override;

  NR_COLLECTION_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  // Drops the first kept message with the id from the list (a message un-kept
  // elsewhere); false when none has it.
  bool collectManagerRemoveCollectMsg(std::int64_t msgId);
  // Forgets the list and its references (account change).
  void collectManagerCleanup();

  std::int64_t refMId() const { return refMId_; }
  bool hasMore() const { return hasMore_; }

 private:
  void requestMoreData();
  void reply(const pf::core::Notification& n);
  void allCancelled();
  template <class F>
  void report(F call);

  // A keep or un-keep the service took: the message's state from then on,
  // until a page of the list says otherwise.
  void keepTaken(const pf::core::Notification& n);
  // The pages' messages are what the service keeps now.
  void forgetTakenKeeps(const NRCollectList& page);

  NRCollectList collectsArray_;
  std::map<std::int64_t, bool> takenKeeps_;
  std::vector<std::weak_ptr<NRCollectionManagerReportDelegate>> delegates_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  std::vector<std::shared_ptr<NRBaseRequest>> pending_;
  std::int32_t pageNav_ = 0;
  std::int32_t pageSize_ = 10;
  std::int64_t refMId_ = 0;
  std::int32_t refTime_ = 0;
  std::int32_t refAmount_ = 0;
  std::int32_t totalCount_ = -1;
  bool hasMore_ = true;
};

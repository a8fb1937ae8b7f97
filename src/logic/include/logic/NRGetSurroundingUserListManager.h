#pragma once
// NRGetSurroundingUserListManager: the paged list of accounts near the user
// ("getSurroundingUserList") and the removal of the user's own position from
// the server's nearby index ("removeLocation"). Two shared instances, told
// apart by their reply notification names: the hall's list (shareManager)
// and the map's layer (shareMapManager); they keep separate lists, requests
// and delegates.
//
// A page is located by the location-data block (sent unchanged) or by an
// offset coordinate (millionths of a degree, truncated toward zero). The
// page number and the server's cursor move on only when a page arrived, so
// a failed next page is asked again from the same place. Every request ends
// in exactly one report to the delegates (a cancel-all as -10005 on a later
// turn), unless the caller cancelled it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRGetSurroundingUserListManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfGetSurroundingUserList = "NotificationOfGetSurroundingUserList";
inline constexpr const char* kNotificationOfGetSurroundingUserListMap = "NotificationOfGetSurroundingUserListMap";
inline constexpr const char* kNotificationOfRemoveLocation = "NotificationOfRemoveLocation";

class NRGetSurroundingUserListManager : public pf::core::Object, public NRGetSurroundingUserListManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 48;

  static std::shared_ptr<NRGetSurroundingUserListManager> shareManager();
  static std::shared_ptr<NRGetSurroundingUserListManager> shareMapManager();
  // Replace the shared instances (tests); null makes the next call create one.
  static std::shared_ptr<NRGetSurroundingUserListManager> setSharedManager(
      std::shared_ptr<NRGetSurroundingUserListManager> manager);
  static std::shared_ptr<NRGetSurroundingUserListManager> setSharedMapManager(
      std::shared_ptr<NRGetSurroundingUserListManager> manager);

  // Replies arrive under `notificationName`; removals under
  // "<notificationName>_NotificationOfRemoveLocation".
  explicit NRGetSurroundingUserListManager(std::string notificationName);
  ~NRGetSurroundingUserListManager() override;
  NRGetSurroundingUserListManager(const NRGetSurroundingUserListManager&) = delete;
  NRGetSurroundingUserListManager& operator=(const NRGetSurroundingUserListManager&) = delete;

  NR_GET_SURROUNDING_USER_LIST_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  void SurroundingUserLoadFirstPageWithMarsCoordinateGender(const pf::geo::Coordinate& coordinate,
                                                            std::int32_t gender);
  void SurroundingUserCancelRemoveLocationRequest();

  // State, for tests.
  const std::string& notifyName() const { return notifyNameMsg_; }
  std::int32_t pageNo() const { return pageNo_; }
  bool hasMore() const { return hasMore_; }
  const std::optional<pf::core::Bytes>& contextData() const { return contextData_; }
  bool isLoading() const { return requestContext_ != nullptr; }
  bool isRemovingLocation() const { return removeLocationRequest_ != nullptr; }

 private:
  void sendListRequest(std::int32_t pageNo, const std::optional<pf::core::Bytes>& lbsData,
                       const std::optional<pf::geo::Coordinate>& coordinate,
                       const std::optional<pf::core::Bytes>& contextData, bool needErrorDeal);
  void listReply(const pf::core::Notification& notification);
  void removeLocationReply(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void reportLoadFailed(std::int32_t code, const std::optional<std::string>& errorString);
  void reportRemoveFailed(const std::optional<std::string>& errorString);
  template <class F>
  void report(F call);

  std::string notifyNameMsg_;
  std::string removeNotifyName_;
  NRSurroundingUserList surroundingUserList_;
  std::vector<std::string> surroundUserAccounds_;
  std::vector<std::weak_ptr<NRGetSurroundingUserListManagerReportDelegate>> delegates_;
  std::optional<pf::core::Bytes> lbsData_;
  std::shared_ptr<NRDataGpsInfo> gpsInfo_;
  // The page of the last page that arrived (0: the first).
  std::int32_t pageNo_ = 0;
  // The page the pending request asks for.
  std::int32_t requestedPageNo_ = 0;
  bool hasMore_ = false;
  std::int32_t genderType_ = 0;
  std::optional<pf::core::Bytes> contextData_;
  std::shared_ptr<NRHandlerBase> requestContext_;
  std::shared_ptr<NRBaseRequest> listRequest_;
  std::shared_ptr<NRHandlerBase> removeLocationRequest_;
  std::shared_ptr<NRBaseRequest> removeRequest_;
};

#pragma once
// NRAroundMsgManager: the paged list of messages posted near the user
// ("getAroundMsgList"). Two shared instances, told apart by their reply
// notification names: the hall's list (sharedInstance) and the map's layer
// (sharedMapInstance, first pages only, by block or by an offset coordinate
// for messages or pictures).
//
// The next page continues after the last message shown with the radius and
// grid of the last page that arrived; a failed page changes nothing. Every
// request sent ends in exactly one report to the delegate of the moment (a
// cancel-all as -10005 on a later turn), unless it was cancelled. A message
// the user just posted with a position is put on top of every instance whose
// delegate shows it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRAroundMsgManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRGetAroundMsgListRequest;

inline constexpr const char* kNotificationOfGetAroundMsg = "NotificationOfGetAroundMsg";
inline constexpr const char* kNotificationOfGetAroundMsgMap = "NotificationOfGetAroundMsgMap";

class NRAroundMsgManager : public pf::core::Object, public NRAroundMsgManagerProtocol {
 public:
  static constexpr std::int32_t kPageSize = 30;

  static std::shared_ptr<NRAroundMsgManager> sharedInstance();
  static std::shared_ptr<NRAroundMsgManager> sharedMapInstance();
  // Replace the shared instances (tests); null makes the next call create one.
  static std::shared_ptr<NRAroundMsgManager> setSharedInstance(std::shared_ptr<NRAroundMsgManager> manager);
  static std::shared_ptr<NRAroundMsgManager> setSharedMapInstance(std::shared_ptr<NRAroundMsgManager> manager);

  explicit NRAroundMsgManager(std::string notificationName);
  ~NRAroundMsgManager() override;
  NRAroundMsgManager(const NRAroundMsgManager&) = delete;
  NRAroundMsgManager& operator=(const NRAroundMsgManager&) = delete;

  NR_AROUND_MSG_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)
  void aroundMsgGetMsgWithMarsCoordinate(const pf::geo::Coordinate& coordinate);
  void aroundMsgGetPicsWithMarsCoordinate(const pf::geo::Coordinate& coordinate);

  // State, for tests.
  const std::string& notifyName() const { return notifyNameMsg_; }
  std::int32_t lastRadius() const { return lastRadius_; }
  std::int64_t lastGridId() const { return lastGridId_; }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    std::shared_ptr<NRGetAroundMsgListRequest> request;
    std::shared_ptr<NRHandlerBase> handler;
  };
  std::shared_ptr<NRGetAroundMsgListRequest> makeRequest() const;
  void firstPage(const std::optional<pf::core::Bytes>& lbsData, const std::optional<pf::geo::Coordinate>& coordinate,
                 std::int32_t aroundType);
  void send(const std::shared_ptr<NRGetAroundMsgListRequest>& request);
  void listReply(const pf::core::Notification& notification);
  void forgedMessage(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void reportFailed(std::int32_t code);

  std::string notifyNameMsg_;
  std::weak_ptr<NRAroundMsgManagerDelegate> delegate_;
  NRAroundMsgList msgRecordList_;
  std::optional<pf::core::Bytes> lbsData_;
  std::int32_t lastRadius_ = 0;
  std::int64_t lastGridId_ = 0;
  std::shared_ptr<NRDataGpsInfo> gpsInfo_;
  // Every request sent and not yet answered or cancelled, oldest first.
  std::vector<Pending> pending_;
};

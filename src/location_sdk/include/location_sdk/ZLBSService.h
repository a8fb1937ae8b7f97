#pragma once
// The location SDK's entry point: locates the device, asks the location
// server for the offset position and address of the current position (and
// for nearby points of interest), and exports the enciphered device-data
// block. Every outcome is a notification on the default centre with the
// service as object and a ZLBSServiceMsg under kZLBSServiceMsgKey.
//
// Every request that was sent ends in exactly one notification (answer,
// server error, time-out, connection failure or an answer that cannot be
// read, the last reported as a connection failure), unless it is
// cancelled. A locate run ends in one "ZLBSService.Locate" notification
// unless stopLocate ends it. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "location_sdk/EntryptManager.h"
#include "location_sdk/NetManager.h"
#include "location_sdk/ZLBSLocationManager.h"
#include "location_sdk/ZLBSServiceMsg.h"
#include "location_sdk/ZLBSSettings.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class ZLBSGPSInfo;

namespace zlbs {
class BixStruct;
}

class ZLBSService : public pf::core::Object, public NetManagerHttpDelegate, public ZLBSLocationManagerDelegate {
 public:
  static constexpr double kDefaultNetworkTimeOut = 10.0;

  // The process-wide service, created on first call; never released. Its
  // server is the built-in one of ZLBSSettings; no account is set.
  static std::shared_ptr<ZLBSService> sharedService();
  // A service of its own over `netManager` (null: the shared manager), for
  // tools and tests; the application uses sharedService.
  static std::shared_ptr<ZLBSService> create(std::shared_ptr<NetManager> netManager = nullptr);

  // The account; derives the cipher key. Until it is set every request and
  // export is refused.
  void setUsrName(const std::string& usrName, const std::string& password);
  // The account and the server's URL together.
  void setSettings(const ZLBSSettings& settings);
  void setCurrentUIN(std::uint64_t uin) { currentUIN_ = uin; }
  void setNetworkTimeOut(double seconds);
  void setSysLocateAccuracy(double metres);
  void setSysLocateTimeOut(double seconds);

  // Starts a locate run; when it started, the saved fix is forgotten.
  bool startLocate();
  // Ends a run without any notification.
  void stopLocate();
  bool isAbleLocate() const;
  const std::shared_ptr<pf::geo::Location>& currLocation() const { return currLocation_; }
  const std::shared_ptr<ZLBSGPSInfo>& currGps() const { return currGps_; }
  // Seconds since 1970 of the last saved fix.
  std::int64_t locatetime() const { return locatetime_; }

  // True when the request was sent; the outcome arrives under the request's
  // notification name.
  bool requestGetCurrentPosition(std::int32_t requestID);
  void cancelRequestGetCurrentPosition(std::int32_t requestID);
  // `types`: POI type numbers (other elements are skipped).
  bool requestGetNearPoiList(const pf::core::Array& types, std::int32_t radius, std::int32_t beginPos,
                             std::int32_t reqNum, std::int32_t sortMode, std::int32_t requestID);
  void cancelRequestGetNearPoiList(std::int32_t requestID);
  // False for an empty keyword.
  bool requestSearchNearPoiList(const std::string& keyword, const pf::core::Array& types, std::int32_t radius,
                                std::int32_t beginPos, std::int32_t reqNum, std::int32_t requestID);
  void cancelRequestSearchNearPoiList(std::int32_t requestID);

  // The device-data block (the framed outer packet) for the saved fix, for a
  // point (altitude -1, type 0) or for a position, with a time stamp in
  // seconds; nothing when refused.
  std::optional<zlbs::Bytes> exportPlatformDeviceData();
  std::optional<zlbs::Bytes> exportPlatformDeviceData(double latitude, double longitude,
                                                      std::int64_t locateTimeInterval);
  std::optional<zlbs::Bytes> exportPlatformDeviceData(const ZLBSGPSInfo& gps, std::int64_t locateTimeInterval);

  const std::shared_ptr<ZLBSLocationManager>& locationManager() const { return locationManager_; }

  // HTTP manager and location wrapper events.
  void netManagerHttpReceiveData(const std::string& url, const pf::core::Bytes& data, const std::string& requestType,
                                 std::int32_t requestID) override;
  void netManagerHttpReceiveTimeOut(const std::string& url, const std::string& requestType,
                                    std::int32_t requestID) override;
  void netManagerHttpConnectFailed(const std::string& url, const std::string& requestType,
                                   std::int32_t requestID) override;
  void lbsLocationManagerLocateSuccess(ZLBSLocationManager& manager,
                                       const std::shared_ptr<pf::geo::Location>& location) override;
  void lbsLocationManagerLocateFailed(ZLBSLocationManager& manager, const pf::geo::LocationError& error) override;
  void lbsLocationManagerLocateTimeOut(ZLBSLocationManager& manager,
                                       const std::shared_ptr<pf::geo::Location>& location) override;

  explicit ZLBSService(std::shared_ptr<NetManager> netManager);
  ~ZLBSService() override;

 private:
  void attach();
  bool isReady(const ZLBSGPSInfo* position) const;
  void saveLocation(const std::shared_ptr<pf::geo::Location>& location);
  std::optional<zlbs::Bytes> createSendBuffer(std::int32_t requestID, const zlbs::BixStruct& body,
                                              const std::string& bodyAttributeName) const;
  bool sendNetPackage(const zlbs::Bytes& package, const std::string& requestType, std::int32_t requestID);
  void postFailure(const std::string& name, std::int32_t requestID, std::int32_t errcode, const char* desc);
  void postLocateResult(bool success, std::int32_t errcode);
  void dispathServiceMsg(const std::shared_ptr<ZLBSServiceMsg>& msg, const std::string& serviceName);
  void dispathServiceMsgOnMainThread(const std::shared_ptr<ZLBSServiceMsg>& msg, const std::string& serviceName);

  std::optional<std::string> usrName_;
  std::optional<std::string> password_;
  std::optional<zlbs::TeaKey> teaKey_;
  std::string serverURL_;
  std::uint64_t currentUIN_ = 0;
  std::shared_ptr<NetManager> netManager_;
  std::shared_ptr<ZLBSLocationManager> locationManager_;
  std::shared_ptr<pf::geo::Location> currLocation_;
  std::shared_ptr<ZLBSGPSInfo> currGps_;
  std::int64_t locatetime_ = 0;
};

#pragma once
// NRLocationManager: locates the device through the location SDK and keeps
// what the screens and the nearby lists use: the last location-data block
// (the SDK's enciphered bytes, sent unchanged to the command servers), the
// position record and nearby points of interest of the last "getPOIList"
// reply (its display address completed by the reverse geocoder when the
// server sent none), and the offset position the SDK's server answered.
//
// One observer at a time hears the outcome; every locate, POI request,
// geocoding and offset-position request ends in one call to it (a failure
// with one of the kLBSError codes), unless cancelled. The SDK's current
// account number is read from the settings before every SDK request, so an
// account change takes effect at once. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "location_sdk/ZLBSSettings.h"
#include "logic/NRLocationManagerProtocol.h"
#include "pf/core/Object.h"
#include "pf/geo/ReverseGeocoder.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class ZLBSService;

// The reply notification of "getPOIList".
inline constexpr const char* kNotificationOfGetPoiList = "NotificationOfGetPoiList";

class NRLocationManager : public pf::core::Object,
                          public NRLocationManagerProtocol,
                          public pf::geo::ReverseGeocoderDelegate {
 public:
  // Request id of the offset-position request.
  static constexpr std::int32_t kMarsPositionRequestId = 4101;
  static constexpr double kNetworkTimeOut = 10.0;

  static std::shared_ptr<NRLocationManager> sharedInstance();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next sharedInstance create a new one.
  static std::shared_ptr<NRLocationManager> setSharedInstance(std::shared_ptr<NRLocationManager> manager);

  // Over `service` (null: the SDK's shared service) with the service account
  // and server of `settings` (nothing: the built-in ones).
  explicit NRLocationManager(std::shared_ptr<ZLBSService> service = nullptr,
                             std::optional<ZLBSSettings> settings = std::nullopt);
  ~NRLocationManager() override;
  NRLocationManager(const NRLocationManager&) = delete;
  NRLocationManager& operator=(const NRLocationManager&) = delete;

  NR_LOCATION_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  void reverseGeocoderDidFindPlacemark(pf::geo::ReverseGeocoder& geocoder,
                                       const pf::core::Dictionary& address) override;
  void reverseGeocoderDidFail(pf::geo::ReverseGeocoder& geocoder, const std::string& reason) override;

  // State, for tests.
  const std::shared_ptr<ZLBSService>& service() const { return service_; }
  std::int32_t reqId() const { return reqId_; }
  const std::shared_ptr<NRHandlerBase>& poiRequestHandler() const { return poiRequestHandler_; }
  bool isGeocoding() const { return geoCoder_ && geoCoder_->isQuerying(); }

  // The display address and place name built from an address dictionary.
  struct PlaceText {
    std::string address;
    std::string placeName;
  };
  static PlaceText placeTextFromAddress(const pf::core::Dictionary& address);

 private:
  void renewCurrentUIN();
  void locateResult(const pf::core::Notification& notification);
  void currentPositionResult(const pf::core::Notification& notification);
  void poiReply(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void requestPoi(const pf::core::Bytes& block);
  void reverseGeocode(double latitude, double longitude);
  void reportFailed(std::int32_t code);
  template <class F>
  void report(F call);

  std::shared_ptr<ZLBSService> service_;
  std::weak_ptr<NRLocationManagerDelegate> delegate_;
  bool needGetNearPoi_ = false;
  std::optional<pf::core::Bytes> encryptData_;
  std::shared_ptr<NRDataGpsInfo> gpsInfo_;
  NRPoiList poiList_;
  std::shared_ptr<ZLBSGPSInfo> marsGpsInfo_;
  std::shared_ptr<NRHandlerBase> poiRequestHandler_;
  std::shared_ptr<pf::geo::ReverseGeocoder> geoCoder_;
  std::int32_t reqId_ = 0;
};

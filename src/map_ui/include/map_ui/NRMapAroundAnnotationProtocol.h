#pragma once
// A nearby adapter of the map screen: locates the device through the logic
// facade (locate, device-data block, offset position), asks the facade's map
// list of nearby messages or users for the list around that position or
// around a point, turns the list into map annotations, and carries out the
// paper-aircraft trip by listing what is around the destination the server
// picked. The two kinds share this base; their list requests and
// annotations differ. The delegate is not retained. Main thread only.
//
// A locate chain that ends without a device-data block lists around the
// position found, by coordinate (it would otherwise end silently).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRLocationManagerProtocol.h"
#include "map/NRTravelProtocol.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/map/Geometry.h"

class NRDataGpsInfo;
class NRDataMsgRecord;
class NRMapAnnotation;
class NRMapAroundAnnotationDelegate;

class NRMapAroundAnnotationProtocol : public pf::core::Object, public NRLocationManagerDelegate, public NRTravelDelegate {
 public:
  using Annotations = std::vector<std::shared_ptr<NRMapAnnotation>>;
  static constexpr float kLocateAccuracy = 1000.0f;
  static constexpr std::int32_t kLocateTimeout = 3;

  ~NRMapAroundAnnotationProtocol() override;

  std::shared_ptr<NRMapAroundAnnotationDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRMapAroundAnnotationDelegate> delegate) { delegate_ = std::move(delegate); }
  // Clears the delegate when it is the given one.
  void removeDelegate(const NRMapAroundAnnotationDelegate* delegate);

  virtual void setTweetType(std::int32_t type) {}
  virtual void setGender(std::int32_t gender) {}
  // Locate chain, then the list around the position found.
  void reLocateAndRefresh();
  // The list around a point (offset coordinate, degrees).
  virtual void refreshWithLatitude(double latitude, double longitude) = 0;
  const Annotations& getAnnotations() const { return annotationArray_; }
  // The message records of the last list (message adapter only).
  virtual std::vector<std::shared_ptr<NRDataMsgRecord>> getDataSource() const { return {}; }
  virtual std::shared_ptr<NRDataGpsInfo> getGpsInfo() const = 0;
  void cancelLocate();
  virtual void cancelRefresh() = 0;
  virtual void removeLocation(const std::optional<std::string>& accountId) {}
  virtual void cancelRemoveLocation() {}
  // Start point in degrees; time and strength as the plane measured them.
  void travelFromLatitude(double latitude, double longitude, std::int32_t time, std::int32_t strength);
  void cancelTravel();
  const std::shared_ptr<NRDataGpsInfo>& travelDestination() const { return travelDest_; }
  bool isOnTravel() const { return onTravel_; }

  // The location chain.
  void LBSGettingFailed(std::int32_t code) override;
  void LBSGettingMarsPositionSucceed() override;
  void LBSGettingEncryptDataSucceed() override;
  // The trip.
  void travelSucceedToLocation(const std::shared_ptr<NRDataGpsInfo>& destination,
                               const std::vector<std::string>& extraInfo,
                               const std::optional<pf::core::Bytes>& mode) override;
  void travelFailed(std::int32_t errorType) override;

 protected:
  NRMapAroundAnnotationProtocol();
  // The list around the device-data block.
  virtual void refreshWithLbsData(const pf::core::Bytes& block) = 0;
  // What every kind does when it goes: cancels and leaves everything.
  void leaveAll();
  // The list arrived (annotations already made) or failed.
  void listArrived();
  void listFailed(std::int32_t code);

  Annotations annotationArray_;

 private:
  std::weak_ptr<NRMapAroundAnnotationDelegate> delegate_;
  std::shared_ptr<NRDataGpsInfo> travelDest_;
  bool onTravel_ = false;
  // The device is located and the service is asked for its place.
  bool lookingUpPlace_ = false;
};

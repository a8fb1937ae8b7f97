#pragma once
// The device's location manager: started and stopped by its owner, it hands
// position fixes or a failure to its delegate on the run loop of the thread
// that started it.
//
// The position comes from the PositionSource setting (PositionSource.h):
// each start delivers, on a later turn of the starting thread's run loop,
// either one fix stamped with the installed clock's time or one failure
// (kLocationErrorDenied for "denied" and "disabled",
// kLocationErrorLocationUnknown for "unavailable"). Tests may hand further
// fixes and failures to a running manager with deliverLocation and
// deliverError, as a moving device would.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/core/Object.h"

namespace pf::geo {

class Location;
class LocationManager;

// Desired accuracies, in metres; the two "best" levels are negative.
inline constexpr double kLocationAccuracyBestForNavigation = -2;
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
inline constexpr double kLocationAccuracyKilometer = 1000;
inline constexpr double kLocationAccuracyThreeKilometers = 3000;

inline constexpr const char* kLocationErrorDomain = "pf.geo.LocationErrorDomain";

enum LocationErrorCode : int {
  kLocationErrorLocationUnknown = 0,
  kLocationErrorDenied = 1,
};

struct LocationError {
  std::string domain = kLocationErrorDomain;
  int code = kLocationErrorLocationUnknown;
  std::string description;
};

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate();
  virtual void locationManagerDidUpdateLocation(LocationManager& manager, const std::shared_ptr<Location>& location) {}
  virtual void locationManagerDidFailWithError(LocationManager& manager, const LocationError& error) {}
};

class LocationManager : public pf::core::Object {
 public:
  static std::shared_ptr<LocationManager> create();
  ~LocationManager() override;

  // Whether location services are switched on (not "disabled").
  static bool locationServicesEnabled();

  // Not retained.
  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);
  std::shared_ptr<LocationManagerDelegate> delegate() const;

  double desiredAccuracy() const { return desiredAccuracy_; }
  void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }

  // Starting a running manager or stopping an idle one does nothing. After
  // stopping, nothing more is delivered, also not what a start had queued.
  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return updating_; }

  // Hands a fix or a failure to the delegate at once, as the device would;
  // ignored unless updating (tests and tools).
  void deliverLocation(const std::shared_ptr<Location>& location);
  void deliverError(const LocationError& error);

  LocationManager();

 private:
  void deliverSetting(std::uint64_t run);

  std::weak_ptr<LocationManagerDelegate> delegate_;
  double desiredAccuracy_ = kLocationAccuracyBest;
  bool updating_ = false;
  std::uint64_t run_ = 0;
};

}  // namespace pf::geo

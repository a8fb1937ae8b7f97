#pragma once
// One locate run over the device's location manager: asks for fixes, keeps
// the most accurate recent one, and ends with exactly one outcome for its
// delegate: success as soon as a fix is accurate enough, a time-out with the
// best fix so far (counted from the first fix of the run), or the platform's
// failure. stopLocate called from outside ends a run without any outcome.

#include <memory>

#include "pf/core/Object.h"
#include "pf/geo/LocationManager.h"

namespace pf::core {
class Timer;
}
namespace pf::geo {
class Location;
}

class ZLBSLocationManager;

class ZLBSLocationManagerDelegate {
 public:
  virtual ~ZLBSLocationManagerDelegate();
  virtual void lbsLocationManagerLocateSuccess(ZLBSLocationManager& manager,
                                               const std::shared_ptr<pf::geo::Location>& location) {}
  virtual void lbsLocationManagerLocateFailed(ZLBSLocationManager& manager, const pf::geo::LocationError& error) {}
  // `location`: the best fix of the run, or null.
  virtual void lbsLocationManagerLocateTimeOut(ZLBSLocationManager& manager,
                                               const std::shared_ptr<pf::geo::Location>& location) {}
};

class ZLBSLocationManager : public pf::core::Object, public pf::geo::LocationManagerDelegate {
 public:
  static constexpr double kDefaultLocateTimeOut = 10.0;

  static std::shared_ptr<ZLBSLocationManager> create();
  ~ZLBSLocationManager() override;

  // Not retained.
  void setDelegate(std::weak_ptr<ZLBSLocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

  // False when a run is already active.
  bool startLocate();
  void stopLocate();
  bool isAbleLocate() const;
  bool isUpdatingLocation() const { return isUpdatingLocation_; }

  // Metres: a fix at most this inaccurate ends the run successfully.
  void setLocateAccuracy(double metres) { locateAccuracy_ = metres; }
  double locateAccuracy() const { return locateAccuracy_; }
  // Seconds from the first fix of a run to its time-out.
  void setLocateTimeOut(double seconds) { locateTimeOut_ = seconds; }
  double locateTimeOut() const { return locateTimeOut_; }

  const std::shared_ptr<pf::geo::LocationManager>& sysManager() const { return sysManager_; }
  const std::shared_ptr<pf::geo::Location>& lastLocation() const { return lastLocation_; }

  void locationManagerDidUpdateLocation(pf::geo::LocationManager& manager,
                                        const std::shared_ptr<pf::geo::Location>& location) override;
  void locationManagerDidFailWithError(pf::geo::LocationManager& manager, const pf::geo::LocationError& error) override;

  ZLBSLocationManager();

 private:
  void stopTimer();
  void timerFired();

  std::weak_ptr<ZLBSLocationManagerDelegate> delegate_;
  std::shared_ptr<pf::geo::LocationManager> sysManager_;
  std::shared_ptr<pf::geo::Location> lastLocation_;
  std::shared_ptr<pf::core::Timer> timer_;
  double locateAccuracy_ = pf::geo::kLocationAccuracyHundredMeters;
  double locateTimeOut_ = kDefaultLocateTimeOut;
  bool isUpdatingLocation_ = false;
};

/*
 * Runs one locating attempt at a time on top of the system location manager and reports a single
 * result to its delegate. startLocate clears the previous best fix and subscribes; each usable
 * update may improve lastLocation_, and the attempt ends when that fix is accurate enough, the
 * timer fires or the system reports an error. All three endings call stopLocate before the
 * delegate, and updates arriving after that are ignored because isUpdatingLocation_ is false.
 */
#include "location_sdk/ZLBSLocationManager.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "pf/core/Clock.h"
#include "pf/core/Device.h"
#include "pf/core/Timer.h"
#include "pf/geo/Location.h"

namespace {

// A fix whose time stamp lies this many whole seconds or more from now is
// not current.
constexpr double kMaxFixAgeSeconds = 10;

double systemVersionNumber() {
  std::string version = pf::core::Device::systemVersion();
  // strtod stops at a second dot, so "4.3.1" reads as 4.3; text without a leading number reads as
  // 0.
  return std::strtod(version.c_str(), nullptr);
}

}  // namespace

ZLBSLocationManagerDelegate::~ZLBSLocationManagerDelegate() = default;

ZLBSLocationManager::ZLBSLocationManager() : sysManager_(pf::geo::LocationManager::create()) {
  sysManager_->setDesiredAccuracy(systemVersionNumber() >= 4.0 ? pf::geo::kLocationAccuracyBestForNavigation
                                                               : pf::geo::kLocationAccuracyBest);
}

ZLBSLocationManager::~ZLBSLocationManager() {
  stopTimer();
  if (isUpdatingLocation_) {
    sysManager_->setDelegate({});
    sysManager_->stopUpdatingLocation();
  }
}

std::shared_ptr<ZLBSLocationManager> ZLBSLocationManager::create() { return std::make_shared<ZLBSLocationManager>(); }

bool ZLBSLocationManager::startLocate() {
  if (isUpdatingLocation_) return false;
  isUpdatingLocation_ = true;
  lastLocation_.reset();
  // The system manager gets only a weak reference, so a running attempt does not keep this object
  // alive.
  auto self = std::static_pointer_cast<ZLBSLocationManager>(shared_from_this());
  sysManager_->setDelegate(std::weak_ptr<pf::geo::LocationManagerDelegate>(self));
  sysManager_->startUpdatingLocation();
  return true;
}

void ZLBSLocationManager::stopLocate() {
  isUpdatingLocation_ = false;
  stopTimer();
  sysManager_->setDelegate({});
  sysManager_->stopUpdatingLocation();
}

bool ZLBSLocationManager::isAbleLocate() const { return pf::geo::LocationManager::locationServicesEnabled(); }

void ZLBSLocationManager::stopTimer() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void ZLBSLocationManager::timerFired() {
  timer_.reset();
  if (!isUpdatingLocation_) return;
  // The delegate may drop the last outside reference to this object, so keep holds it until the
  // method returns.
  auto keep = shared_from_this();
  auto best = lastLocation_;
  // Stopping first lets the delegate call startLocate from its callback, which would return false
  // while updating. best is a separate copy because such a restart clears lastLocation_. It is
  // null when no usable fix arrived.
  stopLocate();
  if (auto d = delegate_.lock()) d->lbsLocationManagerLocateTimeOut(*this, best);
}

void ZLBSLocationManager::locationManagerDidUpdateLocation(pf::geo::LocationManager&,
                                                           const std::shared_ptr<pf::geo::Location>& location) {
  if (!isUpdatingLocation_ || !location) return;
  // The time limit runs from the first update of the attempt, not from startLocate, and even an
  // update rejected below starts it.
  if (!timer_) {
    std::weak_ptr<ZLBSLocationManager> weak = std::static_pointer_cast<ZLBSLocationManager>(shared_from_this());
    timer_ = pf::core::Timer::scheduled(locateTimeOut_, false, [weak](pf::core::Timer&) {
      if (auto self = weak.lock()) self->timerFired();
    });
  }
  // A negative accuracy must not be stored, since it would beat every real value in the comparison
  // below.
  if (location->horizontalAccuracy() < 0) return;
  // Age in whole seconds, truncated toward zero; a fix without a time stamp
  // is taken as current.
  double age = 0;
  if (location->timestamp()) age = std::trunc(location->timestamp()->secondsSince1970 - pf::core::now().secondsSince1970);
  // A fix 9.9 seconds old truncates to -9 and is kept; one 10 seconds old is dropped. Time stamps
  // in the future are held to the same limit.
  if (age <= -kMaxFixAgeSeconds || age >= kMaxFixAgeSeconds) return;
  // On equal accuracy the earlier fix stays.
  if (!lastLocation_ || location->horizontalAccuracy() < lastLocation_->horizontalAccuracy()) lastLocation_ = location;
  if (lastLocation_->horizontalAccuracy() <= locateAccuracy_) {
    auto keep = shared_from_this();
    auto fix = lastLocation_;
    stopLocate();
    if (auto d = delegate_.lock()) d->lbsLocationManagerLocateSuccess(*this, fix);
  }
}

void ZLBSLocationManager::locationManagerDidFailWithError(pf::geo::LocationManager&,
                                                          const pf::geo::LocationError& error) {
  if (!isUpdatingLocation_) return;
  auto keep = shared_from_this();
  stopLocate();
  if (auto d = delegate_.lock()) d->lbsLocationManagerLocateFailed(*this, error);
}

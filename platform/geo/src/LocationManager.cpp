/*
 * Reports one position or one error to a delegate for each start, through the run loop that is
 * current at the start. The queued call reads the position setting and passes it on by kind;
 * updating_ and run_ decide whether it still counts by then. Starting needs a manager owned by a
 * shared_ptr, because it calls shared_from_this.
 */
#include "pf/geo/LocationManager.h"

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/geo/Location.h"
#include "pf/geo/PositionSource.h"

namespace pf::geo {

LocationManagerDelegate::~LocationManagerDelegate() = default;

LocationManager::LocationManager() = default;
LocationManager::~LocationManager() = default;

std::shared_ptr<LocationManager> LocationManager::create() { return std::make_shared<LocationManager>(); }

bool LocationManager::locationServicesEnabled() {
  return PositionSource::current().kind != PositionSetting::Kind::Disabled;
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

std::shared_ptr<LocationManagerDelegate> LocationManager::delegate() const { return delegate_.lock(); }

void LocationManager::startUpdatingLocation() {
  // The flag stays set after the delivery, so another report needs a stop first.
  if (updating_) return;
  updating_ = true;
  // Start, stop, start leaves run_ at 3: the first queued call carries 1 and is dropped, the
  // second carries 3 and delivers.
  std::uint64_t run = ++run_;
  std::weak_ptr<LocationManager> weak = std::static_pointer_cast<LocationManager>(shared_from_this());
  pf::core::RunLoop::current()->perform([weak, run] {
    if (auto self = weak.lock()) self->deliverSetting(run);
  });
}

void LocationManager::stopUpdatingLocation() {
  updating_ = false;
  ++run_;
}

void LocationManager::deliverSetting(std::uint64_t run) {
  if (!updating_ || run != run_) return;
  PositionSetting setting = PositionSource::current();
  switch (setting.kind) {
    case PositionSetting::Kind::Fix:
      deliverLocation(std::make_shared<Location>(Coordinate{setting.latitude, setting.longitude}, setting.altitude,
                                                 setting.horizontalAccuracy, -1.0, pf::core::now()));
      break;
    case PositionSetting::Kind::Denied:
      deliverError({kLocationErrorDomain, kLocationErrorDenied, "location access denied"});
      break;
    case PositionSetting::Kind::Disabled:
      // Shares the error code of Denied; only the message tells them apart.
      deliverError({kLocationErrorDomain, kLocationErrorDenied, "location services disabled"});
      break;
    case PositionSetting::Kind::Unavailable:
      deliverError({kLocationErrorDomain, kLocationErrorLocationUnknown, "location unknown"});
      break;
  }
}

void LocationManager::deliverLocation(const std::shared_ptr<Location>& location) {
  if (!updating_ || !location) return;
  // Holds the manager alive if the delegate drops its last owner during the callback.
  auto keep = weak_from_this().lock();
  if (auto d = delegate_.lock()) d->locationManagerDidUpdateLocation(*this, location);
}

void LocationManager::deliverError(const LocationError& error) {
  if (!updating_) return;
  auto keep = weak_from_this().lock();
  if (auto d = delegate_.lock()) d->locationManagerDidFailWithError(*this, error);
}

}  // namespace pf::geo

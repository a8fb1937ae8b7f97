/*
 * Carries out the steps shared by the map's nearby lists: locate the device, look up its map
 * position, ask for a list and report to one weakly held delegate. A locate runs from
 * reLocateAndRefresh through the two LBS success callbacks into the refresh calls that a derived
 * adapter supplies. A trip runs from travelFromLatitude through travelSucceedToLocation into the
 * same refresh. The adapter ends either path with listArrived or listFailed, which also settle a
 * pending trip through onTravel_. The object must be owned by a shared_ptr, because it registers
 * itself through shared_from_this.
 */
#include "map_ui/NRMapAroundAnnotationProtocol.h"

#include <utility>

#include "foundation/MessageAttachments.h"
#include "location_sdk/ZLBSGPSInfo.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapAnnotation.h"
#include "map_ui/NRMapAroundAnnotationDelegate.h"

NRMapAroundAnnotationDelegate::~NRMapAroundAnnotationDelegate() = default;

namespace {
using nrfacade::facade;
}  // namespace

NRMapAroundAnnotationProtocol::NRMapAroundAnnotationProtocol() { annotationArray_.reserve(50); }
NRMapAroundAnnotationProtocol::~NRMapAroundAnnotationProtocol() = default;

// Clears the delegate only if it is still the given one, so a late call from a page that was
// replaced does not detach its successor.
void NRMapAroundAnnotationProtocol::removeDelegate(const NRMapAroundAnnotationDelegate* delegate) {
  if (auto d = delegate_.lock(); d && d.get() == delegate) delegate_.reset();
}

void NRMapAroundAnnotationProtocol::reLocateAndRefresh() {
  lookingUpPlace_ = false;
  auto s = facade();
  s->LBSSetObserver(std::dynamic_pointer_cast<NRLocationManagerDelegate>(shared_from_this()));
  s->LBSResetAccuracyAndTimeout(kLocateAccuracy, kLocateTimeout);
  s->LBSStartLocateWithPoiInfo(false);
}

void NRMapAroundAnnotationProtocol::LBSGettingEncryptDataSucceed() {
  // Marks the second half of a locate, so that LBSGettingFailed can tell a failed place lookup
  // from a failed device fix.
  lookingUpPlace_ = true;
  facade()->LBSRequestGetMarsPosition();
}

void NRMapAroundAnnotationProtocol::LBSGettingMarsPositionSucceed() {
  // The delegate may free the adapter singleton during a callback; this reference keeps the object
  // alive until the method returns.
  auto keep = shared_from_this();
  lookingUpPlace_ = false;
  auto s = facade();
  s->LBSRemoveObserver(std::dynamic_pointer_cast<NRLocationManagerDelegate>(keep));
  // Stays 0,0 when no position came; the page's relocateSucceed reads that pair as an unknown
  // place.
  pf::map::Coordinate found{0, 0};
  if (auto gps = s->LBSGetMarsGpsInfo()) found = {gps->lat, gps->log};
  if (auto d = delegate()) d->relocateSucceed(found);
  if (auto block = s->LBSGetEncryptData())
    refreshWithLbsData(*block);
  else
    refreshWithLatitude(found.latitude, found.longitude);
}

void NRMapAroundAnnotationProtocol::LBSGettingFailed(std::int32_t code) {
  // A locate taken over by another screen stays a locate failure (silent).
  const bool lookup = std::exchange(lookingUpPlace_, false) && code != kLBSErrorObserverReplaced;
  auto d = delegate();
  if (!d) return;
  if (lookup)
    d->placeLookupFailed(code);
  else
    d->relocateFailed(code);
}

void NRMapAroundAnnotationProtocol::cancelLocate() {
  lookingUpPlace_ = false;
  auto s = facade();
  s->LBSCancel();
  s->LBSCancelGetMarsPosition();
  s->LBSRemoveObserver(std::dynamic_pointer_cast<NRLocationManagerDelegate>(shared_from_this()));
}

void NRMapAroundAnnotationProtocol::travelFromLatitude(double latitude, double longitude, std::int32_t time,
                                                       std::int32_t strength) {
  onTravel_ = true;
  auto s = facade();
  // The service takes whole millionths of a degree: 31.5 becomes 31500000. The cast drops any
  // further fraction.
  s->travelFromLatitude(static_cast<std::int64_t>(latitude * 1000000), static_cast<std::int64_t>(longitude * 1000000),
                        time, strength);
  s->setTravelDelegate(std::dynamic_pointer_cast<NRTravelDelegate>(shared_from_this()));
}

void NRMapAroundAnnotationProtocol::cancelTravel() {
  auto s = facade();
  s->cancelTravel();
  s->removeTravelDelegate(std::dynamic_pointer_cast<NRTravelDelegate>(shared_from_this()));
  onTravel_ = false;
}

// Reaching the place does not end the trip: onTravel_ stays set, and travelSucceed is reported
// only once the list around the destination arrives.
void NRMapAroundAnnotationProtocol::travelSucceedToLocation(const std::shared_ptr<NRDataGpsInfo>&,
                                                            const std::vector<std::string>&,
                                                            const std::optional<pf::core::Bytes>&) {
  // Our own reference: the manager's next trip replaces its result.
  travelDest_ = facade()->getTravelResult();
  if (!travelDest_) return;
  refreshWithLatitude(NRMapAnnotation::degreesFromMillionths(travelDest_->latitude()),
                      NRMapAnnotation::degreesFromMillionths(travelDest_->longitude()));
}

void NRMapAroundAnnotationProtocol::travelFailed(std::int32_t) {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->travelFailed();
  onTravel_ = false;
}

void NRMapAroundAnnotationProtocol::listArrived() {
  auto keep = shared_from_this();
  if (onTravel_) {
    if (auto d = delegate()) d->travelSucceed();
    onTravel_ = false;
  }
  // The delegate is fetched afresh, because travelSucceed may have removed it.
  if (auto d = delegate()) d->refreshAroundAnnotationsFinish();
}

void NRMapAroundAnnotationProtocol::listFailed(std::int32_t code) {
  auto keep = shared_from_this();
  if (onTravel_) {
    if (auto d = delegate()) d->travelFailed();
    onTravel_ = false;
  }
  if (auto d = delegate()) d->refreshAroundAnnotationsFailed(code);
}

void NRMapAroundAnnotationProtocol::leaveAll() {
  cancelRefresh();
  cancelLocate();
  delegate_.reset();
  annotationArray_.clear();
}

/*
 * Loads the users near a place, filtered by gender_, and turns them into map annotations; it also
 * asks the service to remove an account's location. Unlike a per-request registration, the service
 * delegate is set once when the shared instance is created and taken off in freeInstance. List
 * answers go through listArrived or listFailed of the base, while removal answers go straight to
 * the page's delegate.
 */
#include "map_ui/NRMapAroundUserAdapter.h"

#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRMapAroundAnnotationDelegate.h"

namespace {
std::shared_ptr<NRMapAroundUserAdapter>& userAdapterSlot() {
  static std::shared_ptr<NRMapAroundUserAdapter> s;
  return s;
}
using nrfacade::facade;
}  // namespace

std::shared_ptr<NRMapAroundUserAdapter> NRMapAroundUserAdapter::instance() {
  auto& s = userAdapterSlot();
  if (!s) {
    s = std::make_shared<NRMapAroundUserAdapter>();
    // Registered here and not in the constructor, because self() needs an object that a shared_ptr
    // already owns.
    facade()->SurroundingUserAtMapAddDelegate(s->self());
  }
  return s;
}

void NRMapAroundUserAdapter::freeInstance() {
  auto old = std::move(userAdapterSlot());
  userAdapterSlot().reset();
  if (!old) return;
  // Taken off the service first, so the cancelling done in leaveAll cannot report back to an
  // adapter that is going away.
  facade()->SurroundingUserAtMapRemoveDelegate(old->self());
  old->leaveAll();
}

NRMapAroundUserAdapter::NRMapAroundUserAdapter() = default;
NRMapAroundUserAdapter::~NRMapAroundUserAdapter() = default;

std::shared_ptr<NRGetSurroundingUserListManagerReportDelegate> NRMapAroundUserAdapter::self() {
  return std::dynamic_pointer_cast<NRGetSurroundingUserListManagerReportDelegate>(shared_from_this());
}

void NRMapAroundUserAdapter::refreshWithLbsData(const pf::core::Bytes& block) {
  facade()->SurroundingUserAtMapRefreshWithLbsDataGender(block, gender_);
}

void NRMapAroundUserAdapter::refreshWithLatitude(double latitude, double longitude) {
  facade()->SurroundingUserAtMapRefreshWithMarsCoordinateGender(pf::geo::Coordinate{latitude, longitude}, gender_);
}

std::shared_ptr<NRDataGpsInfo> NRMapAroundUserAdapter::getGpsInfo() const {
  return facade()->SurroundingUserAtMapGetGpsInfo();
}

void NRMapAroundUserAdapter::cancelRefresh() {
  auto s = facade();
  s->SurroundingUserAtMapCancelRefreshRequest();
  s->SurroundingUserAtMapCleanup();
}

void NRMapAroundUserAdapter::removeLocation(const std::optional<std::string>& accountId) {
  // A missing account id is passed on as an empty string.
  facade()->SurroundingUserAtMapRemoveLocation(accountId.value_or(""));
}

void NRMapAroundUserAdapter::cancelRemoveLocation() { facade()->SurroundingUserAtMapCancelRemoveLocationRequest(); }

void NRMapAroundUserAdapter::SurroundingUserManagerDidLoadFirstPage(std::int32_t, bool) {
  // The list is rebuilt from the service's current one each time, so annotations of an earlier
  // answer do not pile up.
  annotationArray_.clear();
  for (const auto& account : facade()->SurroundingUserAtMapGetList())
    if (account) annotationArray_.push_back(NRMapUserAnnotation::initWithAccount(account));
  listArrived();
}

void NRMapAroundUserAdapter::SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>&) {
  listFailed(code);
}

void NRMapAroundUserAdapter::SurroundingUserManagerDidRemoveLocation(const std::string&) {
  // The page closes itself in this callback and frees the adapter singleton on the way; without
  // this reference the object could be destroyed while its method is still running.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->removeUserLocationDidFinish();
}

void NRMapAroundUserAdapter::SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>&) {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->removeUserLocationFailed();
}

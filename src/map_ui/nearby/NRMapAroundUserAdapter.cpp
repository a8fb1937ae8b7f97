#include "map_ui/NRMapAroundUserAdapter.h"

#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRMapAroundAnnotationDelegate.h"

namespace {
std::shared_ptr<NRMapAroundUserAdapter>& slot() {
  static std::shared_ptr<NRMapAroundUserAdapter> s;
  return s;
}
std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }
}  // namespace

std::shared_ptr<NRMapAroundUserAdapter> NRMapAroundUserAdapter::instance() {
  auto& s = slot();
  if (!s) {
    s = std::make_shared<NRMapAroundUserAdapter>();
    service()->SurroundingUserAtMapAddDelegate(s->self());
  }
  return s;
}

void NRMapAroundUserAdapter::freeInstance() {
  auto old = std::move(slot());
  slot().reset();
  if (!old) return;
  service()->SurroundingUserAtMapRemoveDelegate(old->self());
  old->leaveAll();
}

NRMapAroundUserAdapter::NRMapAroundUserAdapter() = default;
NRMapAroundUserAdapter::~NRMapAroundUserAdapter() = default;

std::shared_ptr<NRGetSurroundingUserListManagerReportDelegate> NRMapAroundUserAdapter::self() {
  return std::dynamic_pointer_cast<NRGetSurroundingUserListManagerReportDelegate>(shared_from_this());
}

void NRMapAroundUserAdapter::refreshWithLbsData(const pf::core::Bytes& block) {
  service()->SurroundingUserAtMapRefreshWithLbsDataGender(block, gender_);
}

void NRMapAroundUserAdapter::refreshWithLatitude(double latitude, double longitude) {
  service()->SurroundingUserAtMapRefreshWithMarsCoordinateGender(pf::geo::Coordinate{latitude, longitude}, gender_);
}

std::shared_ptr<NRDataGpsInfo> NRMapAroundUserAdapter::getGpsInfo() const {
  return service()->SurroundingUserAtMapGetGpsInfo();
}

void NRMapAroundUserAdapter::cancelRefresh() {
  auto s = service();
  s->SurroundingUserAtMapCancelRefreshRequest();
  s->SurroundingUserAtMapCleanup();
}

void NRMapAroundUserAdapter::removeLocation(const std::optional<std::string>& accountId) {
  service()->SurroundingUserAtMapRemoveLocation(accountId.value_or(""));
}

void NRMapAroundUserAdapter::cancelRemoveLocation() { service()->SurroundingUserAtMapCancelRemoveLocationRequest(); }

void NRMapAroundUserAdapter::SurroundingUserManagerDidLoadFirstPage(std::int32_t, bool) {
  annotationArray_.clear();
  for (const auto& account : service()->SurroundingUserAtMapGetList())
    if (account) annotationArray_.push_back(NRMapUserAnnotation::initWithAccount(account));
  listArrived();
}

void NRMapAroundUserAdapter::SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>&) {
  listFailed(code);
}

void NRMapAroundUserAdapter::SurroundingUserManagerDidRemoveLocation(const std::string&) {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->removeUserLocationDidFinish();
}

void NRMapAroundUserAdapter::SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>&) {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->removeUserLocationFailed();
}

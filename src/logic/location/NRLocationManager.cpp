/*
 * Turns notifications of the location service and the request queue, and the answers of a
 * geocoder, into calls on one weakly held observer. A locate ends in an exported data block; when
 * places were asked for, that block goes into a request for nearby places, and a reply with
 * neither name nor address is completed by reverse geocoding before success is told. Results are
 * stored before the success call, so the observer fetches them through the getters. The offset
 * position runs on a path of its own, with its own request id.
 */
#include "logic/NRLocationManager.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <utility>

#include "foundation/MessageAttachments.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "location_sdk/ZLBSGPSInfo.h"
#include "location_sdk/ZLBSPosition.h"
#include "location_sdk/ZLBSService.h"
#include "location_sdk/ZLBSServiceMsg.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/geo/Location.h"
#include "pf/geo/LocationManager.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedLocationManagerMutex;
// Use the slot only with sharedLocationManagerMutex held; the static inside is built on first use.
std::shared_ptr<NRLocationManager>& sharedLocationManagerSlot() {
  static std::shared_ptr<NRLocationManager> slot;
  return slot;
}

constexpr std::int32_t kPoiRadius = 200;
constexpr std::int32_t kPoiRequestCount = 30;
constexpr std::int32_t kCommandPriority = 500;
// Classified errors of the command transport.
constexpr std::int32_t kConnectionFailedError = -10001;
constexpr std::int32_t kTimeOutError = -10002;

std::shared_ptr<ZLBSServiceMsg> serviceMsgOf(const pf::core::Notification& n) {
  const auto* info = n.userInfo.dictionary();
  if (!info) return nullptr;
  const auto it = info->find(kZLBSServiceMsgKey);
  return it == info->end() ? nullptr : it->second.objectAs<ZLBSServiceMsg>();
}

// A missing key and a value that is not text both give an empty string, which placeTextFromAddress
// treats as a part that is absent.
std::string textOf(const pf::core::Dictionary& address, const char* key) {
  const auto it = address.find(key);
  if (it == address.end()) return {};
  const auto* text = it->second.string();
  return text ? *text : std::string();
}

}  // namespace

// The manager is built while the mutex is held, so its constructor must not call sharedInstance:
// the mutex is not recursive and the thread would block itself.
std::shared_ptr<NRLocationManager> NRLocationManager::sharedInstance() {
  std::lock_guard<std::mutex> g(sharedLocationManagerMutex);
  auto& slot = sharedLocationManagerSlot();
  if (!slot) slot = std::make_shared<NRLocationManager>();
  return slot;
}

// The former manager goes back to the caller, so if that was its last reference its destructor
// runs after the mutex is released. Passing null empties the slot, and the next sharedInstance
// builds a new manager.
std::shared_ptr<NRLocationManager> NRLocationManager::setSharedInstance(std::shared_ptr<NRLocationManager> manager) {
  std::lock_guard<std::mutex> g(sharedLocationManagerMutex);
  return std::exchange(sharedLocationManagerSlot(), std::move(manager));
}

NRLocationManager::NRLocationManager(std::shared_ptr<ZLBSService> service, std::optional<ZLBSSettings> settings)
    : service_(service ? std::move(service) : ZLBSService::sharedService()) {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const void* self = static_cast<const void*>(this);
  // The callbacks hold a plain this, which is valid only because the destructor removes the
  // observer again under the same key.
  center.addObserver(self, kZLBSServiceLocate, [this](const pf::core::Notification& n) { locateResult(n); });
  center.addObserver(self, kZLBSServiceGetCurrPosition,
                     [this](const pf::core::Notification& n) { currentPositionResult(n); });
  center.addObserver(self, kNotificationOfGetPoiList, [this](const pf::core::Notification& n) { poiReply(n); });
  center.addObserver(self, kAllRequestCancelled, [this](const pf::core::Notification&) { allRequestsCancelled(); });
  // The service account (a setting, never written into the code here).
  service_->setSettings(settings ? *settings : ZLBSSettings::defaults());
  service_->setNetworkTimeOut(kNetworkTimeOut);
  service_->setSysLocateAccuracy(pf::geo::kLocationAccuracyHundredMeters);
  renewCurrentUIN();
}

NRLocationManager::~NRLocationManager() {
  // Observers go first, so that no notification caused by the cancelling below reaches an object
  // that is being destroyed.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (poiRequestHandler_) NRHandlerQueue::sharedInstance()->cancelRequest(poiRequestHandler_);
  if (geoCoder_) geoCoder_->cancel();
}

// Passes the current account number to the service. No signed-in user, text that does not begin
// with digits and a number beyond 64 bits all give 0. It is called again ahead of each locate,
// export and position request, because the account can change during the life of the manager.
void NRLocationManager::renewCurrentUIN() {
  std::uint64_t uin = 0;
  if (const auto text = NRConfig::uinOfCurrentUser()) {
    const char* end = text->data() + text->size();
    if (std::from_chars(text->data(), end, uin).ec != std::errc()) uin = 0;
  }
  service_->setCurrentUIN(uin);
}

// ---- observer ---------------------------------------------------------------------

void NRLocationManager::LBSSetObserver(const NRLocationObserverRef& observer) {
  // Setting the same observer again does nothing. A different one, or null, first tells the
  // observer in place that it was replaced, so it does not wait for a result that will go
  // elsewhere.
  auto current = delegate_.lock();
  if (current == observer) return;
  if (current) current->LBSGettingFailed(kLBSErrorObserverReplaced);
  delegate_ = observer;
}

void NRLocationManager::LBSRemoveObserver(const NRLocationObserverRef& observer) {
  // Removal tells nobody, and it works only for the observer in place: a former observer that
  // removes itself late does not push out its successor.
  if (observer && delegate_.lock() == observer) delegate_.reset();
}

template <class F>
void NRLocationManager::report(F call) {
  // The locked pointer keeps the observer alive during the call, even if it removes itself there.
  // When the observer is gone the report is dropped.
  if (auto delegate = delegate_.lock()) call(*delegate);
}

void NRLocationManager::reportFailed(std::int32_t code) {
  report([code](NRLocationManagerDelegate& d) { d.LBSGettingFailed(code); });
}

// ---- locate -----------------------------------------------------------------------

void NRLocationManager::LBSResetAccuracyAndTimeout(float metres, std::int32_t seconds) {
  // These values replace the accuracy set in the constructor and stay on the service for later
  // locates.
  service_->setSysLocateAccuracy(static_cast<double>(metres));
  service_->setSysLocateTimeOut(static_cast<double>(seconds));
}

void NRLocationManager::LBSStartLocateWithPoiInfo(bool withPoi) {
  // This failure is told before the method returns, and the results of an earlier locate are left
  // as they were.
  if (!service_->isAbleLocate()) {
    reportFailed(kLBSErrorServicesOff);
    return;
  }
  // The wish for places is kept until locateResult reads it. The old results are dropped before
  // the service starts, so the getters cannot pass off an earlier place as the new one.
  needGetNearPoi_ = withPoi;
  encryptData_.reset();
  gpsInfo_.reset();
  marsGpsInfo_.reset();
  poiList_.clear();
  renewCurrentUIN();
  service_->startLocate();
}

void NRLocationManager::locateResult(const pf::core::Notification& notification) {
  const auto* sender = notification.object.object();
  // Notifications are matched by sender, since another service object may post under the same
  // name; one without a sender is ignored too.
  if (!sender || sender->get() != service_.get()) return;
  const auto msg = serviceMsgOf(notification);
  if (!msg) return;
  if (msg->result) {
    if (msg->serviceName != kZLBSServiceLocate) return;
    // The account may have changed while the locate was running, so it is read again before the
    // block is exported.
    renewCurrentUIN();
    encryptData_ = service_->exportPlatformDeviceData();
    // A fix without a block (the service refused the export) is no success.
    if (!encryptData_) {
      reportFailed(kLBSErrorOther);
      return;
    }
    // The observer hears of the block before the places are requested, so one locate with places
    // can bring two success calls: first for the block, later for the places.
    report([](NRLocationManagerDelegate& d) { d.LBSGettingEncryptDataSucceed(); });
    if (needGetNearPoi_) requestPoi(*encryptData_);
    return;
  }
  switch (msg->errcode) {
    case kZLBSErrorLocateDenied: reportFailed(kLBSErrorDenied); break;
    case kZLBSErrorLocateTimeOut: reportFailed(kLBSErrorTimeOut); break;
    default: reportFailed(kLBSErrorOther); break;
  }
}

// Ends the locate, the place request and the geocoding without a report. With the handle cleared,
// poiReply drops a reply that still arrives. The offset position is not touched; it has its own
// cancel.
void NRLocationManager::LBSCancel() {
  service_->stopLocate();
  if (poiRequestHandler_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(poiRequestHandler_);
    poiRequestHandler_.reset();
  }
  if (geoCoder_) geoCoder_->cancel();
}

// ---- points of interest --------------------------------------------------------------

void NRLocationManager::LBSRequestPoiWithLocation(const std::shared_ptr<pf::geo::Location>& location) {
  // The old block is cleared first, so a null location, a coordinate out of range or a refused
  // export leaves none, and then no request is sent and nothing is reported. The limits are
  // inclusive: latitude 90.0 passes, 90.1 does not.
  encryptData_.reset();
  if (location) {
    const auto& c = location->coordinate();
    const bool valid = std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::fabs(c.latitude) <= 90.0 &&
                       std::fabs(c.longitude) <= 180.0;
    if (valid) {
      // The locate time is the true time in seconds since 1970.
      const auto now = static_cast<std::int64_t>(pf::core::now().secondsSince1970);
      renewCurrentUIN();
      encryptData_ = service_->exportPlatformDeviceData(c.latitude, c.longitude, now);
    }
  }
  if (encryptData_) requestPoi(*encryptData_);
}

void NRLocationManager::requestPoi(const pf::core::Bytes& block) {
  // At most one place request is pending: a new one cancels the one before it, whose handle is
  // needed for the cancel and so is reset only afterwards.
  if (poiRequestHandler_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(poiRequestHandler_);
    poiRequestHandler_.reset();
  }
  auto request = std::make_shared<NRGetPOIListRequest>();
  request->setLbsData(block);
  request->setRadius(kPoiRadius);
  request->setLastPos(0);
  request->setReqNum(kPoiRequestCount);
  request->setPriority(kCommandPriority);
  request->setNeedErrorDeal(false);
  request->setNotificationName(std::string(kNotificationOfGetPoiList));
  // The handle is also the mark that a reply is awaited, which poiReply and allRequestsCancelled
  // test. Without a handle no reply would be accepted, so the failure is told at once.
  poiRequestHandler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  if (!poiRequestHandler_) reportFailed(kLBSErrorOther);
}

void NRLocationManager::poiReply(const pf::core::Notification& notification) {
  // Only the request this manager has pending is answered: one report per request.
  if (!poiRequestHandler_) return;
  // Cleared before any report, so the observer can start a new request from inside its call
  // without this reply wiping out the new handle.
  poiRequestHandler_.reset();
  // The response may travel in the user info or as the object of the notification; the user info
  // is tried first.
  auto response = notification.userInfo.objectAs<NRGetPOIListResponse>();
  if (!response) response = notification.object.objectAs<NRGetPOIListResponse>();
  // The transport is judged before the reply's own ret. A timeout of -10002 becomes
  // kLBSErrorTimeOut, -10001 becomes kLBSErrorConnection, and a missing response counts as type 0
  // and so becomes kLBSErrorOther.
  if (!response || response->iRet() != 0 || response->commomErrorType() != 0) {
    const std::int32_t type = response ? response->commomErrorType() : 0;
    reportFailed(type == kTimeOutError ? kLBSErrorTimeOut
                 : type == kConnectionFailedError ? kLBSErrorConnection
                                                  : kLBSErrorOther);
    return;
  }
  if (response->ret() != 0) {
    reportFailed(kLBSErrorOther);
    return;
  }
  gpsInfo_ = response->gpsinf();
  // The list is stored before the position is checked, so it can be filled even when the request
  // is then reported as failed.
  poiList_ = response->poiList();
  if (!gpsInfo_) {
    reportFailed(kLBSErrorOther);
    return;
  }
  const bool hasName = gpsInfo_->mchtName() && !gpsInfo_->mchtName()->empty();
  const bool hasAddress = gpsInfo_->address() && !gpsInfo_->address()->empty();
  // One of the two texts is enough for success. With neither, the report waits for the geocoder,
  // which ends in success or failure. The reply holds whole millionths of a degree, so 39908700 is
  // passed on as 39.9087.
  if (!hasName && !hasAddress) {
    reverseGeocode(static_cast<double>(gpsInfo_->latitude()) / 1'000'000.0,
                   static_cast<double>(gpsInfo_->longitude()) / 1'000'000.0);
    return;
  }
  report([](NRLocationManagerDelegate& d) { d.LBSGettingPoiSucceed(); });
}

void NRLocationManager::allRequestsCancelled() {
  if (!poiRequestHandler_) return;
  // The queue cancels its requests after this notification: the failure is
  // told on a later turn, so a locate started again at once is not reported.
  std::weak_ptr<NRLocationManager> weak = std::static_pointer_cast<NRLocationManager>(shared_from_this());
  // The token is the handle pending at the time of the notification. If a reply, a cancel or a
  // newer request has changed the handle by the later turn, nothing is reported; the weak pointer
  // covers a manager destroyed in between.
  pf::core::performOnMainThread([weak, token = poiRequestHandler_] {
    auto self = weak.lock();
    if (!self || self->poiRequestHandler_ != token) return;
    self->poiRequestHandler_.reset();
    self->reportFailed(kLBSErrorOther);
  });
}

// ---- reverse geocoding ----------------------------------------------------------------

void NRLocationManager::reverseGeocode(double latitude, double longitude) {
  // The old geocoder is cancelled and replaced, and an answer it still gives fails the identity
  // check in the two callbacks. The delegate is set before the start so that no answer is missed.
  // A shared_ptr must own the manager, or shared_from_this throws.
  if (geoCoder_) geoCoder_->cancel();
  geoCoder_ = pf::geo::ReverseGeocoder::create({latitude, longitude});
  geoCoder_->setDelegate(std::static_pointer_cast<NRLocationManager>(shared_from_this()));
  geoCoder_->start();
}

// The address joins the parts that are present, from country down to street. The name takes the
// finest pair available: city and sublocality, then state and city, then country and state,
// otherwise the whole address. For example, France, no state, Paris, Louvre and no street give the
// address "France Paris Louvre" and the name "Paris Louvre"; without the sublocality both are
// "France Paris".
NRLocationManager::PlaceText NRLocationManager::placeTextFromAddress(const pf::core::Dictionary& address) {
  const std::string country = textOf(address, pf::geo::kAddressCountryKey);
  const std::string state = textOf(address, pf::geo::kAddressStateKey);
  const std::string city = textOf(address, pf::geo::kAddressCityKey);
  const std::string sublocality = textOf(address, pf::geo::kAddressSublocalityKey);
  const std::string street = textOf(address, pf::geo::kAddressStreetKey);
  PlaceText text;
  text.address = country;
  for (const std::string* part : {&state, &city, &sublocality, &street}) {
    if (!part->empty()) text.address += " " + *part;
  }
  if (!city.empty() && !sublocality.empty()) {
    text.placeName = city + " " + sublocality;
  } else if (!state.empty() && !city.empty()) {
    text.placeName = state + " " + city;
  } else if (!country.empty() && !state.empty()) {
    text.placeName = country + " " + state;
  } else {
    text.placeName = text.address;
  }
  return text;
}

void NRLocationManager::reverseGeocoderDidFindPlacemark(pf::geo::ReverseGeocoder& geocoder,
                                                        const pf::core::Dictionary& address) {
  if (&geocoder != geoCoder_.get()) return;
  // A locate started while the geocoder was working has cleared the record, so its answer belongs
  // to no current result.
  if (!gpsInfo_) return;
  const PlaceText text = placeTextFromAddress(address);
  // The stored record is changed in place, so a pointer obtained earlier from LBSGetGpsInfo shows
  // the new texts too.
  gpsInfo_->setMchtName(text.placeName);
  gpsInfo_->setAddress(text.address);
  report([](NRLocationManagerDelegate& d) { d.LBSGettingPoiSucceed(); });
}

void NRLocationManager::reverseGeocoderDidFail(pf::geo::ReverseGeocoder& geocoder, const std::string&) {
  if (&geocoder != geoCoder_.get()) return;
  reportFailed(kLBSErrorOther);
}

// ---- offset position ----------------------------------------------------------------

bool NRLocationManager::LBSRequestGetMarsPosition() {
  // A non-zero reqId_ marks a request that was made and not cancelled. A result does not set it
  // back to 0, so a request after an answered one also begins with a cancel.
  if (reqId_ != 0) LBSCancelGetMarsPosition();
  reqId_ = kMarsPositionRequestId;
  renewCurrentUIN();
  return service_->requestGetCurrentPosition(kMarsPositionRequestId);
}

void NRLocationManager::LBSCancelGetMarsPosition() {
  // The service needs the id, so it is cleared only after the call.
  service_->cancelRequestGetCurrentPosition(reqId_);
  reqId_ = 0;
}

void NRLocationManager::currentPositionResult(const pf::core::Notification& notification) {
  const auto* sender = notification.object.object();
  if (!sender || sender->get() != service_.get()) return;
  const auto msg = serviceMsgOf(notification);
  if (!msg) return;
  if (msg->result) {
    if (msg->serviceName != kZLBSServiceGetCurrPosition) return;
    const auto position = msg->dataAs<ZLBSPosition>();
    // Only a position whose marsGps has type 1 is accepted. Otherwise the failure is told and an
    // earlier marsGpsInfo_ stays in place.
    if (position && position->marsGps && position->marsGps->type == 1) {
      marsGpsInfo_ = position->marsGps;
      report([](NRLocationManagerDelegate& d) { d.LBSGettingMarsPositionSucceed(); });
    } else {
      reportFailed(kLBSErrorOther);
    }
    return;
  }
  switch (msg->errcode) {
    case kZLBSErrorConnectionFailed: reportFailed(kLBSErrorConnection); break;
    case kZLBSErrorReceiveTimeOut: reportFailed(kLBSErrorTimeOut); break;
    default: reportFailed(kLBSErrorOther); break;
  }
}

// ---- stored results -------------------------------------------------------------------

std::optional<pf::core::Bytes> NRLocationManager::LBSGetEncryptData() { return encryptData_; }
std::shared_ptr<NRDataGpsInfo> NRLocationManager::LBSGetGpsInfo() { return gpsInfo_; }
NRPoiList NRLocationManager::LBSGetPoiList() { return poiList_; }
std::shared_ptr<ZLBSGPSInfo> NRLocationManager::LBSGetMarsGpsInfo() { return marsGpsInfo_; }

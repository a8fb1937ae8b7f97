/*
 * Locates the device, asks an address server about the place found, and posts every outcome as a
 * notification. A fix from the location manager is saved in currGps_, which the requests need
 * along with the account set by setUsrName. A request is packed, enciphered and posted under its
 * notification name; the answer is deciphered, matched to that name, turned into a value object
 * and posted. Failures travel the same way with an error code. Objects must come from create or
 * sharedService, since callbacks are attached after construction.
 */
#include "location_sdk/ZLBSService.h"

#include <cmath>
#include <mutex>

#include "ValueConversions.h"
#include "location_sdk/AccountKey.h"
#include "location_sdk/BixStream.h"
#include "location_sdk/BundlePacket.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "location_sdk/ResultCodes.h"
#include "location_sdk/SdkLog.h"
#include "location_sdk/ZLBSGPSInfo.h"
#include "location_sdk/ZLBSPoiInfoBatch.h"
#include "location_sdk/ZLBSPosition.h"
#include "pf/core/Clock.h"
#include "pf/core/Format.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/geo/Location.h"

namespace {

constexpr const char* kServantName = "LBS.AddressServer.AddressServantObj";
constexpr const char* kInnerServantName = "LBS";
constexpr const char* kDeviceDataFunc = "DeviceData";
constexpr const char* kClientText = "iPhone_1.5.2";
constexpr std::int32_t kPlatformCode = 4;

constexpr const char* kReqGetPosition = "ReqGetPosition";
constexpr const char* kReqGetPoiList = "ReqGetPoiList";
constexpr const char* kReqSearchNearPoiList = "ReqSearchNearPoiList";
constexpr const char* kReqSearchCityPoiList = "ReqSearchCityPoiList";

constexpr const char* kConnectionFailedText = "Connection Failed";
constexpr const char* kReceiveTimeOutText = "Receive Time Out";

// Ties the function name inside a packet to the notification under which its answer is posted.
struct FunctionName {
  const char* function;
  const char* notification;
};

// The notification names double as the request types given to the net manager, which lets an
// answer be checked against its request.
constexpr FunctionName kReplyNames[] = {
    {kReqGetPosition, kZLBSServiceGetCurrPosition},
    {kReqGetPoiList, kZLBSServiceGetNearPOIList},
    {kReqSearchNearPoiList, kZLBSServiceSearchNearPOIList},
    {kReqSearchCityPoiList, kZLBSServiceSearchCityPOIList},
};

// Returns null for a function not in the table, and the caller treats such an answer as
// unreadable.
const char* notificationForFunction(std::string_view function) {
  for (const auto& entry : kReplyNames) {
    if (function == entry.function) return entry.notification;
  }
  return nullptr;
}

// The length is passed explicitly, so the text need not end in a zero byte.
int assignText(zlbs::JString& out, std::string_view text) { return out.assign(text.data(), text.size()); }

// One int32 element per number of `types`; other elements are skipped.
int fillTypes(zlbs::JBlobArray& list, const pf::core::Array& types) {
  for (const auto& value : types) {
    if (!value.isNumber()) continue;
    // Each number gets a stream of its own, written under tag 0, because the list stores separate
    // byte blobs. An array of 7, a text and 9 yields two elements.
    zlbs::BixStream element;
    int r = element.writeInt32(static_cast<std::int32_t>(value.toInt64()), 0);
    if (r == zlbs::kOk) r = list.pushBack(element.data(), static_cast<std::size_t>(element.length()));
    // Elements added before a failure stay in the list, so callers give up the whole request on
    // any other result than kOk.
    if (r != zlbs::kOk) return r;
  }
  return zlbs::kOk;
}

// Reads one of the place list replies, which differ in type but all have to be accepted by
// ZLBSPoiInfoBatch::setValuesFromBix. Returns null when the attribute cannot be read.
template <class Reply>
std::shared_ptr<ZLBSPoiInfoBatch> readPoiBatch(zlbs::BundlePacket& packet, std::string_view attribute) {
  Reply reply;
  if (packet.getStruct(attribute, reply) != zlbs::kOk) return nullptr;
  auto batch = std::make_shared<ZLBSPoiInfoBatch>();
  batch->setValuesFromBix(reply);
  return batch;
}

}  // namespace

// Without a manager of its own the service uses the shared one. The default timeout is then set on
// that shared object, so it reaches its other users as well.
ZLBSService::ZLBSService(std::shared_ptr<NetManager> netManager)
    : serverURL_(ZLBSSettings::defaults().serverURL),
      netManager_(netManager ? std::move(netManager) : NetManager::sharedManager()),
      locationManager_(ZLBSLocationManager::create()) {
  netManager_->setDefaultNetworkTimeOut(kDefaultNetworkTimeOut);
}

ZLBSService::~ZLBSService() = default;

// Kept out of the constructor because shared_from_this works only once a shared_ptr owns the
// object. The location manager gets a weak reference, which avoids a cycle with locationManager_.
void ZLBSService::attach() {
  auto self = std::static_pointer_cast<ZLBSService>(shared_from_this());
  locationManager_->setDelegate(std::weak_ptr<ZLBSLocationManagerDelegate>(self));
}

// The lock makes concurrent first callers share one instance. The pointer is allocated and never
// freed, so the service is not destroyed during static destruction at exit.
std::shared_ptr<ZLBSService> ZLBSService::sharedService() {
  static std::mutex lock;
  static std::shared_ptr<ZLBSService>* instance = nullptr;
  std::lock_guard<std::mutex> g(lock);
  if (!instance) instance = new std::shared_ptr<ZLBSService>(create());
  return *instance;
}

// Construction and attach belong together: a service made without attach would receive no locating
// results.
std::shared_ptr<ZLBSService> ZLBSService::create(std::shared_ptr<NetManager> netManager) {
  auto service = std::make_shared<ZLBSService>(std::move(netManager));
  service->attach();
  return service;
}

// ---- Settings ----------------------------------------------------------------

void ZLBSService::setUsrName(const std::string& usrName, const std::string& password) {
  usrName_ = usrName;
  password_ = password;
  // The key depends on both values, so it is derived again whenever they are set. Name, password
  // and key are always set together, which later checks rely on.
  teaKey_ = zlbs::deriveTeaKey(usrName, password);
}

void ZLBSService::setSettings(const ZLBSSettings& settings) {
  // Going through setUsrName keeps the key in step with the new account.
  setUsrName(settings.usrName, settings.password);
  serverURL_ = settings.serverURL;
}

// This changes the manager's default, which is shared with other users when the service runs on
// the shared manager.
void ZLBSService::setNetworkTimeOut(double seconds) { netManager_->setDefaultNetworkTimeOut(seconds); }

void ZLBSService::setSysLocateAccuracy(double metres) { locationManager_->setLocateAccuracy(metres); }

void ZLBSService::setSysLocateTimeOut(double seconds) { locationManager_->setLocateTimeOut(seconds); }

// ---- Locating ----------------------------------------------------------------

bool ZLBSService::startLocate() {
  // The old fix is dropped only once a new attempt has begun; a call during a running attempt
  // returns false and changes nothing. After a successful start, requests that use currGps_ are
  // refused until a fix is saved.
  if (!locationManager_->startLocate()) return false;
  currLocation_.reset();
  currGps_.reset();
  return true;
}

void ZLBSService::stopLocate() { locationManager_->stopLocate(); }

bool ZLBSService::isAbleLocate() const { return locationManager_->isAbleLocate(); }

void ZLBSService::saveLocation(const std::shared_ptr<pf::geo::Location>& location) {
  // A null location leaves the earlier fix and its time untouched.
  if (!location) return;
  // Whole seconds since 1970, the same in every time zone.
  locatetime_ = static_cast<std::int64_t>(std::floor(pf::core::now().secondsSince1970));
  currLocation_ = location;
  auto gps = std::make_shared<ZLBSGPSInfo>();
  gps->setValuesFrom(location->latitude(), location->longitude(), location->altitude());
  // setValuesFrom does not touch type, so it is set here; 0 marks a device fix, unlike the 1 given
  // to wire positions.
  gps->type = 0;
  currGps_ = std::move(gps);
}

void ZLBSService::lbsLocationManagerLocateSuccess(ZLBSLocationManager&,
                                                  const std::shared_ptr<pf::geo::Location>& location) {
  saveLocation(location);
  postLocateResult(true, 0);
}

void ZLBSService::lbsLocationManagerLocateFailed(ZLBSLocationManager&, const pf::geo::LocationError& error) {
  // A denied permission has its own code, so observers can tell it from other locating errors.
  postLocateResult(false, error.code == pf::geo::kLocationErrorDenied ? kZLBSErrorLocateDenied
                                                                      : kZLBSErrorLocateFailed);
}

void ZLBSService::lbsLocationManagerLocateTimeOut(ZLBSLocationManager&,
                                                  const std::shared_ptr<pf::geo::Location>& location) {
  saveLocation(location);
  // startLocate emptied currGps_, so a value here belongs to this attempt. The best fix so far
  // therefore counts as success even though it missed the wanted accuracy, and only an attempt
  // without a usable fix is reported as timed out.
  if (currGps_) {
    postLocateResult(true, 0);
  } else {
    postLocateResult(false, kZLBSErrorLocateTimeOut);
  }
}

void ZLBSService::postLocateResult(bool success, std::int32_t errcode) {
  // Locating has no request id, so reqID keeps its default.
  auto msg = std::make_shared<ZLBSServiceMsg>();
  msg->result = success;
  msg->errcode = errcode;
  dispathServiceMsgOnMainThread(msg, kZLBSServiceLocate);
}

// ---- Requests ----------------------------------------------------------------

bool ZLBSService::isReady(const ZLBSGPSInfo* position) const {
  // Callers dereference usrName_, password_ and teaKey_ after this returns true. The name must not
  // be empty, while an empty password passes as long as it was set.
  if (!usrName_ || usrName_->empty() || !password_ || !teaKey_) {
    zlbs::sdkLog("ZLBSService 'Please Set userName & password'");
    return false;
  }
  // The position is passed in so that device data can be exported for given coordinates without a
  // fix of its own.
  if (!position) {
    zlbs::sdkLog("ZLBSService 'Please Call startLocate: first'");
    return false;
  }
  return true;
}

std::optional<zlbs::Bytes> ZLBSService::createSendBuffer(std::int32_t requestID, const zlbs::BixStruct& body,
                                                         const std::string& bodyAttributeName) const {
  // Only the key is tested, because setUsrName fills name and password along with it; both are
  // dereferenced below.
  if (bodyAttributeName.empty() || !teaKey_) return std::nullopt;
  auto packet = zlbs::BundlePacket::create();
  if (!packet) return std::nullopt;
  packet->requestId = requestID;
  // r carries the first failure through the chain: once it differs from kOk, each later step is
  // skipped and the check after encode returns nothing.
  int r = assignText(packet->servantName, kServantName);
  // The same name serves as the function called and as the attribute holding the body, so the two
  // cannot drift apart.
  if (r == zlbs::kOk) r = assignText(packet->funcName, bodyAttributeName);

  zlbs::LBSAPIProtocol_ReqHeader header;
  header.mode = 0;
  header.platform = kPlatformCode;
  // The account number is unsigned: printed as such.
  if (r == zlbs::kOk) r = assignText(header.uin, std::to_string(currentUIN_));
  if (r == zlbs::kOk) r = assignText(header.authName, *usrName_);
  if (r == zlbs::kOk) r = assignText(header.authPassword, *password_);
  if (r == zlbs::kOk) r = packet->putStruct("ReqHeader", header);
  if (r == zlbs::kOk) r = packet->putStruct(bodyAttributeName, body);
  zlbs::Bytes framed;
  if (r == zlbs::kOk) r = packet->encode(framed);
  if (r != zlbs::kOk) return std::nullopt;
  // The complete frame is enciphered, header included, so the framing must be finished first.
  return zlbs::EntryptManager::TEADataEncrypt(framed, *teaKey_);
}

// Hands an enciphered package to the net manager. requestType is the notification name and, with
// requestID, identifies the request for cancelling and in the callbacks. usrName_ must be set,
// which isReady has checked for the callers.
bool ZLBSService::sendNetPackage(const zlbs::Bytes& package, const std::string& requestType,
                                 std::int32_t requestID) {
  if (requestType.empty()) return false;
  pf::net::HeaderFields header{{"UA", kClientText}, {"LBS-UIN", *usrName_}};
  // The net manager gets a weak reference, so a pending request does not keep the service alive
  // through it.
  auto self = std::static_pointer_cast<ZLBSService>(shared_from_this());
  return netManager_->httpPost(serverURL_, package, header, requestType, requestID,
                               std::weak_ptr<NetManagerHttpDelegate>(self));
}

// A true result means only that the net manager took the request; the outcome arrives later as a
// kZLBSServiceGetCurrPosition notification. False means that nothing was sent.
bool ZLBSService::requestGetCurrentPosition(std::int32_t requestID) {
  if (!isReady(currGps_.get())) return false;
  zlbs::LBSAPIProtocol_ReqGetPosition body;
  // The saved fix is rounded to wire units here, so 31.5 degrees go out as 31500000.
  currGps_->fillBix(body.gps);
  auto package = createSendBuffer(requestID, body, kReqGetPosition);
  if (!package) return false;
  return sendNetPackage(*package, kZLBSServiceGetCurrPosition, requestID);
}

void ZLBSService::cancelRequestGetCurrentPosition(std::int32_t requestID) {
  // Type and id must equal those used when sending, and passing this limits the cancelling to
  // requests of this service.
  netManager_->cancelHttpRequest(kZLBSServiceGetCurrPosition, requestID, this);
}

bool ZLBSService::requestGetNearPoiList(const pf::core::Array& types, std::int32_t radius, std::int32_t beginPos,
                                        std::int32_t reqNum, std::int32_t sortMode, std::int32_t requestID) {
  if (!isReady(currGps_.get())) return false;
  zlbs::LBSAPIProtocol_ReqGetPoiList body;
  currGps_->fillBix(body.gps);
  // Radius, paging and sort values go out as given, without a range check.
  body.radius = radius;
  body.beginPos = beginPos;
  body.reqNum = reqNum;
  body.sortMode = sortMode;
  // An empty array, or one without numbers, sends an empty list and is no error.
  if (fillTypes(body.types, types) != zlbs::kOk) return false;
  auto package = createSendBuffer(requestID, body, kReqGetPoiList);
  if (!package) return false;
  return sendNetPackage(*package, kZLBSServiceGetNearPOIList, requestID);
}

void ZLBSService::cancelRequestGetNearPoiList(std::int32_t requestID) {
  netManager_->cancelHttpRequest(kZLBSServiceGetNearPOIList, requestID, this);
}

bool ZLBSService::requestSearchNearPoiList(const std::string& keyword, const pf::core::Array& types,
                                           std::int32_t radius, std::int32_t beginPos, std::int32_t reqNum,
                                           std::int32_t requestID) {
  if (!isReady(currGps_.get())) return false;
  // An empty keyword is refused without a log line, unlike a missing account or fix, which isReady
  // reports.
  if (keyword.empty()) return false;
  zlbs::LBSAPIProtocol_ReqSearchNearPoiList body;
  currGps_->fillBix(body.gps);
  if (assignText(body.keyword, keyword) != zlbs::kOk) return false;
  body.radius = radius;
  body.beginPos = beginPos;
  body.reqNum = reqNum;
  if (fillTypes(body.types, types) != zlbs::kOk) return false;
  auto package = createSendBuffer(requestID, body, kReqSearchNearPoiList);
  if (!package) return false;
  return sendNetPackage(*package, kZLBSServiceSearchNearPOIList, requestID);
}

void ZLBSService::cancelRequestSearchNearPoiList(std::int32_t requestID) {
  netManager_->cancelHttpRequest(kZLBSServiceSearchNearPOIList, requestID, this);
}

// ---- Answers -----------------------------------------------------------------

void ZLBSService::netManagerHttpReceiveData(const std::string&, const pf::core::Bytes& data,
                                            const std::string& requestType, std::int32_t requestID) {
  // An answer that cannot be read still ends its request: it is reported
  // as a connection failure under the request's own name and id.
  auto unreadable = [&] {
    postFailure(requestType, requestID, kZLBSErrorConnectionFailed, kConnectionFailedText);
  };
  // The key held now is used, so calling setUsrName between request and answer changes what the
  // answer is deciphered with.
  if (!teaKey_) return unreadable();
  // The steps undo createSendBuffer in reverse: decipher, decode the frame, then read the header.
  // Each can fail on damaged input, and each failure ends in the same report.
  auto plain = zlbs::EntryptManager::TEADataDecrypt(data, *teaKey_);
  if (!plain) return unreadable();
  auto packet = zlbs::BundlePacket::create();
  if (!packet || packet->decode(plain->data(), plain->size()) != zlbs::kOk) return unreadable();
  zlbs::LBSAPIProtocol_RspHeader header;
  if (packet->getStruct("RspHeader", header) != zlbs::kOk) return unreadable();

  std::string function(packet->funcName.view());
  // The packet names the function that was asked, so ReqGetPosition must lead to the notification
  // name the request was sent under.
  const char* name = notificationForFunction(function);
  // The answer must be one of this request's kind; its request id is the
  // server's to echo or not, and the message carries the packet's own.
  if (!name || requestType != name) return unreadable();

  auto msg = std::make_shared<ZLBSServiceMsg>();
  msg->reqID = packet->requestId;
  // A server error ends here without looking for a body. The message keeps the server's own code,
  // and its text is left out when it is not valid UTF-8.
  if (header.errCode != 0) {
    msg->result = false;
    msg->errcode = header.errCode;
    msg->desc = zlbs::decodeUtf8(header.errMsg);
    dispathServiceMsg(msg, name);
    return;
  }

  std::shared_ptr<pf::core::Object> result;
  // The function name begins with Req, but the body sits under the matching Rsp attribute.
  if (function == kReqGetPosition) {
    zlbs::LBSAPIProtocol_RspGetPosition reply;
    if (packet->getStruct("RspGetPosition", reply) == zlbs::kOk) {
      auto position = std::make_shared<ZLBSPosition>();
      position->setValuesFromBix(reply);
      result = position;
    }
  } else if (function == kReqGetPoiList) {
    result = readPoiBatch<zlbs::LBSAPIProtocol_RspGetPoiList>(*packet, "RspGetPoiList");
  } else if (function == kReqSearchNearPoiList) {
    result = readPoiBatch<zlbs::LBSAPIProtocol_RspSearchNearPoiList>(*packet, "RspSearchNearPoiList");
  }
  // result stays null when the body could not be read, so success is never posted without data.
  if (!result) return unreadable();
  msg->result = true;
  msg->data = result;
  dispathServiceMsg(msg, name);
}

void ZLBSService::netManagerHttpReceiveTimeOut(const std::string&, const std::string& requestType,
                                               std::int32_t requestID) {
  postFailure(requestType, requestID, kZLBSErrorReceiveTimeOut, kReceiveTimeOutText);
}

void ZLBSService::netManagerHttpConnectFailed(const std::string&, const std::string& requestType,
                                              std::int32_t requestID) {
  postFailure(requestType, requestID, kZLBSErrorConnectionFailed, kConnectionFailedText);
}

// Reports a failed request under its own name and id. The text is a fixed description, and
// delivery goes to the main thread whichever thread the callback came on.
void ZLBSService::postFailure(const std::string& name, std::int32_t requestID, std::int32_t errcode,
                              const char* desc) {
  auto msg = std::make_shared<ZLBSServiceMsg>();
  msg->reqID = requestID;
  msg->result = false;
  msg->errcode = errcode;
  msg->desc = desc;
  dispathServiceMsgOnMainThread(msg, name);
}

// ---- Device data -------------------------------------------------------------

std::optional<zlbs::Bytes> ZLBSService::exportPlatformDeviceData() {
  // currGps_ and locatetime_ are saved together, so once a fix is present the time belongs to it.
  if (!isReady(currGps_.get())) return std::nullopt;
  return exportPlatformDeviceData(*currGps_, locatetime_);
}

std::optional<zlbs::Bytes> ZLBSService::exportPlatformDeviceData(double latitude, double longitude,
                                                                 std::int64_t locateTimeInterval) {
  ZLBSGPSInfo gps;
  gps.lat = latitude;
  gps.log = longitude;
  // No altitude is given, so -1 is written; it passes through toWireInteger unchanged.
  gps.alt = -1;
  gps.type = 0;
  return exportPlatformDeviceData(gps, locateTimeInterval);
}

std::optional<zlbs::Bytes> ZLBSService::exportPlatformDeviceData(const ZLBSGPSInfo& gps,
                                                                 std::int64_t locateTimeInterval) {
  // The pointer cannot be null here, so this tests only the account.
  if (!isReady(&gps)) return std::nullopt;
  zlbs::LBSAPIProtocol_DeviceData deviceData;
  // The data is wrapped twice: the inner packet holds the device data and is enciphered, then the
  // outer one carries those bytes beside the account name. The outer packet is returned as it is,
  // not enciphered again.
  auto inner = zlbs::BundlePacket::create();
  auto outer = zlbs::BundlePacket::create();
  if (!inner || !outer) return std::nullopt;

  deviceData.measure.time = locateTimeInterval;
  gps.fillBix(deviceData.measure.gps);
  deviceData.platform = kPlatformCode;
  int r = assignText(deviceData.ua, kClientText);

  if (r == zlbs::kOk) r = assignText(inner->servantName, kInnerServantName);
  if (r == zlbs::kOk) r = assignText(inner->funcName, kDeviceDataFunc);
  if (r == zlbs::kOk) r = inner->putStruct("DeviceData", deviceData);
  zlbs::Bytes innerFramed;
  if (r == zlbs::kOk) r = inner->encode(innerFramed);
  // r is reused for the outer packet, so a failure of the inner one has to be caught before that.
  if (r != zlbs::kOk) return std::nullopt;
  auto enciphered = zlbs::EntryptManager::TEADataEncrypt(innerFramed, *teaKey_);
  if (!enciphered) return std::nullopt;

  r = assignText(outer->servantName, kServantName);
  if (r == zlbs::kOk) r = assignText(outer->funcName, kDeviceDataFunc);
  // The name stands outside the enciphered part and can be read without the key.
  if (r == zlbs::kOk) r = outer->putString("AuthName", usrName_->data(), usrName_->size());
  if (r == zlbs::kOk) r = outer->putBytes("DeviceDataStr", enciphered->data(), enciphered->size());
  zlbs::Bytes outerFramed;
  if (r == zlbs::kOk) r = outer->encode(outerFramed);
  if (r != zlbs::kOk) return std::nullopt;
  return outerFramed;
}

// ---- Posting -----------------------------------------------------------------

void ZLBSService::dispathServiceMsg(const std::shared_ptr<ZLBSServiceMsg>& msg, const std::string& serviceName) {
  // A name already in the message is kept, even if it is posted under another.
  if (msg->serviceName.empty()) msg->serviceName = serviceName;
  // Only failures are logged; a missing description goes in as an empty Value.
  if (!msg->result) {
    zlbs::sdkLog(pf::core::format("ZLBSService Request %@ Error:<%d:%@>", serviceName, msg->errcode,
                                  msg->desc ? pf::core::Value(*msg->desc) : pf::core::Value()));
  }
  pf::core::Dictionary info;
  info[kZLBSServiceMsgKey] = pf::core::Value(msg);
  // Observers get the service as sender and the message under kZLBSServiceMsgKey. The post happens
  // on the calling thread.
  pf::core::NotificationCenter::defaultCenter().post(serviceName, pf::core::Value(shared_from_this()),
                                                     pf::core::Value(std::move(info)));
}

void ZLBSService::dispathServiceMsgOnMainThread(const std::shared_ptr<ZLBSServiceMsg>& msg,
                                                const std::string& serviceName) {
  // On the main thread the message is posted at once, before this call returns; from elsewhere it
  // is queued.
  if (pf::core::isMainThread()) {
    dispathServiceMsg(msg, serviceName);
    return;
  }
  // The strong reference keeps the service alive until the queued post has run.
  auto self = std::static_pointer_cast<ZLBSService>(shared_from_this());
  pf::core::performOnMainThread([self, msg, serviceName] { self->dispathServiceMsg(msg, serviceName); });
}

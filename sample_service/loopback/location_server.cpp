/*
 * Answers POST requests to /drunbin in the location protocol with replies scripted beforehand. A
 * request body is decrypted, decoded as a packet and copied into a plain LocationRequest; the next
 * queued answer, or else the fallback's, is built into a packet, encrypted with the same key and
 * shaped into an HTTP reply. The responder keeps queue, record and key in one Script, and the
 * server object only passes HTTP records to it. decodeDeviceData stands apart from this path and
 * unpacks a block whose outer packet carries an encrypted inner one.
 */
#include "loopback/location_server.h"

#include <deque>
#include <mutex>
#include <span>

#include "location_sdk/AccountKey.h"
#include "location_sdk/BixStream.h"
#include "location_sdk/BundlePacket.h"
#include "location_sdk/EntryptManager.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "location_sdk/ResultCodes.h"

namespace nrloop {

namespace {

std::string textOf(const zlbs::JString& s) { return std::string(s.view()); }

void assign(zlbs::JString& out, const std::string& text) { out.assign(text.data(), text.size()); }

// Each element is a small stream of its own holding one integer. An element that can't be read is
// skipped, so the result may be shorter than the list and its indexes need not match.
std::vector<std::int32_t> intList(const zlbs::JBlobArray& list) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < list.size(); ++i) {
    zlbs::BixStream s;
    std::int32_t v = 0;
    if (s.setBuffer(list.element(i), static_cast<std::size_t>(list.elementLength(i))) == zlbs::kOk &&
        s.readInt32(v, 0, true) == zlbs::kOk)
      out.push_back(v);
  }
  return out;
}

void readGps(LocationRequest& r, const zlbs::LBSAPIProtocol_GPS& gps) {
  r.lat = gps.lat;
  r.log = gps.log;
  r.alt = gps.alt;
  r.gpsType = gps.type;
}

// Gives up softly: whatever fails, the fields read so far are returned, and http is filled in any
// case, so a garbled request can still be recorded. understood is set only once both decryption
// and packet decoding succeed; hasHeader and hasBody then tell separately which structs were
// found.
LocationRequest readRequest(const HttpRequestRecord& record, const zlbs::TeaKey& key) {
  LocationRequest r;
  r.http = record;
  std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(record.body.data()), record.body.size());
  auto plain = zlbs::EntryptManager::TEADataDecrypt(body, key);
  if (!plain) return r;
  zlbs::BundlePacket packet;
  if (packet.decode(plain->data(), plain->size()) != zlbs::kOk) return r;
  r.understood = true;
  r.requestId = packet.requestId;
  r.servantName = textOf(packet.servantName);
  r.funcName = textOf(packet.funcName);

  zlbs::LBSAPIProtocol_ReqHeader header;
  if (packet.getStruct("ReqHeader", header) == zlbs::kOk) {
    r.hasHeader = true;
    r.headerVersion = header.version;
    r.mode = header.mode;
    r.platform = header.platform;
    r.uin = textOf(header.uin);
    r.authName = textOf(header.authName);
    r.authPassword = textOf(header.authPassword);
  }
  // The function name is also the key of the body struct in the packet. Another name leaves
  // hasBody untouched although the request counts as understood.
  if (r.funcName == "ReqGetPosition") {
    zlbs::LBSAPIProtocol_ReqGetPosition req;
    if (packet.getStruct("ReqGetPosition", req) == zlbs::kOk) {
      r.hasBody = true;
      readGps(r, req.gps);
    }
  } else if (r.funcName == "ReqGetPoiList") {
    zlbs::LBSAPIProtocol_ReqGetPoiList req;
    if (packet.getStruct("ReqGetPoiList", req) == zlbs::kOk) {
      r.hasBody = true;
      readGps(r, req.gps);
      r.types = intList(req.types);
      r.radius = req.radius;
      r.beginPos = req.beginPos;
      r.reqNum = req.reqNum;
      r.sortMode = req.sortMode;
    }
  } else if (r.funcName == "ReqSearchNearPoiList") {
    zlbs::LBSAPIProtocol_ReqSearchNearPoiList req;
    if (packet.getStruct("ReqSearchNearPoiList", req) == zlbs::kOk) {
      r.hasBody = true;
      readGps(r, req.gps);
      r.types = intList(req.types);
      r.radius = req.radius;
      r.beginPos = req.beginPos;
      r.reqNum = req.reqNum;
      r.keyword = textOf(req.keyword);
    }
  }
  return r;
}

// Fills the part that both kinds of list reply share. totalNum comes from the answer and not from
// the number of pois, so a script can announce 40 results and list only 2, as a paged reply would.
void fillPoiReply(zlbs::LBSAPIProtocol_PoiListReply& reply, const LocationAnswer& a) {
  reply.marsGps.lat = a.lat;
  reply.marsGps.log = a.log;
  reply.marsGps.alt = a.alt;
  reply.marsGps.type = 1;
  reply.totalNum = a.totalNum;
  for (const auto& p : a.pois) {
    zlbs::LBSAPIProtocol_PoiInfo info;
    assign(info.name, p.name);
    info.type = p.type;
    assign(info.typeName, p.typeName);
    assign(info.address, p.address);
    info.poiID = p.poiID;
    info.lat = p.lat;
    info.log = p.log;
    info.distance = p.distance;
    // The list holds encoded elements, so every entry is written to a fresh stream; reusing one
    // would carry the bytes of earlier entries into later ones.
    zlbs::BixStream element;
    element.writeStruct(info, 0);
    reply.poiList.pushBack(element.data(), static_cast<std::size_t>(element.length()));
  }
}

std::string asString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The answer's body in the HTTP reply the answer asks for.
HttpReply shaped(std::string body, const LocationAnswer& a) {
  HttpReply reply = HttpReply::ok(std::move(body));
  reply.holdBeforeHead = a.hold;
  reply.holdAfterHead = a.holdAfterHead;
  // The full length must be noted before the body is shortened. A 100-byte body with cutAfter 40
  // announces 100, sends 40 and closes, which the client sees as a broken transfer. A cut at or
  // beyond the body's end changes nothing.
  if (a.cutAfter && *a.cutAfter < reply.body.size()) {
    reply.announcedLength = static_cast<std::int64_t>(reply.body.size());
    reply.body.resize(*a.cutAfter);
    reply.close = true;
  }
  // Comes after the cut so that an explicit length wins over the one noted there. The connection
  // closes because the length may not match the body, and a further reply on it could then be
  // misread.
  if (a.announcedLength) {
    reply.announcedLength = a.announcedLength;
    reply.close = true;
  }
  return reply;
}

}  // namespace

// Takes all its fields from the member defaults, unlike the other factories, which set the kind
// themselves.
LocationAnswer LocationAnswer::position() { return {}; }

LocationAnswer LocationAnswer::poiList(std::int32_t totalNum, std::vector<LocationPoi> pois) {
  LocationAnswer a;
  a.kind = Kind::PoiList;
  a.totalNum = totalNum;
  a.pois = std::move(pois);
  return a;
}

LocationAnswer LocationAnswer::serverError(std::int32_t errCode, std::string errMsg) {
  LocationAnswer a;
  a.kind = Kind::ServerError;
  a.errCode = errCode;
  a.errMsg = std::move(errMsg);
  return a;
}

LocationAnswer LocationAnswer::undecodable() {
  LocationAnswer a;
  a.kind = Kind::Undecodable;
  return a;
}

LocationAnswer LocationAnswer::rawReply(HttpReply reply) {
  LocationAnswer a;
  a.kind = Kind::Raw;
  a.raw = std::move(reply);
  return a;
}

// The mutex guards the members below it, which are used by the scripting calls and by answer().
// The key is set in the responder's constructor and only read afterwards, so it is used without
// the lock.
struct LocationResponder::Script {
  zlbs::TeaKey key;
  mutable std::mutex mutex;
  std::deque<LocationAnswer> answers;
  std::vector<LocationRequest> requests;
  // Kept apart from the size of requests, so it goes on counting while recording is off.
  std::size_t count = 0;
  bool recording = true;
  Fallback fallback;
};

LocationResponder::LocationResponder(std::string usrName, std::string password) : script_(std::make_unique<Script>()) {
  script_->key = zlbs::deriveTeaKey(usrName, password);
}

// Defined here, where Script is a complete type, because destroying the pointer to it needs that.
LocationResponder::~LocationResponder() = default;

void LocationResponder::enqueue(LocationAnswer answer) {
  std::lock_guard<std::mutex> g(script_->mutex);
  script_->answers.push_back(std::move(answer));
}

void LocationResponder::setFallback(Fallback fallback) {
  std::lock_guard<std::mutex> g(script_->mutex);
  script_->fallback = std::move(fallback);
}

// Switching off also drops the requests recorded so far, but not the count; switching on again
// starts from an empty list.
void LocationResponder::setRecording(bool recording) {
  std::lock_guard<std::mutex> g(script_->mutex);
  script_->recording = recording;
  if (!recording) script_->requests.clear();
}

// Returns a copy made under the lock, so the caller can walk it while further requests are being
// answered.
std::vector<LocationRequest> LocationResponder::requests() const {
  std::lock_guard<std::mutex> g(script_->mutex);
  return script_->requests;
}

std::size_t LocationResponder::requestCount() const {
  std::lock_guard<std::mutex> g(script_->mutex);
  return script_->count;
}

LocationServer::LocationServer(std::string usrName, std::string password)
    : responder_(std::move(usrName), std::move(password)) {
  // The handler keeps this pointer, so the object must stay at its address for as long as http_
  // can call it.
  http_.setHandler([this](const HttpRequestRecord& record) { return responder_.answer(record); });
}

LocationServer::~LocationServer() = default;

std::string LocationServer::url() const { return http_.url("/drunbin"); }

void LocationServer::enqueue(LocationAnswer answer) { responder_.enqueue(std::move(answer)); }

std::vector<LocationRequest> LocationServer::requests() const { return responder_.requests(); }

std::size_t LocationServer::requestCount() const { return responder_.requestCount(); }

// A wrong path or method is turned away before anything is counted. A POST that can't be decoded
// is still counted, recorded and given the next answer.
HttpReply LocationResponder::answer(const HttpRequestRecord& record) {
  if (record.path() != "/drunbin" || record.method != "POST") return HttpReply::withStatus(404);
  LocationRequest request = readRequest(record, script_->key);
  std::optional<LocationAnswer> scripted;
  Fallback fallback;
  {
    std::lock_guard<std::mutex> g(script_->mutex);
    ++script_->count;
    if (script_->recording) script_->requests.push_back(request);
    if (!script_->answers.empty()) {
      scripted = std::move(script_->answers.front());
      script_->answers.pop_front();
    } else {
      // The fallback is copied under the lock and called after its release, so it may itself call
      // enqueue() or requests() without deadlocking on the mutex.
      fallback = script_->fallback;
    }
  }
  // Queued answers come first and the fallback serves only once the queue is empty. With neither,
  // the client gets a 500.
  if (!scripted && fallback) scripted = fallback(request);
  if (!scripted) return HttpReply::withStatus(500);
  const LocationAnswer& a = *scripted;
  // A raw reply skips packet, encryption and shaped(), so the hold, cut and length fields of the
  // answer have no effect on it.
  if (a.kind == LocationAnswer::Kind::Raw) return a.raw;

  // The junk is encrypted with the proper key, so a client holding that key gets past decryption
  // and meets bytes that are no encoded packet.
  if (a.kind == LocationAnswer::Kind::Undecodable) {
    const std::uint8_t junk[] = {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02, 0x03};
    auto body = zlbs::EntryptManager::TEADataEncrypt(junk, script_->key);
    return shaped(asString(*body), a);
  }

  zlbs::BundlePacket packet;
  // Name and id echo the request unless the answer overrides them, which lets a script send a
  // mismatched reply. The name also picks the list struct below: a PoiList answer overriding it
  // with "ReqGetPoiList" sends RspGetPoiList even to a search request.
  std::string funcName = a.funcName.value_or(request.funcName);
  packet.requestId = a.requestId.value_or(request.requestId);
  assign(packet.servantName, request.servantName.empty() ? "LBS.AddressServer.AddressServantObj" : request.servantName);
  assign(packet.funcName, funcName);

  zlbs::LBSAPIProtocol_RspHeader header;
  // An errCode set on another kind of answer goes out as 0, while errMsg is sent as it stands. A
  // ServerError packet holds this header alone, since neither branch below matches its kind.
  header.errCode = a.kind == LocationAnswer::Kind::ServerError ? a.errCode : 0;
  assign(header.errMsg, a.errMsg);
  packet.putStruct("RspHeader", header);

  if (a.kind == LocationAnswer::Kind::Position) {
    zlbs::LBSAPIProtocol_RspGetPosition rsp;
    rsp.marsGps.lat = a.lat;
    rsp.marsGps.log = a.log;
    rsp.marsGps.alt = a.alt;
    rsp.marsGps.type = 1;
    rsp.range = a.range;
    assign(rsp.province, a.province);
    assign(rsp.city, a.city);
    assign(rsp.district, a.district);
    assign(rsp.town, a.town);
    assign(rsp.road, a.road);
    assign(rsp.premises, a.premises);
    rsp.districtCode = a.districtCode;
    packet.putStruct("RspGetPosition", rsp);
  } else if (a.kind == LocationAnswer::Kind::PoiList) {
    if (funcName == "ReqSearchNearPoiList") {
      zlbs::LBSAPIProtocol_RspSearchNearPoiList rsp;
      fillPoiReply(rsp, a);
      packet.putStruct("RspSearchNearPoiList", rsp);
    } else {
      zlbs::LBSAPIProtocol_RspGetPoiList rsp;
      fillPoiReply(rsp, a);
      packet.putStruct("RspGetPoiList", rsp);
    }
  }
  std::vector<std::uint8_t> framed;
  if (packet.encode(framed) != zlbs::kOk) return HttpReply::withStatus(500);
  auto body = zlbs::EntryptManager::TEADataEncrypt(framed, script_->key);
  if (!body) return HttpReply::withStatus(500);
  // Cuts and announced lengths apply to the encrypted bytes, so cutAfter counts positions in those
  // and not in the packet.
  return shaped(asString(*body), a);
}

// Returns nullopt only when the outer packet can't be decoded. After a later failure the block
// comes back with what was read until then, so callers must check innerUnderstood before using the
// inner fields.
std::optional<DeviceDataBlock> decodeDeviceData(const std::vector<std::uint8_t>& block, const std::string& usrName,
                                                const std::string& password) {
  zlbs::BundlePacket outer;
  if (outer.decode(block.data(), block.size()) != zlbs::kOk) return std::nullopt;
  DeviceDataBlock d;
  d.requestId = outer.requestId;
  d.servantName = textOf(outer.servantName);
  d.funcName = textOf(outer.funcName);
  zlbs::JString value;
  // The value found under a name is itself an encoded stream, so it takes a second read to get at
  // the text. A missing or unreadable name leaves authName as it was and doesn't stop the
  // decoding.
  if (outer.getValue("AuthName", "string", value) == zlbs::kOk) {
    zlbs::BixStream s;
    zlbs::JString text;
    if (s.setBuffer(value.data(), static_cast<std::size_t>(value.length())) == zlbs::kOk &&
        s.readString(text, 0, true) == zlbs::kOk)
      d.authName = textOf(text);
  }
  // The encrypted bytes are kept in the result as well as decrypted below, so a caller can still
  // look at them when the key doesn't fit.
  if (outer.getValue("DeviceDataStr", "list<char>", value) == zlbs::kOk) {
    zlbs::BixStream s;
    zlbs::JString bytes;
    if (s.setBuffer(value.data(), static_cast<std::size_t>(value.length())) == zlbs::kOk &&
        s.readBytes(bytes, 0, true) == zlbs::kOk)
      d.enciphered.assign(bytes.data(), bytes.data() + bytes.length());
  }
  auto plain = zlbs::EntryptManager::TEADataDecrypt(d.enciphered, zlbs::deriveTeaKey(usrName, password));
  if (!plain) return d;
  zlbs::BundlePacket inner;
  if (inner.decode(plain->data(), plain->size()) != zlbs::kOk) return d;
  zlbs::LBSAPIProtocol_DeviceData data;
  if (inner.getStruct("DeviceData", data) != zlbs::kOk) return d;
  // Reached only after decryption, inner decoding and the DeviceData lookup have all succeeded.
  d.innerUnderstood = true;
  d.innerRequestId = inner.requestId;
  d.innerServantName = textOf(inner.servantName);
  d.innerFuncName = textOf(inner.funcName);
  d.time = data.measure.time;
  d.lat = data.measure.gps.lat;
  d.log = data.measure.gps.log;
  d.alt = data.measure.gps.alt;
  d.gpsType = data.measure.gps.type;
  d.ua = textOf(data.ua);
  d.platform = data.platform;
  // Only the sizes of the three lists are kept; their elements are not decoded.
  d.measureListSize = data.measureList.size();
  d.wifiListSize = data.measure.wifiList.size();
  d.cellListSize = data.measure.cellList.size();
  d.extraText1 = textOf(data.extraText1);
  return d;
}

}  // namespace nrloop

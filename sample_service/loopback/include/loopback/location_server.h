#pragma once
// A loopback location server (tests and the sample service): an HttpServer that takes the
// location SDK's enciphered packets posted to "/drunbin", deciphers and
// decodes them with the SDK's own cipher and packet code under the account
// it was given, records what it read, and answers from a script (one entry
// per request, in order): a position, a POI page, a server error, a
// deciphered packet that does not decode, or a raw HTTP reply (bad status,
// garbage, a stall). Without a scripted entry it asks its fallback, and
// without one it answers HTTP 500. LocationResponder is the answering part
// alone, for a server that serves other paths too.
//
// Also decodes the device-data block the SDK exports.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loopback/http_server.h"

namespace nrloop {

// What the server read from one request.
struct LocationRequest {
  HttpRequestRecord http;
  // Deciphered with the account's key and decoded as a packet.
  bool understood = false;
  std::int32_t requestId = 0;
  std::string servantName;
  std::string funcName;
  // The request header.
  bool hasHeader = false;
  std::int16_t headerVersion = 0;
  std::int32_t mode = -1;
  std::int32_t platform = -1;
  std::string uin;
  std::string authName;
  std::string authPassword;
  // The body (all three request kinds carry a position).
  bool hasBody = false;
  std::int32_t lat = 0;
  std::int32_t log = 0;
  std::int32_t alt = 0;
  std::int32_t gpsType = -1;
  std::vector<std::int32_t> types;
  std::int32_t radius = 0;
  std::int32_t beginPos = 0;
  std::int32_t reqNum = 0;
  std::int32_t sortMode = 0;
  std::string keyword;
};

struct LocationPoi {
  std::string name;
  std::int32_t type = 0;
  std::string typeName;
  std::string address;
  std::int64_t poiID = 0;
  std::int32_t lat = 0;  // millionths of a degree
  std::int32_t log = 0;
  std::int32_t distance = 0;
};

struct LocationAnswer {
  enum class Kind { Position, PoiList, ServerError, Undecodable, Raw };
  Kind kind = Kind::Position;

  // Position and POI page: the offset position, millionths of a degree.
  std::int32_t lat = 39915000;
  std::int32_t log = 116404000;
  std::int32_t alt = 50;
  // Position.
  std::int32_t range = 120;
  std::string province = "北京市";
  std::string city = "北京市";
  std::string district = "东城区";
  std::string town = "东华门街道";
  std::string road = "东长安街";
  std::string premises = "天安门";
  std::int32_t districtCode = 110101;
  // POI page.
  std::int32_t totalNum = 0;
  std::vector<LocationPoi> pois;
  // Server error.
  std::int32_t errCode = 0;
  std::string errMsg;
  // Raw reply, sent as it stands.
  HttpReply raw;
  // Replaces what the reply echoes from the request.
  std::optional<std::string> funcName;
  std::optional<std::int32_t> requestId;
  // Held before the reply head goes out.
  HttpHold hold;
  // Held between the reply head and the body.
  HttpHold holdAfterHead;
  // The body's length as announced (nothing: its real length); a reply
  // that announces more than it sends closes once it has sent what it has.
  std::optional<std::int64_t> announcedLength;
  // Sends only the first bytes of the body, announcing all of it, then closes.
  std::optional<std::size_t> cutAfter;

  static LocationAnswer position();
  static LocationAnswer poiList(std::int32_t totalNum, std::vector<LocationPoi> pois);
  static LocationAnswer serverError(std::int32_t errCode, std::string errMsg);
  // Enciphered with the right key, but not a packet.
  static LocationAnswer undecodable();
  static LocationAnswer rawReply(HttpReply reply);
};

class LocationResponder {
 public:
  using Fallback = std::function<LocationAnswer(const LocationRequest&)>;

  LocationResponder(std::string usrName, std::string password);
  ~LocationResponder();
  LocationResponder(const LocationResponder&) = delete;
  LocationResponder& operator=(const LocationResponder&) = delete;

  // Answers POSTs to "/drunbin"; anything else gets 404.
  HttpReply answer(const HttpRequestRecord& record);
  void enqueue(LocationAnswer answer);
  void setFallback(Fallback fallback);
  void setRecording(bool recording);
  std::vector<LocationRequest> requests() const;
  std::size_t requestCount() const;

 private:
  struct Script;
  std::unique_ptr<Script> script_;
};

class LocationServer {
 public:
  LocationServer(std::string usrName, std::string password);
  ~LocationServer();
  LocationServer(const LocationServer&) = delete;
  LocationServer& operator=(const LocationServer&) = delete;

  // The endpoint: "http://127.0.0.1:<port>/drunbin".
  std::string url() const;
  void enqueue(LocationAnswer answer);
  std::vector<LocationRequest> requests() const;
  std::size_t requestCount() const;
  HttpServer& http() { return http_; }

 private:
  LocationResponder responder_;
  HttpServer http_;
};

// The device-data block as the command servers read it.
struct DeviceDataBlock {
  // The outer packet (in clear).
  std::int32_t requestId = -1;
  std::string servantName;
  std::string funcName;
  std::string authName;
  std::vector<std::uint8_t> enciphered;
  // The inner packet, deciphered with the account's key.
  bool innerUnderstood = false;
  std::int32_t innerRequestId = -1;
  std::string innerServantName;
  std::string innerFuncName;
  std::int64_t time = 0;
  std::int32_t lat = 0;
  std::int32_t log = 0;
  std::int32_t alt = 0;
  std::int32_t gpsType = -1;
  std::string ua;
  std::int32_t platform = -1;
  std::int32_t measureListSize = -1;
  std::int32_t wifiListSize = -1;
  std::int32_t cellListSize = -1;
  std::string extraText1;
};

// Nothing when the outer packet does not decode.
std::optional<DeviceDataBlock> decodeDeviceData(const std::vector<std::uint8_t>& block, const std::string& usrName,
                                                const std::string& password);

}  // namespace nrloop

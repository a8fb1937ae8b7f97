// A location server's answer as the SDK receives it: the reply head (status
// and announced length, or none), the body in chunks and the end of the
// exchange, fed to the connection of a request the service really started.
// Whatever the server sends, the request ends in exactly one notification
// under its own name; an answer reported as a result came whole, with
// a 2xx status.
//
// Input layout:
//   byte 0     the request: position, nearby places or a nearby search
//   byte 1     bit 0: a reply head arrives; bit 1: the exchange fails
//              instead of finishing; bits 2-3: the announced length
//              (0 none, 1 the real length, 2 shorter by byte 2, 3 longer
//              by byte 2); bit 4: the body is a plain packet, enciphered
//              here with the account's key
//   byte 2     the difference between announced and real length
//   byte 3     the chunk size (0: the whole body at once)
//   bytes 4-5  the HTTP status, little-endian
//   the rest   the body
// The seed corpus holds well-formed answers to each request.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "location_sdk/AccountKey.h"
#include "location_sdk/EntryptManager.h"
#include "location_sdk/NetManager.h"
#include "location_sdk/NetURLConnection.h"
#include "location_sdk/ZLBSService.h"
#include "location_sdk/ZLBSServiceMsg.h"
#include "location_sdk/ZLBSSettings.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/geo/Location.h"
#include "pf/net/URLConnection.h"

namespace {

// The account the seed corpus enciphers its answers for.
constexpr const char* kUser = "fuzz-user";
constexpr const char* kPassword = "fuzz-password";

const char* const kNames[] = {kZLBSServiceGetCurrPosition, kZLBSServiceGetNearPOIList, kZLBSServiceSearchNearPOIList};

using nrfuzz::fail;

struct Seen {
  std::string name;
  std::shared_ptr<ZLBSServiceMsg> msg;
};

struct Fixture {
  std::shared_ptr<NetManager> net;
  std::shared_ptr<ZLBSService> service;
  std::vector<Seen> seen;
  zlbs::TeaKey key{};

  Fixture() {
    pf::core::markMainThread();
    net = NetManager::create();
    service = ZLBSService::create(net);
    ZLBSSettings settings;
    settings.usrName = kUser;
    settings.password = kPassword;
    // A closed loopback port: the run loop is never turned while a request
    // is open, so nothing is really sent.
    settings.serverURL = "http://127.0.0.1:1/drunbin";
    service->setSettings(settings);
    key = zlbs::deriveTeaKey(kUser, kPassword);
    service->lbsLocationManagerLocateSuccess(*service->locationManager(),
                                             std::make_shared<pf::geo::Location>(39.9, 116.4));
    for (const char* name : kNames) {
      pf::core::NotificationCenter::defaultCenter().addObserver(
          static_cast<const void*>(this), name, [this](const pf::core::Notification& n) {
            auto msg = n.userInfo[kZLBSServiceMsgKey].objectAs<ZLBSServiceMsg>();
            seen.push_back({n.name, msg});
          });
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture f;
  if (size < 6) return 0;
  const int kind = data[0] % 3;
  const std::uint8_t flags = data[1];
  const bool head = flags & 1, fails = flags & 2, plain = flags & 16;
  const std::size_t chunk = data[3];
  const int status = data[4] | data[5] << 8;
  pf::core::Bytes body(data + 6, data + size);
  if (plain) {
    auto cipher = zlbs::EntryptManager::TEADataEncrypt(body, f.key);
    if (!cipher) return 0;
    body = std::move(*cipher);
  }
  const auto real = static_cast<std::int64_t>(body.size());
  std::int64_t announced = -1;
  switch ((flags >> 2) & 3) {
    case 0: break;
    case 1: announced = real; break;
    case 2: announced = real >= data[2] ? real - data[2] : 0; break;
    default: announced = real + data[2]; break;
  }

  // One id for every request (each ends before the next starts), the one
  // the seed corpus answers.
  const std::int32_t id = 7;
  f.seen.clear();
  bool sent = false;
  switch (kind) {
    case 0: sent = f.service->requestGetCurrentPosition(id); break;
    case 1: sent = f.service->requestGetNearPoiList({pf::core::Value(1)}, 500, 0, 10, 0, id); break;
    default: sent = f.service->requestSearchNearPoiList("cafe", {}, 500, 0, 10, id); break;
  }
  if (!sent || f.net->httpRequestArray().empty()) fail("a request was not sent");
  auto request = f.net->httpRequestArray().back();

  auto connection = pf::net::URLConnection::create(pf::net::URLRequest("http://127.0.0.1:1/drunbin"), {});
  std::size_t pos = 0;
  if (head) {
    pf::net::URLResponse response;
    response.url = "http://127.0.0.1:1/drunbin";
    response.statusCode = status;
    response.expectedContentLength = announced;
    request->didReceiveResponse(*connection, response);
  }
  while (pos < body.size() && f.seen.empty()) {
    const std::size_t n = chunk == 0 ? body.size() - pos : std::min(chunk, body.size() - pos);
    request->didReceiveData(*connection, pf::core::Bytes(body.begin() + static_cast<long>(pos),
                                                         body.begin() + static_cast<long>(pos + n)));
    pos += n;
  }
  if (f.seen.empty()) {
    if (fails) {
      pf::net::URLError error;
      error.code = pf::net::kURLErrorNetworkConnectionLost;
      request->didFailWithError(*connection, error);
    } else {
      request->didFinishLoading(*connection);
    }
  }
  request.reset();
  pf::core::RunLoop::current()->runUntil(pf::core::now());

  if (f.seen.size() != 1) fail("a request did not end in exactly one notification");
  if (f.seen[0].name != kNames[kind]) fail("the outcome came under another name");
  const auto& msg = f.seen[0].msg;
  if (!msg) fail("an outcome without its message");
  if (msg->result) {
    if (fails) fail("a broken exchange reported as a result");
    if (head && (status < 200 || status > 299)) fail("an error status reported as a result");
    if (head && announced > real) fail("a short body reported as a result");
  }
  if (!f.net->httpRequestArray().empty()) fail("a finished request is still in flight");
  return 0;
}

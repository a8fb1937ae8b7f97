// A command answer as the transport receives it: the reply head (status and
// announced length, or none), the body in chunks and the end of the
// exchange, fed to the transport engine's own connection events. Whatever
// the server sends, a request ends in exactly one final response, after a
// bounded number of attempts; a success was as long as its head announced;
// a response is of the request's command.
//
// Input layout:
//   byte 0     the command, among the schema's entries
//   byte 1     bit 0: a reply head arrives; bit 1: the exchange fails
//              instead of finishing; bits 2-3: the announced length
//              (0 none, 1 the real length, 2 shorter by byte 2, 3 longer
//              by byte 2); bit 4: one chunk arrives before the head
//   byte 2     the difference between announced and real length
//   byte 3     the chunk size (0: the whole body at once)
//   bytes 4-5  the HTTP status, little-endian
//   the rest   the body as the server sends it
// The seed corpus holds a well-formed answer of every command.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CommandRequests.h"
#include "FuzzSetUp.h"
#include "FuzzSupport.h"
#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/Reachability.h"
#include "pf/core/RunLoop.h"
#include "pf/net/URLConnection.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRNertworkDelegate.h"
#include "protocol/NRNetworEngine.h"
#include "protocol/NetworkHandlerRegistration.h"
#include "protocol/ProtocolRegistration.h"

namespace {

constexpr std::int32_t kRequestId = 77;
// Far more than any resend rule allows.
constexpr int kMaxAttempts = 8;

using nrfuzz::fail;

void setUp() {
  pf::core::markMainThread();
  auto config = nrfuzz::configIn(nrfuzz::scratchFolder());
  // Every command goes to a closed loopback port; the run loop is never
  // turned while an exchange is open, so nothing is really sent.
  config->setIpList(pf::core::Bytes{1, 0, 1, 1, 127, 0, 0, 1, 0, 0, 0, 1});
  NRConfig::setSharedInstance(config);
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  nrfuzz::fixRandomBytes();
  registerProtocolRecords();
  registerNetworkHandlers();
}

class Recorder : public NRNertworkDelegate {
 public:
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override { responses.push_back(response); }
  std::vector<std::shared_ptr<NRBaseResponse>> responses;
};

struct Exchange {
  bool head = false;
  bool fails = false;
  bool chunkBeforeHead = false;
  std::int64_t announced = -1;
  std::size_t chunk = 0;
  int status = 200;
  const std::uint8_t* body = nullptr;
  std::size_t size = 0;
};

void feed(NRNetworEngine& engine, pf::net::URLConnection& connection, const Exchange& e) {
  std::size_t pos = 0;
  auto nextChunk = [&] {
    const std::size_t n = e.chunk == 0 ? e.size - pos : std::min(e.chunk, e.size - pos);
    engine.didReceiveData(connection, pf::core::Bytes(e.body + pos, e.body + pos + n));
    pos += n;
  };
  if (e.chunkBeforeHead && pos < e.size) nextChunk();
  if (e.head) {
    pf::net::URLResponse response;
    response.url = "http://127.0.0.1:1/";
    response.statusCode = e.status;
    response.expectedContentLength = e.announced;
    engine.didReceiveResponse(connection, response);
  }
  while (pos < e.size) nextChunk();
  if (e.fails) {
    pf::net::URLError error;
    error.code = pf::net::kURLErrorNetworkConnectionLost;
    engine.didFailWithError(connection, error);
  } else {
    engine.didFinishLoading(connection);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  if (size < 6) return 0;
  auto request = nrfuzz::requestFor(data[0], kRequestId);
  if (!request) return 0;
  Exchange e;
  const std::uint8_t flags = data[1];
  e.head = flags & 1;
  e.fails = flags & 2;
  e.chunkBeforeHead = flags & 16;
  e.chunk = data[3];
  e.status = data[4] | data[5] << 8;
  e.body = data + 6;
  e.size = size - 6;
  const auto real = static_cast<std::int64_t>(e.size);
  switch ((flags >> 2) & 3) {
    case 0: e.announced = -1; break;
    case 1: e.announced = real; break;
    case 2: e.announced = real >= data[2] ? real - data[2] : 0; break;
    default: e.announced = real + data[2]; break;
  }

  auto connection = pf::net::URLConnection::create(pf::net::URLRequest("http://127.0.0.1:1/"), {});
  auto engine = std::make_shared<NRNetworEngine>();
  auto recorder = std::make_shared<Recorder>();
  engine->setNetworkDelegate(recorder);
  engine->postRequstAsyn(request);
  int attempts = 0;
  while (recorder->responses.empty() && attempts < kMaxAttempts) {
    feed(*engine, *connection, e);
    ++attempts;
  }
  engine->cancelRequst();
  engine.reset();
  // Lets the cancelled connections go.
  pf::core::RunLoop::current()->runUntil(pf::core::now());

  if (recorder->responses.size() != 1) fail("a request did not end in exactly one final response");
  const auto& response = recorder->responses.front();
  if (!response) return 0;
  if (response->functionName() && request->functionName() && *response->functionName() != *request->functionName())
    fail("a response of another command");
  const bool success = response->iRet() == 0 || response->iRet() == 101;
  if (success) {
    if (e.fails) fail("a broken exchange delivered as an answer");
    if (e.head && e.announced > real) fail("a short body delivered as an answer");
    if (e.size < 4) fail("an answer without its length prefix delivered");
  }
  return 0;
}

// Command answers are outside input: whatever the bytes, the decoder must
// return without crash, hang, over-read or leak, and a response (when there
// is one) of the command's class.
//
// The first byte picks how far the input gets before the fuzzed bytes take
// over, so that the cipher and the length checks do not stop every input:
//   mode 0  the rest is the whole answer (its length prefix fixed up);
//   mode 1  the rest is the plain body of an otherwise valid answer;
//   mode 2  the same, announced as compressed with the next 4 bytes as
//           "oLength" and the rest as the compressed body;
//   mode 3  the rest is the envelope's attribute map, with the request id
//           of the request.
// The second byte picks the command among the schema's entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "CommandRequests.h"
#include "FuzzSetUp.h"
#include "FuzzSupport.h"
#include "foundation/NRConfig.h"
#include "protocol/CCrypt.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolManager.h"
#include "wire/BixOutputStream.h"
#include "wire/BundlePacket.h"

namespace {

constexpr std::int32_t kRequestId = 77;

void setUp() {
  NRConfig::setSharedInstance(nrfuzz::configIn(nrfuzz::scratchFolder()));
  nrfuzz::fixRandomBytes();
  NRProtocolManager::sharedInstance();
}

pf::core::Bytes framed(const std::uint8_t* data, std::size_t size) {
  pf::core::Bytes out(size + 4);
  const auto n = static_cast<std::uint32_t>(out.size());
  out[0] = static_cast<std::uint8_t>(n >> 24);
  out[1] = static_cast<std::uint8_t>(n >> 16);
  out[2] = static_cast<std::uint8_t>(n >> 8);
  out[3] = static_cast<std::uint8_t>(n);
  std::copy(data, data + size, out.begin() + 4);
  return out;
}

pf::core::Bytes answerWithBody(const std::uint8_t* body, std::size_t size, std::optional<std::int32_t> oLength) {
  qor::BundlePacket packet;
  packet.requestId = kRequestId;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = "fuzz";
  packet.attrs().put("iRet", std::int32_t{0});
  packet.attrs().put("brisel", CCrypt().encrypt(std::span<const std::uint8_t>(body, size)));
  if (oLength) {
    packet.attrs().put("gzip", true);
    packet.attrs().put("oLength", *oLength);
  }
  pf::core::Bytes out;
  packet.encode(out);
  return out;
}

pf::core::Bytes answerWithEnvelope(const std::uint8_t* attrMap, std::size_t size) {
  qor::BixPacket fields;
  fields.version = 2;
  fields.requestId = kRequestId;
  fields.servantName = "DivezOderUzadez";
  fields.funcName = "fuzz";
  fields.body.assign(attrMap, attrMap + size);
  qor::BixOutputStream stream;
  fields.writeTo(stream);
  return framed(stream.data(), stream.length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (setUp(), true);
  (void)ready;
  if (size < 2) return 0;
  const std::uint8_t mode = data[0] & 3;
  std::shared_ptr<NRBaseRequest> request = nrfuzz::requestFor(data[1], kRequestId);
  if (!request) return 0;
  data += 2;
  size -= 2;

  pf::core::Bytes answer;
  switch (mode) {
    case 0:
      answer = framed(data, size);
      break;
    case 1:
      answer = answerWithBody(data, size, std::nullopt);
      break;
    case 2: {
      if (size < 4) return 0;
      const std::int32_t oLength = static_cast<std::int32_t>((std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                                                             (std::uint32_t{data[2]} << 8) | data[3]);
      answer = answerWithBody(data + 4, size - 4, oLength);
      break;
    }
    default:
      answer = answerWithEnvelope(data, size);
      break;
  }

  const auto& coder = *NRProtocolManager::sharedInstance();
  std::shared_ptr<NRBaseResponse> response = coder.responseFromRequest(request, answer);
  if (response && response->functionName() && request->functionName() &&
      *response->functionName() != *request->functionName()) {
    std::abort();  // a response of another command
  }
  return 0;
}

// The command coder: the answer side.
//
// Checks, in order: a command name and at least 5 bytes whose big-endian
// prefix counts them all (else a plain NRBaseResponse, -3/-3); a response
// class for the command (else no response); a packet that decodes, the
// request's id, an "iRet", and a "kdid" naming the current account, ignoring
// case (else -3/-3). A "wsid" is stored for the current account when the
// request was sent for that account (a write that fails is told once, see
// tellTicketNotKept). Only with "iRet" 0 or 101 is the body
// read: deciphered (no response when that fails), the routing values handed
// to the settings store, inflated when "gzip" says so (to exactly "oLength"
// bytes, else -3/-3) and written into the response.
//
// Choices where the answer is malformed: an envelope attribute the coder reads
// that is stored under another type makes the answer unusable (-3/-3); an
// envelope without "brisel" counts as a missing plain body (ret -1); a body
// without "ret", or whose parameters do not decode, gives ret -3.

#include <algorithm>
#include <array>
#include <string>

#include "coder/SentAccounts.h"
#include "foundation/NRConfig.h"
#include "foundation/NRError.h"
#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/PropertyTable.h"
#include "protocol/CCrypt.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRErrorCenter.h"
#include "protocol/NRProtocolManager.h"
#include "wire/AttrBundle.h"
#include "wire/BundlePacket.h"
#include "wire/Converters.h"

namespace {

constexpr std::size_t kMinAnswerLength = 5;

// The kind of status-bar message the error centre shows as a failure tip.
constexpr std::int32_t kStatusBarFailedTip = 4;

// Command results after which the answer's parameters are read.
constexpr std::array<std::int32_t, 9> kSuccessResults = {-100, -10, 0, 10, 100, 101, 203, 204, 209};

void markUnusable(NRBaseResponse& response) {
  response.setIRet(kNRCoderInvalidAnswer);
  response.setRet(kNRCoderInvalidAnswer);
}

std::shared_ptr<NRBaseResponse> plainUnusable() {
  auto response = std::make_shared<NRBaseResponse>();
  markUnusable(*response);
  return response;
}

bool has(const qor::AttrBundle& attrs, const char* name) { return attrs.attributes().count(name) != 0; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string> currentAccount() {
  std::optional<std::string> account = NRConfig::unOfCurrentUser();
  if (account && account->empty()) account.reset();
  return account;
}

template <class T>
T attrOr(qor::AttrBundle& attrs, const char* name, T fallback) {
  if (!has(attrs, name)) return fallback;
  T value{};
  attrs.get(name, value);
  return value;
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace

// A refreshed ticket the home could not keep holds for this run, but a next
// start asks for the password again: said as the login says it, once, until
// a ticket write goes through again. The error centre shows the tip.
void NRProtocolManager::tellTicketNotKept(int writeError) const {
  if (writeError == 0) {
    ticketNotKeptTold_.store(false);
    return;
  }
  if (ticketNotKeptTold_.exchange(true)) return;
  const std::string text =
      pf::core::Bundle::mainBundle()->localizedStringForKey(NRConfig::notKeptKey("str_login_not_kept", writeError));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfStatusBarMsg, pf::core::Value(text),
                                                     pf::core::Value(kStatusBarFailedTip));
  NRConfig::noteLoginToldNotKept();
}

std::shared_ptr<NRBaseResponse> NRProtocolManager::responseForFuncionName(std::string_view functionName) const {
  const NRCommandEntry* entry = protocolList().find(functionName);
  if (!entry || !entry->responseClass) return nullptr;
  return std::dynamic_pointer_cast<NRBaseResponse>(pf::core::ClassRegistry::shared().create(entry->responseClass));
}

std::shared_ptr<NRBaseResponse> NRProtocolManager::responseFromRequest(const std::shared_ptr<NRBaseRequest>& request,
                                                                       const pf::core::Bytes& bytes) const {
  return responseFromRequest(request, bytes.data(), bytes.size());
}

std::shared_ptr<NRBaseResponse> NRProtocolManager::responseFromRequest(const std::shared_ptr<NRBaseRequest>& request,
                                                                       const std::uint8_t* bytes,
                                                                       std::size_t length) const {
  if (!request || !request->functionName() || request->functionName()->empty()) return plainUnusable();
  if (!bytes || length < kMinAnswerLength || bigEndian32(bytes) != length) return plainUnusable();

  std::shared_ptr<NRBaseResponse> response = responseForFuncionName(*request->functionName());
  if (!response) return nullptr;

  qor::BundlePacket packet;
  std::int32_t result = kNRCoderInvalidAnswer;
  try {
    packet.decode(bytes, length);
    response->setRequestId(packet.requestId);
    if (packet.requestId != static_cast<std::int32_t>(request->requestId())) {
      markUnusable(*response);
      return response;
    }
    qor::AttrBundle& envelope = packet.attrs();
    result = attrOr<std::int32_t>(envelope, "iRet", kNRCoderInvalidAnswer);
    response->setIRet(result);
    response->setRet(result);

    const std::optional<std::string> account = currentAccount();
    if (has(envelope, "kdid")) {
      const std::string kdid = envelope.get("kdid");
      if (account && !equalIgnoringCase(kdid, *account)) {
        markUnusable(*response);
        return response;
      }
    }
    if (has(envelope, "wsid") && account) {
      std::string raw;
      bool isText = true;
      try {
        envelope.get("wsid", raw);
      } catch (const std::exception&) {
        isText = false;
      }
      const NROptString wsid = raw.empty() ? NROptString(std::string()) : qor::stringFromWire(raw);
      // Only for the account the request was sent for: the current account
      // may have changed while the request was on its way.
      const auto sentFor = sentAccounts_->sentFor(*request);
      if (isText && wsid && sentFor && *sentFor && equalIgnoringCase(**sentFor, *account)) {
        tellTicketNotKept(NRConfig::setWSid(*wsid, *account));
      }
    }
  } catch (const std::exception&) {
    markUnusable(*response);
    return response;
  }
  if (result != 0 && result != 101) return response;

  std::optional<pf::core::Bytes> plain;
  bool gzip = false;
  std::int32_t announced = 0;
  try {
    qor::AttrBundle& envelope = packet.attrs();
    gzip = attrOr<bool>(envelope, "gzip", false);
    response->setGzip(gzip);

    if (has(envelope, "brisel")) {
      pf::core::Bytes enciphered;
      envelope.get("brisel", enciphered);
      pf::core::Bytes deciphered(enciphered.size());
      std::size_t plainLength = deciphered.size();
      if (!CCrypt().Decrypt(enciphered.data(), enciphered.size(), deciphered.data(), &plainLength)) return nullptr;
      deciphered.resize(plainLength);
      plain = std::move(deciphered);
    }

    // Routing values: read all three before any reaches the settings store.
    std::optional<pf::core::Bytes> ipData;
    if (has(envelope, "ipData")) {
      pf::core::Bytes block;
      envelope.get("ipData", block);
      ipData = std::move(block);
    }
    const auto uploadSwitch = attrOr<std::int16_t>(envelope, "switch", 0);
    const auto areacode = attrOr<std::int16_t>(envelope, "areacode", 0);
    if (gzip) announced = attrOr<std::int32_t>(envelope, "oLength", 0);

    const std::shared_ptr<NRConfig> config = NRConfig::sharedInstance();
    config->setIpList(ipData);
    config->setUploadUserLogFlag((uploadSwitch & 0xFF) != 0);
    config->setAreacode(areacode);
  } catch (const std::exception&) {
    markUnusable(*response);
    return response;
  }

  if (!plain) {
    setBriselData(nullptr, *response);
    return response;
  }
  if (gzip) {
    response->setOLength(announced);
    if (announced <= 0) {
      markUnusable(*response);
      return response;
    }
    // Inflation stops as soon as the content passes the announced length.
    NRError error;
    const std::optional<pf::core::Bytes> inflated =
        NRUtils::uncompressBytes(plain->data(), plain->size(), &error, static_cast<std::size_t>(announced));
    if (!inflated || inflated->size() != static_cast<std::size_t>(announced)) {
      markUnusable(*response);
      return response;
    }
    setBriselData(&*inflated, *response);
    return response;
  }
  response->setOLength(static_cast<std::int32_t>(plain->size()));  // below the answer's 32-bit length
  setBriselData(&*plain, *response);
  return response;
}

void NRProtocolManager::setBriselData(const pf::core::Bytes* data, NRBaseResponse& response) const {
  if (!data) {
    response.setRet(kNRCoderNoBody);
    return;
  }
  try {
    qor::AttrBundle body;
    body.decodeBody(data->data(), data->size());
    if (!has(body, "ret")) {
      response.setRet(kNRCoderInvalidAnswer);
      return;
    }
    std::int32_t ret = 0;
    body.get("ret", ret);
    response.setRet(ret);
    if (std::find(kSuccessResults.begin(), kSuccessResults.end(), ret) == kSuccessResults.end()) {
      response.setErrorstring(qor::stringFromAttr(body, "errorstring"));
      return;
    }

    const NROptString& functionName = response.functionName();
    const NRCommandEntry* entry = functionName ? protocolList().find(*functionName) : nullptr;
    if (!entry) return;
    for (const NRParamDesc& desc : entry->responseParas()) {
      if (desc.header) continue;
      pf::core::Value value;
      if (qor::valueFromAttr(desc.paraType, body, desc.paraName, value) != qor::kConvertOk) continue;
      // Numbers are always stored (0 when absent) and so is a byte buffer (an
      // absent one clears the property); anything else only when present.
      if (value.isNull() && std::string_view(desc.paraType) != "buffer") continue;
      pf::core::setValueForKey(response, desc.paraName, value);
    }
  } catch (const std::exception&) {
    response.setRet(kNRCoderInvalidAnswer);
  }
}

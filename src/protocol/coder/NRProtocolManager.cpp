// The command coder: the shared instance and the request side.

#include "protocol/NRProtocolManager.h"

#include <mutex>
#include <string>

#include "coder/RequestParameters.h"
#include "coder/SentAccounts.h"
#include "foundation/NRConfig.h"
#include "pf/core/PropertyTable.h"
#include "protocol/CCrypt.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolSettings.h"
#include "protocol/ProtocolRegistration.h"
#include "wire/AttrBundle.h"
#include "wire/BixException.h"
#include "wire/BundlePacket.h"

namespace {

// Absent and empty text count alike here.
bool hasText(const NROptString& text) { return text && !text->empty(); }

// Reads each parameter of `params` that travels where `inHeader` says from
// the record and puts it into `attrs`.
template <class Put>
int putParameters(const NRBaseRequest& request, const NRCommandEntry* entry, bool inHeader, qor::AttrBundle& attrs,
                  Put put) {
  // A command without a schema entry adds no parameters and is not an error.
  if (!entry) return kNRCodingOk;
  for (const NRParamDesc& desc : entry->requestParas()) {
    // The same list is walked twice for a request, once for the body and once for the header, and
    // each pass skips the other's parameters.
    if (desc.header != inHeader) continue;
    int error = pf::core::kKVOk;
    const pf::core::Value value = pf::core::valueForKey(request, desc.paraName, &error);
    if (error != pf::core::kKVOk) return kNRCodingBadParameter;  // the record does not match its command
    if (int rc = put(desc, value, attrs); rc != kNRCodingOk) return rc;
  }
  return kNRCodingOk;
}

}  // namespace

std::shared_ptr<NRProtocolManager> NRProtocolManager::sharedInstance() {
  static std::mutex mutex;
  static std::shared_ptr<NRProtocolManager> instance;
  // The lock covers both the test and the creation, so two first callers get the same instance.
  std::lock_guard lock(mutex);
  if (!instance) instance = std::make_shared<NRProtocolManager>();
  return instance;
}

NRProtocolManager::NRProtocolManager() : sentAccounts_(std::make_unique<SentAccounts>()) {
  // Answers are created by class name; registering again is harmless.
  registerProtocolRecords();
}

NRProtocolManager::~NRProtocolManager() = default;

const NRCommandSchema& NRProtocolManager::protocolList() const { return NRCommandSchema::shared(); }

// Encodes the parameters that travel in the body. out is assigned only on success, so a failed
// call leaves the caller's bytes alone.
int NRProtocolManager::briselDataFromRequest(const NRBaseRequest& request, pf::core::Bytes& out) const {
  const NROptString& functionName = request.functionName();
  const NRCommandEntry* entry = functionName ? protocolList().find(*functionName) : nullptr;
  try {
    qor::AttrBundle body;
    if (int rc = putParameters(request, entry, false, body, &nr_coder::putBodyParameter); rc != kNRCodingOk) {
      return rc;
    }
    pf::core::Bytes plain;
    body.encodeBody(plain);
    out = std::move(plain);
    return kNRCodingOk;
  } catch (const std::exception&) {
    // qor::BixEncodeException, or a value too large for the runtime.
    return kNRCodingBodyEncodeError;
  }
}

// Builds the whole packet: body first, then envelope, header parameters and the enciphered body.
// Each failure returns its own code before out is touched.
int NRProtocolManager::encode(const std::shared_ptr<NRBaseRequest>& request, pf::core::Bytes& out) const {
  if (!request) return kNRCodingNoRequest;
  if (!hasText(request->serverName()) || !hasText(request->functionName())) return kNRCodingNoCommandName;

  pf::core::Bytes plain;
  if (int rc = briselDataFromRequest(*request, plain); rc != kNRCodingOk) return rc;

  // Read once, so the session lookup, the "kdid" attribute and the remembered account all refer to
  // the same user even if it changes meanwhile.
  const std::optional<std::string> account = NRConfig::unOfCurrentUser();
  const bool hasAccount = hasText(account);
  try {
    qor::BundlePacket packet;
    packet.requestId = static_cast<std::int32_t>(request->requestId());
    packet.servantName = *request->serverName();
    packet.funcName = *request->functionName();

    // The envelope; the container orders the attributes by name.
    qor::AttrBundle& attrs = packet.attrs();
    const std::shared_ptr<NRConfig> config = NRConfig::sharedInstance();
    attrs.put("version", std::int32_t{0});
    attrs.put("gzip", request->gzip());
    attrs.put("ct", std::int8_t{1});
    // An absent or empty value is left out altogether. "sid" and "wsid" further down are tested
    // only for presence, so an empty text would still be sent.
    if (const auto ksid = NRConfig::getKSidWith(account); hasText(ksid)) attrs.put("ksid", *ksid);
    attrs.put("Q-UA", config->getQUA());
    if (hasAccount) attrs.put("kdid", *account);
    attrs.put("licence", NRProtocolSettings::shared().licence());
    attrs.put("areacode", config->areacode());
    if (const auto sid = NRConfig::sidOfCurrentUser()) attrs.put("sid", *sid);
    if (const auto wsid = NRConfig::wsidOfCurrentUser()) attrs.put("wsid", *wsid);

    // The schema is looked up again for the header pass; the body pass kept its entry to itself.
    const NRCommandEntry* entry = protocolList().find(*request->functionName());
    if (int rc = putParameters(*request, entry, true, attrs, &nr_coder::putHeaderParameter); rc != kNRCodingOk) {
      return rc;
    }

    // Only the body is enciphered; the other attributes go into the packet as they are. A body
    // that encoded to no bytes adds no "brisel" attribute.
    if (!plain.empty()) {
      const CCrypt cipher;
      pf::core::Bytes enciphered(CCrypt::EncryptedLength(plain.size()));
      // Goes in as the room available and comes back as the length written, to which the buffer is
      // then cut.
      std::size_t length = enciphered.size();
      if (!cipher.Encrypt(plain.data(), plain.size(), enciphered.data(), &length)) return kNRCodingCipherError;
      enciphered.resize(length);
      attrs.put("brisel", enciphered);
    }

    pf::core::Bytes bytes;
    packet.encode(bytes);
    // Done only after the packet has been encoded, so a request that failed to encode leaves no
    // entry behind. An empty account name is remembered as no account.
    sentAccounts_->remember(*request, hasAccount ? account : std::nullopt);
    out = std::move(bytes);
    return kNRCodingOk;
  } catch (const std::exception&) {
    return kNRCodingPacketEncodeError;
  }
}

// Gives up the error code for a plain optional; callers that need the reason should use encode.
std::optional<pf::core::Bytes> NRProtocolManager::codingDataFromRequest(
    const std::shared_ptr<NRBaseRequest>& request) const {
  pf::core::Bytes bytes;
  if (encode(request, bytes) != kNRCodingOk) return std::nullopt;
  return bytes;
}

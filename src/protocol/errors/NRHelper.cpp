/*
 * Translates the error type and return code carried by a report into one common error number, and
 * builds such reports under the same keys, so what makeFailureReport writes is what
 * getCommomErrorType reads back. The type picks the classifier and the code picks the result
 * within it. Two unrelated utilities, an MD5 text digest and the device model, share the class and
 * keep no state.
 */
#include "protocol/NRHelper.h"

#include <string_view>

#include "pf/core/Device.h"
#include "pf/core/Digest.h"
#include "protocol/NRBaseRequest.h"

namespace {

// A value that isn't a number gives nullopt, so a real code of 0 stays distinct from a missing
// one.
std::optional<std::int64_t> numberAtInHelper(const pf::core::Value& report, const char* key) {
  const pf::core::Value& v = report[key];
  if (!v.isNumber()) return std::nullopt;
  return v.toInt64();
}

std::int32_t classifyServer(std::int64_t code) {
  // Codes 1 and 3 are authentication failures; any other value, 0 and negatives included, counts
  // as a server error.
  return code == 1 || code == 3 ? kNRCommonErrorAuthentication : kNRCommonErrorServer;
}

std::int32_t classifyNetwork(std::int64_t code) {
  switch (code) {
    case kNRCommonErrorCancelled:
    // Cancellation is accepted in both numberings, the common one and the URL one.
    case kNRURLErrorCancelled:
      return kNRCommonErrorCancelled;
    case kNRURLErrorNotConnectedToInternet:
    case kNRURLErrorCannotConnectToHost:
    case kNRURLErrorCannotFindHost:
    case kNRURLErrorUnknown:
      return kNRCommonErrorNoNetwork;
    case kNRURLErrorTimedOut:
      return kNRCommonErrorTimeout;
    default:
      return kNRCommonErrorNetwork;
  }
}

}  // namespace

std::int32_t NRHelper::getCommomErrorType(const pf::core::Value& report) {
  const auto type = numberAtInHelper(report, kCommonKeyForResponseErrorType);
  const auto code = numberAtInHelper(report, kCommonKeyForResponseReturnCode);
  if (!type || !code) return kNRCommonErrorUnclassified;
  switch (*type) {
    case kNRFailureTypeServer:
      return classifyServer(*code);
    case kNRFailureTypeNetwork:
      return classifyNetwork(*code);
    default:
      return kNRCommonErrorUnclassified;
  }
}

pf::core::Value NRHelper::makeFailureReport(std::int32_t type, std::int32_t code,
                                            const std::shared_ptr<NRBaseRequest>& request) {
  pf::core::Dictionary report;
  report[kCommonKeyForResponseErrorType] = pf::core::Value(type);
  report[kCommonKeyForResponseReturnCode] = pf::core::Value(code);
  // Without a request the key is left out entirely instead of holding an empty value.
  if (request) report[kCommonKeyForRequest] = pf::core::Value(request);
  return pf::core::Value(std::move(report));
}

std::optional<std::string> NRHelper::md5String(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view bytes(*text);
  // The digest covers the text only up to its first zero byte: "ab\0cd" hashes like "ab".
  if (auto zero = bytes.find('\0'); zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  return pf::core::md5UpperHex(bytes);
}

std::string NRHelper::getSystemInfo() { return pf::core::Device::model(); }

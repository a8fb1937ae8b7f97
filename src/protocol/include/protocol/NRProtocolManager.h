#pragma once
// NRProtocolManager: the command coder.
//
// Request side: a request record becomes the bytes of one HTTP body, a
// length-prefixed packet (qor::BundlePacket) addressed to the request's
// servant and command, whose envelope attributes carry the client's identity,
// the current account's tickets and, under "brisel", the enciphered command
// body. The body holds one named attribute per request parameter of the
// command schema (NRCommandSchema.h), read from the record by key-value
// access; numbers holding their unset value (kNRUnsetInt, kNRUnsetInt64,
// kNRUnsetByte), absent values and empty id lists are left out.
//
// Answer side: the answer packet is checked against the request (length
// prefix, request id, account), the routing settings it carries go to the
// settings store (NRConfig), the body is deciphered and, when the server
// compressed it, inflated, and a new response record of the command's class
// is filled from it.
//
// Neither side throws: failures are result codes (encoding) or the codes
// written into the response (decoding). The coder keeps no state between
// calls except which account each request was last encoded for, so an
// answer's new "wsid" ticket is stored only for the account its request was
// sent for, and whether a failed write of that ticket was told (a status-bar
// failure tip, kNotificationOfStatusBarMsg, once until a write succeeds).
// Safe to use from several threads at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRBaseRequest;
class NRBaseResponse;
class NRCommandSchema;

// Results of encoding a request.
enum NRCodingResult : int {
  kNRCodingOk = 0,
  kNRCodingNoRequest = -1,          // no request record
  kNRCodingNoCommandName = -2,      // the request lacks its servant or command name
  kNRCodingBadParameter = -3,       // a parameter's value does not fit its schema type
                                    // (or the record lacks the parameter's property)
  kNRCodingBodyEncodeError = -4,    // the wire runtime could not write the body
  kNRCodingPacketEncodeError = -5,  // the wire runtime could not write the packet
  kNRCodingCipherError = -6,        // the body could not be enciphered
};

// Codes the decoder writes into `iRet` and `ret`.
inline constexpr std::int32_t kNRCoderInvalidAnswer = -3;  // the answer is unusable
inline constexpr std::int32_t kNRCoderNoBody = -1;         // `ret` only: no plain body

class NRProtocolManager : public pf::core::Object {
 public:
  // The one coder of the process, created on first use.
  static std::shared_ptr<NRProtocolManager> sharedInstance();

  // Makes sure the request and response records are registered by name.
  NRProtocolManager();
  ~NRProtocolManager() override;
  NRProtocolManager(const NRProtocolManager&) = delete;
  NRProtocolManager& operator=(const NRProtocolManager&) = delete;

  // The command schema table the coder works from.
  const NRCommandSchema& protocolList() const;

  // ---- Requests -----------------------------------------------------------

  // The complete packet bytes to post (length prefix included) in `out`, or
  // a failure code with `out` untouched. Remembers the account the request
  // is sent for.
  int encode(const std::shared_ptr<NRBaseRequest>& request, pf::core::Bytes& out) const;
  // The same, with every failure as nullopt.
  std::optional<pf::core::Bytes> codingDataFromRequest(const std::shared_ptr<NRBaseRequest>& request) const;
  // The plain command body (the attribute map at tag 0, not enciphered) in
  // `out`, or a failure code.
  int briselDataFromRequest(const NRBaseRequest& request, pf::core::Bytes& out) const;

  // ---- Answers ------------------------------------------------------------

  // The response to `request` decoded from the answer bytes as received.
  // Without a command name, with fewer than 5 bytes or a length prefix that
  // does not count them: a plain NRBaseResponse with iRet and ret -3. When
  // the command has no response class, or the body does not decipher: null.
  // Otherwise a response of the command's class, with iRet and ret -3 when the
  // answer is unusable (see the .cpp for each check).
  std::shared_ptr<NRBaseResponse> responseFromRequest(const std::shared_ptr<NRBaseRequest>& request,
                                                      const std::uint8_t* bytes, std::size_t length) const;
  std::shared_ptr<NRBaseResponse> responseFromRequest(const std::shared_ptr<NRBaseRequest>& request,
                                                      const pf::core::Bytes& bytes) const;

  // A new response record of the command's response class; null when the
  // schema has no entry for the name or the class is not registered.
  std::shared_ptr<NRBaseResponse> responseForFuncionName(std::string_view functionName) const;

  // Fills the response from a plain body: no body (null) sets ret -1, a body
  // that does not decode sets ret -3; else ret from the body and, when it is
  // a success value, the command's answer parameters, otherwise errorstring.
  void setBriselData(const pf::core::Bytes* data, NRBaseResponse& response) const;

 private:
  class SentAccounts;
  void tellTicketNotKept(int writeError) const;
  std::unique_ptr<SentAccounts> sentAccounts_;
  mutable std::atomic<bool> ticketNotKeptTold_{false};
};

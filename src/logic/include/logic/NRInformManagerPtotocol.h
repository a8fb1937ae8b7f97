#pragma once
// The report operations that screens reach through the logic facade, and the
// delegate that hears whether the server took a report.

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

// Told of a report's outcome. Both operations are optional.
class NRInformManagerDelegate {
 public:
  virtual ~NRInformManagerDelegate() = default;
  // The report failed: the code of what failed (never 0; 4 when it was
  // cancelled).
  virtual void informManagerDidInformFailed(std::int32_t ret) {}
  virtual void informManagerDidInformSuccess() {}
};

using NRInformDelegateRef = std::shared_ptr<NRInformManagerDelegate>;

// Report kinds ("type").
enum NRInformType : std::uint8_t {
  kNRInformMessage = 1,         // "<message id>|<author>"
  kNRInformQuotingMessage = 2,  // "<message id>|<author>|<quoted message id>|<root author>"
  kNRInformAccount = 3,         // "<account id>"
};

// (result, operation, parameters, call on the manager X)
#define NR_INFORM_MANAGER_PROTOCOL(OP, X)                                                              \
  OP(void, informManagerInformSomething, (const NROptString& text, std::uint8_t type),                 \
     X->informManagerInformSomething(text, type))                                                      \
  OP(void, informManagerRemoveDelegate, (const NRInformDelegateRef& delegate), X->informManagerRemoveDelegate(delegate)) \
  OP(void, informManagerSetDelegate, (const NRInformDelegateRef& delegate), X->informManagerSetDelegate(delegate))

class NRInformManagerPtotocol {
 public:
  virtual ~NRInformManagerPtotocol() = default;
  NR_INFORM_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

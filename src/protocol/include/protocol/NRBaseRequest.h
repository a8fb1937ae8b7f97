#pragma once
// The base of every request record: what the handler queue, the transport and
// the command coder need, and the delivery settings of the caller. A command's
// own parameters are properties of its subclass (ProtocolRecords.h), named as
// the command schema names them; the coder reads them by key-value access.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Value.h"

namespace pf::core {
class PropertyTable;
}
class NRTargetAction;

// The servant every command of this client is addressed to.
inline constexpr const char* kNRServantName = "DivezOderUzadez";

class NRBaseRequest : public pf::core::Object {
 public:
  NRBaseRequest();
  ~NRBaseRequest() override;

  // The property table of the class (key-value access).
  static pf::core::PropertyTable makePropertyTable();

  // A fresh request id: uniform over 1 to 2147483647, never 0.
  static std::uint32_t drawRequestId();

  // Set by each subclass's initialiser; absent for the file downloads.
  const NROptString& serverName() const { return serverName_; }
  const NROptString& functionName() const { return functionName_; }

  // The target/action pairs called with the response, in order.
  std::vector<std::shared_ptr<NRTargetAction>>& delegates() { return delegates_; }
  const std::vector<std::shared_ptr<NRTargetAction>>& delegates() const { return delegates_; }

  NR_PROPERTY(std::uint32_t, requestId, RequestId)
  NR_PROPERTY(std::int32_t, status, Status)
  NR_PROPERTY_INIT(std::int32_t, priority, Priority, 1)
  NR_PROPERTY(NROptString, notificationName, NotificationName)
  NR_PROPERTY(bool, isAllowDuplication, IsAllowDuplication)
  NR_PROPERTY(std::uint32_t, retryCount, RetryCount)
  NR_PROPERTY_INIT(std::uint32_t, maxRetryCount, MaxRetryCount, 1)
  NR_PROPERTY(std::int32_t, errorCode, ErrorCode)
  NR_PROPERTY(NROptString, errorDescription, ErrorDescription)
  NR_PROPERTY(pf::core::ObjectRef, context, Context)
  NR_PROPERTY(NROptString, sid, Sid)
  NR_PROPERTY(std::int32_t, version, Version)
  NR_PROPERTY(NROptBytes, licence, Licence)
  NR_PROPERTY_INIT(bool, gzip, Gzip, true)
  NR_PROPERTY(std::int32_t, requestType, RequestType)
  NR_PROPERTY_INIT(bool, needErrorDeal, NeedErrorDeal, true)

 protected:
  // Stores the servant name (when `withServant`) and the command name.
  void initNames(bool withServant, const char* functionName);

 private:
  NROptString serverName_;
  NROptString functionName_;
  std::vector<std::shared_ptr<NRTargetAction>> delegates_;
};

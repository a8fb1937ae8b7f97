#pragma once
// The paper-aircraft trip as screens reach it through the logic facade, and
// the delegate that hears where the aircraft landed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"

class NRDataGpsInfo;

// Told how a trip went. Both operations are optional.
class NRTravelDelegate {
 public:
  virtual ~NRTravelDelegate() = default;
  // The server picked `destination` (the first place of its answer).
  virtual void travelSucceedToLocation(const std::shared_ptr<NRDataGpsInfo>& destination,
                                       const std::vector<std::string>& extraInfo,
                                       const std::optional<pf::core::Bytes>& mode) {}
  // The trip failed: the code of what failed (never 0).
  virtual void travelFailed(std::int32_t errorType) {}
};

using NRTravelDelegateRef = std::shared_ptr<NRTravelDelegate>;

// (result, operation, parameters, call on the manager X)
#define NR_TRAVEL_PROTOCOL(OP, X)                                                                    \
  OP(std::shared_ptr<NRDataGpsInfo>, getTravelResult, (), X->getTravelResult())                      \
  OP(void, cancelTravel, (), X->cancelTravel())                                                      \
  OP(void, travelFromLatitude,                                                                       \
     (std::int64_t latitude, std::int64_t longitude, std::int32_t time, std::int32_t strength),      \
     X->travelFromLatitude(latitude, longitude, time, strength))                                     \
  OP(void, removeTravelDelegate, (const NRTravelDelegateRef& delegate), X->removeTravelDelegate(delegate)) \
  OP(void, setTravelDelegate, (const NRTravelDelegateRef& delegate), X->setTravelDelegate(delegate))

class NRTravelProtocol {
 public:
  virtual ~NRTravelProtocol() = default;
  NR_TRAVEL_PROTOCOL(NR_LOGIC_PURE, ~)
};

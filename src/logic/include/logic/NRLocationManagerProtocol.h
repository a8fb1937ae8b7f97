/*
 * One macro holds the signatures of the location operations, and the interface class and
 * NRLocationManager each expand it, so the two declarations cannot drift apart. Results travel in
 * two steps: the observer is told that something arrived, then reads it through a getter of the
 * protocol. Only a failure carries its detail, a code, in the call itself. NRLocationManager keeps
 * its observer as a weak pointer, so whoever registers one must keep it alive.
 */
#pragma once
// The location operations that screens reach through the logic facade, and
// the observer that hears how a locate went.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"

// Declared only, since shared pointers to them are all this header needs; code that looks inside
// includes the full types.
class NRDataGpsInfo;
class NRDataPoiInfo;
class ZLBSGPSInfo;
namespace pf::geo {
class Location;
}

// Told how a locate went. LBSGettingFailed carries one of the codes below;
// the others are optional (the default does nothing).
class NRLocationManagerDelegate {
 public:
  virtual ~NRLocationManagerDelegate() = default;
  virtual void LBSGettingFailed(std::int32_t code) = 0;
  // The position is then read with LBSGetMarsGpsInfo.
  virtual void LBSGettingMarsPositionSucceed() {}
  virtual void LBSGettingPoiSucceed() {}
  // The block is read with LBSGetEncryptData, whose result is optional and must be tested before
  // use.
  virtual void LBSGettingEncryptDataSucceed() {}
};

using NRLocationObserverRef = std::shared_ptr<NRLocationManagerDelegate>;
using NRPoiList = std::vector<std::shared_ptr<NRDataPoiInfo>>;

// Failure codes of LBSGettingFailed.
inline constexpr std::int32_t kLBSErrorDenied = -4000;
// The codes run from -4000 down to -4005, so 0 is never a failure.
inline constexpr std::int32_t kLBSErrorServicesOff = -4001;
inline constexpr std::int32_t kLBSErrorConnection = -4002;
inline constexpr std::int32_t kLBSErrorTimeOut = -4003;
inline constexpr std::int32_t kLBSErrorOther = -4004;
inline constexpr std::int32_t kLBSErrorObserverReplaced = -4005;

// (result, operation, parameters, call on the manager X)
#define NR_LOCATION_MANAGER_PROTOCOL(OP, X)                                                                \
  OP(std::shared_ptr<ZLBSGPSInfo>, LBSGetMarsGpsInfo, (), X->LBSGetMarsGpsInfo())                          \
  OP(NRPoiList, LBSGetPoiList, (), X->LBSGetPoiList())                                                     \
  OP(std::shared_ptr<NRDataGpsInfo>, LBSGetGpsInfo, (), X->LBSGetGpsInfo())                                \
  OP(std::optional<pf::core::Bytes>, LBSGetEncryptData, (), X->LBSGetEncryptData())                        \
  OP(void, LBSCancelGetMarsPosition, (), X->LBSCancelGetMarsPosition())                                    \
  OP(bool, LBSRequestGetMarsPosition, (), X->LBSRequestGetMarsPosition())                                  \
  OP(void, LBSCancel, (), X->LBSCancel())                                                                  \
  OP(void, LBSRequestPoiWithLocation, (const std::shared_ptr<pf::geo::Location>& location),                \
     X->LBSRequestPoiWithLocation(location))                                                               \
  OP(void, LBSStartLocateWithPoiInfo, (bool withPoi), X->LBSStartLocateWithPoiInfo(withPoi))               \
  OP(void, LBSResetAccuracyAndTimeout, (float metres, std::int32_t seconds),                               \
     X->LBSResetAccuracyAndTimeout(metres, seconds))                                                       \
  OP(void, LBSRemoveObserver, (const NRLocationObserverRef& observer), X->LBSRemoveObserver(observer))     \
  OP(void, LBSSetObserver, (const NRLocationObserverRef& observer), X->LBSSetObserver(observer))

class NRLocationManagerProtocol {
 public:
  virtual ~NRLocationManagerProtocol() = default;
  // The first entry becomes "virtual std::shared_ptr<ZLBSGPSInfo> LBSGetMarsGpsInfo() = 0;".
  // NR_LOGIC_PURE drops the call expression, so "~" merely fills the place of X.
  NR_LOCATION_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

#pragma once
// NRBaseEngine: the base of every list engine that several screens share
// through an NRBaseManager. An engine keeps the fetched list (cacheArray),
// the parameter it was made from (flag), the name it is registered under
// (serviceName, passed back in delegate callbacks) and the delegates of the
// screens registered under that name. Delegates are held weakly: one that
// has gone away is skipped, never called.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRBaseEngine : public pf::core::Object {
 public:
  explicit NRBaseEngine(pf::core::Value flag = {});
  ~NRBaseEngine() override;

  // prefix + "_" + a decimal number that no other engine of this process
  // has (a counter drawn when the engine is made): the notification name of
  // this engine's requests.
  std::string uniqueRequestNotificationName(std::string_view prefix) const;

  // Removes the delegate if present, then appends it: one entry per
  // delegate. Null does nothing.
  void addDelegate(const pf::core::ObjectRef& delegate);
  void removeDelegate(const pf::core::ObjectRef& delegate);
  // The delegates that are still alive, in the order they were added.
  std::vector<pf::core::ObjectRef> delegates() const;

  const NROptString& serviceName() const { return serviceName_; }
  void setServiceName(NROptString name) { serviceName_ = std::move(name); }
  const pf::core::Value& flag() const { return flag_; }
  void setFlag(pf::core::Value flag) { flag_ = std::move(flag); }
  const std::vector<pf::core::ObjectRef>& cacheArray() const { return cacheArray_; }

 protected:
  std::vector<pf::core::ObjectRef>& mutableCacheArray() { return cacheArray_; }

 private:
  NROptString serviceName_;
  std::vector<pf::core::ObjectRef> cacheArray_;
  pf::core::Value flag_;
  std::vector<pf::core::WeakRef<pf::core::Object>> delegates_;
  std::uint64_t instanceNumber_;
};

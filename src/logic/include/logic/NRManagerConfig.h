#pragma once
// NRManagerConfig: what a screen hands to a shared-list manager to register
// (NRBaseManager). The service name is the registry key: screens that use
// the same name share one engine. The flag is the parameter a new engine is
// made from (its meaning belongs to the concrete manager). The delegate is
// not kept alive by the configuration or by the engine it is added to.

#include <memory>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRManagerConfig : public pf::core::Object {
 public:
  NRManagerConfig() = default;
  NRManagerConfig(NROptString name, pf::core::Value flag, const pf::core::ObjectRef& delegate)
      : name_(std::move(name)), flag_(std::move(flag)), delegate_(delegate) {}
  ~NRManagerConfig() override;

  const NROptString& name() const { return name_; }
  void setName(NROptString name) { name_ = std::move(name); }
  const pf::core::Value& flag() const { return flag_; }
  void setFlag(pf::core::Value flag) { flag_ = std::move(flag); }
  // The delegate while it is alive; null otherwise.
  pf::core::ObjectRef delegate() const { return delegate_.lock(); }
  void setDelegate(const pf::core::ObjectRef& delegate) { delegate_ = delegate; }

 private:
  NROptString name_;
  pf::core::Value flag_;
  pf::core::WeakRef<pf::core::Object> delegate_;
};

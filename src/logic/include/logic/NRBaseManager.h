#pragma once
// NRBaseManager: a registry of shared list engines by service name. The
// first screen that registers a name has an engine made for it (engine(),
// which each concrete manager overrides); later registrations under that
// name share the engine and raise its user count; the unregistration that
// brings the count to 0 drops the entry and with it the engine. Each
// registration's delegate joins the engine's delegates until its
// configuration is unregistered.
//
// The registry does not compare flags: a second registration under an
// existing name reuses the engine made from the first one's flag.
//
// Main thread only; no locks.

#include <map>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRBaseEngine;
class NREngineInfo;
class NRManagerConfig;

class NRBaseManager : public pf::core::Object {
 public:
  NRBaseManager();
  ~NRBaseManager() override;

  // A new engine for the registration parameter; the base makes none.
  virtual std::shared_ptr<NRBaseEngine> engine(const pf::core::Value& flag);

  // Registers one user of the named engine. A configuration without a name
  // gets the manager's class name and keeps it. Nothing is registered (and
  // the delegate not added) when engine() makes none. Null does nothing.
  void registerService(const std::shared_ptr<NRManagerConfig>& config);
  // Undoes one registration; a name that is not registered does nothing.
  void unregisterService(const std::shared_ptr<NRManagerConfig>& config);
  // The engine registered under the name, or null.
  std::shared_ptr<NRBaseEngine> getEngineForRegisterName(const NROptString& name) const;

  // The registry entry under the name, or null (tests and subclasses).
  std::shared_ptr<NREngineInfo> engineInfoForName(const std::string& name) const;

 protected:
  // The name a configuration without one is registered under: the class
  // name the manager's class is registered with, else "NRBaseManager".
  // Concrete managers that are not registered override it.
  virtual std::string managerClassName() const;

 private:
  std::map<std::string, std::shared_ptr<NREngineInfo>, std::less<>> engineDictionary_;
};

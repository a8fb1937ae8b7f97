/*
 * Shares engines by name among the configs that register for them, counting the users of each. The
 * first registration under a name makes the engine, later ones join it, and the last
 * unregistration drops the manager's hold on it. Each register should be paired with one
 * unregister, or the count drifts.
 */
#include "logic/NRBaseManager.h"

#include "logic/NRBaseEngine.h"
#include "logic/NREngineInfo.h"
#include "logic/NRManagerConfig.h"

NRManagerConfig::~NRManagerConfig() = default;
NREngineInfo::~NREngineInfo() = default;

NRBaseManager::NRBaseManager() = default;
NRBaseManager::~NRBaseManager() = default;

// Makes no engine, so registerService adds nothing unless a subclass overrides this.
std::shared_ptr<NRBaseEngine> NRBaseManager::engine(const pf::core::Value&) { return nullptr; }

std::string NRBaseManager::managerClassName() const {
  std::string_view registered = className();
  return registered.empty() ? std::string("NRBaseManager") : std::string(registered);
}

void NRBaseManager::registerService(const std::shared_ptr<NRManagerConfig>& config) {
  if (!config) return;
  // The default name is written into the config itself, because unregisterService ignores a config
  // without one.
  if (!config->name()) config->setName(managerClassName());
  const std::string name = *config->name();

  std::shared_ptr<NREngineInfo> info;
  if (auto it = engineDictionary_.find(name); it != engineDictionary_.end()) {
    // An engine already under this name is reused, and the flag of this config is not looked at.
    info = it->second;
    info->setUserCount(info->userCount() + 1);
  } else {
    auto made = engine(config->flag());
    // Nothing is stored and no delegate added, though the config keeps its name.
    if (!made) return;
    made->setServiceName(name);
    info = std::make_shared<NREngineInfo>(std::move(made), 1);
  }
  engineDictionary_[name] = info;
  if (auto delegate = config->delegate()) info->engine()->addDelegate(delegate);
}

void NRBaseManager::unregisterService(const std::shared_ptr<NRManagerConfig>& config) {
  if (!config || !config->name()) return;
  auto it = engineDictionary_.find(*config->name());
  if (it == engineDictionary_.end()) return;
  std::shared_ptr<NREngineInfo> info = it->second;
  if (auto delegate = config->delegate()) info->engine()->removeDelegate(delegate);
  info->setUserCount(info->userCount() - 1);
  // Two registrations give a count of 2: the first unregistration leaves 1 and the entry stays,
  // the second reaches 0 and erases it.
  if (info->userCount() <= 0) engineDictionary_.erase(it);
}

std::shared_ptr<NRBaseEngine> NRBaseManager::getEngineForRegisterName(const NROptString& name) const {
  if (!name) return nullptr;
  auto info = engineInfoForName(*name);
  return info ? info->engine() : nullptr;
}

std::shared_ptr<NREngineInfo> NRBaseManager::engineInfoForName(const std::string& name) const {
  auto it = engineDictionary_.find(name);
  return it == engineDictionary_.end() ? nullptr : it->second;
}

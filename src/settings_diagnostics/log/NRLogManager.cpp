/*
 * Keeps the log upload settings and the engines that act on them. start() takes the stored or
 * built-in settings, sets up the engines and asks the service for its own list; a good answer
 * replaces the settings, updates the engines in place and is written to the file the next start
 * reads. checkLogNeedToUpdate then asks each engine whether it has something to send. Only the
 * crash log type gets an engine; settings of other types are just kept and stored.
 */
#include "settings_diagnostics/NRLogManager.h"

#include <mutex>

#include "foundation/AppRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"
#include "pf/core/UserDefaults.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/NRCrashLogEngine.h"

namespace {

constexpr std::uint8_t kCrashLogType = 3;
constexpr const char* kLogReportVersion = "2.8.0";

std::string configPath() { return pf::core::Paths::documents() + "/" + kNRLogReportConfigFile; }

std::shared_ptr<NRDataVylCfgInfo> entry(std::uint8_t type, std::int32_t fileSize, std::uint8_t tryNum,
                                        std::uint8_t netSwitch, std::int32_t callInter, std::uint8_t reportSwitch) {
  auto e = std::make_shared<NRDataVylCfgInfo>();
  e->setType(type);
  e->setFileSize(fileSize);
  e->setTryNum(tryNum);
  e->setNetSwitch(netSwitch);
  e->setCallInter(callInter);
  e->setReportSwitch(reportSwitch);
  return e;
}

}  // namespace

std::shared_ptr<NRLogManager> NRLogManager::shareManager() {
  static std::once_flag once;
  static std::shared_ptr<NRLogManager> instance;
  std::call_once(once, [] { instance = create(); });
  return instance;
}

std::shared_ptr<NRLogManager> NRLogManager::create() {
  auto manager = std::make_shared<NRLogManager>();
  // Cannot move into the constructor: start() uses weak_from_this() and shared_from_this(), which
  // work only once a shared_ptr owns the manager.
  manager->start();
  return manager;
}

NRLogManager::NRLogManager() = default;

NRLogManager::~NRLogManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const pf::core::Object*>(this));
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
}

void NRLogManager::start() {
  vylCfgInfoArr_ = getLogReportConfigArr();
  logEngineDictionary_.clear();
  // The handler holds the manager weakly, so the registration does not prolong its life and an
  // answer after its end is ignored.
  std::weak_ptr<pf::core::Object> weak = weak_from_this();
  pf::core::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), kNRNotificationOfGetVylCfgInfo, [weak](const pf::core::Notification& n) {
        if (auto self = std::dynamic_pointer_cast<NRLogManager>(weak.lock())) self->getCfgInfoArrNotification(n);
      });
  setEngines();
  // Comes last, so that the observer and the engines are in place however soon the answer arrives.
  getCfgInfoArr();
}

void NRLogManager::checkLogNeedToUpdate() {
  // A copy: sending may deliver an answer that changes the engines.
  const auto engines = logEngineDictionary_;
  for (const auto& [type, engine] : engines)
    if (engine->isNeedUploadLog()) engine->sendLog();
}

std::shared_ptr<NRLogEngineBase> NRLogManager::getEngineWithType(std::int32_t type) const {
  // Keys are the low eight bits read as signed, matching the cast in setEngines: 3 and 259 both
  // find key 3, and 200 becomes -56.
  auto it = logEngineDictionary_.find(static_cast<std::int8_t>(type & 0xff));
  return it == logEngineDictionary_.end() ? nullptr : it->second;
}

void NRLogManager::setEngines() {
  for (const auto& cfg : vylCfgInfoArr_) {
    if (!cfg) continue;
    const auto key = static_cast<std::int8_t>(cfg->type());
    auto it = logEngineDictionary_.find(key);
    std::shared_ptr<NRLogEngineBase> engine;
    if (it != logEngineDictionary_.end()) {
      // An existing engine is reused, which keeps its running request and chosen file across new
      // settings. An engine whose type is absent from a new list also stays, with its earlier
      // settings.
      engine = it->second;
    } else if (cfg->type() == kCrashLogType) {
      engine = std::make_shared<NRCrashLogEngine>();
      logEngineDictionary_[key] = engine;
    } else {
      continue;
    }
    engine->setPropertyWithType(cfg->type(), cfg->netSwitch() != 0, cfg->reportSwitch() != 0, cfg->callInter(),
                                cfg->tryNum(), cfg->fileSize());
  }
}

void NRLogManager::getCfgInfoArr() {
  // At most one settings request is kept; a newer call replaces the one still out.
  if (netWorkRequest_) NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
  netWorkRequest_.reset();
  auto request = std::make_shared<NRGetVylCfgInfoRequest>();
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNRNotificationOfGetVylCfgInfo));
  request->setNeedErrorDeal(false);
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRLogManager::getCfgInfoArrNotification(const pf::core::Notification& notification) {
  netWorkRequest_.reset();
  auto response = notification.userInfo.objectAs<NRGetVylCfgInfoResponse>();
  // A missing or refused answer leaves the settings in use and the stored file untouched.
  if (!response || response->ret() != 0 || response->iRet() != 0) return;
  ConfigList list;
  for (const auto& cfg : response->vylcfgList())
    if (cfg) list.push_back(cfg);
  // A list with no usable entry counts as no answer, so it cannot wipe the present settings.
  if (list.empty()) return;
  vylCfgInfoArr_ = list;
  setEngines();
  setLogReportConfigArr(list);
}

NRLogManager::ConfigList NRLogManager::builtInConfig() {
  // The report switch is 0 in all five entries, so the crash engine sends nothing on these alone.
  // Its entry, type 3, stands for file size 20480, no tries (raised to 1 when sending), Wi-Fi
  // only, interval 3600 and reporting off.
  return {entry(1, 102400, 0, 1, 3600, 0), entry(2, 10240, 0, 1, 3600, 0), entry(3, 20480, 0, 1, 3600, 0),
          entry(4, 5120, 0, 1, 3600, 0), entry(5, 1024, 3, 1, 3600, 0)};
}

NRLogManager::ConfigList NRLogManager::getLogReportConfigArr() {
  ConfigList list;
  if (auto stored = pf::core::readPropertyListFile(configPath())) {
    if (const pf::core::Array* array = stored->array()) {
      for (const auto& item : *array) {
        // An item of another kind is skipped without giving up the rest of the list.
        if (!item.dictionary()) continue;
        list.push_back(entry(static_cast<std::uint8_t>(item["type"].toInt64()),
                             static_cast<std::int32_t>(item["fileSize"].toInt64()),
                             static_cast<std::uint8_t>(item["tryNum"].toInt64()),
                             static_cast<std::uint8_t>(item["netSwitch"].toInt64()),
                             static_cast<std::int32_t>(item["callInter"].toInt64()),
                             static_cast<std::uint8_t>(item["reportSwitch"].toInt64())));
      }
    }
  }
  // A file that is absent, unreadable, not an array or without usable items ends in the built-in
  // list, so the result is never empty.
  return list.empty() ? builtInConfig() : list;
}

void NRLogManager::setLogReportConfigArr(const ConfigList& list) {
  setLogReportVersion(kLogReportVersion);
  pf::core::Array array;
  for (const auto& cfg : list) {
    if (!cfg) continue;
    array.push_back(pf::core::Value(pf::core::Dictionary{
        {"type", pf::core::Value(cfg->type())},
        {"fileSize", pf::core::Value(cfg->fileSize())},
        {"tryNum", pf::core::Value(cfg->tryNum())},
        {"netSwitch", pf::core::Value(cfg->netSwitch())},
        {"callInter", pf::core::Value(cfg->callInter())},
        {"reportSwitch", pf::core::Value(cfg->reportSwitch())},
    }));
  }
  // This run works from vylCfgInfoArr_; the file matters only to the next start.
  pf::core::writePropertyListFile(configPath(), pf::core::Value(std::move(array)), false);
}

void NRLogManager::setLogReportVersion(const std::string& version) {
  auto defaults = NRConfig::sharedInstance()->defaults();
  // The standard defaults stand in when the configuration has none of its own.
  if (!defaults) defaults = pf::core::UserDefaults::standardUserDefaults();
  defaults->setObject(pf::core::Value(version), kNRLogReportVersionKey);
  defaults->synchronize();
}

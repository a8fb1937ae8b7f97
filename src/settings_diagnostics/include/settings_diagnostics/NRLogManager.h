#pragma once
// The log-report configuration and its engines. The server says per log
// type whether the client uploads that log, over which network, with how
// many retries and up to which size ("getVylCfgInfo"); the answer is kept in
// "log_report_config.plist" in the Documents folder, with built-in defaults
// (every upload off) until the first answer. One engine per configured type;
// the only engine made is the crash-report engine (type 3).

#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRDataVylCfgInfo;
class NRHandlerBase;
class NRLogEngineBase;

inline constexpr const char* kNRLogReportConfigFile = "log_report_config.plist";
inline constexpr const char* kNRLogReportVersionKey = "KeyForLogReportVersion";
inline constexpr const char* kNRNotificationOfGetVylCfgInfo = "NotificationOfGetVylCfgInfo";

class NRLogManager : public pf::core::Object {
 public:
  using ConfigList = std::vector<std::shared_ptr<NRDataVylCfgInfo>>;

  // The shared manager, started on the first call (from any thread).
  static std::shared_ptr<NRLogManager> shareManager();
  // A new, started manager: loads the stored configuration, makes the
  // engines and asks the server for the configuration.
  static std::shared_ptr<NRLogManager> create();

  NRLogManager();
  ~NRLogManager() override;

  // Lets every engine whose log is due send it.
  void checkLogNeedToUpdate();
  // The engine of a type (its low 8 bits), or null.
  std::shared_ptr<NRLogEngineBase> getEngineWithType(std::int32_t type) const;

  void setEngines();
  void getCfgInfoArr();
  void getCfgInfoArrNotification(const pf::core::Notification& notification);

  // The stored configuration, or the built-in one when the file is missing,
  // empty or unreadable.
  static ConfigList getLogReportConfigArr();
  static void setLogReportConfigArr(const ConfigList& list);
  static void setLogReportVersion(const std::string& version);
  static ConfigList builtInConfig();

  const ConfigList& cfgInfoArr() const { return vylCfgInfoArr_; }
  bool isRequestingConfig() const { return netWorkRequest_ != nullptr; }

 private:
  void start();

  std::map<std::int8_t, std::shared_ptr<NRLogEngineBase>> logEngineDictionary_;
  ConfigList vylCfgInfoArr_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
};

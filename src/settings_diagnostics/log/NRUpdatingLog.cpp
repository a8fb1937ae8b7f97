#include "settings_diagnostics/NRUpdatingLog.h"

#include <mutex>

#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "settings_diagnostics/NRLogManager.h"

namespace {
std::mutex fileMutex;
std::FILE* openFile = nullptr;

std::FILE* openLocked() {
  if (!openFile) openFile = std::fopen((pf::core::Paths::caches() + "/" + kNRUpdatingLogFile).c_str(), "a+");
  return openFile;
}
}  // namespace

void writeUpdatingLogText(const std::string& text) {
  const auto seconds = static_cast<unsigned long>(pf::core::now().secondsSince1970);
  const std::string line = std::to_string(seconds) + "|" + text + "\n";
  std::lock_guard<std::mutex> guard(fileMutex);
  std::FILE* file = openLocked();
  if (!file) return;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fflush(file);
}

std::shared_ptr<NRUpdatingLog> NRUpdatingLog::shareInstance() {
  static std::shared_ptr<NRUpdatingLog> instance = std::make_shared<NRUpdatingLog>();
  return instance;
}

std::FILE* NRUpdatingLog::logFile() {
  std::lock_guard<std::mutex> guard(fileMutex);
  return openLocked();
}

void NRUpdatingLog::closeLogFile() {
  std::lock_guard<std::mutex> guard(fileMutex);
  if (openFile) std::fclose(openFile);
  openFile = nullptr;
}

void NRUpdatingLog::uploadingCrashLog() { NRLogManager::shareManager()->checkLogNeedToUpdate(); }

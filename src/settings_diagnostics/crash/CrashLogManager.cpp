/*
 * Keeps a bounded list of log lines and a merged set of key/value pairs. After an accepted
 * addition the whole collection is rendered to text again and handed to the crash report's
 * setters. install must run first, because additions made before it are dropped without notice.
 */
#include "settings_diagnostics/CrashLogManager.h"

#include "pf/core/Format.h"
#include "settings_diagnostics/BugReport.h"

std::shared_ptr<CrashLogManager> CrashLogManager::shareInstance() {
  static std::shared_ptr<CrashLogManager> instance = std::make_shared<CrashLogManager>();
  return instance;
}

void CrashLogManager::install() {
  if (enable_) return;
  InstallBugReport();
  enable_ = true;
}

void CrashLogManager::addLogs(const std::optional<std::string>& line) {
  std::lock_guard<std::recursive_mutex> guard(logLock_);
  if (!line || !enable_) return;
  // At the limit the oldest line gives way to the new one.
  if (attachedLogs_.size() >= kMaxAttachedLogs) attachedLogs_.pop_front();
  attachedLogs_.push_back(*line);
  std::string text;
  for (const auto& l : attachedLogs_) text += "  " + l + "\n";
  SetAttachedLogs(text.c_str());
}

void CrashLogManager::addCustomInfo(const std::optional<pf::core::Dictionary>& info) {
  if (!info || !enable_) return;
  for (const auto& [key, value] : *info) customInfo_[key] = value;
  std::string text;
  for (const auto& [key, value] : customInfo_) text += pf::core::format("%@: %@\n", key, value);
  SetCustomInfo(text.c_str());
}

std::vector<std::string> CrashLogManager::attachedLogs() const {
  std::lock_guard<std::recursive_mutex> guard(logLock_);
  return {attachedLogs_.begin(), attachedLogs_.end()};
}

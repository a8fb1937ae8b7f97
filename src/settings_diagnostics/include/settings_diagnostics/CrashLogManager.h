#pragma once
// The front of crash capture: installs the low-level unit once and feeds the
// report the last lines of recent activity (the attached logs) and free-form
// custom information.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

class CrashLogManager : public pf::core::Object {
 public:
  // The lines kept for the report.
  static constexpr std::size_t kMaxAttachedLogs = 5;

  static std::shared_ptr<CrashLogManager> shareInstance();

  // Installs crash capture; nothing when already enabled.
  void install();
  bool isEnable() const { return enable_; }
  // Appends one line (the oldest goes beyond kMaxAttachedLogs); nothing for
  // an absent line or before install.
  void addLogs(const std::optional<std::string>& line);
  // Merges the entries (a new value replaces the old one under its key) and
  // renders them as "key: value" lines in key order; nothing for an absent dictionary or
  // before install.
  void addCustomInfo(const std::optional<pf::core::Dictionary>& info);

  std::vector<std::string> attachedLogs() const;
  const pf::core::Dictionary& customInfo() const { return customInfo_; }

 private:
  bool enable_ = false;
  pf::core::Dictionary customInfo_;
  std::deque<std::string> attachedLogs_;
  mutable std::recursive_mutex logLock_;
};

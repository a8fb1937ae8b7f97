#pragma once
// What a debug console offers to code that traces: a common log, one log per
// identifier, named attributes and alert lines that make the console blink.
// The operations without "full" in their name take a printf-style format and
// its arguments, applied by pf::core's type-checked formatter.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "pf/core/Format.h"
#include "pf/gfx/Color.h"

class YLDebugConsoleProtocol {
 public:
  virtual ~YLDebugConsoleProtocol();

  template <class... A>
  void addLog(std::string_view format, const A&... args) {
    addfullLog(pf::core::format(format, args...));
  }
  template <class... A>
  void addLogToId(const std::string& identifier, std::string_view format, const A&... args) {
    addfullLogToId(identifier, pf::core::format(format, args...));
  }
  template <class... A>
  void addAlertLogToId(const std::string& identifier, std::string_view format, const A&... args) {
    addAlertFullLogToId(identifier, pf::core::format(format, args...), pf::gfx::Color::red());
  }

  // No text: nothing happens.
  virtual void addfullLog(const std::optional<std::string>& text) = 0;
  virtual void addfullLogToId(const std::string& identifier, const std::optional<std::string>& text) = 0;
  virtual void addAlertFullLogToId(const std::string& identifier, const std::optional<std::string>& text,
                                   pf::gfx::Color alertColor) = 0;
  virtual void updateLogAttribute(const std::string& value, const std::string& key) = 0;
  virtual void updateLogAttributes(const std::map<std::string, std::string>& attributes) = 0;
  virtual void clearAllLog() = 0;
};

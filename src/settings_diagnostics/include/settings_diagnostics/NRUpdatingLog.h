#pragma once
// The user log: "UpdatingLog.dat" in the Caches folder, one line per event,
// "<seconds since 1970>|<text>\n", appended and flushed line by line through
// one file handle opened (mode "a+") by the first line of the process.
// NRUpdatingLog is also where login has the log-report check run.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pf/core/Format.h"
#include "pf/core/Object.h"

inline constexpr const char* kNRUpdatingLogFile = "UpdatingLog.dat";

// Appends one line with the formatted text (pf::core::format's formats). A
// line that cannot be written is dropped; the caller goes on.
void writeUpdatingLogText(const std::string& text);
template <class... A>
void writeUpdatingLog(std::string_view format, const A&... args) {
  writeUpdatingLogText(pf::core::format(format, args...));
}

class NRUpdatingLog : public pf::core::Object {
 public:
  static std::shared_ptr<NRUpdatingLog> shareInstance();
  // The open file, opened on the first call; null when it cannot be opened.
  static std::FILE* logFile();
  // Closes the open file; the next line opens it again.
  static void closeLogFile();
  // Runs the log-report check of the shared log manager.
  void uploadingCrashLog();
};

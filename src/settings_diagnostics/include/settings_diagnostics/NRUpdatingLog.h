#pragma once
// The user log: "UpdatingLog.dat" in the Caches folder, one line per event,
// "<seconds since 1970>|<text>\n", appended and flushed line by line through
// one file handle opened (mode "a+") by the first line of the process.
// NRUpdatingLog is also where login has the log-report check run. It can
// upload the user log when the server asks for it ("uploadUserLog",
// tryUploadLog), but login does not: the file is the device's, and its lines
// are of whichever account was signed in when they were written.
//
// The log holds what the user did: its text never goes to a diagnostic
// output, only to the server that asked for it.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pf/core/Format.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;

inline constexpr const char* kNRUpdatingLogFile = "UpdatingLog.dat";
// The answer of the user-log upload, and the end of a crash-log upload.
inline constexpr const char* kNRNotificationForUpdateLogFinish = "NotificationForUpdateLogFinish";
inline constexpr const char* kNRNotificationForUpdateCrashLogFinish = "NotificationForUpdateCrashLogFinish";
// A log that is not uploaded is deleted once it is larger than this.
inline constexpr std::int64_t kNRUpdatingLogMaxSize = 20971520;

// Appends one line with the formatted text (pf::core::format's formats). A
// line that cannot be written is dropped; the caller goes on.
void writeUpdatingLogText(const std::string& text);
template <class... A>
void writeUpdatingLog(std::string_view format, const A&... args) {
  writeUpdatingLogText(pf::core::format(format, args...));
}

class NRUpdatingLog : public pf::core::Object {
 public:
  // The shared instance, made on the first call; it observes the two finish
  // notifications from then on. Main thread.
  static std::shared_ptr<NRUpdatingLog> shareInstance();
  // The open file, opened on the first call; null when it cannot be opened.
  static std::FILE* logFile();
  // Closes the open file; the next line opens it again.
  static void closeLogFile();

  // Over Wi-Fi, when the settings store allows an upload now
  // (NRConfig::canUploadUserLogNow), closes the log and sends its text with
  // "uploadUserLog"; otherwise closes it and deletes it when it is larger
  // than kNRUpdatingLogMaxSize. Either way the log-report check runs next.
  // One upload at a time: while one waits for its answer, nothing more is
  // sent. Main thread.
  static void tryUploadLog();
  // The answer of the upload, whatever its result: the date is stored
  // (NRConfig::saveUploadUserLogDate) and the lines that were sent leave the
  // log; lines written since stay. Without an upload of this instance
  // running it does nothing.
  void updateFinish(const pf::core::Notification& notification);
  // A crash-log upload ended (object: its response): the file its request
  // names (`logFile`) is deleted, then the log-report check runs.
  void updateCrashFinish(const pf::core::Notification& notification);
  // Runs the log-report check of the shared log manager.
  void uploadingCrashLog();

  // Whether an upload waits for its answer.
  bool isUploading() const;

  NRUpdatingLog();
  ~NRUpdatingLog() override;

 private:
  void observe();
  void sendLog();

  std::shared_ptr<NRHandlerBase> uploadRequest_;
  // How many bytes from the start of the log the running upload carries.
  std::int64_t uploadedLength_ = 0;
};

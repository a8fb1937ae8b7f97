/*
 * Finds the newest crash report in the temporary folder, turns its text into an upload record and
 * deletes the file once the service has taken it. The path travels in fileName_: isNeedUploadLog
 * chooses it, getUploadBuffer reads it (choosing one itself when none is set), and the answer
 * handler removes it. A report written in the meantime is therefore left for a later round, and a
 * refused or failed send leaves the file in place.
 */
#include "settings_diagnostics/NRCrashLogEngine.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/AppRecords.h"
#include "log/CrashLogText.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/Reachability.h"
#include "pf/core/Unicode.h"
#include "protocol/NRBaseResponse.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnknown = "unknown";

// When a report was made: its modification time (a report is written once).
std::optional<struct timespec> madeAt(const fs::path& path) {
  struct stat st;
  // A folder or other special entry with a fitting name is no report, so it is passed over like a
  // file that cannot be examined.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_mtim;
}

// Nanoseconds decide within the same second. Equal times are not later, so the report met first
// stays chosen.
bool later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// `removed` is the label with its trailing space: "Exception Code: 11" gives "11", but "Exception
// Code:11" keeps its label because the removal is exact.
std::string field(std::string_view text, std::string_view label, std::string_view removed) {
  auto match = crashlog::matchLine(text, label);
  return match ? crashlog::removeAll(*match, removed) : kUnknown;
}

}  // namespace

std::optional<std::string> NRCrashLogEngine::getSaveFilePath() {
  std::string folder = pf::core::Paths::tmp();
  if (folder.empty() || folder.back() != '/') folder += "/";
  std::error_code ec;
  // Errors go to `ec` instead of being thrown; one that stops the walk still leaves the newest
  // report found so far as the result.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  std::optional<std::string> newest;
  struct timespec newestTime {};
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path full = it->path();
    const std::string relative = full.lexically_relative(folder).string();
    // The test is on the path below the folder, not on the file name: "crash/a.log" counts,
    // "logs/crash.log" does not.
    if (relative.rfind("crash", 0) != 0 || full.extension() != ".log") continue;
    auto made = madeAt(full);
    if (!made) continue;
    if (!newest || later(*made, newestTime)) {
      newest = full.string();
      newestTime = *made;
    }
  }
  return newest;
}

bool NRCrashLogEngine::isNeedUploadLog() {
  // While isUploading() holds, fileName_ must stay as it is, because the answer deletes the file
  // it names. The folder is walked only after these cheaper tests.
  if (isUploading() || !isServerNeedUpload()) return false;
  if (isOnlyUploadWhenWiFi() && !pf::core::Reachability::isWiFi()) return false;
  fileName_ = getSaveFilePath();
  return fileName_ && !fileName_->empty();
}

std::shared_ptr<NRDataVylStatInfo> NRCrashLogEngine::getUploadBuffer() {
  if (!fileName_) fileName_ = getSaveFilePath();
  if (!fileName_) return nullptr;
  // Stays empty when the file cannot be opened; the record is still returned then, with just the
  // identifiers set below.
  NROptBytes bytes;
  if (std::ifstream in{*fileName_, std::ios::binary}) {
    bytes = NRBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) bytes.reset();
  }
  auto record = analysisCrashLog(bytes);
  auto bundle = pf::core::Bundle::mainBundle();
  const std::string* build = bundle->objectForInfoDictionaryKey(kNRBuildIdentifierKey).string();
  if (build && !build->empty()) {
    record->setUuid(*build);
  } else {
    const std::string* version = bundle->objectForInfoDictionaryKey("CFBundleVersion").string();
    // Without a build identifier the fallback is joined to the bundle version: version "120" gives
    // the fallback followed by "-120".
    record->setUuid(std::string(kNRFallbackBuildGUID) + "-" + (version ? *version : std::string("(null)")));
  }
  const std::string identifier = bundle->bundleIdentifier();
  if (!identifier.empty()) record->setProductId(identifier);
  return record;
}

void NRCrashLogEngine::vylStatReportNotification(const pf::core::Notification& notification) {
  // The base call frees the request first, whatever the answer was, so a later send is possible
  // even after a failure.
  NRLogEngineBase::vylStatReportNotification(notification);
  auto response = notification.userInfo.objectAs<NRBaseResponse>();
  if (!response || response->iRet() != 0 || response->ret() != 0 || !fileName_) return;
  // The report that was sent, which need not be the newest by now.
  std::error_code ec;
  // The error-code form keeps a failed deletion from throwing out of the notification handler.
  fs::remove(*fileName_, ec);
  fileName_.reset();
}

std::shared_ptr<NRDataVylStatInfo> NRCrashLogEngine::analysisCrashLog(const NROptBytes& bytes) {
  auto record = std::make_shared<NRDataVylStatInfo>();
  if (!bytes || bytes->empty()) return record;
  const std::string text(bytes->begin(), bytes->end());
  // Text that is not valid UTF-8 is not searched for fields; the raw bytes go along as they are.
  if (!pf::core::isValidUtf8(text)) {
    record->setEventList(bytes);
    return record;
  }
  record->setExceptionType(field(text, "Exception Code:", "Exception Code: "));
  record->setExceptionAddress(field(text, "Exception Addr:", "Exception Addr: "));

  std::int64_t crashTime = 0;
  if (auto date = crashlog::matchLine(text, "Date/Time:")) {
    const std::string value = crashlog::removeAll(*date, "Date/Time: ");
    // More than 18 characters means at least the 19 of "yyyy-MM-dd HH:mm:ss"; whatever follows,
    // such as a zone offset, is cut off. The time stays 0 when it cannot be read.
    if (value.size() > 18) {
      if (auto seconds = crashlog::parseLocalTime(std::string_view(value).substr(0, 19)))
        crashTime = static_cast<std::int32_t>(*seconds);
    }
  }
  record->setCrashTime(crashTime);

  auto threadLine = crashlog::matchLine(text, "Crashed Thread:");
  // The name keeps the whole line, "Crashed Thread: 3", while the stack search below needs the
  // bare "3" to build "Thread 3 Crashed:".
  record->setThreadName(threadLine ? *threadLine : std::string(kUnknown));
  std::optional<std::string> stack;
  if (threadLine) stack = crashlog::crashedThreadStack(text, crashlog::removeAll(*threadLine, "Crashed Thread: "));
  record->setCallStack(stack ? *stack : std::string(kUnknown));

  record->setCauseBy(field(text, "objc_exception_reason:", "objc_exception_reason: "));
  record->setEventList(bytes);
  auto model = crashlog::matchLine(text, "Hardware Model:");
  auto os = crashlog::matchLine(text, "OS Version:");
  record->setOsVer((model ? crashlog::removeAll(*model, "Hardware Model: ") : std::string("(null)")) + ";" +
                   (os ? crashlog::removeAll(*os, "OS Version: ") : std::string("(null)")));
  return record;
}

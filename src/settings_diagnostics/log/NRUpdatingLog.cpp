/*
 * Appends time-stamped lines to a log in the caches folder and uploads that log when the
 * connection and NRConfig allow it. tryUploadLog either calls sendLog, which puts the whole file
 * into a request and remembers its length, or trims an oversized file. The finish notification
 * leads to updateFinish, which cuts the remembered length off the front, so lines written during
 * the upload survive. Writers and the upload share one file handle guarded by fileMutex, and the
 * functions ending in Locked expect the caller to hold it. Crash logs form a chain beside this:
 * each finish asks NRLogManager to look again.
 */
#include "settings_diagnostics/NRUpdatingLog.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>

#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/Reachability.h"
#include "pf/core/Unicode.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/NRLogManager.h"

namespace fs = std::filesystem;

namespace {
std::mutex fileMutex;
std::FILE* openFile = nullptr;

std::string userLogPath() { return pf::core::Paths::caches() + "/" + kNRUpdatingLogFile; }

std::FILE* openLocked() {
  // "a+" creates a missing file and puts writes at its end. The handle stays open for later lines;
  // after a failed open it stays null and the next call tries again.
  if (!openFile) openFile = std::fopen(userLogPath().c_str(), "a+");
  return openFile;
}

void closeLocked() {
  if (openFile) std::fclose(openFile);
  openFile = nullptr;
}

// The file's size; 0 when it is missing or unreadable.
std::uintmax_t userLogSize(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a missing file through ec instead of throwing.
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removes the first `sent` bytes of the log; what was written after them
// stays. When the rest cannot be written, the log stays whole (its lines
// are sent again rather than lost).
void dropSentPartLocked(std::uintmax_t sent) {
  // The handle has to go first: the file below is removed or replaced, and a handle left open
  // would go on writing to the old one.
  closeLocked();
  const std::string path = userLogPath();
  const std::uintmax_t size = userLogSize(path);
  std::error_code ec;
  // With 500 bytes sent and a size of 500, nothing is left and the file goes. With a size of 620,
  // the last 120 bytes are carried over below.
  if (size <= sent) {
    fs::remove(path, ec);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  in.seekg(static_cast<std::streamoff>(sent));
  const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The rest is written beside the log and renamed over it, so a failure halfway leaves the log as
  // it was.
  const std::string temporary = path + ".rest";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(rest.data(), static_cast<std::streamsize>(rest.size()));
    out.flush();
    // Tested after the flush, because a write error may show only when the buffer is emptied.
    if (!out) {
      out.close();
      fs::remove(temporary, ec);
      return;
    }
  }
  fs::rename(temporary, path, ec);
  if (ec) fs::remove(temporary, ec);
}

std::shared_ptr<NRUpdatingLog>& sharedUpdatingLogSlot() {
  static std::shared_ptr<NRUpdatingLog> instance;
  return instance;
}

}  // namespace

void writeUpdatingLogText(const std::string& text) {
  const auto seconds = static_cast<unsigned long>(pf::core::now().secondsSince1970);
  // The text "start" written at second 1000 becomes the line "1000|start".
  const std::string line = std::to_string(seconds) + "|" + text + "\n";
  std::lock_guard<std::mutex> guard(fileMutex);
  std::FILE* file = openLocked();
  if (!file) return;
  std::fwrite(line.data(), 1, line.size(), file);
  // Flushed line by line, so what was logged before a crash of the program is already in the file.
  std::fflush(file);
}

NRUpdatingLog::NRUpdatingLog() = default;

NRUpdatingLog::~NRUpdatingLog() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const pf::core::Object*>(this));
}

std::shared_ptr<NRUpdatingLog> NRUpdatingLog::shareInstance() {
  auto& slot = sharedUpdatingLogSlot();
  if (!slot) {
    slot = std::make_shared<NRUpdatingLog>();
    // Done after construction, since observe calls shared_from_this, which needs an owning
    // shared_ptr to exist.
    slot->observe();
  }
  return slot;
}

void NRUpdatingLog::observe() {
  auto& centre = pf::core::NotificationCenter::defaultCenter();
  // The handlers capture a weak reference, so they do not themselves keep the object alive.
  std::weak_ptr<pf::core::Object> weak = weak_from_this();
  centre.addObserver(shared_from_this(), kNRNotificationForUpdateLogFinish, [weak](const pf::core::Notification& n) {
    if (auto self = std::dynamic_pointer_cast<NRUpdatingLog>(weak.lock())) self->updateFinish(n);
  });
  centre.addObserver(shared_from_this(), kNRNotificationForUpdateCrashLogFinish,
                     [weak](const pf::core::Notification& n) {
                       if (auto self = std::dynamic_pointer_cast<NRUpdatingLog>(weak.lock())) self->updateCrashFinish(n);
                     });
}

std::FILE* NRUpdatingLog::logFile() {
  std::lock_guard<std::mutex> guard(fileMutex);
  return openLocked();
}

void NRUpdatingLog::closeLogFile() {
  std::lock_guard<std::mutex> guard(fileMutex);
  closeLocked();
}

bool NRUpdatingLog::isUploading() const {
  // A cancelled request delivers nothing: it no longer holds the log.
  return uploadRequest_ && !uploadRequest_->isCancelled();
}

void NRUpdatingLog::tryUploadLog() {
  auto self = shareInstance();
  if (!self->isUploading()) {
    // Without Wi-Fi or permission nothing is sent, and a log over the size limit is deleted whole.
    // Neither branch runs during an upload, as the remembered length must keep matching the front
    // of the file.
    if (pf::core::Reachability::isWiFi() && NRConfig::canUploadUserLogNow()) {
      self->sendLog();
    } else {
      std::lock_guard<std::mutex> guard(fileMutex);
      closeLocked();
      const std::string path = userLogPath();
      if (userLogSize(path) > static_cast<std::uintmax_t>(kNRUpdatingLogMaxSize)) {
        std::error_code ec;
        fs::remove(path, ec);
      }
    }
  }
  self->uploadingCrashLog();
}

void NRUpdatingLog::sendLog() {
  std::optional<std::string> text;
  {
    // The lock covers the reading alone. Lines added after it is released lie beyond
    // uploadedLength_ and stay when the sent part is dropped.
    std::lock_guard<std::mutex> guard(fileMutex);
    closeLocked();
    text = readWholeFile(userLogPath());
  }
  uploadRequest_.reset();
  // Measured before the text is moved into the request below; 0 when the file could not be read.
  uploadedLength_ = text ? static_cast<std::int64_t>(text->size()) : 0;
  auto request = std::make_shared<NRUploadUserLogRequest>();
  // Text that is not UTF-8 has no string form: the upload goes without it.
  if (text && pf::core::isValidUtf8(*text)) request->setData(std::move(*text));
  request->setPriority(500);
  request->setIsAllowDuplication(true);
  request->setNotificationName(std::string(kNRNotificationForUpdateLogFinish));
  // Nobody asked for this upload: a failure is not shown.
  request->setNeedErrorDeal(false);
  uploadRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

void NRUpdatingLog::updateFinish(const pf::core::Notification&) {
  // Without a request held here there is no remembered length to act on, so the notification is
  // ignored.
  if (!uploadRequest_) return;
  uploadRequest_.reset();
  NRConfig::saveUploadUserLogDate();
  std::lock_guard<std::mutex> guard(fileMutex);
  dropSentPartLocked(static_cast<std::uintmax_t>(uploadedLength_));
  uploadedLength_ = 0;
}

void NRUpdatingLog::updateCrashFinish(const pf::core::Notification& notification) {
  auto response = notification.object.objectAs<NRBaseResponse>();
  // The request behind the answer names the crash log file that was sent, so no separate record of
  // it is kept here.
  auto request = response ? std::dynamic_pointer_cast<NRUploadCrashLogRequest>(response->request()) : nullptr;
  if (request && request->logFile()) {
    std::error_code ec;
    fs::remove(*request->logFile(), ec);
  }
  uploadingCrashLog();
}

void NRUpdatingLog::uploadingCrashLog() { NRLogManager::shareManager()->checkLogNeedToUpdate(); }

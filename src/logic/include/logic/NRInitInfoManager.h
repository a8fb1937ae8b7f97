#pragma once
// NRInitInfoManager: the client description sent after each login
// ("getInitInfo") and the table of message sources, which maps the client id
// a message carries (decimal text) to the client's display name.
//
// The table starts as the saved "source.plist" (Documents folder), or the
// built-in rows when that file is missing or unreadable. An init-info reply
// names the current version of the source list and its address; when that
// version is newer than the stored one (NRConfig::curSourceVersion), the
// list is downloaded on a background thread, merged into the table, the
// whole table written to "source.plist" (atomically) and the version
// stored. A failed download stores nothing, so the next login tries again.
//
// The list is only fetched from http and https addresses and only up to
// kMaxSourceListLength bytes; it must be UTF-8 text. Its format: one entry
// per line (any newline character ends a line, empty lines are skipped),
// fields separated by ";"; a line of three or more fields names the id
// (first field) and the display name (third field); shorter lines are
// ignored; later lines win, and downloaded rows replace the table's.
//
// The table is read on the main thread and, through the record builder's
// message-source lookup (registerMessageOriginLookup), on the threads that
// build message records; a lock guards it. Everything else runs on the
// main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logic/NRInitInfoManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
class OperationQueue;
}  // namespace pf::core
class NRHandlerBase;

// The reply notification of the init-info request.
inline constexpr const char* kNotificationForGetInitInfo = "NotificationForGetInitInfo";

class NRInitInfoManager : public pf::core::Object, public NRInitInfoManagerProtocol {
 public:
  using SourceTable = std::map<std::string, std::string, std::less<>>;

  static constexpr const char* kSourceFileName = "source.plist";
  // The largest source list taken, in bytes.
  static constexpr std::int64_t kMaxSourceListLength = 1024 * 1024;
  // The name of an unknown or absent source.
  static constexpr const char* kDefaultSourceKey = "str_from_corvane_pelto";

  // The shared manager, created on first use.
  static std::shared_ptr<NRInitInfoManager> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareManager create a new one.
  static std::shared_ptr<NRInitInfoManager> setSharedManager(std::shared_ptr<NRInitInfoManager> manager);
  // Points the record builder's message-source names at the shared
  // manager's table (start-up).
  static void registerMessageOriginLookup();

  // "source.plist" in the Documents folder.
  static std::string sourceFilePath();
  // The built-in rows.
  static SourceTable builtInSources();
  // Merges a downloaded list into `table` (format above).
  static void mergeSourceList(std::string_view text, SourceTable& table);

  // Reads the table from "source.plist", else the built-in rows.
  NRInitInfoManager();
  ~NRInitInfoManager() override;
  NRInitInfoManager(const NRInitInfoManager&) = delete;
  NRInitInfoManager& operator=(const NRInitInfoManager&) = delete;

  NR_INIT_INFO_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // A copy of the table (tests and diagnostics).
  SourceTable msgOrigin() const;
  const std::shared_ptr<NRHandlerBase>& netWorkRequest() const { return netWorkRequest_; }
  // Blocks until a source-list download in progress has ended (its merge
  // then waits on the main thread's run loop).
  void waitForDownload() const;

 private:
  struct Download;

  void processNotification(const pf::core::Notification& notification);
  void startSourceDownload(const std::string& url, std::int32_t version);
  void sourceListArrived(const std::string& text, std::int32_t version);

  mutable std::mutex tableMutex_;
  SourceTable msgOrigin_;
  std::shared_ptr<NRHandlerBase> netWorkRequest_;
  std::shared_ptr<pf::core::OperationQueue> downloadQueue_;
  std::mutex downloadsMutex_;
  std::vector<std::shared_ptr<Download>> downloads_;
};

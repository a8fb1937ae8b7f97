/*
 * Maps message-source ids to display names and keeps that table current from a list the server
 * points to. The table starts from the saved file or, without one, from the built-in rows. An
 * init-info reply with a newer version starts a download on a worker of downloadQueue_, whose text
 * is handed to the main thread, merged, saved, and only then marked with its version. tableMutex_
 * guards the table, downloadsMutex_ the list of downloads, and each download has its own mutex so
 * that it can be cancelled from outside its worker.
 */
#include "logic/NRInitInfoManager.h"

#include <utility>

#include "foundation/NRConfig.h"
#include "foundation/NRMessageTextLexing.h"
#include "initinfo/SourceListDownloader.h"
#include "pf/core/Bundle.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Unicode.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"

namespace {

std::mutex sharedInitInfoManagerMutex;
std::shared_ptr<NRInitInfoManager>& sharedInitInfoManagerSlot() {
  static std::shared_ptr<NRInitInfoManager> slot;
  return slot;
}

// The saved table: the string rows of a dictionary file; nothing when the
// file is missing or no dictionary.
std::optional<NRInitInfoManager::SourceTable> readSavedTable(const std::string& path) {
  const auto plist = pf::core::readPropertyListFile(path);
  if (!plist || !plist->dictionary()) return std::nullopt;
  NRInitInfoManager::SourceTable table;
  for (const auto& [key, value] : *plist->dictionary()) {
    // Values that are no strings are skipped. A dictionary without string rows still gives an
    // empty table rather than nothing, so the built-in rows are not used in its place.
    if (const std::string* name = value.string()) table.emplace(key, *name);
  }
  return table;
}

// The length of a line break starting at `i` (0 when there is none): the
// control characters LF, VT, FF, CR and NEL, LINE SEPARATOR and PARAGRAPH
// SEPARATOR.
std::size_t newlineLength(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c >= 0x0a && c <= 0x0d) return 1;
  // In UTF-8, NEL is C2 85 and the two separators are E2 80 A8 and E2 80 A9. The size checks keep
  // a sequence cut off at the end of the text from being read past it. CR LF counts as two breaks;
  // the empty line between them is dropped by mergeLine.
  if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
    const unsigned char d = static_cast<unsigned char>(text[i + 2]);
    if (d == 0xa8 || d == 0xa9) return 3;
  }
  return 0;
}

// Splits the line at semicolons and takes the first field as id and the third as name, replacing
// an earlier name. "7;x;Phone;y" stores Phone under 7, "7;x" has only two fields and is skipped,
// and "7;x;" stores an empty name.
void mergeLine(std::string_view line, NRInitInfoManager::SourceTable& table) {
  if (line.empty()) return;
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semicolon = line.find(';', start);
    fields.push_back(line.substr(start, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - start));
    if (semicolon == std::string_view::npos) break;
    start = semicolon + 1;
  }
  if (fields.size() <= 2) return;
  table.insert_or_assign(std::string(fields[0]), std::string(fields[2]));
}

}  // namespace

// One source-list download: the worker's run loop and downloader, so that
// the manager can cancel it from the main thread.
struct NRInitInfoManager::Download {
  // Guards the fields below, which the worker sets and clears while cancel() may run on another
  // thread.
  std::mutex mutex;
  bool cancelled = false;
  // Set by the worker at its end; the next startSourceDownload then drops this entry from the
  // list.
  bool done = false;
  std::shared_ptr<pf::core::RunLoop> loop;
  std::shared_ptr<nr_initinfo::SourceListDownloader> downloader;

  // Before the worker has started, the flag alone keeps it from starting. Afterwards the
  // downloader is cancelled first and the loop woken second, because the worker waits without a
  // time limit and tests the downloader when it wakes.
  void cancel() {
    std::lock_guard<std::mutex> g(mutex);
    cancelled = true;
    if (downloader) downloader->cancel();
    if (loop) loop->wakeUp();
  }
};

std::shared_ptr<NRInitInfoManager> NRInitInfoManager::shareManager() {
  std::lock_guard<std::mutex> g(sharedInitInfoManagerMutex);
  auto& slot = sharedInitInfoManagerSlot();
  if (!slot) slot = std::make_shared<NRInitInfoManager>();
  return slot;
}

std::shared_ptr<NRInitInfoManager> NRInitInfoManager::setSharedManager(std::shared_ptr<NRInitInfoManager> manager) {
  std::lock_guard<std::mutex> g(sharedInitInfoManagerMutex);
  return std::exchange(sharedInitInfoManagerSlot(), std::move(manager));
}

void NRInitInfoManager::registerMessageOriginLookup() {
  NRMessageOrigin::setLookup([](std::string_view clientId) {
    // The shared manager is fetched at each lookup, so one installed by setSharedManager takes
    // effect without registering again.
    return shareManager()->getMsgOriginWithExtSource(std::string(clientId));
  });
}

std::string NRInitInfoManager::sourceFilePath() { return pf::core::Paths::documents() + "/" + kSourceFileName; }

// Adds or replaces the rows the text names; other rows stay.
void NRInitInfoManager::mergeSourceList(std::string_view text, SourceTable& table) {
  std::size_t lineStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t breakLength = newlineLength(text, i);
    if (breakLength == 0) {
      ++i;
      continue;
    }
    mergeLine(text.substr(lineStart, i - lineStart), table);
    i += breakLength;
    lineStart = i;
  }
  // The last line needs no break after it; if the text ended with one, this piece is empty and
  // ignored.
  mergeLine(text.substr(lineStart), table);
}

NRInitInfoManager::NRInitInfoManager() : downloadQueue_(std::make_shared<pf::core::OperationQueue>()) {
  downloadQueue_->setName("source list");
  auto saved = readSavedTable(sourceFilePath());
  msgOrigin_ = saved ? std::move(*saved) : builtInSources();
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationForGetInitInfo,
      [this](const pf::core::Notification& n) { processNotification(n); });
}

NRInitInfoManager::~NRInitInfoManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (netWorkRequest_) netWorkRequest_->cancel();
  {
    // Downloads are cancelled before the wait below, which would otherwise last until each of them
    // ended by itself.
    std::lock_guard<std::mutex> g(downloadsMutex_);
    for (const auto& download : downloads_) download->cancel();
  }
  downloadQueue_->waitUntilAllOperationsAreFinished();
}

std::string NRInitInfoManager::getMsgOriginWithExtSource(const NROptString& extSource) {
  // A null, empty or unknown id gets the localized default name.
  if (extSource && !extSource->empty()) {
    std::lock_guard<std::mutex> g(tableMutex_);
    if (auto it = msgOrigin_.find(*extSource); it != msgOrigin_.end()) return it->second;
  }
  return pf::core::Bundle::mainBundle()->localizedStringForKey(kDefaultSourceKey);
}

void NRInitInfoManager::initInfoManagerGetInitInfo(const NROptString& terminalInfo) {
  if (netWorkRequest_) {
    NRHandlerQueue::sharedInstance()->cancelRequest(netWorkRequest_);
    netWorkRequest_.reset();
  }
  auto request = std::make_shared<NRGetInitInfoRequest>();
  request->setPriority(500);
  request->setNotificationName(std::string(kNotificationForGetInitInfo));
  request->setTerminalInfo(terminalInfo);
  netWorkRequest_ = NRHandlerQueue::sharedInstance()->addRequest(request);
}

NRInitInfoManager::SourceTable NRInitInfoManager::msgOrigin() const {
  std::lock_guard<std::mutex> g(tableMutex_);
  return msgOrigin_;
}

// Waits for the workers only; the merge they post to the main thread may still be to come.
void NRInitInfoManager::waitForDownload() const { downloadQueue_->waitUntilAllOperationsAreFinished(); }

void NRInitInfoManager::processNotification(const pf::core::Notification& notification) {
  netWorkRequest_.reset();
  auto response = notification.userInfo.objectAs<NRGetInitInfoResponse>();
  if (!response) response = notification.object.objectAs<NRGetInitInfoResponse>();
  if (!response || !response->isUsable()) return;
  const std::int32_t version = response->sourceVersion();
  // Only a strictly higher version is fetched: with 5 stored, a reply of 5 does nothing and 6
  // starts a download.
  if (NRConfig::curSourceVersion() >= version) return;
  if (!response->sourceUrl()) return;
  startSourceDownload(*response->sourceUrl(), version);
}

void NRInitInfoManager::startSourceDownload(const std::string& url, std::int32_t version) {
  // Only lists of the web are fetched; any other address is refused here.
  if (!nr_initinfo::SourceListDownloader::isFetchableAddress(url)) return;
  auto download = std::make_shared<Download>();
  {
    std::lock_guard<std::mutex> g(downloadsMutex_);
    // The lock order is downloadsMutex_ first, then the download's own mutex, as in the
    // destructor; taking them the other way round could deadlock.
    std::erase_if(downloads_, [](const auto& d) {
      std::lock_guard<std::mutex> dg(d->mutex);
      return d->done;
    });
    downloads_.push_back(download);
  }
  // The manager must be owned by a shared_ptr here. The weak reference keeps a queued download
  // from prolonging its life.
  std::weak_ptr<NRInitInfoManager> weak = std::static_pointer_cast<NRInitInfoManager>(shared_from_this());
  downloadQueue_->addOperation([weak, download, url, version] {
    std::optional<pf::core::Bytes> body;
    bool finished = false;
    // The callback writes into locals of this operation, which stays in its loop below until the
    // callback has fired or the download is cancelled.
    auto downloader = std::make_shared<nr_initinfo::SourceListDownloader>([&](std::optional<pf::core::Bytes> b) {
      body = std::move(b);
      finished = true;
    });
    downloader->setMaxBodyLength(kMaxSourceListLength);
    auto loop = pf::core::RunLoop::current();
    bool started = false;
    {
      std::lock_guard<std::mutex> g(download->mutex);
      // Checked under the mutex that cancel() takes: either the cancel came first and nothing
      // starts, or it finds the loop and downloader already in place.
      if (!download->cancelled) {
        download->loop = loop;
        download->downloader = downloader;
        started = downloader->start(url);
      }
    }
    while (started && !finished && !downloader->isCancelled()) loop->runOnce(pf::core::RunLoop::distantFuture());
    bool cancelled = false;
    {
      std::lock_guard<std::mutex> g(download->mutex);
      // From here on a cancel() only sets the flag and no longer reaches the worker's loop or
      // downloader.
      download->loop.reset();
      download->downloader.reset();
      cancelled = download->cancelled;
    }
    {
      std::lock_guard<std::mutex> g(download->mutex);
      download->done = true;
    }
    if (cancelled || !body) return;
    std::string text(body->begin(), body->end());
    // The list is UTF-8 text; anything else is no list.
    if (!pf::core::isValidUtf8(text)) return;
    // The manager may have gone by the time this runs, so the weak reference is resolved there, on
    // the main thread.
    pf::core::performOnMainThread([weak, text = std::move(text), version] {
      if (auto manager = weak.lock()) manager->sourceListArrived(text, version);
    });
  });
}

void NRInitInfoManager::sourceListArrived(const std::string& text, std::int32_t version) {
  pf::core::Dictionary saved;
  {
    std::lock_guard<std::mutex> g(tableMutex_);
    mergeSourceList(text, msgOrigin_);
    // The whole merged table is copied, not just the new rows, since the file replaces the
    // built-in rows at the next start. The file is written after the lock is released, so lookups
    // need not wait for the disk.
    for (const auto& [id, name] : msgOrigin_) saved.emplace(id, pf::core::Value(name));
  }
  // A table that did not reach the file is fetched again at the next login.
  if (pf::core::writePropertyListFile(sourceFilePath(), pf::core::Value(std::move(saved)), true) !=
      pf::core::PlistError::None)
    return;
  NRConfig::setCurSourceVersion(version);
}

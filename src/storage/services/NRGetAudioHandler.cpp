/*
 * Fetches one audio file for a request and reports the result to the rich media manager on the
 * main thread. prepare answers at once when the file is already on disk; otherwise it starts a
 * downloader with this handler as delegate, whose callbacks report progress, store the bytes or
 * pass on the failure. Both outcomes go through reply, which hands over the response and then
 * finishes the handler. The callbacks check for a cancel before they work and again on the main
 * thread, and mutex_ guards the cancel flag and the downloader pointer.
 */
#include "storage/NRGetAudioHandler.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "foundation/NRConfig.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Lock.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHandlerServices.h"
#include "protocol/ProtocolRecords.h"

namespace {

// The named lock around every update of the server address lists.
constexpr const char* kServerListLock = "DEALWITHERROR";

// Keys of the dictionary that downloadProgress gives the manager; whoever reads it must use these
// exact strings.
constexpr const char* kKeyForRequest = "KeyForRequest";
constexpr const char* kKeyForReturnTotalLength = "KeyForReturnTotalLength";
constexpr const char* kKeyForReturnCurrentLength = "KeyForReturnCurrentLength";

// The error_code overload returns false on a failed lookup instead of throwing, so a path that
// can't be examined counts as absent. A directory doesn't count as a file either.
bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void NRGetAudioHandler::registerClass() { registerHandlerClass<NRGetAudioHandler>(kClassName); }

NRGetAudioHandler::NRGetAudioHandler() = default;

// Takes the pointer out under the lock and stops the download after leaving it.
NRGetAudioHandler::~NRGetAudioHandler() {
  std::shared_ptr<NRRichMediaDownloader> downloader;
  {
    std::lock_guard<std::mutex> g(mutex_);
    downloader = std::move(downloader_);
  }
  if (downloader) downloader->cancelDownloading();
}

bool NRGetAudioHandler::downloadCanceled() const {
  std::lock_guard<std::mutex> g(mutex_);
  return bDownloadCanceled_;
}

// A request of another type, a missing or empty URL or no manager finishes the handler with null,
// and the manager gets no response.
void NRGetAudioHandler::prepare(const std::shared_ptr<NRBaseRequest>& request) {
  auto audioRequest = std::dynamic_pointer_cast<NRGetAudioRequest>(request);
  auto manager = richMediaServices();
  if (!audioRequest || !audioRequest->urlString() || audioRequest->urlString()->empty() || !manager) {
    finishWithResponse(nullptr);
    return;
  }
  setRequest(audioRequest);
  const std::string& url = *audioRequest->urlString();
  const std::string path = manager->getAudioLocalFullPath(url);
  {
    std::lock_guard<std::mutex> g(mutex_);
    audioRequest_ = audioRequest;
    manager_ = manager;
    path_ = path;
  }

  // A file already at the local path is reported with ret 0 and no download is started.
  if (fileExists(path)) {
    auto response = std::make_shared<NRGetAudioResponse>();
    response->setRequest(audioRequest);
    response->setRet(0);
    response->setAudioLocalPath(path);
    reply(response);
    return;
  }

  auto downloader = std::make_shared<NRRichMediaDownloader>();
  downloader->setResourceUrl(url);
  downloader->setRequestType(kNRRequestTypeAudioDownload);
  // The delegate is weak because this handler owns the downloader: a strong pointer back would
  // keep both alive for good.
  auto self = std::dynamic_pointer_cast<NRGetAudioHandler>(weak_from_this().lock());
  downloader->setDelegate(std::weak_ptr<NRRichMediaManagerDelegate>(self));
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Checked under the same lock that stores the downloader: an earlier cancel is seen here, and
    // a later one finds downloader_ set.
    if (bDownloadCanceled_) return;
    downloader_ = downloader;
  }
  // Started with mutex_ released, since the delegate callbacks lock it themselves.
  downloader->startDownloadingUsingIp(true);
}

void NRGetAudioHandler::reply(const std::shared_ptr<NRGetAudioResponse>& response) {
  // Waiting for the main thread keeps the captured reference to response valid. The handler
  // finishes afterwards even when a cancel kept the response from the manager.
  pf::core::performOnMainThreadAndWait([this, &response] {
    // A cancel on the main thread before this turn still silences the handler.
    if (!isCancelled() && !downloadCanceled()) manager_->requestAudioFinish(response);
  });
  finishWithResponse(nullptr);
}

// reached is true after a completed download and false after a failed one, whatever its code.
void NRGetAudioHandler::reportServerList(bool reached) {
  pf::core::Synchronized guard(kServerListLock);
  NRConfig::sharedInstance()->updateIpList(kNRRequestTypeAudioDownload, reached);
}

void NRGetAudioHandler::downloadProgress(std::int64_t totalBytes, std::uint64_t didReceivedBytes) {
  if (isCancelled() || downloadCanceled()) return;
  pf::core::Dictionary info{
      {kKeyForRequest, pf::core::Value(std::static_pointer_cast<pf::core::Object>(audioRequest_))},
      {kKeyForReturnTotalLength, pf::core::Value(totalBytes)},
      {kKeyForReturnCurrentLength, pf::core::Value(static_cast<std::uint32_t>(didReceivedBytes))},
  };
  // Checked again because a cancel may arrive while this waits for its turn on the main thread.
  pf::core::performOnMainThreadAndWait([this, &info] {
    if (!isCancelled() && !downloadCanceled()) manager_->progressAudioDownloading(info);
  });
}

void NRGetAudioHandler::downloadFinish(const pf::core::Bytes& data) {
  if (isCancelled() || downloadCanceled()) return;
  // Reported before the file is written, so a failed local write still counts as having reached
  // the server.
  reportServerList(true);
  auto response = std::make_shared<NRGetAudioResponse>();
  response->setRequest(audioRequest_);
  // If the file has appeared since prepare looked, it is kept and the downloaded bytes are
  // dropped.
  if (!fileExists(path_)) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (pf::core::writeFileAtomically(path_, bytes) != 0) {
      // Reporting a path that holds nothing would hand the player a missing
      // file: the download counts as failed.
      response->setIRet(-1);
      response->setRet(kNRDownloadFailedConnection);
      reply(response);
      return;
    }
  }
  response->setRet(0);
  response->setAudioLocalPath(path_);
  reply(response);
}

// The downloader's code becomes ret, while iRet is -1 as for a failed write.
void NRGetAudioHandler::downloadFailed(int code) {
  if (isCancelled() || downloadCanceled()) return;
  reportServerList(false);
  auto response = std::make_shared<NRGetAudioResponse>();
  response->setRequest(audioRequest_);
  response->setIRet(-1);
  response->setRet(code);
  reply(response);
}

void NRGetAudioHandler::cancel() {
  NRHandlerBase::cancel();
  std::lock_guard<std::mutex> g(mutex_);
  bDownloadCanceled_ = true;
  if (downloader_) downloader_->cancelDownloading();
}

// The copied pointer keeps the downloader alive until cancelDownloading returns, after the lock is
// gone.
void NRGetAudioHandler::doCancel() {
  std::shared_ptr<NRRichMediaDownloader> downloader;
  {
    std::lock_guard<std::mutex> g(mutex_);
    bDownloadCanceled_ = true;
    downloader = downloader_;
  }
  if (downloader) downloader->cancelDownloading();
}

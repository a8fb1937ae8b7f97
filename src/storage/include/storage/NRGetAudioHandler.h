#pragma once
// The handler of "getAudio": sends no command. It asks the audio manager
// (NRRichMediaServices, protocol/NRHandlerServices.h) where the audio of the
// request's urlString is kept; a file already there is reported at once.
// Otherwise it downloads the file from the audio servers (request type 7,
// NRRichMediaDownloader), writes it there atomically (keeping a file that
// appeared meanwhile), reports the address list's success or failure, and
// reports the result. Every report goes to the audio manager on the main
// thread, waiting (requestAudioFinish: `ret` 0 with audioLocalPath, or
// `iRet` -1 with the downloader's code; progressAudioDownloading for each
// piece received); the handler itself finishes without a response, so
// nothing is delivered through the request's notification or delegates.
//
// A cancelled handler stops its download and reports nothing, neither to
// the manager nor to the address list. Without an audio manager, or without
// an address, the handler ends at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "protocol/NRHandlerBase.h"
#include "storage/NRRichMediaDownloader.h"

class NRGetAudioRequest;
class NRGetAudioResponse;
class NRRichMediaServices;

class NRGetAudioHandler : public NRHandlerBase, public NRRichMediaManagerDelegate {
 public:
  static constexpr const char* kClassName = "NRGetAudioHandler";
  // Registers the class for the handler table (idempotent).
  static void registerClass();

  NRGetAudioHandler();
  ~NRGetAudioHandler() override;

  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;
  void cancel() override;
  void doCancel() override;

  void downloadFailed(int code) override;
  void downloadFinish(const pf::core::Bytes& data) override;
  void downloadProgress(std::int64_t totalBytes, std::uint64_t didReceivedBytes) override;

 private:
  bool downloadCanceled() const;
  // Hands the response to the manager (main thread, waiting) and finishes.
  void reply(const std::shared_ptr<NRGetAudioResponse>& response);
  void reportServerList(bool reached);

  mutable std::mutex mutex_;
  std::shared_ptr<NRGetAudioRequest> audioRequest_;
  std::shared_ptr<NRRichMediaServices> manager_;
  std::string path_;
  std::shared_ptr<NRRichMediaDownloader> downloader_;
  bool bDownloadCanceled_ = false;
};

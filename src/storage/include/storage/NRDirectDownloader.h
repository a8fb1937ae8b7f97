#pragma once
// The shared machinery of the direct-address downloaders: one plain HTTP GET
// of a picture or media file, either of the URL itself or through the server
// list of a request type (the first address of the list in place of the
// host, the URL's own host named in the "Host" and "x_online_host" header
// fields). The body is gathered in memory and checked against its announced
// length before it is handed over.
//
// A downloader lives on the thread that starts it: the connection runs on
// that thread's run loop and every callback arrives there. Only the cancel
// of a subclass may come from another thread. Releasing a downloader cancels
// its connection. A downloader serves one URL once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLConnection.h"

// Codes the downloaders report to their delegates.
enum NRDownloadResult : int {
  kNRDownloadCancelled = 4,
  // Connection failure, a reply other than 2xx, or a picture that does not decode.
  kNRDownloadFailedConnection = -3,
  // The body's length differs from the announced one, is above the size
  // limit, or (media) is empty.
  kNRDownloadFailedLength = -10086,
};

class NRDirectDownloader : public pf::core::Object, public pf::net::URLConnectionDelegate {
 public:
  // Idle time-out of every request, in seconds on the installed clock.
  static constexpr double kTimeoutInterval = 15.0;
  // The largest body accepted unless set otherwise.
  static constexpr std::int64_t kDefaultMaxBodyLength = 16LL * 1024 * 1024;

  NRDirectDownloader();
  ~NRDirectDownloader() override;
  NRDirectDownloader(const NRDirectDownloader&) = delete;
  NRDirectDownloader& operator=(const NRDirectDownloader&) = delete;

  std::int32_t requestType() const { return requestType_; }
  void setRequestType(std::int32_t requestType) { requestType_ = requestType; }

  // Bodies longer than this (announced or received) fail with
  // kNRDownloadFailedLength.
  std::int64_t maxBodyLength() const { return maxBodyLength_; }
  void setMaxBodyLength(std::int64_t length) { maxBodyLength_ = length; }

  bool isCancelled() const { return cancelled_.load(); }

 protected:
  // Starts the GET of `url` (nothing without a URL or when the downloader is
  // not held by a shared_ptr). Returns whether a connection was started.
  bool startFetch(const std::optional<std::string>& url, bool usingServerList);
  // Marks the download cancelled and cancels its connection. Any thread.
  void cancelFetch();

  // Hooks, all on the starting thread. onResponseHead sees the head after the
  // announced length was stored; onChunk every chunk after it was added.
  virtual void onResponseHead(const pf::net::URLResponse& response) {}
  virtual void onChunk(std::int64_t expectedLength, std::size_t chunkLength, std::size_t receivedLength) {}
  // The whole body, its length checked against the announced one.
  virtual void onBody(pf::core::Bytes body) = 0;
  virtual void onFailure(int code) = 0;

 private:
  void didReceiveResponse(pf::net::URLConnection& connection, const pf::net::URLResponse& response) override;
  void didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) override;
  void didFinishLoading(pf::net::URLConnection& connection) override;
  void didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) override;

  // Drops the connection (cancelling it) and reports `code`.
  void failWith(int code);
  void dropConnection();

  std::int32_t requestType_ = 0;
  std::int64_t maxBodyLength_ = kDefaultMaxBodyLength;
  std::atomic<bool> cancelled_{false};
  mutable std::mutex connectionMutex_;
  std::shared_ptr<pf::net::URLConnection> connection_;
  std::int64_t contentLength_ = -1;
  pf::core::Bytes data_;
  bool ended_ = false;
};

/*
 * Runs one capped download by handing a shared receiver to a URL connection as its delegate. The
 * receiver gathers response, body and error into one result, and success, failure and an oversized
 * body all end in finish(), which hands that result over. The done flag is the state shared by
 * finish(), start() and cancel(): once set, no completion runs. A progress callback has to be set
 * before start() to see the whole body arrive.
 */
#include "src/ResourceFetch.h"

#include "pf/core/RunLoop.h"
#include "pf/net/URLConnection.h"
#include "pf/web/WebViewDelegate.h"
#include "src/WebUrl.h"

namespace pf::web {

struct ResourceFetch::Receiver : pf::net::URLConnectionDelegate, std::enable_shared_from_this<Receiver> {
  pf::net::URLRequest request;
  std::size_t maxBytes = 0;
  Completion completion;
  Progress progress;
  std::shared_ptr<pf::net::URLConnection> connection;
  FetchResult result;
  bool done = false;
  bool started = false;

  void finish() {
    if (done) return;
    // The completion may destroy the fetch that holds this receiver.
    auto self = shared_from_this();
    // Set before the connection is cancelled, so a callback arriving during that call finds the
    // fetch already ended.
    done = true;
    if (connection) connection->cancel();
    // Moved out first, so a completion that destroys the fetch, and so reaches cancel(), clears an
    // empty member and not the function still running.
    auto c = std::move(completion);
    completion = nullptr;
    if (c) c(std::move(result));
  }

  void didReceiveResponse(pf::net::URLConnection&, const pf::net::URLResponse& response) override {
    result.response = response;
    result.body.clear();
    // The sign test comes before the cast, since a length of -1 would turn into a huge unsigned
    // number and count as too large.
    if (response.expectedContentLength > 0 && static_cast<std::uint64_t>(response.expectedContentLength) > maxBytes)
      tooLarge();
  }
  void didReceiveData(pf::net::URLConnection&, const pf::core::Bytes& chunk) override {
    if (done) return;
    // A body of exactly maxBytes passes: with a cap of 10 and 6 bytes held, a chunk of 4 is kept
    // and one of 5 ends the fetch.
    if (result.body.size() + chunk.size() > maxBytes) {
      tooLarge();
      return;
    }
    result.body.insert(result.body.end(), chunk.begin(), chunk.end());
    if (progress && result.response) progress(*result.response, result.body.size());
  }
  void didFinishLoading(pf::net::URLConnection&) override { finish(); }
  void didFailWithError(pf::net::URLConnection&, const pf::net::URLError& error) override {
    result.error = error;
    finish();
  }
  void tooLarge() {
    result.body.clear();
    result.error = pf::net::URLError{pf::net::kURLErrorDomain, kURLErrorDataLengthExceedsMaximum,
                                     "the resource is larger than " + std::to_string(maxBytes) + " bytes"};
    finish();
  }
};

ResourceFetch::ResourceFetch(pf::net::URLRequest request, std::size_t maxBytes, Completion completion)
    : receiver_(std::make_shared<Receiver>()) {
  receiver_->request = std::move(request);
  receiver_->maxBytes = maxBytes;
  receiver_->completion = std::move(completion);
}

ResourceFetch::~ResourceFetch() { cancel(); }

void ResourceFetch::setProgress(Progress progress) { receiver_->progress = std::move(progress); }

void ResourceFetch::start() {
  auto r = receiver_;
  if (r->started || r->done) return;
  r->started = true;
  if (!isWebScheme(r->request.url())) {
    // Reported on a later turn, like every other ending.
    std::weak_ptr<Receiver> weak = r;
    std::string url = r->request.url();
    pf::core::RunLoop::current()->perform([weak, url] {
      if (auto live = weak.lock()) {
        live->result.error =
            pf::net::URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorUnsupportedURL, "not fetched: " + url};
        live->finish();
      }
    });
    return;
  }
  r->connection = pf::net::URLConnection::open(r->request, r);
}

void ResourceFetch::cancel() {
  auto r = receiver_;
  if (!r) return;
  r->completion = nullptr;
  r->progress = nullptr;
  r->done = true;
  if (r->connection) r->connection->cancel();
}

}  // namespace pf::web

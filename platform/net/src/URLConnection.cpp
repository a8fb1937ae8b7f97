/*
 * Runs one HTTP exchange on the run loop of the thread that starts it. start() checks the request,
 * sets up a curl handle and gives it to the thread's driver. Curl's callbacks turn header lines,
 * body bytes and upload progress into queued events, which deliver() hands to the delegate in
 * order until a Finish or Fail ends the exchange. A timer on the same loop watches for silence.
 * cancel() may come from another thread: it sets an atomic flag that the callbacks poll and leaves
 * the clean-up to the owning loop.
 */
#include "pf/net/URLConnection.h"

#include <charconv>
#include <string_view>

#include "pf/core/Clock.h"
#include "pf/core/Reachability.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/net/TrustSettings.h"
#include "src/Ascii.h"
#include "src/ConnectionImpl.h"
#include "src/CurlApi.h"
#include "src/CurlDriver.h"
#include "src/CurlErrors.h"

namespace pf::net {

namespace {

// A long, because easy_setopt is variadic and reads this option as one.
constexpr long kMaxRedirects = 16;
constexpr const char* kAllowedProtocols = "http,https";
// Loopback never goes through a proxy named in the environment.
constexpr const char* kNoProxy = "localhost,127.0.0.1,::1";

using detail::curlApi;
using detail::makeURLError;

bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// True when the URL opens with "scheme:".
bool hasScheme(std::string_view url) {
  // The first character must be a letter, and the scan ends at the first one a scheme cannot hold:
  // "a+1:x" passes, while "dir/a:b" stops at the slash.
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (url.empty() || !isAlpha(url[0])) return false;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return true;
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

// Why the request cannot be sent, or nothing.
std::optional<URLError> validate(const URLRequest& request) {
  const std::string& url = request.url();
  if (url.empty()) return makeURLError(kURLErrorBadURL, "empty URL");
  if (!hasScheme(url)) return makeURLError(kURLErrorUnsupportedURL, "URL without scheme");
  // The unsigned type matters: as signed chars, bytes from 0x80 up would be negative and be
  // refused as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return makeURLError(kURLErrorBadURL, "URL holds a space or control character");
  CURLU* parsed = curlApi().url();
  std::optional<URLError> problem;
  if (curlApi().url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    problem = makeURLError(kURLErrorBadURL, "malformed URL");
  } else {
    char* scheme = nullptr;
    char* host = nullptr;
    curlApi().url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    const std::string_view s = scheme ? scheme : "";
    if (!detail::equalsIgnoringCase(s, "http") && !detail::equalsIgnoringCase(s, "https"))
      problem = makeURLError(kURLErrorUnsupportedURL, "only http and https URLs are loaded");
    else if (curlApi().url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host)
      problem = makeURLError(kURLErrorBadURL, "URL without host");
    // Strings from url_get belong to the caller and go back through curl's own free, which accepts
    // null.
    curlApi().free(scheme);
    curlApi().free(host);
  }
  curlApi().url_cleanup(parsed);
  if (problem) return problem;
  if (!URLRequest::isValidMethod(request.httpMethod())) return makeURLError(kURLErrorBadURL, "invalid method");
  for (auto& [name, value] : request.allHTTPHeaderFields())
    if (!URLRequest::isValidHeaderField(name, value))
      return makeURLError(kURLErrorBadURL, "invalid header field (a line break or a bad name)");
  return std::nullopt;
}

}  // namespace

URLConnectionDelegate::~URLConnectionDelegate() = default;

// ---- Impl ------------------------------------------------------------------

URLConnection::Impl::Impl(URLConnection& o, URLRequest r, std::weak_ptr<URLConnectionDelegate> d)
    : owner(o), request(std::move(r)), delegate(std::move(d)) {}

// The handle goes before the header list it points to. It has left the driver by now, since the
// driver holds a reference to the connection for as long as the transfer is active.
URLConnection::Impl::~Impl() {
  if (idleTimer) idleTimer->invalidate();
  if (easy) curlApi().easy_cleanup(easy);
  if (headerList) curlApi().slist_free_all(headerList);
}

// Works only while a shared_ptr owns the connection, which create() sees to; it must not be called
// during construction.
std::shared_ptr<URLConnection> URLConnection::Impl::self() {
  return std::static_pointer_cast<URLConnection>(owner.shared_from_this());
}

// Takes effect once; a second call returns at once. Failures found here are reported through
// failSoon(), so the delegate is not called before start() has returned.
void URLConnection::Impl::start() {
  {
    std::lock_guard<std::mutex> g(mutex);
    if (started) return;
    started = true;
    loop = pf::core::RunLoop::current();
  }
  // Looked at after the lock is released. cancel() sets the flag before it takes the same lock, so
  // a cancel that found the exchange not started is seen here, and a later one finds the loop to
  // post to.
  if (cancelled.load()) return;
  if (!detail::CurlApi::load()) {
    failSoon(makeURLError(kURLErrorUnknown, "the HTTP library cannot be loaded: " + detail::CurlApi::loadError()));
    return;
  }
  if (auto problem = validate(request)) {
    failSoon(std::move(*problem));
    return;
  }
  if (!pf::core::Reachability::isReachable()) {
    failSoon(makeURLError(kURLErrorNotConnectedToInternet, "no network"));
    return;
  }
  if (!setUpEasy() || !detail::CurlDriver::current().add(self())) {
    failSoon(makeURLError(kURLErrorUnknown, "the transfer could not be set up"));
    return;
  }
  // Set only once the driver has taken the handle, as cancelOnOwner() and the idle timer use it to
  // decide whether there is something to remove.
  inTransfer = true;
  lastActivity = pf::core::monotonicNow();
  if (request.timeoutInterval() > 0) startIdleTimer(request.timeoutInterval());
}

// Returns false at the first refused option and leaves the handle to the destructor. Curl keeps
// pointers to this object, the error buffer, the body and the header list, so all of them must
// outlive the handle.
bool URLConnection::Impl::setUpEasy() {
  easy = curlApi().easy_init();
  if (!easy) return false;
  // The value's type is passed on unchanged to a variadic function, so number options need 1L and
  // not 1.
  auto set = [this](CURLoption option, auto value) { return curlApi().easy_setopt(easy, option, value) == CURLE_OK; };
  bool ok = set(CURLOPT_URL, request.url().c_str()) && set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols) &&
            set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) &&
            set(CURLOPT_FOLLOWLOCATION, request.followsRedirects() ? 1L : 0L) &&
            set(CURLOPT_PREREQFUNCTION, &Impl::onBeforeRequest) && set(CURLOPT_PREREQDATA, this) &&
            set(CURLOPT_MAXREDIRS, kMaxRedirects) && set(CURLOPT_NOSIGNAL, 1L) && set(CURLOPT_NOPROXY, kNoProxy) &&
            set(CURLOPT_ERRORBUFFER, errorBuffer) && set(CURLOPT_PRIVATE, this) &&
            set(CURLOPT_HEADERFUNCTION, &Impl::onHeader) && set(CURLOPT_HEADERDATA, this) &&
            set(CURLOPT_WRITEFUNCTION, &Impl::onWrite) && set(CURLOPT_WRITEDATA, this) &&
            set(CURLOPT_XFERINFOFUNCTION, &Impl::onProgress) && set(CURLOPT_XFERINFODATA, this) &&
            set(CURLOPT_NOPROGRESS, 0L);
  if (!ok) return false;
  // A named authority file takes the place of the system's bundle (and of
  // its certificate folder); verification itself stays on.
  if (const auto trusted = TrustSettings::trustedCertificatesFile()) {
    ok = set(CURLOPT_CAINFO, trusted->c_str()) && set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)) &&
         set(CURLOPT_SSL_VERIFYPEER, 1L) && set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ok) return false;
  }

  const std::string& method = request.httpMethod();
  if (const auto& body = request.httpBody()) {
    // A null pointer would make curl ask a read callback for the body, so an empty body points at
    // this empty text.
    static const char kEmpty[] = "";
    ok = set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())) &&
         set(CURLOPT_POSTFIELDS, body->empty() ? kEmpty : reinterpret_cast<const char*>(body->data()));
    // POSTFIELDS already makes the request a POST; another method, such as PUT, only replaces the
    // word on the request line.
    if (ok && method != "POST") ok = set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "GET") {
    ok = set(CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    // Tells curl that no body follows the head; with only the method name replaced it would wait
    // for the announced length.
    ok = set(CURLOPT_NOBODY, 1L);
  } else {
    ok = set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (!ok) return false;

  bool expectSet = false;
  for (auto& [name, value] : request.allHTTPHeaderFields()) {
    // "Name;" is how curl sends a field with an empty value ("Name:" would
    // remove one of its own).
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headerList = curlApi().slist_append(headerList, line.c_str());
    if (detail::equalsIgnoringCase(name, "Expect")) expectSet = true;
  }
  // Bodies go out at once, without waiting for a "100 Continue".
  if (!expectSet) headerList = curlApi().slist_append(headerList, "Expect:");
  // Curl stores the list's address without copying it, so the list is freed only in the
  // destructor.
  return set(CURLOPT_HTTPHEADER, headerList);
}

// Calls deliver() directly and not through queue(), because the driver needs a loaded library and
// this also reports a failed load. Only a weak reference is posted: if the caller lets go of the
// connection first, nothing is reported.
void URLConnection::Impl::failSoon(URLError error) {
  std::weak_ptr<URLConnection> weak = self();
  loop->perform([weak, error = std::move(error)]() mutable {
    auto connection = weak.lock();
    if (!connection) return;
    auto& impl = connection->impl();
    if (impl.cancelled.load() || impl.ended) return;
    impl.events.push_back(Event{Event::Kind::Fail, {}, {}, 0, 0, 0, std::move(error)});
    impl.deliver();
  });
}

// The timer holds a weak reference, so a pending time-out does not keep a released connection
// alive.
void URLConnection::Impl::startIdleTimer(double delay) {
  std::weak_ptr<URLConnection> weak = self();
  idleTimer = pf::core::Timer::create(delay, false, [weak](pf::core::Timer&) {
    if (auto connection = weak.lock()) connection->impl().idleTimerFired();
  });
  loop->addTimer(idleTimer);
}

void URLConnection::Impl::idleTimerFired() {
  if (cancelled.load() || ended || !inTransfer) return;
  const double interval = request.timeoutInterval();
  const double idle = pf::core::monotonicNow() - lastActivity;
  // Activity only records a time and does not re-arm the timer. With an interval of 60 s and the
  // last progress at 45 s, the timer firing at 60 s finds 15 s of idleness and sets a new one for
  // 45 s, due at 105 s. The small allowance keeps rounding from arming one more, almost empty
  // wait.
  if (idle + 1e-9 < interval) {
    startIdleTimer(interval - idle);
    return;
  }
  // Removal drops the driver's reference, so one is held here until delivery is over.
  auto keep = self();
  detail::CurlDriver::current().remove(owner);
  inTransfer = false;
  // Events not yet delivered are dropped, so the time-out is the next thing the delegate hears.
  events.clear();
  events.push_back(Event{Event::Kind::Fail, {}, {}, 0, 0, 0, makeURLError(kURLErrorTimedOut, "the request timed out")});
  deliver();
}

void URLConnection::Impl::touch() { lastActivity = pf::core::monotonicNow(); }

// Ends the work without telling the delegate. It can be called again without effect, since each
// step first checks or resets its own state.
void URLConnection::Impl::cancelOnOwner() {
  events.clear();
  if (idleTimer) {
    idleTimer->invalidate();
    idleTimer.reset();
  }
  if (inTransfer) {
    inTransfer = false;
    auto keep = self();
    detail::CurlDriver::current().remove(owner);
  }
}

void URLConnection::Impl::queue(Event event) {
  events.push_back(std::move(event));
  // The flag puts the connection on the driver's list once, however many events one curl call
  // brings; the driver clears it just before delivery.
  if (!dirty) {
    dirty = true;
    detail::CurlDriver::current().markDirty(self());
  }
}

void URLConnection::Impl::queueResponse() {
  URLResponse response;
  // The string belongs to the handle and is copied into the response, not freed.
  char* effective = nullptr;
  if (curlApi().easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    response.url = effective;
  else
    response.url = request.url();
  response.statusCode = head.status;
  response.headerFields = head.headers;
  response.expectedContentLength = expectedLength = detail::announcedLength(head.headers);
  responseQueued = true;
  queue(Event{Event::Kind::Response, std::move(response), {}, 0, 0, 0, {}});
}

void URLConnection::Impl::headEnded() {
  if (head.status >= 100 && head.status < 200) return;  // an interim reply; the real one follows
  // A redirect status without a Location, or with following switched off, goes on to
  // queueResponse() as the final reply. The 17th redirect still passes this test with redirects at
  // 16, so curl's own limit of 16 reports the failure and no response is queued for it.
  if (request.followsRedirects() && isFollowedRedirect(head.status) && head.sawLocation && redirects <= kMaxRedirects) {
    ++redirects;  // curl follows it, or fails on one too many
    return;
  }
  queueResponse();
}

std::size_t URLConnection::Impl::onHeader(char* data, std::size_t size, std::size_t count, void* userp) {
  auto* impl = static_cast<Impl*>(userp);
  const std::size_t total = size * count;
  // Returning fewer bytes than were handed over makes curl abort the transfer, which is how a
  // cancel from another thread takes hold here and in onWrite().
  if (impl->cancelled.load()) return 0;
  impl->touch();
  switch (impl->head.take(std::string_view(data, total))) {
    case detail::ReplyHead::Line::Status:
      // A new head begins, so its own response has yet to be queued.
      impl->responseQueued = false;
      break;
    case detail::ReplyHead::Line::End:
      impl->headEnded();
      break;
    default:
      break;
  }
  return total;
}

std::size_t URLConnection::Impl::onWrite(char* data, std::size_t size, std::size_t count, void* userp) {
  auto* impl = static_cast<Impl*>(userp);
  const std::size_t total = size * count;
  if (impl->cancelled.load()) return 0;
  impl->touch();
  // Keeps the order for the delegate: a response comes before any data, even if no end of head has
  // queued one.
  if (!impl->responseQueued) impl->queueResponse();
  auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  // The bytes are copied because curl's buffer is only valid during the call.
  impl->queue(Event{Event::Kind::Data, {}, pf::core::Bytes(bytes, bytes + total), 0, 0, 0, {}});
  return total;
}

int URLConnection::Impl::onProgress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow) {
  auto* impl = static_cast<Impl*>(userp);
  // A nonzero result aborts the transfer. Curl calls this regularly even when no bytes move, so a
  // cancelled exchange does not depend on the server sending something.
  if (impl->cancelled.load()) return 1;
  const auto& body = impl->request.httpBody();
  if (!body) return 0;
  if (ulNow < impl->uploaded) impl->uploaded = 0;  // a redirect sends the body again
  if (ulNow > impl->uploaded) {
    impl->touch();
    // Curl reports running totals and the delegate gets steps: after 4096, a total of 10000 queues
    // 5904 written. If a resend then reports 2000, the count restarts and 2000 is queued.
    const std::int64_t written = ulNow - impl->uploaded;
    impl->uploaded = ulNow;
    impl->queue(Event{Event::Kind::Sent, {}, {}, written, ulNow, static_cast<std::int64_t>(body->size()), {}});
  }
  return 0;
}

int URLConnection::Impl::onBeforeRequest(void* userp, char*, char*, int, int) {
  auto* impl = static_cast<Impl*>(userp);
  char* scheme = nullptr;
  // A scheme that cannot be read counts as not secure, so after an https hop it is refused as
  // well.
  const bool secure = curlApi().easy_getinfo(impl->easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme &&
                      detail::equalsIgnoringCase(scheme, "https");
  if (secure) {
    impl->sawSecureHop = true;
  } else if (impl->sawSecureHop) {
    // The abort alone would reach completed() as a cancelled load; the flag lets it name the real
    // cause. A chain from http to https and back to http is refused at its last hop.
    impl->refusedDowngrade = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

void URLConnection::Impl::completed(CURLcode rc) {
  // The driver has already taken the handle out, so a later cancel must not try to remove it.
  inTransfer = false;
  if (cancelled.load() || ended) return;
  // Checked before rc, which only says that a callback aborted the transfer.
  if (refusedDowngrade) {
    queue(Event{Event::Kind::Fail, {}, {}, 0, 0, 0,
                makeURLError(kURLErrorAppTransportSecurityRequiresSecureConnection,
                             "a redirect from https to http is not followed")});
    return;
  }
  if (rc == CURLE_OK || (rc == CURLE_PARTIAL_FILE && responseQueued && expectedLength >= 0)) {
    // A delegate that is told of the finish has been given a response before it.
    if (!responseQueued) queueResponse();
    queue(Event{Event::Kind::Finish, {}, {}, 0, 0, 0, {}});
  } else {
    queue(Event{Event::Kind::Fail, {}, {}, 0, 0, 0, detail::urlErrorFromCurl(rc, errorBuffer)});
  }
}

// Runs while the thread's driver is being destroyed, so it must not ask for the current driver;
// the exchange ends without a word to the delegate.
void URLConnection::Impl::detached() {
  inTransfer = false;
  events.clear();
  if (idleTimer) idleTimer->invalidate();
}

void URLConnection::Impl::deliver() {
  if (delivering) return;  // the outer delivery goes on with what was queued
  delivering = true;
  // The delegate may release the last outside reference during a call, so the connection is held
  // until the loop is done.
  auto keep = self();
  while (!events.empty() && !ended) {
    // Looked at before every event, because the delegate or another thread may have cancelled
    // since the one before.
    if (cancelled.load()) {
      events.clear();
      break;
    }
    auto target = delegate.lock();
    if (!target) {  // nobody listens any more
      cancelled.store(true);
      cancelOnOwner();
      break;
    }
    // Moved out before the call: a cancel made by the delegate clears the queue, and the arguments
    // it is still reading must survive that.
    Event event = std::move(events.front());
    events.pop_front();
    switch (event.kind) {
      case Event::Kind::Response:
        target->didReceiveResponse(owner, event.response);
        break;
      case Event::Kind::Data:
        target->didReceiveData(owner, event.data);
        break;
      case Event::Kind::Sent:
        target->didSendBodyData(owner, event.written, event.totalWritten, event.totalExpected);
        break;
      case Event::Kind::Finish:
      case Event::Kind::Fail:
        // Set before the delegate is called, so that neither a nested run of the loop nor an idle
        // timer can report a second end.
        ended = true;
        events.clear();
        if (idleTimer) {
          idleTimer->invalidate();
          idleTimer.reset();
        }
        if (event.kind == Event::Kind::Finish)
          target->didFinishLoading(owner);
        else
          target->didFailWithError(owner, event.error);
        break;
    }
  }
  delivering = false;
}

// ---- URLConnection -----------------------------------------------------------

URLConnection::URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate)
    : impl_(std::make_unique<Impl>(*this, std::move(request), std::move(delegate))) {}

// Defined here because destroying impl_ needs the complete Impl type.
URLConnection::~URLConnection() = default;

std::shared_ptr<URLConnection> URLConnection::create(URLRequest request,
                                                     std::weak_ptr<URLConnectionDelegate> delegate) {
  return std::make_shared<URLConnection>(std::move(request), std::move(delegate));
}

// The delegate is first called on a later turn of the loop, when the caller already has the
// connection in hand.
std::shared_ptr<URLConnection> URLConnection::open(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate) {
  auto connection = create(std::move(request), std::move(delegate));
  connection->start();
  return connection;
}

void URLConnection::start() { impl_->start(); }

void URLConnection::cancel() {
  // Set before the lock is taken, so that start() cannot miss it. With no start yet, the flag
  // alone is enough.
  impl_->cancelled.store(true);
  std::shared_ptr<pf::core::RunLoop> loop;
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    if (!impl_->started) return;
    loop = impl_->loop;
  }
  // On the owning thread the clean-up happens at once and no further event is delivered. From
  // another thread it is posted, and a delegate call already under way runs to its end.
  if (loop->isCurrent()) {
    impl_->cancelOnOwner();
    return;
  }
  std::weak_ptr<URLConnection> weak = std::static_pointer_cast<URLConnection>(shared_from_this());
  loop->perform([weak] {
    if (auto connection = weak.lock()) connection->impl().cancelOnOwner();
  });
}

// Also true once a delivery has found the delegate gone; a time-out or another failure does not
// set it.
bool URLConnection::isCancelled() const { return impl_->cancelled.load(); }

// Redirects do not change it; the URL that answered is in the response.
const URLRequest& URLConnection::originalRequest() const { return impl_->request; }

namespace {

// Gathers the events of one exchange into a Result. It runs on the thread that waits for it, so
// done needs no lock.
class Collector : public URLConnectionDelegate {
 public:
  void didReceiveResponse(URLConnection&, const URLResponse& response) override {
    result.response = response;
    // A response starts the body afresh, so data belongs to the latest one.
    result.data.clear();
  }
  void didReceiveData(URLConnection&, const pf::core::Bytes& chunk) override {
    result.data.insert(result.data.end(), chunk.begin(), chunk.end());
  }
  void didFinishLoading(URLConnection&) override { done = true; }
  void didFailWithError(URLConnection&, const URLError& error) override {
    result.error = error;
    done = true;
  }
  URLConnection::Result result;
  bool done = false;
};

}  // namespace

// Blocks the calling thread by running its own loop, so other sources and timers of that loop also
// fire meanwhile. Both locals are needed: the connection holds its delegate weakly, and a failure
// before the transfer is posted with a weak reference to the connection.
URLConnection::Result URLConnection::sendSynchronousRequest(const URLRequest& request) {
  auto collector = std::make_shared<Collector>();
  auto connection = open(request, collector);
  auto loop = pf::core::RunLoop::current();
  while (!collector->done) loop->runOnce(pf::core::RunLoop::distantFuture());
  return std::move(collector->result);
}

}  // namespace pf::net

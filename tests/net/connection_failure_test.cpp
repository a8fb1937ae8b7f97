// Exchanges that fail, and requests refused before anything is sent: each
// ends in exactly one didFailWithError with the platform's code, on a later
// turn of the run loop.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "NetTestSupport.h"
#include "http_server.h"
#include "pf/core/Clock.h"
#include "pf/core/Reachability.h"
#include "pf/net/URLConnection.h"
#include "pf/net/URLError.h"

using namespace nettest;
using nrtest::HttpHold;
using nrtest::HttpReply;
using nrtest::HttpServer;
using pf::net::URLRequest;

namespace {

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
 public:
  // The address leaves the port at 0, so the system picks a free one and getsockname() reads it
  // back. The socket stays open for the object's lifetime, which keeps the port from being handed
  // to someone else who might listen on it.
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_;
};

// Remembers the network status, which is shared by the whole process, and puts it back when the
// scope ends. This also works when an ASSERT leaves the test early, so later tests do not inherit
// an offline state.
class ReachabilityGuard {
 public:
  ReachabilityGuard() : saved_(pf::core::Reachability::currentStatus()) {}
  ~ReachabilityGuard() { pf::core::Reachability::setStatus(saved_); }

 private:
  pf::core::NetworkStatus saved_;
};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. On a timeout the
// recorder is returned all the same, and the caller's check of the events fails in turn. The local
// pointer holds the connection until the end.
std::shared_ptr<Recorder> runToEnd(const URLRequest& request) {
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(request, rec);
  EXPECT_TRUE(rec->events.empty()) << "nothing is delivered from inside open()";
  EXPECT_TRUE(spinUntil([&] { return rec->ended(); })) << request.url();
  return rec;
}

TEST(URLConnectionFailure, TransportFailuresMapToPlatformCodes) {
  HttpServer server;
  // Meant for the last case; the first two never reach this server, so the one queued reply is
  // still there for it.
  server.enqueue(HttpReply::dropped());
  RefusingPort refusing;
  struct Case {
    const char* name;
    std::string url;
    int code;
    const char* reason;  // what a user is told
  };
  // Three stages of failure: the connection is refused, the name is not found, and an accepted
  // connection is lost. The .invalid top-level domain is reserved and has no real hosts.
  const Case cases[] = {
      {"refused port", "http://127.0.0.1:" + std::to_string(refusing.port()) + "/", pf::net::kURLErrorCannotConnectToHost,
       "服务器拒绝连接"},
      {"unknown host", "http://no-such-host.invalid/", pf::net::kURLErrorCannotFindHost, "找不到服务器"},
      {"dropped connection", server.url("/drop"), pf::net::kURLErrorNetworkConnectionLost, "网络连接中断"},
  };
  for (auto& c : cases) {
    auto rec = runToEnd(URLRequest(c.url));
    EXPECT_EQ(rec->events, (std::vector<std::string>{"fail"})) << c.name;
    ASSERT_TRUE(rec->error) << c.name;
    EXPECT_EQ(rec->error->code, c.code) << c.name << ": " << rec->error->description;
    EXPECT_EQ(rec->error->domain, pf::net::kURLErrorDomain);
    EXPECT_EQ(pf::net::localizedFailureReason(*rec->error), c.reason) << c.name;
  }
}

TEST(URLConnectionFailure, EachCauseHasTheUsersWordsAndACancelNone) {
  using pf::net::URLError;
  struct Case {
    URLError error;
    const char* reason;
  };
  // The fourth field is the HTTP status. The two BadServerResponse entries share one code, so the
  // status alone selects the words, and it appears in them: 404 and 500 read differently.
  const Case cases[] = {
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorTimedOut, "idle"}, "连接超时"},
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorNotConnectedToInternet, "off"}, "网络未连接"},
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorBadServerResponse, "HTTP status 404", 404}, "页面不存在（404）"},
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorBadServerResponse, "HTTP status 500", 500},
       "服务器拒绝了请求（500）"},
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorServerCertificateUntrusted, "tls"}, "服务器证书不可信"},
      // No words: a cancel, an unknown code, another domain.
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorCancelled, "stopped"}, ""},
      {URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorUnknown, "?"}, ""},
      {URLError{"other.domain", pf::net::kURLErrorTimedOut, "?"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::net::localizedFailureReason(c.error), c.reason) << c.error.description;
}

TEST(URLConnectionFailure, BodyCutShortWithoutAnnouncedLengthIsAConnectionLoss) {
  HttpServer server;
  // Close-delimited replies end cleanly; a chunked reply that stops midway does not.
  HttpReply cut = HttpReply::ok("4\r\nabcd\r\n");  // first chunk, then the connection closes
  // Leaves out Content-Length so that the chunked framing alone says where the body ends. A
  // complete reply would finish with a chunk of size 0; this one closes after the four bytes
  // "abcd".
  cut.withContentLength = false;
  cut.header("Transfer-Encoding", "chunked");
  server.enqueue(cut);
  auto rec = runToEnd(URLRequest(server.url("/cut")));
  ASSERT_TRUE(rec->error);
  EXPECT_EQ(rec->error->code, pf::net::kURLErrorNetworkConnectionLost) << rec->error->description;
  // The head had already been delivered when the body broke off, so the recorder holds a response
  // as well as an error.
  EXPECT_EQ(rec->response->expectedContentLength, -1);
}

TEST(URLConnectionFailure, RequestsThatMustNotGoOutAreRefusedBeforeSending) {
  HttpServer server;
  const std::string base = server.url("/");
  // Takes the name first, while setValue() takes the value first. The setter accepts a bad value
  // here; the refusal only comes once the request is opened.
  auto withHeader = [&](std::string name, std::string value) {
    URLRequest r(base);
    r.setValue(value, name);
    return r;
  };
  auto withMethod = [&](std::string method) {
    URLRequest r(base);
    r.setHTTPMethod(method);
    return r;
  };
  struct Case {
    const char* name;
    URLRequest request;
    int code;
  };
  // A missing or foreign scheme gives UnsupportedURL, and anything malformed gives BadURL,
  // including a bad header or method. A line break has to be refused because it ends a header
  // line: "h\r\nX-Evil: 1" would go out as two headers.
  const Case cases[] = {
      {"file scheme", URLRequest("file:///etc/passwd"), pf::net::kURLErrorUnsupportedURL},
      {"ftp scheme", URLRequest("ftp://127.0.0.1:" + std::to_string(server.port()) + "/"), pf::net::kURLErrorUnsupportedURL},
      {"no scheme", URLRequest("127.0.0.1/x"), pf::net::kURLErrorUnsupportedURL},
      {"empty", URLRequest(""), pf::net::kURLErrorBadURL},
      {"space", URLRequest(server.url("/a b")), pf::net::kURLErrorBadURL},
      {"line break in URL", URLRequest(server.url("/a\r\nX-Evil: 1")), pf::net::kURLErrorBadURL},
      {"no host", URLRequest("http://"), pf::net::kURLErrorBadURL},
      {"no host, port only", URLRequest("http://:8080/x"), pf::net::kURLErrorBadURL},
      {"CR LF in value", withHeader("x_online_host", "h\r\nX-Evil: 1"), pf::net::kURLErrorBadURL},
      {"LF in value", withHeader("Host", "h\nX-Evil: 1"), pf::net::kURLErrorBadURL},
      {"CR in name", withHeader("X-A\rB", "v"), pf::net::kURLErrorBadURL},
      {"bad method", withMethod("GET /other HTTP/1.1\r\n"), pf::net::kURLErrorBadURL},
  };
  for (auto& c : cases) {
    auto rec = runToEnd(c.request);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"fail"})) << c.name;
    ASSERT_TRUE(rec->error) << c.name;
    EXPECT_EQ(rec->error->code, c.code) << c.name;
  }
  // Not even a connection was opened. The ftp case names this server's own port, so an attempt
  // would have been counted.
  EXPECT_EQ(server.acceptedCount(), 0u);
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(URLConnectionFailure, RedirectToAnotherSchemeIsNotFollowed) {
  HttpServer server;
  server.enqueue(HttpReply::redirect(302, "file:///etc/passwd"));
  // Points at this server's port, so following it would show up in the counts.
  server.enqueue(HttpReply::redirect(301, "ftp://127.0.0.1:" + std::to_string(server.port()) + "/"));
  for (const char* path : {"/to-file", "/to-ftp"}) {
    auto rec = runToEnd(URLRequest(server.url(path)));
    // The redirect's own head is not delivered before the failure.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"fail"})) << path;
    ASSERT_TRUE(rec->error);
    EXPECT_EQ(rec->error->code, pf::net::kURLErrorUnsupportedURL) << rec->error->description;
  }
  // Just the two original requests arrived.
  EXPECT_EQ(server.requestCount(), 2u);
}

TEST(URLConnectionFailure, NoNetworkFailsAtOnceWithoutSending) {
  HttpServer server;
  // Has to come before setStatus(), since it saves the status that is current when it is built.
  ReachabilityGuard guard;
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  URLRequest request(server.url("/"));
  request.setHTTPMethod("POST");
  request.setHTTPBody(bytesOf("payload"));
  auto rec = runToEnd(request);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail"}));
  EXPECT_EQ(rec->error->code, pf::net::kURLErrorNotConnectedToInternet);
  // The status alone decides: the server is up and could be reached, yet no connection to it is
  // tried.
  EXPECT_EQ(server.acceptedCount(), 0u);

  // The refusal does not stick. Once the status reports a network again, the next request goes
  // through, here over ReachableViaWWAN.
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWWAN);
  server.enqueue(HttpReply::ok("back"));
  auto again = runToEnd(URLRequest(server.url("/")));
  EXPECT_EQ(again->finishes, 1);
}

TEST(URLConnectionFailure, IdleTimeOutOnTheInstalledClock) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  // Installed before the connection is opened, so its timer runs on virtual time and the test does
  // not wait ten real seconds.
  pf::core::ScopedClock scope(clock);
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  // The second argument is the idle limit in seconds.
  URLRequest request(server.url("/stall"), 10);
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(request, rec);
  // The virtual clock stands still during this wait, so the whole limit is still left when the
  // request is held.
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));

  // The connection's timer is on this thread's loop: advancing fires it here.
  clock->advance(9.5);
  EXPECT_TRUE(rec->events.empty());
  // 9.5 and 0.6 make 10.1 seconds, just past the limit of 10. The next check follows without a
  // spin, so the failure must be delivered from inside advance().
  clock->advance(0.6);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail"}));
  ASSERT_TRUE(rec->error);
  EXPECT_EQ(rec->error->code, pf::net::kURLErrorTimedOut);
  // The exchange is torn down, not just silenced.
  EXPECT_TRUE(spinUntil([&] { return server.closedCount() == 1; }));
}

TEST(URLConnectionFailure, ProgressKeepsTheIdleTimeOutAway) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scope(clock);
  HttpServer server;
  // Twelve bytes in pieces of four make three pieces, at 0, 6 and 12 virtual seconds.
  server.enqueue(HttpReply::slowChunks("aaaabbbbcccc", 4, 6));  // a piece every 6 virtual seconds
  URLRequest request(server.url("/slow"), 10);
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(request, rec);
  // The clock may move only after the piece has been delivered, because delivery is what starts
  // the idle time anew. Advancing earlier could add two gaps of 6 into 12 seconds and trip the
  // limit of 10.
  ASSERT_TRUE(spinUntil([&] { return rec->body.size() == 4; }));
  clock->advance(6);
  ASSERT_TRUE(spinUntil([&] { return rec->body.size() == 8; }));
  clock->advance(6);  // 12 s in all, never 10 without progress
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->finishes, 1);
  EXPECT_EQ(rec->body, "aaaabbbbcccc");
}

}  // namespace

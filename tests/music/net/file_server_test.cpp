/*
 * Tests the loopback file server together with the request class that loads from it. The server
 * cuts a song by the Range header and can be told to fail in set ways; each fault is queued before
 * the request it is meant for. A recorder notes the bytes, the errors and the last event of a
 * request, and a range response takes the start offset in and gives the announced range back. The
 * last tests check which addresses the client refuses to load.
 */
#include <gtest/gtest.h>

#include "music/Mini_TTURLRangeDataResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music_service.h"
#include "request_recorder.h"
#include "run_loop_wait.h"
#include "tls_front.h"

using musictest::RequestRecorder;
using nrtest::MusicFileServer;

namespace {

TEST(MusicFileServer, RangeValues) {
  struct Case {
    const char* value;
    std::uint64_t size;
    // First and last byte, both included. For size 10, "2-50" is cut to end at 9, while a start of
    // 10 lies past the last byte and gives nothing. The form that counts from the end, "-3", is
    // not supported. The space after the equals sign must be accepted because the client sends it.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> span;
  } cases[] = {
      {"bytes=0-", 10, std::make_pair(0ull, 9ull)},
      {"bytes= 4-", 10, std::make_pair(4ull, 9ull)},
      {"bytes=2-5", 10, std::make_pair(2ull, 5ull)},
      {"bytes=2-50", 10, std::make_pair(2ull, 9ull)},
      {"bytes=10-", 10, std::nullopt},
      {"bytes=5-2", 10, std::nullopt},
      {"bytes=-3", 10, std::nullopt},
      {"items=0-1", 10, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MusicFileServer::parseRange(c.value, c.size), c.span) << c.value;
}

class FileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue = std::make_shared<Mini_TTURLRequestQueue>();
    Mini_TTURLRequestQueue::setMainQueue(queue);
    // A repeating alphabet of 1000 bytes, so a range that begins one byte off differs at its first
    // character.
    for (int i = 0; i < 1000; ++i) song += static_cast<char>('a' + i % 26);
    server.setFile("/song.mp3", song);
  }
  void TearDown() override {
    queue->cancelAllRequests();
    Mini_TTURLRequestQueue::setMainQueue(nullptr);
  }
  // Loads the song from the given offset and waits for the end, good or bad. The optional out
  // parameter hands back the range response, whose fields hold what the server announced.
  std::shared_ptr<RequestRecorder> fetch(std::int64_t from, std::shared_ptr<Mini_TTURLRangeDataResponse>* out = nullptr) {
    auto rec = std::make_shared<RequestRecorder>();
    auto r = Mini_TTURLRequest::requestWithURL(server.url("/song.mp3"), rec);
    auto range = std::make_shared<Mini_TTURLRangeDataResponse>();
    range->nRequestRangeStart = from;
    // The response object must be set before send(), because it carries the offset that goes into
    // the Range header.
    r->response = range;
    r->send();
    EXPECT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
    if (out) *out = range;
    return rec;
  }

  std::string song;
  MusicFileServer server;
  std::shared_ptr<Mini_TTURLRequestQueue> queue;
};

TEST_F(FileServerTest, ServesRangesAndScriptedFaults) {
  std::shared_ptr<Mini_TTURLRangeDataResponse> range;
  auto whole = fetch(0, &range);
  EXPECT_EQ(whole->last(), "finish");
  EXPECT_EQ(whole->received, song);
  EXPECT_EQ(range->nRangeStart, 0);
  EXPECT_EQ(range->nRangeTotalSize, 1000);

  auto tail = fetch(600, &range);
  EXPECT_EQ(tail->received, song.substr(600));
  EXPECT_EQ(range->nRangeStart, 600);
  // The length is that of the part sent, 1000 - 600 = 400, not of the whole song.
  EXPECT_EQ(range->nContentLen, 400);

  // Cut short after 100 bytes, then resumed from where it stopped: no gap.
  server.enqueueFault({MusicFileServer::Fault::Kind::CutAfter, 100});
  auto cut = fetch(0);
  EXPECT_EQ(cut->last(), "fail");
  EXPECT_EQ(cut->received, song.substr(0, 100));
  // The number of bytes received is also the next offset: 100 bytes cover 0 to 99, so the second
  // request starts at 100 and brings the other 900.
  auto resumed = fetch(static_cast<std::int64_t>(cut->received.size()));
  EXPECT_EQ(cut->received + resumed->received, song);

  // The client may retry a request once when a reused connection closes
  // without answering, so the drop is scripted twice.
  server.enqueueFault({MusicFileServer::Fault::Kind::Drop});
  server.enqueueFault({MusicFileServer::Fault::Kind::Drop});
  EXPECT_EQ(fetch(0)->last(), "fail");
  // If the client did not retry, the second drop is still queued and would hit the next request.
  server.clearFaults();

  server.enqueueFault({MusicFileServer::Fault::Kind::NoContentLength});
  std::shared_ptr<Mini_TTURLRangeDataResponse> open;
  auto unannounced = fetch(10, &open);
  EXPECT_EQ(unannounced->last(), "finish");
  EXPECT_EQ(unannounced->received, song.substr(10));
  // Without a Content-Length the field stays 0, although 990 bytes arrive. It can't be used to
  // tell whether there is a body.
  EXPECT_EQ(open->nContentLen, 0);

  EXPECT_EQ(server.requests().back().header("Range"), "bytes= 10-");

  // Held: nothing comes until released, then the range as usual.
  server.enqueueFault({MusicFileServer::Fault::Kind::Held});
  // Earlier requests are counted too, so the wait below needs the number from before this one.
  const std::size_t asked = server.requestCount();
  auto rec = std::make_shared<RequestRecorder>();
  auto r = Mini_TTURLRequest::requestWithURL(server.url("/song.mp3"), rec);
  auto heldRange = std::make_shared<Mini_TTURLRangeDataResponse>();
  heldRange->nRequestRangeStart = 300;
  r->response = heldRange;
  r->send();
  ASSERT_TRUE(nrtest::spinUntil([&] { return server.requestCount() > asked; }));
  // Gives data that came too early time to show up before the checks that there is none.
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_FALSE(rec->ended());
  EXPECT_TRUE(rec->received.empty());
  server.release();
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->last(), "finish");
  EXPECT_EQ(rec->received, song.substr(300));
}

TEST_F(FileServerTest, OnlyHttpAndHttpsAreLoaded) {
  // Sends the client on to a file or ftp address. The rule must hold for the target of a redirect
  // as well as for the address first asked for.
  nrtest::HttpServer redirector;
  redirector.setHandler([](const nrtest::HttpRequestRecord& r) {
    return nrtest::HttpReply::redirect(302, r.path() == "/to-file" ? "file:///etc/passwd" : "ftp://127.0.0.1/x");
  });
  for (std::string url : {std::string("ftp://127.0.0.1/song.mp3"), std::string("file:///etc/passwd"),
                          redirector.url("/to-file"), redirector.url("/to-ftp")}) {
    auto rec = std::make_shared<RequestRecorder>();
    auto r = Mini_TTURLRequest::requestWithURL(url, rec);
    r->send();
    ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); })) << url;
    EXPECT_EQ(rec->last(), "fail") << url;
    // A failure alone is not enough: no byte of the target may have reached the delegate.
    EXPECT_TRUE(rec->received.empty()) << url;
  }
}

TEST_F(FileServerTest, UnverifiableHttpsIsRefused) {
  // Puts TLS in front of the plain file server, with a certificate the client can't verify.
  nrtest::TlsFront tls(server.port());
  EXPECT_NE(tls.certificatePEM().find("BEGIN CERTIFICATE"), std::string::npos);
  auto rec = std::make_shared<RequestRecorder>();
  auto r = Mini_TTURLRequest::requestWithURL(tls.url("/song.mp3"), rec);
  r->send();
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->last(), "fail");
  EXPECT_EQ(rec->errorCodes, std::vector<int>{pf::net::kURLErrorServerCertificateUntrusted});
  EXPECT_TRUE(rec->received.empty());
  // The client breaks off during the handshake, so no request is passed on to the file server and
  // no handshake is completed.
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(tls.handshakes(), 0u);
}

}  // namespace

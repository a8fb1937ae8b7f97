// The direct-address downloaders against a loopback HTTP server: what they
// send, how they judge the body, progress, cancel and the idle time-out.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "pf/core/Clock.h"
#include "storage/NRImageDownloader.h"
#include "storage/NRRichMediaDownloader.h"

using image_test::ImageFixture;
using image_test::pumpMainUntil;
using nrtest::HttpHold;
using nrtest::HttpReply;

namespace {

// Set as both the delegate and the progress delegate, so one object sees the endings and the
// chunks of a single download. The optional fields stay empty until they are reported, which keeps
// "nothing was said" apart from a code or a false value.
struct ImageRecorder : NRImageManagerDelegate {
  std::optional<int> failure;
  std::shared_ptr<pf::gfx::Image> image;
  pf::core::Bytes data;
  std::optional<bool> noCache;
  std::vector<std::int64_t> totals;
  std::vector<std::uint32_t> chunks;
  // Failures and finishes add to the same count. One therefore means exactly one ending of either
  // kind, and a download that first fails and then finishes shows up as two.
  int calls = 0;

  void downloadImageFailed(int code) override {
    failure = code;
    ++calls;
  }
  void downloadImageFinsih(const std::shared_ptr<pf::gfx::Image>& i, const pf::core::Bytes& d, bool nc) override {
    image = i;
    data = d;
    noCache = nc;
    ++calls;
  }
  // Both lists grow together, one entry in each per report, so totals[i] belongs to chunks[i].
  void downloadPrograssTotalBytes(std::int64_t total, std::uint32_t chunk) override {
    totals.push_back(total);
    chunks.push_back(chunk);
  }
  bool ended() const { return calls > 0; }
};

struct MediaRecorder : NRRichMediaManagerDelegate {
  std::optional<int> failure;
  std::optional<pf::core::Bytes> data;
  std::vector<std::uint64_t> received;
  int calls = 0;

  void downloadFailed(int code) override {
    failure = code;
    ++calls;
  }
  void downloadFinish(const pf::core::Bytes& d) override {
    data = d;
    ++calls;
  }
  // The second value is the total received so far, not the length of a chunk as in the picture
  // recorder. The first value is not kept.
  void downloadProgress(std::int64_t, std::uint64_t r) override { received.push_back(r); }
  bool ended() const { return calls > 0; }
};

class DownloaderTest : public ImageFixture {
 protected:
  // Runs one picture download to its end by pumping the main queue, and keeps the downloader alive
  // in a local until then. The waits use EXPECT because the function returns a value: after a
  // missed ending the caller gets a recorder with calls still at 0, and its own checks go on from
  // there.
  std::shared_ptr<ImageRecorder> fetchImage(const std::string& url, bool usingIP, std::int32_t requestType = 4,
                                            std::int64_t maxBody = NRDirectDownloader::kDefaultMaxBodyLength) {
    auto rec = std::make_shared<ImageRecorder>();
    auto d = std::make_shared<NRImageDownloader>();
    d->setImageUrl(url);
    d->setRequestType(requestType);
    d->setMaxBodyLength(maxBody);
    d->setDelegate(rec);
    d->setProgressDelegate(rec);
    d->startDownloadUsingIP(usingIP);
    EXPECT_TRUE(pumpMainUntil([&] { return rec->ended(); })) << url;
    // Pumps a little longer after the first ending, so that a second one would be counted before
    // the check below.
    pumpMainFor();
    EXPECT_EQ(rec->calls, 1) << "exactly one ending";
    return rec;
  }

  // The media counterpart of fetchImage. It takes no body limit, so media downloads here always
  // run with the downloader's own.
  std::shared_ptr<MediaRecorder> fetchMedia(const std::string& url, bool usingIp, std::int32_t requestType = 7) {
    auto rec = std::make_shared<MediaRecorder>();
    auto d = std::make_shared<NRRichMediaDownloader>();
    d->setResourceUrl(url);
    d->setRequestType(requestType);
    d->setDelegate(rec);
    d->startDownloadingUsingIp(usingIp);
    EXPECT_TRUE(pumpMainUntil([&] { return rec->ended(); })) << url;
    pumpMainFor();
    EXPECT_EQ(rec->calls, 1) << "exactly one ending";
    return rec;
  }

  // Hides the support function of the same name and fixes its length, which keeps the settling
  // time of both fetch helpers equal.
  static void pumpMainFor() { image_test::pumpMainFor(std::chrono::milliseconds(30)); }
};

TEST_F(DownloaderTest, ServerListRouteSendsTheUrlsHostInBothHeaderFields) {
  const std::string png = image_test::pngBytes(3, 2);
  server_.enqueue(HttpReply::ok(png));
  // A name under .invalid cannot be resolved, so this request can reach the loopback server only
  // if the connection goes to an address other than the URL's host, while the header fields still
  // carry that host.
  auto rec = fetchImage("http://pic.example.invalid/p/abc/150", true, 4);
  ASSERT_TRUE(rec->image);
  EXPECT_EQ(rec->image->pixelWidth(), 3);
  EXPECT_EQ(rec->data, image_test::bytesOf(png));
  EXPECT_EQ(rec->noCache, false);

  ASSERT_EQ(server_.requestCount(), 1u);
  const auto sent = server_.requests()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/p/abc/150");
  EXPECT_EQ(sent.header("Host"), "pic.example.invalid");
  EXPECT_EQ(sent.header("x_online_host"), "pic.example.invalid");
}

TEST_F(DownloaderTest, DirectRouteAddsNoHeaderAndAnEmptyListStillNamesTheHost) {
  server_.enqueue(HttpReply::ok(image_test::pngBytes(1, 1)));
  fetchImage(server_.url("/direct.png"), false);
  // Request type 7 has no address here: the URL is fetched as it is, with
  // the two header fields naming its host all the same.
  server_.enqueue(HttpReply::ok("clip"));
  auto media = fetchMedia(server_.url("/clip.amr"), true, 7);
  ASSERT_TRUE(media->data);
  EXPECT_EQ(*media->data, image_test::bytesOf("clip"));

  const auto sent = server_.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].header("x_online_host"));
  // The server listens on a port of its own, so the Host field of a request sent straight to it
  // holds the port as well. The server-list request above had none in its URL and therefore none
  // in its fields.
  const std::string hostPort = "127.0.0.1:" + std::to_string(server_.port());
  EXPECT_EQ(sent[0].header("Host"), hostPort);
  EXPECT_EQ(sent[1].target, "/clip.amr");
  EXPECT_EQ(sent[1].header("Host"), hostPort);
  EXPECT_EQ(sent[1].header("x_online_host"), hostPort);
}

// How each body ends, for pictures and for media.
TEST_F(DownloaderTest, BodiesAreJudgedByLengthDecodingAndStatus) {
  const std::string png = image_test::pngBytes(4, 4);
  // The same reply is judged twice, once as a picture and once as media. An empty failure means
  // delivery. A case that names its own maxBody is run for pictures only.
  struct Case {
    const char* name;
    HttpReply reply;
    std::optional<int> imageFailure;  // nothing: a picture is delivered
    std::optional<int> mediaFailure;  // nothing: the bytes are delivered
    std::int64_t maxBody = NRDirectDownloader::kDefaultMaxBodyLength;
  };
  // With no length announced there is nothing to compare the received bytes with, so the body is
  // accepted as it comes, and a limit can act only on the bytes that have arrived.
  HttpReply noLength = HttpReply::ok(png);
  noLength.withContentLength = false;
  // The order of the checks shows in the codes. The 1000 bytes of 'x' are no picture either, yet
  // they end with the length code, so the length is judged before the decoding. The error page
  // carries a valid picture, so only its status can fail it. Media are not decoded, so the HTML
  // text is delivered to them, while an empty body is a length failure for media and a connection
  // failure for pictures.
  std::vector<Case> cases = {
      {"announced length kept", HttpReply::ok(png), std::nullopt, std::nullopt},
      {"no announced length", noLength, std::nullopt, std::nullopt},
      {"1000 bytes announced as 2000", HttpReply::shortBody(std::string(1000, 'x'), 2000), kNRDownloadFailedLength,
       kNRDownloadFailedLength},
      {"empty body", HttpReply::ok(""), kNRDownloadFailedConnection, kNRDownloadFailedLength},
      {"not a picture", HttpReply::ok("<html>hello</html>"), kNRDownloadFailedConnection, std::nullopt},
      {"error page", HttpReply::withStatus(404, png), kNRDownloadFailedConnection, kNRDownloadFailedConnection},
      {"dropped connection", HttpReply::dropped(), kNRDownloadFailedConnection, kNRDownloadFailedConnection},
      {"announced above the limit", HttpReply::ok(png), kNRDownloadFailedLength, std::nullopt,
       static_cast<std::int64_t>(png.size()) - 1},
      {"unannounced body above the limit", noLength, kNRDownloadFailedLength, std::nullopt,
       static_cast<std::int64_t>(png.size()) - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.enqueue(c.reply);
    auto image = fetchImage(server_.url("/i"), false, 4, c.maxBody);
    EXPECT_EQ(image->failure, c.imageFailure);
    EXPECT_EQ(image->image != nullptr, !c.imageFailure.has_value());
    // Leaves before the second reply is queued. Queued first, that reply would stay unused and be
    // handed to the next case's request.
    if (c.maxBody != NRDirectDownloader::kDefaultMaxBodyLength) continue;
    server_.enqueue(c.reply);
    auto media = fetchMedia(server_.url("/m"), false);
    EXPECT_EQ(media->failure, c.mediaFailure);
    EXPECT_EQ(media->data.has_value(), !c.mediaFailure.has_value());
  }
}

TEST_F(DownloaderTest, OnlyAPlainNoCacheValueMarksTheAnswerNoCache) {
  const std::string png = image_test::pngBytes(1, 1);
  // The whole value is compared, without regard to case: "NO-CACHE" counts, but "no-cache,
  // no-store" does not, although it contains the word.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"max-age=60", false}, {"NO-CACHE", true}, {"no-cache", true}, {"no-cache, no-store", false}};
  for (const auto& [value, expected] : cases) {
    HttpReply reply = HttpReply::ok(png);
    if (value) reply.header("Cache-Control", *value);
    server_.enqueue(reply);
    auto rec = fetchImage(server_.url("/c"), false);
    EXPECT_EQ(rec->noCache, expected) << value.value_or("(none)");
  }
}

TEST_F(DownloaderTest, PictureProgressGivesChunksAndMediaProgressGivesTheRunningTotal) {
  const std::string body(800, 'm');
  // Two pieces of 400 bytes with a pause between them, so that they cannot arrive as one. The
  // running totals must grow strictly and end at 800.
  server_.enqueue(HttpReply::slowChunks(body, 400, 0.1));
  auto media = fetchMedia(server_.url("/slow"), false);
  ASSERT_GE(media->received.size(), 2u);
  for (std::size_t i = 1; i < media->received.size(); ++i) EXPECT_GT(media->received[i], media->received[i - 1]);
  EXPECT_EQ(media->received.back(), 800u);

  const std::string png = image_test::pngBytes(40, 40) + std::string();
  // Half the length plus one always gives two pieces: 101 bytes would go out as 51 and 50. Half
  // alone would leave a third piece of one byte whenever the length is odd.
  server_.enqueue(HttpReply::slowChunks(png, png.size() / 2 + 1, 0.1));
  auto image = fetchImage(server_.url("/slow.png"), false);
  ASSERT_TRUE(image->image);
  ASSERT_GE(image->chunks.size(), 2u);
  std::uint64_t sum = 0;
  for (auto c : image->chunks) sum += c;
  EXPECT_EQ(sum, png.size()) << "each report is one chunk's length";
  for (auto t : image->totals) EXPECT_EQ(t, static_cast<std::int64_t>(png.size()));
}

TEST_F(DownloaderTest, CancelBetweenHeadAndBodyReportsNothing) {
  HttpReply reply = HttpReply::ok(image_test::pngBytes(2, 2));
  // The head goes out at once and the body is kept back, so the cancel below falls between the
  // two.
  reply.holdAfterHead = HttpHold::untilReleased();
  server_.enqueue(reply);
  auto rec = std::make_shared<ImageRecorder>();
  auto d = std::make_shared<NRImageDownloader>();
  d->setImageUrl(server_.url("/held"));
  d->setDelegate(rec);
  d->setProgressDelegate(rec);
  d->startDownloadUsingIP(false);
  ASSERT_TRUE(pumpMainUntil([&] { return server_.heldCount() == 1; }));
  // A held reply only says that the server has stopped before the body. This time lets the client
  // take in the head, so that the cancel meets a download already under way.
  image_test::pumpMainFor(std::chrono::milliseconds(50));
  d->cancelDownload();
  EXPECT_TRUE(d->isCancelled());
  // Cancelling also lets go of the delegate, so nothing that arrives later has anyone to be
  // reported to.
  EXPECT_FALSE(d->delegate());
  server_.release();
  // Waits until the server has seen the connection end, then pumps once more. Checked any earlier,
  // the zero calls below would prove nothing about a late body.
  ASSERT_TRUE(pumpMainUntil([&] { return server_.closedCount() >= 1; }));
  image_test::pumpMainFor(std::chrono::milliseconds(50));
  EXPECT_EQ(rec->calls, 0);
  EXPECT_TRUE(rec->chunks.empty());
}

TEST_F(DownloaderTest, StalledBodyTimesOutAfterFifteenSecondsOnTheClock) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  // Must be installed before the download starts, so that its time-out is measured on the virtual
  // clock. No real time has to pass for the fifteen seconds.
  pf::core::ScopedClock installed(clock);
  HttpReply reply = HttpReply::ok(image_test::pngBytes(2, 2));
  reply.holdAfterHead = HttpHold::untilReleased();
  server_.enqueue(reply);
  auto rec = std::make_shared<ImageRecorder>();
  auto d = std::make_shared<NRImageDownloader>();
  d->setImageUrl(server_.url("/stalled"));
  d->setDelegate(rec);
  d->startDownloadUsingIP(false);
  ASSERT_TRUE(pumpMainUntil([&] { return server_.heldCount() == 1; }));
  image_test::pumpMainFor(std::chrono::milliseconds(50));

  // 14 seconds are inside the limit of 15, and the further 1.5 make 15.5, which is past it. The
  // real-time pump in between gives a time-out that came too early the chance to show itself.
  clock->advance(14.0);
  image_test::pumpMainFor(std::chrono::milliseconds(50));
  EXPECT_EQ(rec->calls, 0) << "still within the time-out";
  clock->advance(1.5);
  ASSERT_TRUE(pumpMainUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->failure, kNRDownloadFailedConnection);
  server_.release();
}

// Servers that refuse, fail or send the download round in circles: each
// download ends in exactly one failure; an ordinary redirect still arrives.
TEST_F(DownloaderTest, HostileServersEndInOneFailure) {
  // The address of a server that is destroyed at the end of the block. Nothing listens on its port
  // afterwards, so the connection is refused.
  std::string refusing;
  {
    nrtest::HttpServer gone;
    refusing = gone.url("/refused.png");
  }
  auto imageFailure = [&](const std::string& url) { return fetchImage(url, false)->failure; };
  EXPECT_EQ(imageFailure(refusing), kNRDownloadFailedConnection) << "connection refused";

  const std::string png = image_test::pngBytes(3, 3);
  // The body is a valid picture each time, so the failure can come only from the status.
  for (int status : {500, 502, 503}) {
    server_.enqueue(HttpReply::withStatus(status, png));
    EXPECT_EQ(imageFailure(server_.url("/5xx.png")), kNRDownloadFailedConnection) << status;
  }

  // Every request is sent back to its own target, so the download can end only by giving up on the
  // redirects.
  server_.setHandler([](const nrtest::HttpRequestRecord& r) { return HttpReply::redirect(302, r.target); });
  EXPECT_EQ(imageFailure(server_.url("/loop.png")), kNRDownloadFailedConnection) << "redirect loop";
  // Takes the looping handler away, so that the replies queued below are the ones served.
  server_.setHandler({});
  server_.enqueue(HttpReply::redirect(301, "file:///etc/hostname"));
  EXPECT_EQ(imageFailure(server_.url("/to-file.png")), kNRDownloadFailedConnection) << "redirect to a file";

  // The first request takes the redirect and the following one the picture, so the order of these
  // two replies matters.
  server_.enqueue(HttpReply::redirect(302, "/moved.png"));
  server_.enqueue(HttpReply::ok(png));
  auto moved = fetchImage(server_.url("/first.png"), false);
  EXPECT_TRUE(moved->image) << "http to http is followed";
  EXPECT_EQ(server_.requests().back().target, "/moved.png");
}

TEST_F(DownloaderTest, AStallBeforeTheHeadTimesOutAndADripUnderTheIdleTimeOutArrives) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock installed(clock);

  server_.enqueue(HttpReply::stalled());
  auto stalled = std::make_shared<ImageRecorder>();
  auto first = std::make_shared<NRImageDownloader>();
  first->setImageUrl(server_.url("/stall.png"));
  first->setDelegate(stalled);
  first->startDownloadUsingIP(false);
  ASSERT_TRUE(pumpMainUntil([&] { return server_.heldCount() == 1; }));
  // Half a second short of the limit at first. The further second below goes past it by half a
  // second, counted with no byte of the answer received.
  clock->advance(NRDirectDownloader::kTimeoutInterval - 0.5);
  image_test::pumpMainFor(std::chrono::milliseconds(30));
  EXPECT_EQ(stalled->calls, 0);
  clock->advance(1.0);
  ASSERT_TRUE(pumpMainUntil([&] { return stalled->ended(); }));
  EXPECT_EQ(stalled->failure, kNRDownloadFailedConnection);
  server_.release();

  // A piece every 10 seconds keeps a 15-second idle limit away.
  const std::string png = image_test::pngBytes(6, 6);
  // A third of the length plus one gives three pieces: 100 bytes would go out as 34, 34 and 32.
  const std::size_t piece = png.size() / 3 + 1;
  server_.enqueue(HttpReply::slowChunks(png, piece, 10.0));
  auto slow = std::make_shared<ImageRecorder>();
  auto second = std::make_shared<NRImageDownloader>();
  second->setImageUrl(server_.url("/drip.png"));
  second->setDelegate(slow);
  second->setProgressDelegate(slow);
  second->startDownloadUsingIP(false);
  auto received = [&] {
    std::size_t sum = 0;
    for (auto c : slow->chunks) sum += c;
    return sum;
  };
  // The clock moves only after the piece before has been received. The two pauses add up to 20
  // seconds, more than the limit, but each gap stays at 10. Advancing without that wait could let
  // two pauses fall into one gap and end the download. With 100 bytes the loop runs for 34 and 68
  // and stops at 102, so no pause follows the last piece.
  for (std::size_t pieces = 1; pieces * piece < png.size(); ++pieces) {
    ASSERT_TRUE(pumpMainUntil([&] { return received() >= pieces * piece; }));
    clock->advance(10.0);
  }
  ASSERT_TRUE(pumpMainUntil([&] { return slow->ended(); }));
  EXPECT_FALSE(slow->failure);
  ASSERT_TRUE(slow->image);
  EXPECT_EQ(slow->data.size(), png.size());
}

}  // namespace

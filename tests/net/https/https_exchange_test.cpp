// The client's own exchanges over https: a loopback command server behind a
// TLS front whose certificate a throwaway authority of the test signed, the
// client trusting that authority through pf::net's trust setting. A command
// packet made by the protocol coder and its answer, a picture fetched by the
// picture downloader, and a picture upload packet go over it byte for byte.
// Without the setting the same picture is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "../../protocol/TestConfig.h"
#include "command_server.h"
#include "foundation/NRConfig.h"
#include "pf/core/Reachability.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/net/TrustSettings.h"
#include "pf/net/URLConnection.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRProtocolManager.h"
#include "protocol/ProtocolRecords.h"
#include "protocol/ProtocolRegistration.h"
#include "run_loop_wait.h"
#include "storage/NRImageDownloader.h"
#include "tls_front.h"

namespace {

namespace fs = std::filesystem;
using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::net::TrustSettings;

// A picture of noise: its PNG is large (many TLS records) and any changed
// byte would show.
pf::core::Bytes noisePng(int width, int height) {
  // The fixed seed gives the same picture on each run.
  std::mt19937 random(7);
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * height);
  // The top byte stays at 0xff and the lower 24 bits are random, which leaves PNG compression
  // almost nothing to save.
  for (auto& p : pixels) p = 0xff000000u | (random() & 0xffffffu);
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  // If creating or encoding the picture fails, the result is empty, and the size check in SetUp()
  // stops the test.
  return image ? pf::gfx::encodePNG(*image).value_or(pf::core::Bytes{}) : pf::core::Bytes{};
}

struct PictureRecorder : NRImageManagerDelegate {
  std::optional<int> failure;
  std::shared_ptr<pf::gfx::Image> image;
  pf::core::Bytes data;
  void downloadImageFailed(int code) override { failure = code; }
  void downloadImageFinsih(const std::shared_ptr<pf::gfx::Image>& i, const pf::core::Bytes& d, bool) override {
    image = i;
    data = d;
  }
  // Tests whether a failure code is present, not its value, so a code of 0 would count as an end
  // too.
  bool ended() const { return failure || image; }
};

class HttpsExchangeTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before the first test codes or decodes a packet.
  static void SetUpTestSuite() { ASSERT_EQ(registerProtocolRecords(), 0); }

  void SetUp() override {
    made_ = protocol_test::makeTestConfig("https-exchange");
    // Config, trust file and network status are shared by the whole process. Each old value is
    // kept here before it is replaced, and TearDown() puts it back.
    previousConfig_ = NRConfig::setSharedInstance(made_.config);
    previousTrust_ = TrustSettings::trustedCertificatesFile();
    previousNetwork_ = pf::core::Reachability::currentStatus();
    // With a status of NotReachable the exchanges would fail at once without sending.
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    authorityFile_ = (made_.dir / "authority.pem").string();
    // The file must exist before the trust setting names it.
    ASSERT_TRUE(authority_.writeCertificateFile(authorityFile_));
    TrustSettings::setTrustedCertificatesFile(authorityFile_);
    picture_ = noisePng(160, 120);
    // 160 by 120 pixels hold 57,600 random bytes, so a proper PNG is well above this limit, and an
    // empty result from noisePng() is caught here.
    ASSERT_GT(picture_.size(), 40000u);
    // Pictures are plain GETs; everything else is a command packet.
    server_.setOtherRequests([this](const nrtest::HttpRequestRecord& r) -> std::optional<nrtest::HttpReply> {
      // An empty optional hands the request on to the command handling.
      if (r.method != "GET") return std::nullopt;
      if (r.path() != "/pictures/noise.png") return nrtest::HttpReply::withStatus(404);
      return nrtest::HttpReply::ok(std::string(picture_.begin(), picture_.end())).header("Content-Type", "image/png");
    });
  }

  void TearDown() override {
    TrustSettings::setTrustedCertificatesFile(previousTrust_);
    pf::core::Reachability::setStatus(previousNetwork_);
    NRConfig::setSharedInstance(previousConfig_);
  }

  // Posts the request's packet the way the command transport does and
  // decodes the answer; null when the exchange failed.
  std::shared_ptr<NRBaseResponse> exchange(const std::shared_ptr<NRBaseRequest>& request) {
    auto body = NRProtocolManager::sharedInstance()->codingDataFromRequest(request);
    EXPECT_TRUE(body);
    if (!body) return nullptr;
    // The address is that of the TLS front, while the two host headers below name the API host, as
    // the server is meant to see it.
    pf::net::URLRequest http(front_.url("/brisel_microblog/api"), 20);
    http.setHTTPMethod("POST");
    http.setValue("api.microblog.example", "Host");
    http.setValue("api.microblog.example", "x_online_host");
    // A redirect would come back as the reply itself, and the status check below would turn it
    // into null.
    http.setFollowsRedirects(false);
    http.setHTTPBody(std::move(*body));
    auto result = pf::net::URLConnection::sendSynchronousRequest(http);
    EXPECT_FALSE(result.error) << (result.error ? result.error->description : "");
    if (result.error || !result.response || result.response->statusCode != 200) return nullptr;
    // The request is passed along with the bytes, since the answer is decoded as the reply to that
    // request.
    return NRProtocolManager::sharedInstance()->responseFromRequest(request, result.data);
  }

  std::shared_ptr<PictureRecorder> fetchPicture(const std::string& url) {
    auto recorder = std::make_shared<PictureRecorder>();
    auto downloader = std::make_shared<NRImageDownloader>();
    downloader->setImageUrl(url);
    downloader->setDelegate(recorder);
    downloader->startDownloadUsingIP(false);
    // Turns the main run loop, so this has to be called on the main thread. After a timeout the
    // recorder is returned with neither an image nor a failure.
    EXPECT_TRUE(nrtest::runLoopUntil(pf::core::RunLoop::main(), [&] { return recorder->ended(); }));
    return recorder;
  }

  protocol_test::TestConfig made_;
  std::shared_ptr<NRConfig> previousConfig_;
  std::optional<std::string> previousTrust_;
  pf::core::NetworkStatus previousNetwork_ = pf::core::NetworkStatus::ReachableViaWiFi;
  std::string authorityFile_;
  pf::core::Bytes picture_;
  nrtest::TestCertificateAuthority authority_;
  nrtest::CommandServer server_;
  // Must stay below server_ and authority_: members are built in the order they are declared, and
  // this one takes the port and the authority from them. It is also destroyed before them.
  nrtest::TlsFront front_{server_.port(), authority_};
};

TEST_F(HttpsExchangeTest, ACommandAndItsAnswer) {
  server_.setCommandHandler("uploadUserLog", [](const nrtest::CommandRecord&) {
    AnswerPacket answer;
    answer.envelope().set("switch", static_cast<std::int16_t>(1));
    return CommandReply::answer(answer);
  });
  auto request = std::make_shared<NRUploadUserLogRequest>();
  request->setData(std::string("1700000000|8:-1001\n"));
  auto response = exchange(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->iRet(), 0);
  EXPECT_EQ(response->ret(), 0);
  // The exchange leaves a mark beyond the returned object: the flag appears in the defaults of the
  // config that SetUp() installed as the shared one.
  EXPECT_TRUE(made_.config->defaults()->boolForKey("KeyForUploadUserLog"));

  ASSERT_EQ(server_.commandCount(), 1u);
  const auto command = server_.commands().front();
  ASSERT_TRUE(command.decoded) << command.error;
  EXPECT_EQ(command.functionName, "uploadUserLog");
  EXPECT_EQ(command.http.header("Host"), std::optional<std::string>("api.microblog.example"));
  ASSERT_TRUE(command.body);
  EXPECT_EQ(command.body->string("data"), std::optional<std::string>("1700000000|8:-1001\n"));
  // At least one handshake shows that the command really went through the TLS front and not
  // straight to the server behind it.
  EXPECT_GE(front_.handshakes(), 1u);
  EXPECT_EQ(front_.failedHandshakes(), 0u);
}

TEST_F(HttpsExchangeTest, APictureDownload) {
  auto got = fetchPicture(front_.url("/pictures/noise.png"));
  ASSERT_FALSE(got->failure) << *got->failure;
  ASSERT_TRUE(got->image);
  EXPECT_EQ(got->image->pixelWidth(), 160);
  EXPECT_EQ(got->image->pixelHeight(), 120);
  // The downloader hands over the bytes as they were received, next to the decoded image, so they
  // can be compared with the original PNG.
  EXPECT_EQ(got->data, picture_);

  // The same address without the authority's file: refused, never asked for.
  TrustSettings::setTrustedCertificatesFile(std::nullopt);
  // Counted after the successful download. An unchanged count later means that the second attempt
  // ended before any request was sent.
  const std::size_t asked = server_.http().requestCount();
  auto refused = fetchPicture(front_.url("/pictures/noise.png"));
  // A failure for an address that was fetched a moment ago also shows that the earlier picture was
  // not simply handed out again.
  EXPECT_EQ(refused->failure, std::optional<int>(kNRDownloadFailedConnection));
  EXPECT_FALSE(refused->image);
  EXPECT_EQ(server_.http().requestCount(), asked);
}

TEST_F(HttpsExchangeTest, APictureUpload) {
  server_.setCommandHandler("uploadPic", [](const nrtest::CommandRecord&) {
    AnswerPacket answer;
    // The URL goes into the answer's body, unlike the log command's switch, which sits in the
    // envelope.
    answer.body().set("picURL", "http://pic.microblog.example/p/1/noise");
    return CommandReply::answer(answer);
  });
  auto request = std::make_shared<NRUploadPicRequest>();
  request->setPicData(picture_);
  request->setOpType(1);
  // The cast gives null both when the exchange failed and when the answer decoded to another type,
  // so the next line covers both.
  auto response = std::dynamic_pointer_cast<NRUploadPicResponse>(exchange(request));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->ret(), 0);
  EXPECT_EQ(response->picURL(), std::optional<std::string>("http://pic.microblog.example/p/1/noise"));

  ASSERT_EQ(server_.commandCount(), 1u);
  const auto command = server_.commands().front();
  ASSERT_TRUE(command.body) << command.error;
  EXPECT_EQ(command.functionName, "uploadPic");
  // The two sides use different byte containers, so the picture is copied into the server's type
  // and compared in full after being coded, encrypted by TLS and decoded.
  EXPECT_EQ(command.body->bytes("picData"), std::optional<qor::Bytes>(qor::Bytes(picture_.begin(), picture_.end())));
}

}  // namespace

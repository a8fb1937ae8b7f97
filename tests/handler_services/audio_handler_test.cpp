// The audio handler: a file on disk is reported at once; otherwise it is
// fetched from the audio servers (a loopback HTTP server), written where the
// audio manager keeps it and reported to that manager on the main thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SpecialisedHandlerSupport.h"
#include "http_server.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Digest.h"
#include "pf/core/MainThread.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRGetAudioHandler.h"
#include "storage/StorageHandlerServices.h"

using protocol_test::pumpMainUntil;

namespace {

// The audio manager's side: where files go and what it was told.
class FakeAudioManager : public NRRichMediaServices {
 public:
  // Creates the folder up front, so a test can place a file there itself before any handler has
  // run.
  explicit FakeAudioManager(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
  }
  // The file name is a digest of the URL, so the same URL gives the same path each time and the
  // slashes of the URL never reach the file system. Tests call this to learn where a file should
  // be.
  std::string getAudioLocalFullPath(const std::string& url) override {
    return (folder_ / (pf::core::md5UpperHex(url) + ".amr")).string();
  }
  // The list has no lock, which relies on calls arriving on the main thread. The flag is and-ed
  // with its old value, so a single call from another thread leaves it false for the rest of the
  // test.
  void requestAudioFinish(const std::shared_ptr<NRGetAudioResponse>& response) override {
    finishes.push_back(response);
    finishedOnMain = finishedOnMain && pf::core::isMainThread();
  }
  void progressAudioDownloading(const pf::core::Dictionary& info) override {
    progress.push_back(info);
    progressOnMain = progressOnMain && pf::core::isMainThread();
  }

  std::vector<std::shared_ptr<NRGetAudioResponse>> finishes;
  std::vector<pf::core::Dictionary> progress;
  // Both flags start out true and stay so when no call arrives. They prove something only together
  // with a check that finishes or progress is not empty.
  bool finishedOnMain = true;
  bool progressOnMain = true;

 private:
  std::filesystem::path folder_;
};

// Sends command traffic and audio downloads to two different loopback servers by way of the IP
// list, so a test can count the audio requests on their own.
class AudioHandlerTest : public handler_test::HandlerTest {
 protected:
  // Appears in the request URLs and in the expected Host header, while the connection itself goes
  // to the loopback address from the IP list.
  static constexpr const char* kAudioHost = "audio.microblog.example";

  void SetUp() override {
    HandlerTest::SetUp();
    // Called for its return value: the services installed until now, which TearDown puts back.
    previousCaches_ = setHandlerCacheServices(nullptr);
    registerStorageHandlerServices();
    manager_ = std::make_shared<FakeAudioManager>(dir_ / "audio");
    previousManager_ = setRichMediaServices(manager_);
    // Command servers -> the command server, audio servers -> the HTTP server.
    ipData_ = pf::core::Bytes{2};
    auto add = [this](std::uint16_t selector, std::uint16_t port) {
      // Eleven bytes per entry, with selector and port stored high byte first. Selector 128
      // becomes 0, 128, and a port of 8080 (0x1F90) becomes 0x1F, 0x90. The bytes 127, 0, 0, 1 are
      // the loopback address.
      const pf::core::Bytes entry{static_cast<std::uint8_t>(selector >> 8), static_cast<std::uint8_t>(selector), 1,
                                  127, 0, 0, 1, 0, 0, static_cast<std::uint8_t>(port >> 8),
                                  static_cast<std::uint8_t>(port)};
      ipData_.insert(ipData_.end(), entry.begin(), entry.end());
    };
    add(1, server_.port());
    add(128, audio_.port());
    // Handed over once both entries are in, so the configuration gets the whole list in one go.
    config_->setIpList(ipData_);
  }
  // Puts the process-wide services back before the base class takes its part down, so later tests
  // do not meet this fixture's manager.
  void TearDown() override {
    setRichMediaServices(previousManager_);
    setHandlerCacheServices(previousCaches_);
    HandlerTest::TearDown();
  }

  // The name ends the URL and so decides the local file as well; tests that must not find each
  // other's files need different names. The receiver is attached so that a test can show that
  // nothing reaches it.
  std::shared_ptr<NRGetAudioRequest> audioRequest(const std::string& name) {
    auto request = std::make_shared<NRGetAudioRequest>();
    request->setUrlString("http://" + std::string(kAudioHost) + "/voice/" + name);
    request->delegates().push_back(NRTargetAction::make(receiver_, &handler_test::Receiver::take));
    return request;
  }

  // Queues the request and waits for its handler to end.
  bool runToEnd(const std::shared_ptr<NRGetAudioRequest>& request) {
    // Kept in the fixture so that a test can look at the handler afterwards. A null handler means
    // the request was not queued, and waiting for it would be pointless.
    handler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
    if (!handler_) return false;
    return pumpMainUntil([&] { return handler_->isFinished(); });
  }

  pf::core::Bytes ipData_;
  nrtest::HttpServer audio_;
  std::shared_ptr<FakeAudioManager> manager_;
  std::shared_ptr<NRRichMediaServices> previousManager_;
  std::shared_ptr<NRHandlerCacheServices> previousCaches_;
};

TEST_F(AudioHandlerTest, AnAudioFileIsFetchedFromTheAudioServersAndKept) {
  const std::string clip(40'000, 'a');
  nrtest::HttpReply reply = nrtest::HttpReply::ok(clip);
  // Splits the 40,000 bytes into five pieces of 8,000, so the body does not arrive in a single
  // write.
  reply.chunkSize = 8'000;
  audio_.enqueue(reply);
  auto request = audioRequest("clip1");
  ASSERT_TRUE(runToEnd(request));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetAudioHandler>(handler_));

  ASSERT_EQ(audio_.requestCount(), 1u);
  const auto get = audio_.requests()[0];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.path(), "/voice/clip1");
  // Both headers carry the host name from the URL, although the request went to 127.0.0.1.
  EXPECT_EQ(get.header("Host"), kAudioHost);
  EXPECT_EQ(get.header("x_online_host"), kAudioHost);

  ASSERT_EQ(manager_->finishes.size(), 1u);
  const auto& response = manager_->finishes[0];
  EXPECT_EQ(response->ret(), 0);
  EXPECT_EQ(response->iRet(), 0);
  EXPECT_EQ(response->request(), request);
  const std::string path = manager_->getAudioLocalFullPath(*request->urlString());
  EXPECT_EQ(response->audioLocalPath(), path);
  EXPECT_EQ(pf::core::readWholeFile(path), clip);
  EXPECT_TRUE(manager_->finishedOnMain);

  ASSERT_FALSE(manager_->progress.empty());
  EXPECT_TRUE(manager_->progressOnMain);
  // Looks at the last report alone, where the current length must have reached the total; how many
  // reports come before it is left open.
  const auto& last = manager_->progress.back();
  EXPECT_EQ(last.at("KeyForReturnTotalLength").toInt64(), 40'000);
  EXPECT_EQ(last.at("KeyForReturnCurrentLength").toInt64(), 40'000);
  EXPECT_EQ(last.at("KeyForRequest").objectAs<NRGetAudioRequest>(), request);

  EXPECT_EQ(config_->failureCount(kNRRequestTypeAudioDownload), 0);
  // Nothing goes through the request's own delivery.
  EXPECT_TRUE(receiver_->responses().empty());
}

TEST_F(AudioHandlerTest, AFileAlreadyOnDiskIsReportedWithoutADownload) {
  auto request = audioRequest("kept");
  const std::string path = manager_->getAudioLocalFullPath(*request->urlString());
  // Puts the file exactly where the manager will say it belongs, which is what the handler has to
  // discover.
  ASSERT_EQ(pf::core::writeFileAtomically(path, "kept audio"), 0);
  config_->updateIpList(kNRRequestTypeAudioDownload, false);  // a failure that a download would clear
  ASSERT_TRUE(runToEnd(request));

  EXPECT_EQ(audio_.requestCount(), 0u);
  ASSERT_EQ(manager_->finishes.size(), 1u);
  EXPECT_EQ(manager_->finishes[0]->ret(), 0);
  EXPECT_EQ(manager_->finishes[0]->audioLocalPath(), path);
  // Still 1: the failure set up above was neither cleared by a success nor joined by another one,
  // so no download outcome was counted.
  EXPECT_EQ(config_->failureCount(kNRRequestTypeAudioDownload), 1);
  EXPECT_EQ(pf::core::readWholeFile(path), "kept audio");
}

TEST_F(AudioHandlerTest, FailedDownloadsAreReportedWithTheirCode) {
  struct Case {
    const char* name;
    nrtest::HttpReply reply;
    int code;
  };
  // An HTTP error status has its own code, while the two body faults, nothing at all and 3 bytes
  // against a length of 10, share one.
  const Case cases[] = {
      {"not found", nrtest::HttpReply::withStatus(404), -3},
      {"empty body", nrtest::HttpReply::ok(""), -10086},
      {"short body", nrtest::HttpReply::shortBody("abc", 10), -10086},
  };
  for (const auto& c : cases) {
    // Adds the case name to failure messages, since all cases run through the same checks.
    SCOPED_TRACE(c.name);
    // Each case starts with no failure counted.
    config_->updateIpList(kNRRequestTypeAudioDownload, true);
    audio_.enqueue(c.reply);
    // Cleared for each case, so the size check below counts this case's report alone.
    manager_->finishes.clear();
    // The number of requests served so far goes into the name. With one request per case the names
    // are failing-0, failing-1 and failing-2, each with its own local path.
    auto request = audioRequest("failing-" + std::to_string(audio_.requestCount()));
    ASSERT_TRUE(runToEnd(request));
    ASSERT_EQ(manager_->finishes.size(), 1u);
    // iRet marks the failure as such, and ret carries the code that tells the reason.
    EXPECT_EQ(manager_->finishes[0]->iRet(), -1);
    EXPECT_EQ(manager_->finishes[0]->ret(), c.code);
    EXPECT_FALSE(manager_->finishes[0]->audioLocalPath());
    // A leftover file would matter: the next request for the same URL would find it on disk and
    // report it as a finished download.
    EXPECT_FALSE(std::filesystem::exists(manager_->getAudioLocalFullPath(*request->urlString())));
    EXPECT_EQ(config_->failureCount(kNRRequestTypeAudioDownload), 1);
  }
}

TEST_F(AudioHandlerTest, ACancelledDownloadReportsNothing) {
  nrtest::HttpReply reply = nrtest::HttpReply::ok(std::string(1000, 'b'));
  // Keeps the server from answering until release(), so the download is surely still open when it
  // is cancelled.
  reply.holdBeforeHead = nrtest::HttpHold::untilReleased();
  audio_.enqueue(reply);
  auto request = audioRequest("cancelled");
  handler_ = NRHandlerQueue::sharedInstance()->addRequest(request);
  ASSERT_TRUE(handler_);
  // Without this wait the cancel could come before the request had reached the server, and a
  // different path would be tested.
  ASSERT_TRUE(audio_.waitForRequests(1));
  NRHandlerQueue::sharedInstance()->cancelRequest(handler_);
  audio_.release();
  ASSERT_TRUE(pumpMainUntil([&] { return handler_->isFinished(); }));
  // The condition never holds, so this pumps the main thread for the full 200 ms and gives a late
  // report the chance to show up. The result is ignored on purpose.
  pumpMainUntil([] { return false; }, std::chrono::milliseconds(200));

  EXPECT_TRUE(manager_->finishes.empty());
  EXPECT_TRUE(manager_->progress.empty());
  // A cancel is not held against the servers, unlike the failed downloads above.
  EXPECT_EQ(config_->failureCount(kNRRequestTypeAudioDownload), 0);
  EXPECT_FALSE(std::filesystem::exists(manager_->getAudioLocalFullPath(*request->urlString())));
}

TEST_F(AudioHandlerTest, WithoutAnAudioManagerNothingIsFetched) {
  // TearDown still restores the manager saved in SetUp, so clearing it here does not leak into
  // other tests.
  setRichMediaServices(nullptr);
  // A reply is ready in case the handler does ask, so the zero request count below comes from the
  // handler's choice and not from a silent server.
  audio_.enqueue(nrtest::HttpReply::ok("x"));
  ASSERT_TRUE(runToEnd(audioRequest("orphan")));
  EXPECT_EQ(audio_.requestCount(), 0u);
  EXPECT_TRUE(receiver_->responses().empty());
}

}  // namespace

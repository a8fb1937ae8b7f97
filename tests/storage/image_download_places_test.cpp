// The six download places of the image manager: every way a download ends
// (finished, failed, withdrawn, cancel-all) gives its place back once and
// starts the newest waiting request, and a cancelled download's result
// reaches nobody. Loopback picture server, virtual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "pf/core/Clock.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRDirectDownloader.h"
#include "storage/NRImagesManagerV2.h"

namespace image_places_test {

namespace fs = std::filesystem;
using image_test::pumpMainUntil;
using nrtest::HttpHold;
using nrtest::HttpReply;

struct Asker {
  std::shared_ptr<pf::core::Object> target = std::make_shared<pf::core::Object>();
  std::vector<std::shared_ptr<NRGetImageResponse>> finishes;

  NRImagesManagerV2::Callback finish() {
    return [this](const pf::core::Notification& n) { finishes.push_back(n.object.objectAs<NRGetImageResponse>()); };
  }
};

class ImageDownloadPlacesTest : public image_test::ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scopedClock_ = std::make_unique<pf::core::ScopedClock>(clock_);
    // Addresses holding "/now-" are answered at once; "/later-ok" and
    // "/later-404" one virtual second after they arrive; every other one is
    // held until released, then answered with a picture.
    const std::string png = image_test::pngBytes(3, 2);
    server_.setHandler([png](const nrtest::HttpRequestRecord& r) {
      if (r.target.find("/now-drop") != std::string::npos) return HttpReply::dropped();
      if (r.target.find("/now-") != std::string::npos) return HttpReply::ok(png);
      HttpReply reply = r.target.find("/later-404") != std::string::npos ? HttpReply::withStatus(404, "gone")
                                                                          : HttpReply::ok(png);
      reply.holdBeforeHead = r.target.find("/later-") != std::string::npos ? HttpHold::forSeconds(1)
                                                                           : HttpHold::untilReleased();
      return reply;
    });
    manager_ = makeManager();
  }

  void TearDown() override {
    if (manager_) manager_->cancelAllRequest();
    server_.release();
    manager_.reset();
    scopedClock_.reset();
    ImageFixture::TearDown();
  }

  std::shared_ptr<NRImagesManagerV2> makeManager() {
    NRImagesManagerV2::Options options;
    options.cachesFolder = (dir_ / "caches").string();
    options.documentsFolder = (dir_ / "documents").string();
    options.screenScale = 1.0;
    options.cleanPreviousVersionOnStart = false;
    auto manager = NRImagesManagerV2::create(options);
    manager->waitForStartUpWork();
    return manager;
  }

  static std::string pic(const std::string& name) { return "http://pic.example.invalid/pics/" + name; }
  static std::string sentPath(const std::string& name) { return "/pics/" + name + "/460"; }

  std::string ask(Asker& a, const std::string& name) {
    std::shared_ptr<pf::gfx::Image> image;
    auto token = manager_->getImage(&image, pic(name), 460, false, 7, a.target, a.finish());
    EXPECT_TRUE(token) << name;
    return token.value_or("");
  }

  bool serverGot(const std::string& name) {
    for (const auto& r : server_.requests())
      if (r.target == sentPath(name)) return true;
    return false;
  }
  std::size_t sentCount(const std::string& name) {
    std::size_t n = 0;
    for (const auto& r : server_.requests()) n += r.target == sentPath(name);
    return n;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scopedClock_;
  std::shared_ptr<NRImagesManagerV2> manager_;
};

TEST_F(ImageDownloadPlacesTest, EveryEndingGivesThePlaceToTheNewestWaitingRequest) {
  enum class End { Answer, Withdraw };
  struct Case {
    const char* first;  // the download that ends; the other five are held
    End how;
    int iRet, ret;      // what its requester is told (Withdraw: nothing)
  };
  const Case cases[] = {
      {"later-ok", End::Answer, 0, 0},
      {"later-404", End::Answer, -1, kNRDownloadFailedConnection},
      {"now-drop", End::Answer, -1, kNRDownloadFailedConnection},
      {"held", End::Withdraw, 0, 0},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    manager_ = makeManager();
    const std::string tag = "r" + std::to_string(round++) + "-";
    std::vector<Asker> askers(8);
    std::vector<std::string> names, tokens;
    names.push_back(std::string(c.first) + "-" + tag);
    for (int i = 1; i < 8; ++i) names.push_back(tag + std::to_string(i));
    for (int i = 0; i < 8; ++i) tokens.push_back(ask(askers[i], names[i]));
    EXPECT_EQ(manager_->runningDownloadCount(), 6u);
    EXPECT_EQ(manager_->waitingRequests(), (std::vector<std::string>{tokens[7], tokens[6]}));

    ASSERT_TRUE(pumpMainUntil([&] { return serverGot(names[0]); }));
    if (c.how == End::Withdraw) {
      manager_->cancelRequestTarget(askers[0].target, tokens[0]);
    } else {
      clock_->advance(1);
    }
    // The newest waiting request takes the place, and only it.
    ASSERT_TRUE(pumpMainUntil([&] { return serverGot(names[7]); }));
    EXPECT_EQ(manager_->waitingRequests(), (std::vector<std::string>{tokens[6]}));
    EXPECT_EQ(manager_->runningDownloadCount(), 6u);
    EXPECT_FALSE(manager_->isDownloading(tokens[0]));
    EXPECT_EQ(manager_->requesterCount(tokens[0]), 0u);
    EXPECT_FALSE(serverGot(names[6]));

    if (c.how == End::Answer) {
      ASSERT_EQ(askers[0].finishes.size(), 1u);
      EXPECT_EQ(askers[0].finishes[0]->iRet(), c.iRet);
      EXPECT_EQ(askers[0].finishes[0]->ret(), c.ret);
      EXPECT_EQ(static_cast<bool>(askers[0].finishes[0]->image()), c.iRet == 0);
    }

    // Held answers are let go as they come.
    for (int i = 1; i < 8; ++i) ASSERT_TRUE(pumpMainUntil([&] {
      server_.release();
      return !askers[i].finishes.empty();
    })) << i;
    image_test::pumpMainFor(std::chrono::milliseconds(30));
    for (int i = 1; i < 8; ++i) {
      EXPECT_EQ(askers[i].finishes.size(), 1u) << i;
      EXPECT_EQ(sentCount(names[i]), 1u) << i;
    }
    EXPECT_EQ(askers[0].finishes.size(), c.how == End::Answer ? 1u : 0u);
    EXPECT_EQ(sentCount(names[0]), 1u);
    EXPECT_EQ(manager_->runningDownloadCount(), 0u);
    EXPECT_TRUE(manager_->waitingRequests().empty());
  }
}

TEST_F(ImageDownloadPlacesTest, WithdrawnDownloadsNeverKeepPlacesFromLaterRequests) {
  // Round after round every download is withdrawn, some running and some
  // waiting, some before their handler even began.
  for (int round = 0; round < 4; ++round) {
    std::vector<Asker> askers(9);
    std::vector<std::string> names, tokens;
    for (int i = 0; i < 9; ++i) names.push_back("w" + std::to_string(round) + "-" + std::to_string(i));
    for (int i = 0; i < 9; ++i) tokens.push_back(ask(askers[i], names[i]));
    if (round % 2) {
      // One download of this round has reached the server (a request of an
      // earlier, withdrawn round may arrive late: it does not count).
      ASSERT_TRUE(pumpMainUntil([&] {
        for (const auto& name : names)
          if (serverGot(name)) return true;
        return false;
      })) << round;
    }
    for (int i = 0; i < 9; ++i) manager_->cancelRequestTarget(askers[i].target, tokens[i]);
    EXPECT_EQ(manager_->runningDownloadCount(), 0u) << round;
    EXPECT_TRUE(manager_->waitingRequests().empty()) << round;
  }

  // Ten more than there are places, three of them withdrawn: two running, one waiting.
  std::vector<Asker> askers(10);
  std::vector<std::string> tokens;
  for (int i = 0; i < 10; ++i) tokens.push_back(ask(askers[i], "now-" + std::to_string(i)));
  EXPECT_EQ(manager_->runningDownloadCount(), 6u);
  for (int i : {8, 0, 3}) manager_->cancelRequestTarget(askers[i].target, tokens[i]);
  for (int i : {1, 2, 4, 5, 6, 7, 9})
    ASSERT_TRUE(pumpMainUntil([&] { return !askers[i].finishes.empty(); })) << i;
  server_.release();
  image_test::pumpMainFor(std::chrono::milliseconds(30));
  for (int i : {1, 2, 4, 5, 6, 7, 9}) {
    EXPECT_EQ(askers[i].finishes.size(), 1u) << i;
    EXPECT_EQ(askers[i].finishes[0]->iRet(), 0) << i;
  }
  for (int i : {0, 3, 8}) EXPECT_TRUE(askers[i].finishes.empty()) << i;
  EXPECT_FALSE(serverGot("now-8")) << "withdrawn while waiting";
  EXPECT_EQ(manager_->runningDownloadCount(), 0u);
  EXPECT_TRUE(manager_->waitingRequests().empty());
}

TEST_F(ImageDownloadPlacesTest, AfterCancelAllNewRequestsAreAllServed) {
  std::vector<Asker> old(8);
  std::vector<std::string> oldTokens;
  for (int i = 0; i < 8; ++i) oldTokens.push_back(ask(old[i], "old-" + std::to_string(i)));
  ASSERT_TRUE(server_.waitForRequests(6));

  manager_->cancelAllRequest();
  EXPECT_EQ(manager_->runningDownloadCount(), 0u);
  EXPECT_TRUE(manager_->waitingRequests().empty());
  for (const auto& token : oldTokens) {
    EXPECT_FALSE(manager_->isDownloading(token));
    EXPECT_EQ(manager_->requesterCount(token), 0u);
  }

  // Asked at once, before the cancelled handlers have even left the queue.
  std::vector<Asker> fresh(8);
  std::vector<std::string> tokens;
  for (int i = 0; i < 8; ++i) tokens.push_back(ask(fresh[i], "now-" + std::to_string(i)));
  EXPECT_EQ(manager_->runningDownloadCount(), 6u);
  for (auto& a : fresh) ASSERT_TRUE(pumpMainUntil([&] { return !a.finishes.empty(); }));

  server_.release();
  image_test::pumpMainFor(std::chrono::milliseconds(30));
  for (auto& a : fresh) EXPECT_EQ(a.finishes.size(), 1u);
  for (auto& a : old) EXPECT_TRUE(a.finishes.empty()) << "a cancelled download posts nothing";
  for (int i = 0; i < 6; ++i)
    EXPECT_FALSE(fs::exists(*manager_->cacheFilePath(pic("old-" + std::to_string(i)), 7))) << i;
  EXPECT_EQ(manager_->runningDownloadCount(), 0u);

  // A picture whose download was cancelled is fetched afresh.
  Asker again;
  const auto token = ask(again, "old-0");
  EXPECT_EQ(token, oldTokens[0]);
  EXPECT_TRUE(manager_->isDownloading(token));
  ASSERT_TRUE(pumpMainUntil([&] { return sentCount("old-0") == 2; }));
  server_.release();
  ASSERT_TRUE(pumpMainUntil([&] { return !again.finishes.empty(); }));
  EXPECT_EQ(again.finishes[0]->iRet(), 0);
}

TEST_F(ImageDownloadPlacesTest, SharedDownloadEndsOnlyWhenItsLastRequesterLeaves) {
  // Five places taken by others; the sixth download is shared by two.
  std::vector<Asker> others(5);
  for (int i = 0; i < 5; ++i) ask(others[i], "other-" + std::to_string(i));
  Asker a, b, waiting;
  const std::string shared = ask(a, "shared");
  EXPECT_EQ(ask(b, "shared"), shared);
  const std::string waitingToken = ask(waiting, "now-waiting");
  EXPECT_EQ(manager_->waitingRequests(), (std::vector<std::string>{waitingToken}));
  ASSERT_TRUE(pumpMainUntil([&] { return serverGot("shared"); }));

  manager_->cancelRequestTarget(a.target, shared);
  EXPECT_EQ(manager_->requesterCount(shared), 1u);
  EXPECT_TRUE(manager_->isDownloading(shared));
  EXPECT_EQ(manager_->waitingRequests(), (std::vector<std::string>{waitingToken})) << "its place is still taken";

  manager_->cancelRequestTarget(b.target, shared);
  EXPECT_EQ(manager_->requesterCount(shared), 0u);
  EXPECT_FALSE(manager_->isDownloading(shared));
  ASSERT_TRUE(pumpMainUntil([&] { return !waiting.finishes.empty(); }));

  // Asked again, the picture gets a download of its own, told only to the new requester.
  Asker c;
  EXPECT_EQ(ask(c, "shared"), shared);
  EXPECT_EQ(manager_->requesterCount(shared), 1u);
  // A release lets go only of what the server holds at that moment: every
  // other download must have reached it first, or it would stay held.
  ASSERT_TRUE(pumpMainUntil([&] {
    for (int i = 0; i < 5; ++i)
      if (!serverGot("other-" + std::to_string(i))) return false;
    return sentCount("shared") == 2;
  }));
  server_.release();
  ASSERT_TRUE(pumpMainUntil([&] { return !c.finishes.empty(); }));
  // The other downloads end in their own time (a loaded machine may take a while).
  ASSERT_TRUE(pumpMainUntil([&] {
    for (auto& o : others)
      if (o.finishes.empty()) return false;
    return manager_->runningDownloadCount() == 0;
  }));
  image_test::pumpMainFor(std::chrono::milliseconds(30));
  EXPECT_EQ(c.finishes.size(), 1u);
  EXPECT_TRUE(a.finishes.empty());
  EXPECT_TRUE(b.finishes.empty());
  for (auto& o : others) EXPECT_EQ(o.finishes.size(), 1u);
  EXPECT_EQ(manager_->runningDownloadCount(), 0u);
}

TEST_F(ImageDownloadPlacesTest, AnotherQueuesCancelAllLeavesRunningDownloadsTheirRequesters) {
  std::vector<Asker> askers(8);
  std::vector<std::string> tokens;
  for (int i = 0; i < 8; ++i) tokens.push_back(ask(askers[i], "keep-" + std::to_string(i)));
  ASSERT_TRUE(server_.waitForRequests(6));

  // Another handler queue is cancelled: the waiting requests are forgotten,
  // the running downloads go on.
  NRHandlerQueue::newPrivateQueue()->cancelAllOperations();
  EXPECT_TRUE(manager_->waitingRequests().empty());
  EXPECT_EQ(manager_->requesterCount(tokens[6]), 0u);
  EXPECT_EQ(manager_->requesterCount(tokens[0]), 1u);
  EXPECT_EQ(manager_->runningDownloadCount(), 6u);

  // Its last requester's withdrawal still stops a running one and frees its place.
  manager_->cancelRequestTarget(askers[0].target, tokens[0]);
  EXPECT_FALSE(manager_->isDownloading(tokens[0]));
  EXPECT_EQ(manager_->runningDownloadCount(), 5u);
  // Asked again, a running picture is joined, not fetched twice.
  Asker joining;
  EXPECT_EQ(ask(joining, "keep-1"), tokens[1]);
  EXPECT_EQ(manager_->requesterCount(tokens[1]), 2u);

  for (int i = 1; i < 6; ++i) ASSERT_TRUE(pumpMainUntil([&] {
    server_.release();
    return !askers[i].finishes.empty();
  })) << i;
  image_test::pumpMainFor(std::chrono::milliseconds(30));
  EXPECT_EQ(joining.finishes.size(), 1u);
  EXPECT_EQ(sentCount("keep-1"), 1u);
  EXPECT_TRUE(askers[0].finishes.empty());
  EXPECT_FALSE(serverGot("keep-6"));
  EXPECT_FALSE(serverGot("keep-7"));
  EXPECT_EQ(manager_->runningDownloadCount(), 0u);
}

}  // namespace image_places_test

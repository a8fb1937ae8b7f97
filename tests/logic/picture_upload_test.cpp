// The picture upload queue: uploads reach the picture upload server one at a
// time in order of arrival with their bytes and fields, each end is announced
// once with its task id and URL or failure code, and cancelling (one task or
// everything) leaves the queue in order.

#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "logic/NRRichMediaUploadManager.h"
#include "logic/NRRichMediaUploader.h"

namespace manager_test {
namespace {

// "ipData" routing picture uploads (selector 4) to 127.0.0.1 at `port`.
pf::core::Bytes uploadIpData(std::uint16_t port) {
  return {1, 0, 4, 1, 127, 0, 0, 1, 0, 0, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port & 0xff)};
}

AnswerPacket picAnswer(const std::string& url) {
  AnswerPacket answer;
  answer.body().set("picURL", url);
  return answer;
}

struct Ended {
  bool success = false;
  std::int64_t taskId = 0;
  std::optional<std::string> url;
  std::optional<std::int64_t> code;
};

class PictureUploadTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    config_->setIpList(uploadIpData(uploads_.port()));
    NRRichMediaUploadManager::setSharedManager(std::make_shared<NRRichMediaUploadManager>());
  }
  void TearDown() override {
    uploads_.release();
    NRRichMediaUploadManager::setSharedManager(nullptr);
    ManagerTest::TearDown();
  }

  static std::shared_ptr<NRRichMediaUploadManager> queue() { return NRRichMediaUploadManager::shareInstance(); }

  std::vector<Ended> ended() const {
    std::vector<Ended> out;
    for (const auto& info : log_.infos) {
      Ended e;
      e.success = info[kKeyForMsgPicUploadIsSuccess].toBool();
      e.taskId = info[kKeyForMsgPicUploadTaskId].toInt64();
      if (!info[kKeyForMsgPicUploadImageUrl].isNull()) e.url = *info[kKeyForMsgPicUploadImageUrl].string();
      if (!info[kKeyForMsgPicUploadErrorCode].isNull()) e.code = info[kKeyForMsgPicUploadErrorCode].toInt64();
      out.push_back(e);
    }
    return out;
  }

  bool waitForEnds(std::size_t n) {
    const bool got = protocol_test::pumpMainUntil([&] { return log_.count() >= n; });
    settle();
    return got;
  }

  // The classified code of the last failure report of an upload's task
  // (0 when the transport posted none).
  std::int32_t lastClassifiedCode(std::uint32_t taskId) const {
    std::int32_t code = 0;
    for (const auto& r : reports()) {
      auto request = std::dynamic_pointer_cast<NRUploadPicRequest>(r.request);
      if (!request || request->requestMsgPicId() != taskId) continue;
      code = NRHelper::getCommomErrorType(NRHelper::makeFailureReport(r.type, r.code, nullptr));
    }
    return code;
  }

  std::vector<CommandRecord> uploadsReceived() const { return uploads_.commands(); }

  nrtest::CommandServer uploads_;
  NotificationLog log_{kNotificationForUIOfMsgPicUpload};
};

TEST_F(PictureUploadTest, UploadsRunOneAtATimeInOrderWithTheirBytes) {
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/a")).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/b")));
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/c")));
  const pf::core::Bytes a(40 * 1024, 0xa1), b{0xff, 0xd8, 0x00, 0x01}, c(3, 0x0c);
  queue()->uploadMsgPic(a, 7);
  queue()->uploadMsgPic(b, 4'000'000'000u);
  queue()->uploadMsgPic(c, 9);

  // The second waits until the first has ended.
  ASSERT_TRUE(uploads_.waitForCommands(1));
  settle();
  EXPECT_EQ(uploads_.commandCount(), 1u);
  EXPECT_EQ(log_.count(), 0u);
  ASSERT_EQ(queue()->msgPicUploadingList().size(), 1u);
  EXPECT_EQ(queue()->msgPicWaitingUploadList().size(), 2u);

  // The first answers; the others follow in order.
  uploads_.release();
  ASSERT_TRUE(waitForEnds(3));
  const auto got = ended();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].taskId, 7);
  EXPECT_TRUE(got[0].success);
  EXPECT_EQ(got[0].url, "http://pic.example/a");
  EXPECT_EQ(got[1].taskId, 4'000'000'000LL);
  EXPECT_TRUE(got[1].success);
  EXPECT_EQ(got[1].url, "http://pic.example/b");
  EXPECT_FALSE(got[1].code);
  EXPECT_EQ(got[2].taskId, 9);
  EXPECT_EQ(got[2].url, "http://pic.example/c");

  const auto sent = uploadsReceived();
  ASSERT_EQ(sent.size(), 3u);
  const pf::core::Bytes* expected[] = {&a, &b, &c};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sent[i].functionName, "uploadPic");
    ASSERT_TRUE(sent[i].body);
    EXPECT_EQ(sent[i].body->bytes("picData"), *expected[i]) << i;
    EXPECT_EQ(sent[i].body->string("filter"), "") << i;
    EXPECT_EQ(sent[i].body->int8("opType"), 2) << i;
    EXPECT_EQ(sent[i].body->int32("contentType"), 1) << i;
  }
  // Nothing went to the command server.
  EXPECT_TRUE(commandsNamed("uploadPic").empty());
  EXPECT_TRUE(queue()->msgPicUploadingList().empty());
  EXPECT_TRUE(queue()->msgPicWaitingUploadList().empty());
}

TEST_F(PictureUploadTest, FailuresAreAnnouncedWithTheirCodeAndTheQueueMovesOn) {
  // The upload of {1, 2, 3} fails (every resend too); {4} is answered with a URL.
  std::function<CommandReply()> failure;
  uploads_.setHandler([&failure](const CommandRecord& c) {
    if (c.body && c.body->bytes("picData") == pf::core::Bytes{4})
      return CommandReply::answer(picAnswer("http://pic.example/next"));
    return failure();
  });
  struct Case {
    const char* what;
    std::function<CommandReply()> reply;
    bool networkDown;
  };
  const Case cases[] = {
      {"refused with iRet", [] { return CommandReply::answer(picAnswer("http://x/1").iRet(-3)); }, false},
      {"no URL in the answer", [] { return CommandReply::answer(); }, false},
      {"server error", [] { return CommandReply::httpError(500); }, false},
      {"connection dropped", [] { return CommandReply::dropped(); }, false},
      {"network down", [] { return CommandReply::answer(); }, true},
  };
  for (const auto& c : cases) {
    log_.clear();
    clearReports();
    failure = c.reply;
    if (c.networkDown) pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
    queue()->uploadMsgPic(pf::core::Bytes{1, 2, 3}, 11);
    queue()->uploadMsgPic(pf::core::Bytes{4}, 12);
    ASSERT_TRUE(waitForEnds(2)) << c.what;
    const auto got = ended();
    ASSERT_EQ(got.size(), 2u) << c.what;
    EXPECT_EQ(got[0].taskId, 11) << c.what;
    EXPECT_FALSE(got[0].success) << c.what;
    EXPECT_FALSE(got[0].url) << c.what;
    ASSERT_TRUE(got[0].code) << c.what;
    EXPECT_NE(*got[0].code, 0) << c.what;
    const std::int64_t classified = lastClassifiedCode(11);
    EXPECT_EQ(*got[0].code, classified != 0 ? classified : std::int64_t{kNRCommonErrorServer}) << c.what;
    // The next upload still ran.
    EXPECT_EQ(got[1].taskId, 12) << c.what;
    EXPECT_EQ(got[1].success, !c.networkDown) << c.what;
    EXPECT_TRUE(queue()->msgPicUploadingList().empty()) << c.what;
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  }
}

TEST_F(PictureUploadTest, AReplyToAnotherUploadChangesNothing) {
  // A reply posted for a request that is not the running one (another task id).
  uploads_.enqueue(CommandReply::stalled());
  queue()->uploadMsgPic(pf::core::Bytes{1}, 21);
  ASSERT_TRUE(uploads_.waitForCommands(1));
  auto foreign = std::make_shared<NRUploadPicRequest>();
  foreign->setRequestMsgPicId(22);
  auto response = std::make_shared<NRUploadPicResponse>();
  response->setRequest(foreign);
  response->setPicURL(std::string("http://pic.example/foreign"));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfUploadMsgPic, pf::core::Value(response),
                                                     pf::core::Value(response));
  // Same task id, but not this uploader's request.
  auto sameId = std::make_shared<NRUploadPicRequest>();
  sameId->setRequestMsgPicId(21);
  response->setRequest(sameId);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfUploadMsgPic, pf::core::Value(response),
                                                     pf::core::Value(response));
  EXPECT_EQ(log_.count(), 0u);
  ASSERT_EQ(queue()->msgPicUploadingList().size(), 1u);
  EXPECT_TRUE(queue()->msgPicUploadingList()[0]->networkRequest());
}

TEST_F(PictureUploadTest, CancellingOneTaskOrEverything) {
  uploads_.enqueue(CommandReply::stalled());
  queue()->uploadMsgPic(pf::core::Bytes{1}, 31);
  queue()->uploadMsgPic(pf::core::Bytes{2}, 32);
  queue()->uploadMsgPic(pf::core::Bytes{3}, 33);
  ASSERT_TRUE(uploads_.waitForCommands(1));

  // A waiting task goes without touching the running one; an unknown id
  // changes nothing.
  queue()->cancelMsgPicUploading(32);
  queue()->cancelMsgPicUploading(99);
  ASSERT_EQ(queue()->msgPicUploadingList().size(), 1u);
  EXPECT_EQ(queue()->msgPicUploadingList()[0]->taskId(), 31u);
  ASSERT_EQ(queue()->msgPicWaitingUploadList().size(), 1u);
  EXPECT_EQ(queue()->msgPicWaitingUploadList()[0]->taskId(), 33u);

  // Cancelling the running one starts the next; the cancelled one reports nothing.
  uploads_.enqueue(CommandReply::stalled());
  queue()->cancelMsgPicUploading(31);
  ASSERT_TRUE(uploads_.waitForCommands(2));
  EXPECT_EQ(uploads_.commands()[1].body->bytes("picData"), pf::core::Bytes{3});
  queue()->uploadMsgPic(pf::core::Bytes{4}, 34);

  // Cancelling everything ends the running and the waiting upload, each once.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  const auto got = ended();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].taskId, 33);
  EXPECT_EQ(got[1].taskId, 34);
  for (const auto& e : got) {
    EXPECT_FALSE(e.success);
    EXPECT_EQ(e.code, kNRCommonErrorCancelled);
  }
  uploads_.release();
  settle();
  EXPECT_EQ(log_.count(), 2u);
  EXPECT_TRUE(queue()->msgPicUploadingList().empty());
  EXPECT_TRUE(queue()->msgPicWaitingUploadList().empty());
}

}  // namespace
}  // namespace manager_test

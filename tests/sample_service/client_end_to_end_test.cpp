// The client's own managers against the sample service: the login manager
// signs in with the seeded account, the home timeline engine refreshes
// through the message-list handler into the real page caches and shows
// seeded messages with pictures the service serves; a message posted with
// the session the client holds comes out on top of the next refresh.

#include <gtest/gtest.h>

#include <filesystem>

#include "../logic/LoginTestSupport.h"
#include "../logic/TimelineTestSupport.h"
#include "SampleServiceTestSupport.h"
#include "foundation/AccountRecords.h"
#include "sample_service/SampleService.h"

namespace sample_test {
namespace {

const MsgTypeParam kHome{0, 0, 0, 0};

class ClientEndToEndTest : public logic_test::LoginTest {
 protected:
  static void SetUpTestSuite() {
    logic_test::LoginTest::SetUpTestSuite();
    registerRichTextServices();
  }

  void SetUp() override {
    LoginTest::SetUp();
    folder_ = std::filesystem::current_path() / "client-e2e-data";
    std::filesystem::remove_all(folder_);
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
    routeTo(service_->port());
  }

  void TearDown() override {
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    if (caches_) {
      NRMessageManager::setSharedManager(previousMessages_);
      caches_->cleanupLastUserFromCache();
      setHandlerCacheServices(previousServices_);
      caches_->setBackgroundStarter(nullptr);
    }
    service_.reset();
    std::filesystem::remove_all(folder_);
    LoginTest::TearDown();
  }

  // The signed-in account's page caches, the ones the handlers merge into.
  void openCaches(const std::string& account) {
    caches_ = NRUnityCacheManager::shareInstance();
    caches_->setBackgroundStarter([](const std::string&, std::function<void()> body) { std::thread(std::move(body)).join(); });
    caches_->initCacheSystemForCurAccount(account);
    previousServices_ = handlerCacheServices();
    registerStorageHandlerServices(caches_->pageCacheDirectory());
    previousMessages_ = NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
  }

  std::vector<std::shared_ptr<NRDataMsgRecord>> shown() const {
    std::vector<std::shared_ptr<NRDataMsgRecord>> out;
    if (auto list = NRUnityCacheManager::shareInstance()->listOfMsgRecordForDataSource(kHome))
      out.assign(list->begin(), list->end());
    return out;
  }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
  std::shared_ptr<NRUnityCacheManager> caches_;
  std::shared_ptr<NRMessageManager> previousMessages_;
  std::shared_ptr<NRHandlerCacheServices> previousServices_;
};

TEST_F(ClientEndToEndTest, SignsInAndTheHomeTimelineShowsSeededMessagesWithPictures) {
  service()->LoginManagerSendRequest("xiaoyu", "sample123");
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  ASSERT_EQ(recorder_->events, std::vector<std::string>{"success"});
  EXPECT_EQ(NRConfig::unOfCurrentUser(), "xiaoyu");
  EXPECT_EQ(NRConfig::uinOfCurrentUser(), "10001");
  const auto sid = NRConfig::sidOfCurrentUser();
  ASSERT_TRUE(sid && !sid->empty());

  // A wrong password is refused, and the signed-in account stays.
  recorder_->events.clear();
  service()->LoginManagerSendRequest("xiaoyu", "not-the-password");
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  ASSERT_EQ(recorder_->events.size(), 1u);
  EXPECT_NE(recorder_->events.front(), "success");

  openCaches("xiaoyu");
  auto engine = std::make_shared<timeline_test::EngineRecorder>();
  service()->setEngineDelegateV2(engine, kHome, std::nullopt);
  ASSERT_TRUE(service()->refreshDataV2(20, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(engine->events, 1));
  ASSERT_EQ(engine->events.front().rfind("refresh 1 0 ", 0), 0u) << engine->events.front();

  const auto records = shown();
  ASSERT_GE(records.size(), 20u);
  int withPicture = 0, reposts = 0;
  for (const auto& r : records) {
    ASSERT_TRUE(r->account()) << r->msgId();
    EXPECT_FALSE(r->account()->nickName().value_or("").empty());
    EXPECT_FALSE(r->content().value_or("").empty());
    if (r->type() == 2) {
      ++reposts;
      EXPECT_TRUE(r->refMsgRecord()) << "a repost shows what it quotes";
    }
    if (r->imageUrl()) {
      ++withPicture;
      EXPECT_EQ(r->imageUrl()->rfind(service_->url("/pic/msg/"), 0), 0u) << *r->imageUrl();
    }
  }
  EXPECT_GT(withPicture, 0);
  EXPECT_GT(reposts, 0);

  // The pictures are there, at the size the client asks for, and so are the head pictures.
  for (const auto& r : records) {
    if (!r->imageUrl()) continue;
    std::string type;
    const auto path = r->imageUrl()->substr(service_->url("").size());
    const RawReply picture = rawGet(service_->port(), path + "/160", &type);
    EXPECT_EQ(picture.status, 200) << path;
    EXPECT_EQ(type, "image/jpeg");
    EXPECT_EQ(pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(picture.body.data()), picture.body.size())
                  ? 1 : 0, 1);
    break;
  }
  std::string headType;
  const auto face = records.front()->account()->faceUrl().value_or("");
  ASSERT_EQ(face.rfind(service_->url("/pic/head/"), 0), 0u) << face;
  EXPECT_EQ(rawGet(service_->port(), face.substr(service_->url("").size()), &headType).status, 200);
  EXPECT_EQ(headType, "image/png");

  // A message the client posts is on top after the next refresh.
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setPostType(0);
  request->setSynFlag(1);
  request->setContent(std::string("来自端到端测试的新消息 /微笑"));
  auto receiver = std::make_shared<transport_test::Receiver>();
  request->delegates().push_back(NRTargetAction::make(receiver, &transport_test::Receiver::take));
  ASSERT_TRUE(NRHandlerQueue::sharedInstance()->addRequest(request));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !receiver->responses().empty(); }));
  auto posted = std::dynamic_pointer_cast<NRPostMsgResponse>(receiver->responses().front());
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->iRet(), 0);
  ASSERT_EQ(posted->ret(), 0);
  ASSERT_GT(posted->msgId(), 0);
  ASSERT_TRUE(service()->refreshDataV2(20, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(engine->events, 2));
  EXPECT_EQ(engine->events.at(1), "refresh 1 0 1");
  const auto after = shown();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front()->msgId(), posted->msgId());
  EXPECT_EQ(after.front()->content(), "来自端到端测试的新消息 /微笑");
  EXPECT_EQ(after.front()->account()->nickName(), "小雨");
}

}  // namespace
}  // namespace sample_test

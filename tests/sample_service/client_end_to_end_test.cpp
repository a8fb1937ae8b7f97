// The client's own managers against the sample service: the login manager
// signs in with the seeded account, the home timeline engine refreshes
// through the message-list handler into the real page caches and shows
// seeded messages with pictures the service serves; a message posted with
// the session the client holds comes out on top of the next refresh. A
// message's comment count is what its comment list shows, a comment written
// through the draft manager is listed at once and counted, and a kept
// message is in the favourites with their count.

#include <gtest/gtest.h>

#include <filesystem>

#include "../logic/LoginTestSupport.h"
#include "../logic/TimelineTestSupport.h"
#include "SampleServiceTestSupport.h"
#include "SeededData.h"
#include "../logic/ListsTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRDraftManager.h"
#include "logic/NRMessageDetailManager.h"
#include "logic/NRMsgCmtListManager.h"
#include "sample_service/SampleService.h"

namespace sample_test {
namespace {

// The one timeline key of this file. The delegate, each refresh and the read in shown() must be
// given the same key, or a refresh would fill one list while the checks look at another.
const MsgTypeParam kHome{0, 0, 0, 0};

class ClientEndToEndTest : public logic_test::LoginTest {
 protected:
  // This static hides the one of the base fixture and gtest calls the most derived, so the base
  // version has to be called by hand. The rich text services are registered once for the suite,
  // not per test.
  static void SetUpTestSuite() {
    logic_test::LoginTest::SetUpTestSuite();
    registerRichTextServices();
  }

  // The order matters: the seeded files are in place before the service opens them, and the client
  // is routed once the running service can tell its port. A failed start ends SetUp here; gtest
  // then skips the test body but still runs TearDown, which therefore has to cope with a
  // half-built fixture.
  void SetUp() override {
    LoginTest::SetUp();
    // The folder has one fixed name for the whole fixture, so these tests must run one after
    // another in a working directory. What an interrupted run left there is removed first, since
    // its posts and comments would shift the counts checked below.
    folder_ = std::filesystem::current_path() / "client-e2e-data";
    std::filesystem::remove_all(folder_);
    copySeededData(folder_);
    sample::SampleServiceOptions options;
    options.dataFolder = folder_.string();
    options.lbsUser = "nr-sample-test";
    options.lbsPassword = "sample-lbs";
    std::string error;
    service_ = sample::SampleService::start(options, &error);
    ASSERT_TRUE(service_) << error;
    routeTo(service_->port());
    // These managers are process-wide, so what an earlier test left in them is dropped before the
    // test as well as after it.
    NRMsgCmtListManager::removeAllManagers();
    NRCollectionManager::setSharedManager(nullptr);
    NRDraftManager::setSharedManager(nullptr);
    NRMessageDetailManager::setSharedManager(nullptr);
  }

  // Taken down from the client inwards: managers and queued requests first, then the caches, then
  // the service, and the folder only once the service that reads it is gone. The base fixture
  // comes last, as it was set up first.
  void TearDown() override {
    NRMsgCmtListManager::removeAllManagers();
    NRCollectionManager::setSharedManager(nullptr);
    NRDraftManager::setSharedManager(nullptr);
    NRMessageDetailManager::setSharedManager(nullptr);
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    // The condition is never true, so the main queue is pumped for the full 20 ms. Callbacks
    // already on their way are delivered while the service and caches still exist.
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    // Only openCaches sets caches_. A test that stopped before it has no previous manager or
    // services to put back.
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
    // Background work gets a thread of its own, as in the client, but is joined at once, so it is
    // finished when the starter returns and the tests need not wait for it.
    caches_->setBackgroundStarter([](const std::string&, std::function<void()> body) { std::thread(std::move(body)).join(); });
    caches_->initCacheSystemForCurAccount(account);
    // Read before the test's own services are registered on the next line; afterwards the old ones
    // could no longer be fetched for TearDown.
    previousServices_ = handlerCacheServices();
    registerStorageHandlerServices(caches_->pageCacheDirectory());
    previousMessages_ = NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
  }

  // Returns a copy of the list but shares its records. A later refresh doesn't change the vector a
  // test holds, while a change a manager makes to a record can be seen through it. Without a
  // cached list it is empty.
  std::vector<std::shared_ptr<NRDataMsgRecord>> shown() const {
    std::vector<std::shared_ptr<NRDataMsgRecord>> out;
    if (auto list = NRUnityCacheManager::shareInstance()->listOfMsgRecordForDataSource(kHome))
      out.assign(list->begin(), list->end());
    return out;
  }

  // Signed in as the sample account with its caches open and the home list
  // refreshed; its records.
  std::vector<std::shared_ptr<NRDataMsgRecord>> signedInHome() {
    service()->LoginManagerSendRequest("xiaoyu", "sample123");
    // A function that returns a value can't use gtest's ASSERT macros, so a failed step gives an
    // empty vector. Callers assert on the size before they use an element.
    if (!waitForEvents(recorder_->events, 1) || recorder_->events.front() != "success") return {};
    openCaches("xiaoyu");
    // Held in a member so that the recorder lives on to the end of the test, after this function
    // has returned.
    engine_ = std::make_shared<timeline_test::EngineRecorder>();
    service()->setEngineDelegateV2(engine_, kHome, std::nullopt);
    if (!service()->refreshDataV2(20, kHome, std::nullopt, nullptr) || !waitForEvents(engine_->events, 1)) return {};
    return shown();
  }

  // A draft of the kind the editor hands to the draft manager.
  static std::shared_ptr<NRDraftType> draftOf(std::uint8_t postType, const std::string& text, std::int64_t relMsgId = 0) {
    auto d = std::make_shared<NRDraftType>();
    d->setIdx(NRConfig::sharedInstance()->serialNumber());
    d->setPostType(postType);
    d->setContent(text);
    // Stays 0 for a draft that is about no other message; the comment test passes the id of the
    // message commented on.
    d->setRelMessageId(relMsgId);
    d->setIsTriggerSend(1);
    d->setIsSaveDraft(0);
    return d;
  }

  std::filesystem::path folder_;
  std::unique_ptr<sample::SampleService> service_;
  std::shared_ptr<timeline_test::EngineRecorder> engine_;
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
  // Only the start is compared, as the last number depends on the seed. After the single post
  // further down the whole event is known and checked as "refresh 1 0 1".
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
  // The picture and repost checks in the loop are conditional; without these two counts they would
  // pass on a seed that holds neither.
  EXPECT_GT(withPicture, 0);
  EXPECT_GT(reposts, 0);

  // The pictures are there, at the size the client asks for, and so are the head pictures.
  for (const auto& r : records) {
    if (!r->imageUrl()) continue;
    std::string type;
    // Cutting off the service's base address leaves the path, which is what rawGet takes next to
    // the port; "/160" then asks for the picture in that size.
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
  // An ASSERT, because the next line cuts the base address off this string, and substr throws when
  // the string is shorter than that.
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
  // The recorder isn't cleared after the first refresh, so the second one is event number 2, at
  // index 1.
  ASSERT_TRUE(waitForEvents(engine->events, 2));
  EXPECT_EQ(engine->events.at(1), "refresh 1 0 1");
  const auto after = shown();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front()->msgId(), posted->msgId());
  EXPECT_EQ(after.front()->content(), "来自端到端测试的新消息 /微笑");
  EXPECT_EQ(after.front()->account()->nickName(), "小雨");
}

// Records the keep answers of the message detail manager.
class KeepAnswers : public pf::core::Object, public NRMessageDetailDelegate {
 public:
  void messageDetailManagerNetWorkError(std::int64_t, std::int32_t code) override {
    events.push_back("network " + std::to_string(code));
  }
  void messageDetailManagerKeepMsgFail(std::int64_t, std::int32_t ret) override {
    events.push_back("keep failed " + std::to_string(ret));
  }
  // Keeping and un-keeping both end in this callback, so a successful un-keep is recorded as
  // "kept" with the id too.
  void messageDetailManagerKeepMsgSuccess(std::int64_t id) override { events.push_back("kept " + std::to_string(id)); }
  void messageDetailManagerDeleteFail(std::int64_t, std::int32_t) override {}
  void messageDetailManagerDeleteSuccess(std::int64_t) override {}
  std::vector<std::string> events;
};

// A successful load leaves two events, the total and then "home". The tests wait for both and read
// the total from the front.
class FavouriteAnswers : public pf::core::Object, public NRCollectionManagerReportDelegate {
 public:
  void collectManagerDidLoadTotalCount(std::int32_t total) override { events.push_back("total " + std::to_string(total)); }
  void collectManagerDidLoadHomePageData(bool) override { events.push_back("home"); }
  void collectManagerDidFailedLoadHomePageData(std::int32_t code) override {
    events.push_back("home failed " + std::to_string(code));
  }
  std::vector<std::string> events;
};

TEST_F(ClientEndToEndTest, EachMessagesCommentCountIsWhatItsCommentListShows) {
  const auto records = signedInHome();
  ASSERT_GE(records.size(), 20u);
  int withComments = 0;
  for (const auto& record : records) {
    if (record->refMsgRecord()) continue;  // a repost lists the comments of what it quotes
    SCOPED_TRACE(record->msgId());
    // Read before the comments are fetched, so that the number the timeline shows is compared with
    // the list, and then checked to be unchanged by the fetch.
    const std::int32_t count = record->forwardTimes();
    auto screen = std::make_shared<lists_test::CommentRecorder>();
    service()->msgCmtListManagerAddDelegate(screen, record);
    ASSERT_TRUE(service()->msgCmtListManagerRefreshData(30, record));
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    ASSERT_EQ(screen->events.front(), "refresh 0");
    const auto list = service()->msgCmtListManagerGetListWithMsgRecord(record);
    // Row 0 of the list is not a comment, hence the minus one: a list of 4 rows stands for a count
    // of 3. The loop below starts at 1 for the same reason.
    EXPECT_EQ(static_cast<std::int32_t>(list.size()) - 1, count) << "the count shown is the comments listed";
    EXPECT_EQ(record->forwardTimes(), count);
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i]->content().value_or("").empty());
    if (count > 0) ++withComments;
    service()->msgCmtListManagerRemoveDelegate(screen, record);
  }
  EXPECT_GT(withComments, 0);
}

TEST_F(ClientEndToEndTest, ACommentWrittenIsListedAtOnceAndCounted) {
  const auto records = signedInHome();
  ASSERT_FALSE(records.empty());
  std::shared_ptr<NRDataMsgRecord> record;
  for (const auto& r : records)
    if (!record && !r->refMsgRecord()) record = r;
  ASSERT_TRUE(record);
  auto screen = std::make_shared<lists_test::CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(screen, record);
  ASSERT_TRUE(service()->msgCmtListManagerRefreshData(10, record));
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  // Both starting values are taken after the first refresh, so the differences checked later come
  // from the new comment alone.
  const std::int32_t before = record->forwardTimes();
  const std::size_t listed = service()->msgCmtListManagerGetListWithMsgRecord(record).size();

  // Written in the editor: a comment goes to the draft manager, which posts it.
  ASSERT_TRUE(service()->draftmanagerSaveDraft(draftOf(4, "刚写的评论 /微笑", record->msgId()), true));
  // The list is asked again by itself once the post is answered.
  ASSERT_TRUE(waitForEvents(screen->events, 2)) << "the comment list is refreshed after the comment is posted";
  EXPECT_EQ(screen->events.back(), "refresh 0");
  const auto list = service()->msgCmtListManagerGetListWithMsgRecord(record);
  // One row more than before, with the new comment at index 1, right after the leading row that is
  // not a comment.
  ASSERT_EQ(list.size(), listed + 1);
  EXPECT_EQ(list[1]->content(), "刚写的评论 /微笑");
  EXPECT_EQ(list[1]->account()->nickName(), "小雨");
  // This is the record taken from the home list before the comment was written; its own count has
  // to move, not just that of a fresh copy.
  EXPECT_EQ(record->forwardTimes(), before + 1);
  service()->msgCmtListManagerRemoveDelegate(screen, record);
}

TEST_F(ClientEndToEndTest, AKeptMessageIsInTheFavouritesWithTheirCount) {
  const auto records = signedInHome();
  ASSERT_GE(records.size(), 2u);
  auto favourites = std::make_shared<FavouriteAnswers>();
  service()->collectManagerAddDelegate(favourites);
  // The profile asks for the count before anything is kept.
  EXPECT_EQ(service()->collectManagerGetNumberOfCollectMsgCount(), -1);
  // Asking for the count is what starts the load: the call gives -1 while nothing is known, and
  // once both events are in, the same call gives the loaded number.
  ASSERT_TRUE(waitForEvents(favourites->events, 2));
  EXPECT_EQ(favourites->events.front(), "total 0");
  EXPECT_EQ(service()->collectManagerGetNumberOfCollectMsgCount(), 0);

  // The star of a message.
  auto detail = std::make_shared<KeepAnswers>();
  service()->messageDetailManagerSetDelegate(detail);
  // The second message, which is why the list is first asserted to hold at least two.
  const std::int64_t id = records[1]->msgId();
  ASSERT_TRUE(service()->messageDetailManagerKeepMsg(id));
  ASSERT_TRUE(waitForEvents(detail->events, 1));
  ASSERT_EQ(detail->events.front(), "kept " + std::to_string(id));

  // Shown again, the profile's count and list come from the service.
  favourites->events.clear();
  EXPECT_EQ(service()->collectManagerGetNumberOfCollectMsgCount(), -1) << "the count kept before the star is stale";
  ASSERT_TRUE(waitForEvents(favourites->events, 2));
  EXPECT_EQ(favourites->events.front(), "total 1");
  EXPECT_EQ(service()->collectManagerGetNumberOfCollectMsgCount(), 1);
  const auto kept = service()->collectManagerGetCollectsList();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.front()->msgId(), id);

  // Un-kept, it leaves them.
  detail->events.clear();
  service()->messageDetailManagerSetDelegate(detail);
  ASSERT_TRUE(service()->messageDetailManagerUnKeepMsg(id));
  ASSERT_TRUE(waitForEvents(detail->events, 1));
  ASSERT_EQ(detail->events.front(), "kept " + std::to_string(id));
  favourites->events.clear();
  // Here the load is requested directly instead of through the count, and it reports the same two
  // events.
  service()->collectManagerRequestHomePageData();
  ASSERT_TRUE(waitForEvents(favourites->events, 2));
  EXPECT_EQ(favourites->events.front(), "total 0");
  service()->collectManagerRemoveDelegate(favourites);
}

}  // namespace
}  // namespace sample_test

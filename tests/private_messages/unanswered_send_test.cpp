// Sends whose answer never came: the program ends after the service took a
// message (text or picture, first sent or sent again) and before its
// answer. At the next start the message is shown as being sent, is neither
// offered nor sent again, and the conversation's newest page is asked for at
// once; the service's copy stands in for it, or, when the service has none,
// it reads failed and can be sent again.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "PrivateMessageTestSupport.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "storage/NRPersistentStore.h"

namespace pm_test {
namespace {

std::shared_ptr<pf::gfx::Image> unansweredNoisePicture(int side) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(side * side));
  std::uint32_t seed = 777;
  for (auto& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = 0xff000000u | (seed >> 8);
  }
  return pf::gfx::Image::create(side, side, std::move(pixels), false);
}

constexpr const char* kPictureUrl = "http://pic.example/u1";
constexpr const char* kWords = "answer lost";

enum class Kind { Text, TextSentAgain, Picture, PictureSentAgain };

struct UnansweredCase {
  const char* name;
  Kind kind;
  bool serviceHasIt;
};

class UnansweredSendTest : public PrivateMessageTest, public ::testing::WithParamInterface<UnansweredCase> {
 protected:
  bool picture() const { return GetParam().kind == Kind::Picture || GetParam().kind == Kind::PictureSentAgain; }
  bool sentAgain() const { return GetParam().kind == Kind::TextSentAgain || GetParam().kind == Kind::PictureSentAgain; }

  // The post of the message leaves and is taken; its answer never comes.
  void sendAndLoseTheAnswer(const std::shared_ptr<NRPrivateMessageSessionManage>& s) {
    postMode_ = sentAgain() ? PostMode::Refuse : PostMode::Stall;
    if (picture()) {
      uploads_.setCommandHandler("uploadPic", [](const CommandRecord&) { return CommandReply::answer(picAnswer(kPictureUrl)); });
      s->sendImagePrivateMessage(unansweredNoisePicture(64));
    } else {
      s->sendPrivateMessage(kWords);
    }
    if (sentAgain()) {
      ASSERT_TRUE(waitFor([&] { return !states(s).empty() && states(s).back() == 2; }));
      postMode_ = PostMode::Stall;
      ASSERT_TRUE(s->reSendPrivateMessage(s->getPrivateMessageByIndex(s->getCount() - 1)));
    }
    ASSERT_TRUE(waitFor([&] { return posts_ == (sentAgain() ? 2 : 1); }));
  }

  // The program is killed; the next start opens the account again (its
  // stored messages are read, then the account is made current).
  void restart() {
    // Nothing of this run answers any more: its managers go with it.
    index_ = NRPrivateMessageIndexManage::create();
    NRPrivateMessageIndexManage::setSharedManager(index_);
    index_->setEngineDelegate(list_);
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    settle();
    server_.release();
    caches_->initCacheSystemForCurAccount(std::string("alice"));
    index_->resetManage();
    postMode_ = PostMode::Answer;
    caches_->loadLocalMsgToCache();
  }

  // The service's newest page of the conversation, with its copy of the
  // message when it holds it.
  AnswerPacket newestPage() const {
    AnswerPacket page;
    std::vector<brisel::PrivateMsg> msgs;
    if (GetParam().serviceHasIt) {
      brisel::PrivateMsg copy;
      copy.message = handler_test::wireMsg(9001, "alice", picture() ? "图片信息" : kWords, 2'000'000'000);
      copy.message.parentAuthor = "dave";
      if (picture()) copy.message.imageUrls = {kPictureUrl};
      copy.msgBox = 2;
      msgs.push_back(copy);
    }
    msgs.push_back(wireConversationMsg(101, kPartner, 1'700'000'000));
    handler_test::putList(page, "privateMsgList", msgs);
    handler_test::putList(page, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser(kPartner, "Nick")});
    page.body().set("hasNext", static_cast<std::int8_t>(0));
    page.body().set("hasGapEnd", static_cast<std::int8_t>(1));
    return page;
  }

  std::size_t listReads() const { return commandsNamed("getPrivateMsgList").size(); }

  void SetUp() override {
    PrivateMessageTest::SetUp();
    server_.setCommandHandler("postMsg", [this](const CommandRecord&) {
      ++posts_;
      switch (postMode_.load()) {
        case PostMode::Refuse: return CommandReply::answer(AnswerPacket().ret(13));
        case PostMode::Stall: return CommandReply::stalled();
        case PostMode::Answer: break;
      }
      return CommandReply::answer(postAnswer(9700, picture() ? "图片信息" : kWords, picture() ? kPictureUrl : ""));
    });
  }

  enum class PostMode { Refuse, Stall, Answer };
  std::atomic<PostMode> postMode_{PostMode::Answer};
  std::atomic<int> posts_{0};
};

TEST_P(UnansweredSendTest, IsAskedAboutAtStartAndNeverOfferedOrSentAgainBeforeTheAnswer) {
  {
    auto s = openConversation({101});
    sendAndLoseTheAnswer(s);
    s->removeEngineDelegate(recorder_);
  }
  const int postsBefore = posts_;
  const std::size_t readsBefore = listReads();

  // The service holds its answer to the first read of the conversation.
  server_.setCommandHandler("getPrivateMsgList", [this](const CommandRecord&) {
    return CommandReply::answer(newestPage()).holdBeforeHead(nrtest::HttpHold::untilReleased());
  });
  restart();

  auto again = session();
  again->setEngineDelegate(recorder_);
  again->loadCacheData(20, nullptr);
  ASSERT_EQ(again->getCount(), 2);
  auto lost = again->getPrivateMessageByIndex(1);
  // Shown as being sent, on the conversation's row too; not failed.
  EXPECT_EQ(lost->msgState(), 1);
  index_->loadCacheData(20, nullptr);
  ASSERT_EQ(index_->getCount(), 1);
  EXPECT_EQ(index_->getMsgRecordByIndex(0)->msgState(), 1);
  // Asked at once, with nothing opened.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return listReads() > readsBefore; }, std::chrono::seconds(20)));
  // Nothing sends it again.
  EXPECT_FALSE(again->reSendPrivateMessage(lost));
  settle();
  EXPECT_EQ(posts_, postsBefore);
  EXPECT_EQ(again->unansweredSends().size(), 1u);

  // The service answers for it.
  server_.setCommandHandler("getPrivateMsgList",
                            [this](const CommandRecord&) { return CommandReply::answer(newestPage()); });
  server_.release();
  ASSERT_TRUE(waitFor([&] { return again->unansweredSends().empty(); }));
  again->loadCacheData(20, nullptr);
  std::vector<std::int32_t> shown;
  for (std::int32_t r = 0; r < again->getCount(); ++r) shown.push_back(again->getPrivateMessageByIndex(r)->msgState());
  if (GetParam().serviceHasIt) {
    // Its copy stands in: on the service once.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(again->getPrivateMessageByIndex(1)->messageRecord()->msgId(), 9001);
    EXPECT_EQ(posts_, postsBefore);
    return;
  }
  // The service has none: failed, offered and sent again.
  EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(index_->getMsgRecordByIndex(0)->msgState(), 2);
  ASSERT_TRUE(again->reSendPrivateMessage(again->getPrivateMessageByIndex(1)));
  ASSERT_TRUE(waitFor([&] { return again->getPrivateMessageByIndex(1)->msgState() == 3; }));
  EXPECT_EQ(posts_, postsBefore + 1);
}

// A read the service does not answer (it is away) leaves the message as it
// is; it is asked again later, on the installed clock.
TEST_P(UnansweredSendTest, AReadThatFailsIsMadeAgainAndOffersNothingMeanwhile) {
  if (GetParam().kind != Kind::Text || GetParam().serviceHasIt) GTEST_SKIP() << "one kind shows it";
  {
    auto s = openConversation({101});
    sendAndLoseTheAnswer(s);
  }
  const std::size_t readsBefore = listReads();
  server_.setCommandHandler("getPrivateMsgList", [](const CommandRecord&) { return CommandReply::httpError(503); });
  restart();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return listReads() > readsBefore; }, std::chrono::seconds(20)));
  auto again = session();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return again->isUnansweredRetryScheduled(); }, std::chrono::seconds(20)));
  again->loadCacheData(20, nullptr);
  EXPECT_EQ(again->getPrivateMessageByIndex(again->getCount() - 1)->msgState(), 1);
  EXPECT_EQ(again->unansweredSends().size(), 1u);
}

// The other side wrote more than a page after the send: the newest page
// does not reach back to it. It is looked for on older pages, read without
// touching what the conversation shows, until one reaches past its time:
// found there, its copy stands for it (it leaves, and shows with the page
// that holds it); not found, it failed. Meanwhile it is neither offered nor
// sent again.
TEST_P(UnansweredSendTest, IsLookedForOnOlderPagesUntilOneReachesPastItsTime) {
  if (sentAgain()) GTEST_SKIP() << "a first send of each kind shows it";
  {
    auto s = openConversation({101});
    sendAndLoseTheAnswer(s);
    s->removeEngineDelegate(recorder_);
  }
  const int postsBefore = posts_;
  // The conversation as the service holds it, newest first: 25 messages of
  // the other side after the send, its copy (when the service has it), then
  // older ones. The service gives at most 10 a page.
  const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970);
  std::vector<brisel::PrivateMsg> all;
  for (int i = 0; i < 25; ++i) all.push_back(wireConversationMsg(600 - i, kPartner, now + 100 - i));
  if (GetParam().serviceHasIt) {
    brisel::PrivateMsg copy;
    copy.message = handler_test::wireMsg(550, "alice", picture() ? "图片信息" : kWords, now);
    copy.message.parentAuthor = kPartner;
    if (picture()) copy.message.imageUrls = {kPictureUrl};
    copy.msgBox = 2;
    all.push_back(copy);
  }
  for (int i = 0; i < 15; ++i) all.push_back(wireConversationMsg(500 - i, kPartner, now - 1000 - 60 * i));
  std::atomic<int> olderReads{0};
  std::atomic<bool> answerOlder{true};
  server_.setCommandHandler("getPrivateMsgList", [&](const CommandRecord& r) {
    const bool older = r.body->int8("navigation").value_or(0) == 1;
    if (older && !answerOlder) return CommandReply::httpError(503);
    std::size_t from = 0;
    if (older) {
      ++olderReads;
      const auto ref = r.body->int64("refMsgId").value_or(0);
      while (from < all.size() && all[from].message.messageId != ref) ++from;
      ++from;
    }
    const std::size_t count = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(1, r.body->int32("pageSize").value_or(20))), 10, all.size() - from});
    AnswerPacket page;
    handler_test::putList(page, "privateMsgList", std::vector<brisel::PrivateMsg>(all.begin() + from, all.begin() + from + count));
    handler_test::putList(page, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser(kPartner, "Nick")});
    page.body().set("hasNext", static_cast<std::int8_t>(from + count < all.size() ? 1 : 0));
    page.body().set("hasGapEnd", static_cast<std::int8_t>(0));
    return CommandReply::answer(page);
  });
  // An older page the service does not answer leaves it being sent.
  answerOlder = false;
  restart();
  auto again = session();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return again->isUnansweredRetryScheduled(); }, std::chrono::seconds(20)));
  ASSERT_EQ(again->unansweredSends().size(), 1u);
  EXPECT_EQ(again->unansweredSends()[0]->msgState(), 1);
  EXPECT_FALSE(again->reSendPrivateMessage(again->unansweredSends()[0]));

  answerOlder = true;
  again->askAboutUnansweredSends();
  ASSERT_TRUE(waitFor([&] { return again->unansweredSends().empty(); }));
  settle();
  // Read back to the page that passes its time, and no further.
  EXPECT_EQ(olderReads.load(), 2);
  EXPECT_EQ(posts_, postsBefore);
  std::vector<std::int32_t> local;
  const auto held = caches_->existingPrivateMsgCacherForSessionPage(again->hostId())->allMsgData();
  std::vector<std::int64_t> olderHeld;  // the pages read for it are not the conversation's
  for (const auto& pm : *held) {
    if (pm->msgState() != 0) local.push_back(pm->msgState());
    else if (pm->message()->messageId() >= 480 && pm->message()->messageId() <= 590)
      olderHeld.push_back(pm->message()->messageId());
  }
  EXPECT_TRUE(olderHeld.empty()) << ::testing::PrintToString(olderHeld);
  if (GetParam().serviceHasIt) {
    EXPECT_TRUE(local.empty()) << ::testing::PrintToString(local);
    return;
  }
  EXPECT_EQ(local, (std::vector<std::int32_t>{2}));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnansweredSendTest,
    ::testing::Values(UnansweredCase{"TextTheServiceHas", Kind::Text, true},
                      UnansweredCase{"TextTheServiceLacks", Kind::Text, false},
                      UnansweredCase{"TextSentAgainTheServiceHas", Kind::TextSentAgain, true},
                      UnansweredCase{"TextSentAgainTheServiceLacks", Kind::TextSentAgain, false},
                      UnansweredCase{"PictureTheServiceHas", Kind::Picture, true},
                      UnansweredCase{"PictureTheServiceLacks", Kind::Picture, false},
                      UnansweredCase{"PictureSentAgainTheServiceHas", Kind::PictureSentAgain, true},
                      UnansweredCase{"PictureSentAgainTheServiceLacks", Kind::PictureSentAgain, false}),
    [](const ::testing::TestParamInfo<UnansweredCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pm_test

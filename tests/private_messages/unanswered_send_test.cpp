// Sends whose answer never came: the program ends after the service took a
// message (text or picture, first sent or sent again) and before its
// answer. At the next start the message is shown as being sent, is neither
// offered nor sent again, and the conversation's newest page is asked for at
// once; the service's copy stands in for it, or, when the service has none,
// it reads failed and can be sent again.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "PrivateMessageTestSupport.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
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

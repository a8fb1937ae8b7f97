// A conversation held in the store merged with the service's pages after
// more than a page of messages came meanwhile: the page that does not reach
// what is held leaves a gap that the next load fills, and paging to the
// start shows every message once, in order, also after a new start.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ConversationFixture.h"
#include "pf/core/Clock.h"

namespace pm_test {
namespace {

// The service's copy of the conversation with dave, paged as the service
// pages it: newest first, a further page below "refMsgId", and "hasGapEnd"
// saying whether the page reached "refEndId" (the newest message the client
// holds) or nothing older is left.
class ConversationService {
 public:
  explicit ConversationService(std::int32_t firstTime) : firstTime_(firstTime) {}

  // Messages `from`..`to` (ids ascending, one minute apart): odd ids from
  // dave, even ones from alice.
  void add(std::int64_t from, std::int64_t to) {
    std::lock_guard<std::mutex> g(mutex_);
    for (auto id = from; id <= to; ++id) ids_.insert(ids_.begin(), id);
  }
  std::int32_t timeOf(std::int64_t id) const { return firstTime_ + static_cast<std::int32_t>(id) * 60; }

  CommandReply answer(const CommandRecord& command) {
    std::lock_guard<std::mutex> g(mutex_);
    const auto& body = command.body ? *command.body : nrtest::CommandAttrs();
    const auto size = static_cast<std::size_t>(std::max(1, body.int32("pageSize").value_or(20)));
    const bool further = body.int8("navigation").value_or(0) == 1;
    const auto before = further ? body.int64("refMsgId") : std::nullopt;
    std::vector<brisel::PrivateMsg> page;
    bool older = false;
    for (const auto id : ids_) {
      if (before && id >= *before) continue;
      if (page.size() == size) {
        older = true;
        break;
      }
      auto p = wireConversationMsg(id, id % 2 ? "dave" : "alice", timeOf(id), id % 2 ? 1 : 2);
      if (id % 2 == 0) p.message.parentAuthor = "dave";
      page.push_back(p);
    }
    const auto end = body.int64("refEndId");
    const bool reached = !end || *end <= 0 || !older || page.back().message.messageId <= *end;
    AnswerPacket answer;
    putList(answer, "privateMsgList", page);
    putList(answer, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser("dave", "Nick dave")});
    putList(answer, "refAccountList",
            std::vector<brisel::SimpleAccount>{wireAccount("dave", "Nick dave"), wireAccount("alice", "Nick alice")});
    answer.body().set("hasNext", static_cast<std::int8_t>(older ? 1 : 0));
    answer.body().set("hasGapEnd", static_cast<std::int8_t>(reached ? 1 : 0));
    return CommandReply::answer(answer);
  }

 private:
  std::mutex mutex_;
  std::int32_t firstTime_;
  std::vector<std::int64_t> ids_;
};

class ConversationPages : public ConversationTest {
 protected:
  void SetUp() override {
    ConversationTest::SetUp();
    server_.setCommandHandler("getPrivateMsgList", [this](const CommandRecord& c) { return service_.answer(c); });
  }
  void TearDown() override {
    server_.clearHandlers();
    ConversationTest::TearDown();
  }

  // A new start: what the store holds is all that is left.
  void restart() {
    caches_->saveMsgToLocalSync();
    index_->resetManage();
    settle();
    caches_->initCacheSystemForCurAccount(std::string("alice"));
    caches_->loadLocalMsgToCache();
    recorder_->events.clear();
  }

  bool refresh(const std::shared_ptr<NRPrivateMessageSessionManage>& s) {
    recorder_->events.clear();
    s->refreshData(20, nullptr);
    return waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("refresh", 0) == 0; });
  }

  // Shows the first page and loads earlier ones until the service says the
  // start is reached; the rows then, oldest first ("failed" for the message
  // of this device that failed).
  std::vector<std::string> pageToStart(const std::shared_ptr<NRPrivateMessageSessionManage>& s) {
    for (int loads = 0; loads < 12; ++loads) {
      recorder_->events.clear();
      s->getMoreData(20, nullptr);
      if (!waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("more", 0) == 0; }))
        break;
      if (recorder_->events.back().rfind("more 0", 0) == 0) break;
    }
    std::vector<std::string> rows;
    for (std::int32_t r = 0; r < s->getCount(); ++r) {
      const auto record = s->getPrivateMessageByIndex(r);
      rows.push_back(record->msgState() == 2 ? "failed" : std::to_string(record->messageRecord()->msgId()));
    }
    return rows;
  }

  const std::int32_t now_ = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970);
  // Messages 1..10 are older than now, 11 and on newer.
  ConversationService service_{now_ - 10 * 60 - 30};
};

// Rows of the conversation, oldest first: `from`..`to`, with "failed" after
// `failedAfter` (0: none).
std::vector<std::string> expectedRows(std::int64_t from, std::int64_t to, std::int64_t failedAfter) {
  std::vector<std::string> rows;
  for (auto id = from; id <= to; ++id) {
    rows.push_back(std::to_string(id));
    if (id == failedAfter) rows.push_back("failed");
  }
  return rows;
}

struct PagesCase {
  const char* name;
  bool failedHeld;     // a message of this device that failed is held below the new ones
  bool askedUnshown;   // the newest page is asked before the conversation shows anything
  std::int64_t added;  // messages that came while the program was not running
};

void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.name; }

class ConversationPagesTable : public ConversationPages, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(ConversationPagesTable, APageThatDoesNotReachTheHeldMessagesLeavesAGapTheNextLoadsFill) {
  const auto& c = GetParam();
  // Held: the conversation to its start (and a message that failed, newer
  // than everything held).
  service_.add(1, 10);
  auto s = openConversation({});
  ASSERT_TRUE(refresh(s));
  ASSERT_EQ(pageToStart(s), expectedRows(1, 10, 0));
  if (c.failedHeld) {
    server_.enqueue(CommandReply::httpError(500));
    s->sendPrivateMessage("没发出去的一条");
    ASSERT_TRUE(waitFor([&] { return s->getCount() == 11 && s->getPrivateMessageByIndex(10)->msgState() == 2; }));
  }
  const std::int64_t failedAfter = c.failedHeld ? 10 : 0;

  // More than a page came meanwhile; the next start asks for the newest.
  const std::int64_t newest = 10 + c.added;
  service_.add(11, newest);
  restart();
  s = openConversation({});
  if (c.askedUnshown) ASSERT_TRUE(refresh(s));
  s->loadCacheData(20, nullptr);
  if (!c.askedUnshown) ASSERT_TRUE(refresh(s));
  EXPECT_EQ(pageToStart(s), expectedRows(1, newest, failedAfter));

  // Opened again after a new start: the same rows, each once.
  restart();
  s = openConversation({});
  s->loadCacheData(20, nullptr);
  ASSERT_TRUE(refresh(s));
  EXPECT_EQ(pageToStart(s), expectedRows(1, newest, failedAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationPagesTable,
    ::testing::Values(PagesCase{"AskedBeforeShownWithAFailedMessage", true, true, 25},
                      PagesCase{"AskedBeforeShown", false, true, 22},
                      PagesCase{"AskedWhenShownWithAFailedMessage", true, false, 25},
                      PagesCase{"AskedWhenShownMoreThanTwoPages", false, false, 45}),
    [](const ::testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pm_test

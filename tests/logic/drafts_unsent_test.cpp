// Posts on their way when the program ended: held back at the next start
// until the service's lists tell whether the post arrived; drafts whose save
// had returned survive a kill.
#include "DraftsFixture.h"

namespace timeline_test {
namespace {

// The program ended (kill -9) while a post was on its way: the service had
// taken the post but its answer never came. At the next start the draft is
// held back until the account's list (and the group's, for a micro-group
// post) was read: found there, the draft goes and nothing is sent again;
// not found, it is offered again as unsent.
TEST_F(DraftsTest, APostOnItsWayWhenTheProgramEndedIsOfferedAgainOnlyWhenTheServiceListsItNot) {
  struct Case {
    const char* what;
    std::string text;
    std::int64_t wqId;
    std::vector<std::string> ownList;
    std::vector<std::string> groupList;
    double age;
    bool sent;
  };
  const Case cases[] = {
      {"a text post the service took", "杀掉前发的", 0, {"older words", "杀掉前发的"}, {}, 0, true},
      {"a text post the service never got", "没到的帖子", 0, {"older words"}, {}, 0, false},
      {"the same words posted a day before", "又说一遍", 0, {"又说一遍"}, {}, 86400, false},
      {"an address the service shortened", "看 https://example.com/a/long/path 吧", 0, {"看 http://t.cn/x1 吧"}, {}, 0,
       true},
      {"a group post listed in its group only", "微群里的话", 12, {}, {"微群里的话"}, 0, true},
      {"the same words outside the group", "微群里没到的", 12, {"微群里没到的"}, {}, 0, false},
  };
  registerGetWQMsgListHandler();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearHandlers();
    auto d = sendAndEndUnanswered(c.text, c.wqId);
    ASSERT_TRUE(d);
    const std::size_t sentBefore = posts().size();

    std::atomic<int> ownReads{0}, groupReads{0};
    server_.setCommandHandler("getMsgList", [&](const CommandRecord& r) {
      ++ownReads;
      EXPECT_EQ(r.body->string("hostId"), "alice");
      EXPECT_EQ(r.body->int8("msgType"), 1);
      return CommandReply::answer(ownMessagesAnswer(c.ownList, c.age));
    });
    server_.setCommandHandler("getWQMsgList", [&](const CommandRecord& r) {
      ++groupReads;
      EXPECT_EQ(r.body->int64("wqId"), c.wqId);
      return CommandReply::answer(ownMessagesAnswer(c.groupList, c.age, c.wqId));
    });
    // Started again: listed as held back (not offered to be opened) while
    // the service is asked.
    auto restarted = drafts();
    const auto listed = restarted->allDrafts();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(NRDraftManager::heldBack(*listed[0]));
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
    EXPECT_EQ(ownReads.load(), 1);
    EXPECT_EQ(groupReads.load(), c.wqId != 0 ? 1 : 0);
    EXPECT_EQ(posts().size(), sentBefore);
    if (c.sent) {
      EXPECT_TRUE(restarted->allDrafts().empty());
      EXPECT_TRUE(storedIdx().empty());
    } else {
      EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
      // Offered as any kept draft from now on, also after a later start.
      auto later = NRDraftManager::create();
      EXPECT_TRUE(later->unsettledDrafts().empty());
      ASSERT_EQ(later->allDrafts().size(), 1u);
      EXPECT_EQ(later->allDrafts()[0]->content(), c.text);
      caches_->deleteDraftWithIndex(d->idx());
    }
    NRDraftManager::setSharedManager(nullptr);
  }
  server_.clearHandlers();
}

// A comment the service took before the kill is not among the account's
// own messages (nor its group's): the check reads the comments of the
// message it answers. A comment also rebroadcast is a repost, found in the
// account's list.
TEST_F(DraftsTest, ACommentOnItsWayIsLookedForWhereTheServiceListsIt) {
  struct Listed {
    std::string text;
    std::int64_t parentId;
    std::int8_t type;
    std::string author = "alice";
  };
  struct Case {
    const char* what;
    std::string text;
    std::uint8_t postType;
    std::int64_t wqId;
    std::vector<Listed> ownList;
    std::vector<Listed> comments;
    std::int32_t commentsRet;  // the answer's ret for the comments
    bool sent;
  };
  constexpr std::int64_t kCommented = 500;
  const Case cases[] = {
      {"a plain comment the service took", "评论一下", 4, 0, {{"older words", 0, 1}},
       {{"别人的评论", kCommented, 3, "bob"}, {"评论一下", kCommented, 3}}, 0, true},
      {"a plain comment the service never got", "没到的评论", 4, 0, {}, {{"早先的评论", kCommented, 3}}, 0, false},
      {"the same words by another account", "一样的话", 4, 0, {}, {{"一样的话", kCommented, 3, "bob"}}, 0, false},
      {"a reply to a comment (a comment on the message)", "回复@bob: 同意", 4, 0, {},
       {{"回复@bob: 同意", kCommented, 3}}, 0, true},
      {"a micro-group comment", "群里的评论", 4, 12, {}, {{"群里的评论", kCommented, 3}}, 0, true},
      {"a comment with 同时转播", "评论并转播", 2, 0, {{"评论并转播", kCommented, 2}}, {}, 0, true},
      {"a comment whose message is gone", "原帖没了", 4, 0, {}, {}, 11, false},
  };
  registerGetWQMsgListHandler();
  const auto answer = [](const std::vector<Listed>& listed, std::int64_t wqId) {
    AnswerPacket a;
    a.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", std::int8_t{0});
    const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970);
    std::vector<brisel::Msg> msgs;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      msgs.push_back(handler_test::wireMsg(8000 + static_cast<std::int64_t>(i), listed[i].author, listed[i].text, now));
      msgs.back().parentId = msgs.back().rootId = listed[i].parentId;
      msgs.back().type = listed[i].type;
      msgs.back().wqId = wqId;
    }
    if (!msgs.empty()) handler_test::putList(a, "msgList", msgs);
    handler_test::putList(a, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice"),
                                                           handler_test::wireAccount("bob", "Bob")});
    return a;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearHandlers();
    auto d = sendAndEndUnanswered(c.text, c.wqId, c.postType, kCommented);
    ASSERT_TRUE(d);
    EXPECT_EQ(posts().back().body->int64("relMsgId"), kCommented);
    const std::size_t sentBefore = posts().size();

    std::atomic<int> commentReads{0};
    server_.setCommandHandler("getMsgList",
                              [&](const CommandRecord&) { return CommandReply::answer(answer(c.ownList, 0)); });
    server_.setCommandHandler("getWQMsgList",
                              [&](const CommandRecord&) { return CommandReply::answer(answer({}, c.wqId)); });
    server_.setCommandHandler("getMsgsByThread", [&](const CommandRecord& r) {
      ++commentReads;
      EXPECT_EQ(r.body->int64("messageId"), kCommented);
      EXPECT_EQ(r.body->int8("msgType"), 1);
      if (c.commentsRet != 0) return CommandReply::answer(AnswerPacket().ret(c.commentsRet));
      return CommandReply::answer(answer(c.comments, c.wqId));
    });
    auto restarted = drafts();
    ASSERT_EQ(restarted->allDrafts().size(), 1u);
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
    EXPECT_EQ(commentReads.load(), c.postType == 4 ? 1 : 0);
    EXPECT_EQ(posts().size(), sentBefore);
    if (c.sent) {
      EXPECT_TRUE(restarted->allDrafts().empty());
      EXPECT_TRUE(storedIdx().empty());
    } else {
      EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
      EXPECT_FALSE(NRDraftManager::heldBack(*restarted->allDrafts().at(0)));
      EXPECT_FALSE(restarted->isSentCheckRetryScheduled());
      caches_->deleteDraftWithIndex(d->idx());
    }
    NRDraftManager::setSharedManager(nullptr);
  }
  server_.clearHandlers();
}

// Many messages came into the list that may hold the post after it was sent
// (the account's own from another device, a busy group, a busy thread): the
// first page does not reach back to it. The check reads older pages, looks
// only (no list on screen shows them), until one reaches past the send's time
// less the clocks' slack: found there, the draft goes; not found, it is
// offered again. Never decided on the first page alone.
TEST_F(DraftsTest, APostOnItsWayIsLookedForOnOlderPagesUntilOnePassesItsTime) {
  struct Case {
    const char* what;
    std::uint8_t postType;
    std::int64_t wqId;
    const char* command;  // the list that holds it
    bool sent;
  };
  constexpr std::int64_t kCommented = 500;
  const Case cases[] = {
      {"a text post", 0, 0, "getMsgList", true},
      {"a text post the service never got", 0, 0, "getMsgList", false},
      {"a group post", 0, 12, "getWQMsgList", true},
      {"a comment", 4, 0, "getMsgsByThread", true},
  };
  registerGetWQMsgListHandler();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearHandlers();
    const std::string words = std::string("翻了几页才找到的 ") + c.what;
    auto d = sendAndEndUnanswered(words, c.wqId, c.postType, c.postType == 4 ? kCommented : 0);
    ASSERT_TRUE(d);
    const std::size_t sentBefore = posts().size();
    // The list, newest first: 70 messages after the send, the post (when
    // the service took it), then older ones; at most 30 a page.
    const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970);
    std::vector<brisel::Msg> all;
    const auto add = [&](std::int64_t id, const std::string& text, std::int32_t time) {
      all.push_back(handler_test::wireMsg(id, "alice", text, time));
      all.back().wqId = c.wqId;
      if (c.postType == 4) {
        all.back().parentId = all.back().rootId = kCommented;
        all.back().type = 3;
      }
    };
    for (int i = 0; i < 70; ++i) add(9000 - i, "后来的话 " + std::to_string(i), now + 200 - i);
    if (c.sent) add(8800, words, now);
    for (int i = 0; i < 40; ++i) add(8700 - i, "早先的话 " + std::to_string(i), now - 2000 - 60 * i);
    std::vector<std::int8_t> navigations;
    const auto page = [&](const CommandRecord& r) {
      navigations.push_back(r.body->int8("navigation").value_or(0));
      std::size_t from = 0;
      if (navigations.back() == 1) {
        const auto ref = r.body->int64("refMsgId").value_or(0);
        while (from < all.size() && all[from].messageId != ref) ++from;
        ++from;
      }
      const std::size_t count = std::min<std::size_t>(30, all.size() - std::min(from, all.size()));
      AnswerPacket a;
      a.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", static_cast<std::int8_t>(from + count < all.size()));
      handler_test::putList(a, "msgList", std::vector<brisel::Msg>(all.begin() + from, all.begin() + from + count));
      handler_test::putList(a, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice")});
      return CommandReply::answer(a);
    };
    const auto empty = [](const CommandRecord&) { return CommandReply::answer(ownMessagesAnswer({})); };
    for (const char* command : {"getMsgList", "getWQMsgList", "getMsgsByThread"})
      server_.setCommandHandler(command, std::string(command) == c.command ? std::function(page) : std::function(empty));
    auto restarted = drafts();
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
    // Three pages reach past the send's time: 30, 60, then the post and older ones.
    EXPECT_EQ(navigations, (std::vector<std::int8_t>{0, 1, 1}));
    EXPECT_EQ(posts().size(), sentBefore);
    if (c.sent) {
      EXPECT_TRUE(restarted->allDrafts().empty());
    } else {
      EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
      caches_->deleteDraftWithIndex(d->idx());
    }
    NRDraftManager::setSharedManager(nullptr);
  }
  server_.clearHandlers();
}

// A comment whose comments could not be read stays held back, however the
// account's own list answered.
TEST_F(DraftsTest, ACommentStaysHeldBackUntilTheCommentsOfItsMessageAreRead) {
  auto d = sendAndEndUnanswered("先别重发", 0, 4, 600);
  ASSERT_TRUE(d);
  std::atomic<int> commentReads{0};
  std::atomic<bool> up{false};
  server_.setCommandHandler("getMsgList",
                            [](const CommandRecord&) { return CommandReply::answer(ownMessagesAnswer({})); });
  server_.setCommandHandler("getMsgsByThread", [&](const CommandRecord&) {
    ++commentReads;
    return up ? CommandReply::answer(ownMessagesAnswer({})) : CommandReply::httpError(500);
  });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return commentReads > 0 && !restarted->isCheckingSent(); }));
  ASSERT_EQ(restarted->unsettledDrafts().size(), 1u);
  // Listed again with the comments readable: asked again, then offered.
  up = true;
  EXPECT_TRUE(NRDraftManager::heldBack(*restarted->allDrafts().at(0)));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  EXPECT_EQ(posts().size(), 1u);
  server_.clearHandlers();
}

// The service could not be asked: the draft stays held back (and stored)
// until a later listing of the drafts asks again.
TEST_F(DraftsTest, APostOnItsWayStaysHeldBackUntilTheServiceAnswersTheCheck) {
  auto d = sendAndEndUnanswered("查不到就先留着");
  ASSERT_TRUE(d);

  auto reads = [this] {
    std::size_t n = 0;
    for (const auto& c : server_.commands()) n += c.functionName == "getMsgList" ? 1 : 0;
    return n;
  };
  server_.setCommandHandler("getMsgList", [](const CommandRecord&) { return CommandReply::httpError(500); });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return reads() > 0 && !restarted->isCheckingSent(); }));
  EXPECT_EQ(restarted->unsettledDrafts().size(), 1u);
  EXPECT_EQ(caches_->loadAllDrafts()->size(), 1u);
  const std::size_t failedReads = reads();

  // Listed again: asked again; the service does not list it, so it is offered.
  server_.setCommandHandler("getMsgList",
                            [](const CommandRecord&) { return CommandReply::answer(ownMessagesAnswer({"别的话"})); });
  // Meanwhile it is listed, as held back (never hidden).
  const auto listed = restarted->allDrafts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->idx(), d->idx());
  EXPECT_TRUE(NRDraftManager::heldBack(*listed[0]));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  EXPECT_FALSE(NRDraftManager::heldBack(*restarted->allDrafts().at(0)));
  EXPECT_EQ(reads(), failedReads + 1);
  EXPECT_EQ(posts().size(), 1u);
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  server_.clearHandlers();
}

// The service away when the program starts and back a little later: the
// check is made again on its own, without the lists being opened anew, and
// the lists are told when the draft settles.
TEST_F(DraftsTest, AFailedCheckIsMadeAgainAfterAWhileAndTellsTheListsWhenTheDraftSettles) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  auto d = sendAndEndUnanswered("服务回来了再查");
  ASSERT_TRUE(d);
  std::atomic<int> reads{0};
  std::atomic<bool> up{false};
  server_.setCommandHandler("getMsgList", [&](const CommandRecord&) {
    ++reads;
    return up ? CommandReply::answer(ownMessagesAnswer({"服务回来了再查"})) : CommandReply::httpError(500);
  });
  int updates = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(this, kNotificationOfDraftUpdated,
                                                            [&](const pf::core::Notification&) { ++updates; });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return reads > 0 && !restarted->isCheckingSent(); }));
  ASSERT_EQ(restarted->unsettledDrafts().size(), 1u);
  EXPECT_TRUE(restarted->isSentCheckRetryScheduled());
  // Still away at the next try: tried again, still held back.
  const int firstTry = reads;
  clock->advance(NRDraftManager::kSentCheckRetry);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return reads > firstTry && !restarted->isCheckingSent(); }));
  EXPECT_EQ(restarted->unsettledDrafts().size(), 1u);

  // Back: the next try settles it (the post went out) with no listing in between.
  up = true;
  const int updatesBefore = updates;
  const int secondTry = reads;
  clock->advance(NRDraftManager::kSentCheckRetry - 1);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(reads.load(), secondTry);
  clock->advance(1);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  EXPECT_EQ(reads.load(), secondTry + 1);
  EXPECT_GT(updates, updatesBefore);
  EXPECT_FALSE(restarted->isSentCheckRetryScheduled());
  EXPECT_TRUE(caches_->loadAllDrafts()->empty());
  // Settled: nothing more is asked.
  clock->advance(NRDraftManager::kSentCheckRetry * 3);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(reads.load(), secondTry + 1);
  server_.clearHandlers();
}

TEST_F(DraftsTest, AKilledProcessLosesNoDraftWhoseSaveHadReturned) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    auto manager = NRDraftManager::create();
    for (std::uint32_t i = 0; i < 100000; ++i) {
      auto d = std::make_shared<NRDraftType>();
      d->setIdx(1000 + i);
      d->setContent("draft " + std::to_string(i));
      d->setImage(pf::core::Bytes(512, static_cast<std::uint8_t>(i)));
      manager->saveDraft(d, false);
      const std::uint32_t saved = d->idx();
      if (::write(fds[1], &saved, sizeof saved) != sizeof saved) break;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<std::uint32_t> saved;
  std::uint32_t idx = 0;
  while (saved.size() < 25 && ::read(fds[0], &idx, sizeof idx) == sizeof idx) saved.push_back(idx);
  ::kill(child, SIGKILL);
  // Whatever the child reported after the last read was also saved.
  while (::read(fds[0], &idx, sizeof idx) == sizeof idx) saved.push_back(idx);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(saved.size() >= 25, true);

  const auto stored = NRDraftManager::create()->allDrafts();
  std::map<std::uint32_t, NRDraftRef> byIdx;
  for (const auto& d : stored) byIdx[d->idx()] = d;
  for (const auto i : saved) {
    auto it = byIdx.find(i);
    ASSERT_NE(it, byIdx.end()) << i;
    EXPECT_EQ(it->second->content(), "draft " + std::to_string(i - 1000)) << i;
    EXPECT_EQ(it->second->image(), pf::core::Bytes(512, static_cast<std::uint8_t>(i - 1000))) << i;
  }
}

// A full disk: one post goes out (发送成功), then another fails to (the
// service away) and its draft is held for the run; room again, it is stored.
// The settings file could not keep the serial counter meanwhile, and a kill
// took it back: started again, the next post is given the serial of the kept
// draft, and is cut by a kill after the service took it. At the next start
// that post is found sent and goes; the kept draft stays in the drafts, not
// held back, and its own send goes out once.
TEST_F(DraftsTest, AFoundSendRemovesOnlyItsOwnDraftAlsoAfterAFullDiskSpell) {
  NRDraftRef kept;
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    server_.enqueue(CommandReply::answer(postAnswer(900)));
    EXPECT_FALSE(drafts()->draftmanagerSaveDraft(draft("满盘时发出的"), true));
    ASSERT_TRUE(waitForResult(2));
    EXPECT_EQ(lastKind(), kNRDraftStatusSuccess);
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
    kept = draft("满盘时没发出的");
    EXPECT_FALSE(drafts()->draftmanagerSaveDraft(kept, true));
    ASSERT_TRUE(waitForResult(4));
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  }
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{kept->idx()}));
  ASSERT_FALSE(drafts()->isUnstored(kept->idx()));
  NRDraftManager::setSharedManager(nullptr);
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{kept->idx()}));

  // The serial of the kept draft handed out again.
  auto cut = draft("被杀掉前服务收下的");
  cut->setIdx(kept->idx());
  server_.enqueue(CommandReply::stalled());
  const std::size_t before = server_.commandCount();
  EXPECT_TRUE(drafts()->draftmanagerSaveDraft(cut, true));
  ASSERT_TRUE(server_.waitForCommands(before + 1));
  NRDraftManager::setSharedManager(nullptr);
  server_.release();
  EXPECT_NE(cut->idx(), kept->idx());
  server_.setCommandHandler("getMsgList", [](const CommandRecord&) {
    return CommandReply::answer(ownMessagesAnswer({"满盘时发出的", "被杀掉前服务收下的"}));
  });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  const auto listed = restarted->allDrafts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->content(), "满盘时没发出的");
  EXPECT_FALSE(NRDraftManager::heldBack(*listed[0]));
  NRDraftManager::setSharedManager(nullptr);
  ASSERT_EQ(storedIdx(), (std::vector<std::uint32_t>{kept->idx()}));

  // Sent from the drafts: it goes out once, and leaves them.
  server_.clearHandlers();
  const std::size_t sentBefore = posts().size();
  server_.enqueue(CommandReply::answer(postAnswer(901)));
  const auto again = drafts()->allDrafts();
  ASSERT_EQ(again.size(), 1u);
  statuses_.clear();
  EXPECT_TRUE(drafts()->draftManagerUpdateDraft(again[0], true));
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusSuccess);
  ASSERT_EQ(posts().size(), sentBefore + 1);
  EXPECT_EQ(posts().back().body->string("content"), "满盘时没发出的");
  EXPECT_TRUE(drafts()->allDrafts().empty());
}

}  // namespace
}  // namespace timeline_test

// The conversation page's history against the loopback command server:
// earlier messages the reader loaded stay through the periodic refresh and a
// deletion, a conversation whose list row is newer than its cache is fetched
// when opened, the words of a failed message send it again, and a conversation
// opened with the service away says it could not load until its refresh fills it.
#include <atomic>

#include "ConversationPageFixture.h"

namespace pmui_test {
namespace {

std::vector<Line> linesFrom(std::int64_t newestId, int count) {
  std::vector<Line> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back({newestId - i, "第" + std::to_string(newestId - i) + "条", static_cast<std::int8_t>(i % 2 + 1)});
  return lines;
}

TEST_F(ConversationPage, EarlierMessagesStayThroughRefreshesAndDeletion) {
  const auto newest = linesFrom(730, 20);
  server_.enqueue(CommandReply::answer(conversationPage(newest)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 20; }));
  advance(1);
  auto table = page_->tableView()->timelineView();
  ASSERT_EQ(table->tableHeaderView(), page_->headBar());

  server_.enqueue(CommandReply::answer(conversationPage(linesFrom(710, 10), 1'699'980'000)));
  table->setContentOffset({0, 0}, false);
  settle();
  tapView(page_->headBar());
  ASSERT_TRUE(pumpUntil([&] { return !page_->headBar()->isActivity(); }));
  advance(1);
  ASSERT_EQ(rows(), 30);

  // The 10-second refresh: the server answers with its newest page again.
  const std::size_t before = sessionRequests();
  server_.enqueue(CommandReply::answer(conversationPage(newest)));
  advance(10);
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == before + 1; }));
  pumpFor(150);
  advance(1);
  EXPECT_EQ(rows(), 30);
  EXPECT_EQ(table->tableHeaderView(), page_->headBar()) << "older messages are still offered";
  EXPECT_EQ(page_->adapter()->recordAtRow(0)->messageRecord()->msgId(), 701);

  // Two messages deleted: the rest stay, older ones are still offered.
  tapView(page_->switchModeButton());
  for (long r : {28L, 29L}) page_->adapter()->didSelectRowAtIndexPath({0, r}, *table);
  server_.enqueue(CommandReply::answer());
  page_->onPrivateMessageDeleteCallBack();
  ASSERT_TRUE(pumpUntil([&] { return rows() == 28; }));
  advance(1);
  EXPECT_EQ(table->tableHeaderView(), page_->headBar());
  server_.enqueue(CommandReply::answer(conversationPage(linesFrom(728, 20))));
  advance(10);
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == before + 2; }));
  pumpFor(150);
  advance(1);
  EXPECT_EQ(rows(), 28);
  EXPECT_EQ(table->tableHeaderView(), page_->headBar());
}

// A conversation holding messages (kept from an earlier run, or since it was
// last open) asks the server at once when it opens, not at its next tick:
// whatever its list row shows, also with no list row (opened from a profile).
TEST_F(ConversationPage, ConversationHoldingMessagesIsFetchedWhenOpened) {
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  s->refreshData(20, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 5; }));
  pumpFor(100);
  const struct {
    const char* name;
    std::int64_t listNewest;
    std::int64_t arriving;
  } cases[] = {{"row shows a newer one", 506, 506},
               {"row shows the held newest", 506, 507},
               {"no list row", 0, 508}};
  int held = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = sessionRequests();
    // The new message above the newest held one (each ten minutes after it).
    const Line heldNewest = c.arriving == 506 ? kLines[0] : Line{c.arriving - 1, "刚发出的一条", 2};
    auto answer = conversationPage({{c.arriving, "刚发出的一条", 2}, heldNewest},
                                   1'700'000'600 + 600 * static_cast<std::int32_t>(c.arriving - 506));
    answer.body().set("hasGapEnd", static_cast<std::int8_t>(1));
    server_.enqueue(CommandReply::answer(answer));
    open(1, 0, std::nullopt, c.listNewest);
    pumpFor(300);
    advance(1);
    pumpFor(100);
    EXPECT_EQ(sessionRequests(), before + 1);
    ++held;
    EXPECT_EQ(rows(), held) << "the newest message shows at once";
    page_.reset();
    stack_->removeFromSuperview();
    stack_.reset();
    window_.reset();
  }
}

// A conversation opened again on more messages than its page shows opens on
// the newest, and the answer to its ask at opening (the same page) leaves the
// newest in sight: the refresh header shown meanwhile goes again.
TEST_F(ConversationPage, TheAskAtOpeningLeavesTheNewestInSight) {
  const auto held = linesFrom(760, 20);
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  server_.enqueue(CommandReply::answer(conversationPage(held)));
  s->refreshData(20, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 20; }));
  pumpFor(100);
  const std::size_t before = sessionRequests();
  server_.enqueue(CommandReply::answer(conversationPage(held)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == before + 1; }));
  pumpFor(300);
  advance(1);
  pumpFor(100);
  advance(1);
  ASSERT_EQ(rows(), 20);
  auto table = page_->tableView()->timelineView();
  ASSERT_GT(table->contentSize().height, table->bounds().size.height) << "the messages fill more than the page";
  const auto last = table->rectForRowAtIndexPath({0, 19});
  EXPECT_LE(last.maxY(), table->contentOffset().y + table->bounds().size.height + 1)
      << "the newest message is out of sight after the answer";
}

TEST_F(ConversationPage, TheWordsOfAFailedMessageSendItAgain) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{3});
  server_.enqueue(CommandReply::answer(refused));
  page_->inputView()->openKeyboard();
  advance(1);
  page_->sendButtonAction("这条发不出去");
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 6 && s->getPrivateMessageByIndex(5)->msgState() == 2; }));
  advance(1);
  page_->tableView()->reloadData();
  settle();
  {
    // A tap on the list while writing closes the keyboard.
    auto table = page_->tableView()->timelineView();
    const auto rect = table->rectForRowAtIndexPath({0, 2});
    touches_->tap(inWindow(*table, {40, rect.origin.y + rect.size.height / 2}));
    advance(1);
    ASSERT_FALSE(pf::ui::Application::sharedApplication().keyboard().isVisible());
  }
  auto failed = cellAt(5)->conversationContent();
  ASSERT_EQ(failed->timeLabel()->text(), "重新发送");
  writeWindow("conversation_failed_landscape.png");
  server_.enqueue(CommandReply::stalled());
  const auto words = failed->timeLabel();
  touches_->tap(inWindow(*words, {words->bounds().size.width / 2, words->bounds().size.height / 2}));
  advance(0.1);
  EXPECT_TRUE(failed->resendIndicator()->superview());
  EXPECT_TRUE(pumpUntil([&] { return s->getPrivateMessageByIndex(5)->msgState() == 1; }));
}

// A conversation opened while the service is away says its messages could
// not be loaded; with the service back, its own refresh (every ten seconds)
// shows them and the failure row goes.
TEST_F(ConversationPage, OpenedWithTheServiceAwayItSaysLoadFailedAndItsRefreshFillsIt) {
  std::atomic<bool> away{true};
  server_.setCommandHandler("getPrivateMsgList", [&away](const CommandRecord&) {
    return away ? CommandReply::dropped() : CommandReply::answer(conversationPage({{101, "回来了"}}));
  });
  open(1);
  auto list = page_->tableView();
  const auto failureShown = [&] {
    auto footer = list->timelineView()->tableFooterView();
    return footer && footer == list->getNullContentView() && list->getNullContentView()->hintLabel()->text() == "加载失败";
  };
  for (int i = 0; i < 200 && !failureShown(); ++i) {
    pumpFor(5);
    advance(0.5);
  }
  settle();
  EXPECT_TRUE(list->isRefreshFail());
  EXPECT_TRUE(failureShown());
  EXPECT_EQ(rows(), 0);

  away = false;
  const std::size_t asked = sessionRequests();
  advance(11);
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() > asked && rows() == 1; }));
  settle();
  EXPECT_FALSE(failureShown());
  server_.clearHandlers();
}

// A conversation opened while the service hangs says it is loading and
// offers no earlier messages; once the first page comes, 显示更早的私信 is
// offered only when the service says it has earlier ones.
TEST_F(ConversationPage, OpenedWhileTheServiceHangsItSaysLoadingAndOffersEarlierOnlyWhenThereAreMore) {
  struct Case {
    const char* name;
    int count;
    bool offered;
  };
  const Case cases[] = {{"more on the service", 20, true}, {"no more", 20, false}, {"two and more", 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::atomic<bool> hang{true};
    const int count = c.count;
    const bool more = c.offered;
    server_.setCommandHandler("getPrivateMsgList", [&hang, count, more](const CommandRecord&) {
      if (hang) return CommandReply::stalled();
      auto page = conversationPage(linesFrom(300, count));
      page.body().set("hasNext", static_cast<std::int8_t>(more ? 1 : 0));
      return CommandReply::answer(page);
    });
    open(1);
    ASSERT_TRUE(pumpUntil([&] { return sessionRequests() > 0; }));
    advance(1);
    settle();
    auto list = page_->tableView();
    auto table = list->timelineView();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(table->tableHeaderView());
    ASSERT_TRUE(table->tableFooterView() == list->getNullContentView());
    EXPECT_EQ(list->getNullContentView()->hintLabel()->text(), "正在加载…");

    hang = false;
    server_.release();
    advance(11);
    ASSERT_TRUE(pumpUntil([&] { return rows() == c.count; }));
    settle();
    EXPECT_EQ(table->tableHeaderView() == page_->headBar(), c.offered);
    EXPECT_FALSE(table->tableFooterView() == list->getNullContentView());
    server_.clearHandlers();
  }
}

// A conversation whose messages are held (from an earlier opening or run)
// offers 显示更早的私信 only when the service said it has earlier ones, when
// opened and after its 10-second refresh.
TEST_F(ConversationPage, HeldMessagesOfferEarlierOnesOnlyWhenThereAreMore) {
  const struct {
    const char* name;
    bool more;
  } cases[] = {{"the service has no earlier ones", false}, {"the service has earlier ones", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto page = conversationPage(linesFrom(520, 5));
    page.body().set("hasNext", static_cast<std::int8_t>(c.more ? 1 : 0));
    auto s = index_->getSessionManageWithHostId(std::string("dave"));
    server_.enqueue(CommandReply::answer(page));
    s->refreshData(20, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 5; }));
    pumpFor(100);
    // The service answers the ask made at the opening with the same page.
    const std::size_t opened = sessionRequests();
    server_.enqueue(CommandReply::answer(page));
    open(1);
    settle();
    ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == opened + 1; }));
    pumpFor(150);
    auto table = page_->tableView()->timelineView();
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(table->tableHeaderView() == page_->headBar(), c.more) << "when opened";

    const std::size_t before = sessionRequests();
    server_.enqueue(CommandReply::answer(page));
    advance(10);
    ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == before + 1; }));
    pumpFor(150);
    advance(1);
    EXPECT_EQ(rows(), 5);
    EXPECT_EQ(table->tableHeaderView() == page_->headBar(), c.more) << "after the refresh";
  }
}

// An empty conversation keeps what it says through a turn: 正在加载… while
// the service hangs, 加载失败 while it is away.
TEST_F(ConversationPage, AnEmptyConversationSaysTheSameAfterATurn) {
  const struct {
    const char* name;
    bool away;  // else it hangs
    const char* text;
  } cases[] = {{"loading", false, "正在加载…"}, {"failed", true, "加载失败"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const bool away = c.away;
    server_.setCommandHandler("getPrivateMsgList", [away](const CommandRecord&) {
      return away ? CommandReply::dropped() : CommandReply::stalled();
    });
    open(1);
    auto list = page_->tableView();
    const auto says = [&] {
      auto footer = list->timelineView()->tableFooterView();
      return footer && footer == list->getNullContentView() ? list->getNullContentView()->hintLabel()->text()
                                                            : std::string("(no empty view)");
    };
    for (int i = 0; i < 200 && says() != c.text; ++i) {
      pumpFor(5);
      advance(0.5);
    }
    settle();
    ASSERT_EQ(says(), c.text);
    for (int orientation : {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait}) {
      turn(orientation);
      settle();
      EXPECT_EQ(says(), c.text) << "after the turn to " << orientation;
    }
    EXPECT_EQ(rows(), 0);
    server_.release();
    server_.clearHandlers();
  }
}

// A run of sends longer than a page: the next refresh's page (the newest
// twenty) leaves the first sends held below it, and the conversation offers
// them; they show again, with everything before them, each once.
TEST_F(ConversationPage, ARunOfSendsLongerThanAPageOffersTheEarlierOnesAfterARefresh) {
  auto opening = conversationPage({{503, "三"}, {502, "二", 2}, {501, "一"}});
  opening.body().set("hasNext", std::int8_t{0}).set("hasGapEnd", std::int8_t{1});
  server_.enqueue(CommandReply::answer(opening));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 3; }));
  advance(1);
  auto table = page_->tableView()->timelineView();
  ASSERT_EQ(table->tableHeaderView(), nullptr) << "the service said there is nothing earlier";

  // Twenty-two sends, each taken by the service (ids 601..622).
  const auto sentAt = [](std::int64_t id) { return 1'700'001'000 + static_cast<std::int32_t>(id - 600) * 60; };
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  for (std::int64_t id = 601; id <= 622; ++id) {
    AnswerPacket taken;
    taken.body().set("msgId", id);
    auto msg = wireMsg(id, "alice", "第" + std::to_string(id) + "条", sentAt(id));
    msg.parentAuthor = "dave";
    putList(taken, "msgList", std::vector<brisel::Msg>{msg});
    server_.enqueue(CommandReply::answer(taken));
    page_->sendButtonAction("第" + std::to_string(id) + "条");
    ASSERT_TRUE(pumpUntil([&] { return s->getCount() == id - 597 && !s->isSendingMsg(); }));
  }
  advance(1);
  ASSERT_EQ(rows(), 25);

  // The 10-second refresh: the service's newest twenty, short of 503.
  AnswerPacket newest;
  std::vector<brisel::PrivateMsg> msgs;
  for (std::int64_t id = 622; id >= 603; --id) {
    brisel::PrivateMsg p;
    p.message = wireMsg(id, "alice", "第" + std::to_string(id) + "条", sentAt(id));
    p.message.parentAuthor = "dave";
    p.msgBox = 2;
    msgs.push_back(p);
  }
  putList(newest, "privateMsgList", msgs);
  putList(newest, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser("dave", "大卫")});
  newest.body().set("hasNext", std::int8_t{1}).set("hasGapEnd", std::int8_t{0});
  const std::size_t before = sessionRequests();
  server_.enqueue(CommandReply::answer(newest));
  advance(10);
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == before + 1; }));
  pumpFor(150);
  advance(1);
  EXPECT_EQ(table->tableHeaderView(), page_->headBar()) << "the earlier sends are not offered";

  // 显示更早的私信: the held sends and messages, nothing twice.
  auto rest = conversationPage({{602, "第602条", 2}, {601, "第601条", 2}, {503, "三"}, {502, "二", 2}, {501, "一"}});
  rest.body().set("hasNext", std::int8_t{0}).set("hasGapEnd", std::int8_t{1});
  server_.enqueue(CommandReply::answer(rest));
  table->setContentOffset({0, 0}, false);
  settle();
  tapView(page_->headBar());
  ASSERT_TRUE(pumpUntil([&] { return !page_->headBar()->isActivity(); }));
  advance(1);
  std::vector<std::int64_t> shown;
  for (std::int32_t r = 0; r < s->getCount(); ++r) shown.push_back(s->getPrivateMessageByIndex(r)->messageRecord()->msgId());
  std::vector<std::int64_t> expected{501, 502, 503};
  for (std::int64_t id = 601; id <= 622; ++id) expected.push_back(id);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(rows(), 25);
}

}  // namespace
}  // namespace pmui_test

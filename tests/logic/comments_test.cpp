// Comment lists end to end: one list per message shared by its screens,
// paged with "getMsgsByThread" against the loopback command server, and
// every way a page can fail.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"

namespace lists_test {
namespace {

class CommentListTest : public ListsTest {};

TEST_F(CommentListTest, TwoScreensPageOneSharedList) {
  const auto message = shownRecord(500, 1);
  auto detail = std::make_shared<CommentRecorder>();
  auto viewer = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(detail, message);
  service()->msgCmtListManagerAddDelegate(viewer, message);
  EXPECT_EQ(service()->msgCmtListManagerListCountWithMsgRecord(message), 1);

  // First page, asked by the detail page.
  server_.enqueue(CommandReply::answer(commentsAnswer({503, 502, 501}, true, 1'700'000'300)));
  EXPECT_TRUE(service()->msgCmtListManagerRefreshData(10, message));
  ASSERT_TRUE(waitForEvents(detail->events, 1));
  EXPECT_EQ(detail->events, (std::vector<std::string>{"refresh 1"}));
  EXPECT_EQ(viewer->events, (std::vector<std::string>{"refresh 1"}));
  ASSERT_EQ(commandName(0), "getMsgsByThread");
  auto body = commandBody(0);
  EXPECT_EQ(body.int8("msgType"), 1);
  EXPECT_EQ(body.int64("messageId"), 500);
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.int32("pageSize"), 10);
  EXPECT_EQ(body.int32("refTime"), 0);
  EXPECT_EQ(body.int64("refMsgId"), 0);
  EXPECT_EQ(body.int8("needRoot"), 0);

  // The viewer's panel sees the same list and asks for the next page.
  EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(message)),
            (std::vector<std::int64_t>{500, 503, 502, 501}));
  server_.enqueue(CommandReply::answer(commentsAnswer({499, 498}, false, 1'700'000'000)));
  EXPECT_TRUE(service()->msgCmtListManagerLoadData(10, message));
  ASSERT_TRUE(waitForEvents(viewer->events, 2));
  EXPECT_EQ(viewer->events.back(), "load 0");
  EXPECT_EQ(detail->events.back(), "load 0");
  body = commandBody(1);
  EXPECT_EQ(body.int8("navigation"), 1);
  EXPECT_EQ(body.int64("refMsgId"), 501);  // the last comment held
  EXPECT_EQ(body.int32("refTime"), 1'700'000'300 - 2 * 60);
  EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(message)),
            (std::vector<std::int64_t>{500, 503, 502, 501, 499, 498}));

  // A refresh replaces the comments and keeps the message.
  server_.enqueue(CommandReply::answer(commentsAnswer({504}, true)));
  service()->msgCmtListManagerRefreshData(10, message);
  ASSERT_TRUE(waitForEvents(detail->events, 3));
  EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(message)), (std::vector<std::int64_t>{500, 504}));

  // The list lives while one screen stays; the last one takes it away.
  service()->msgCmtListManagerRemoveDelegate(detail, message);
  EXPECT_EQ(service()->msgCmtListManagerListCountWithMsgRecord(message), 2);
  service()->msgCmtListManagerRemoveDelegate(viewer, message);
  EXPECT_EQ(NRMsgCmtListManager::existingManagerForMsgId(500), nullptr);
  EXPECT_EQ(service()->msgCmtListManagerListCountWithMsgRecord(message), 1);
}

TEST_F(CommentListTest, ARepostPagesTheRepostedMessagesThreadUnderItsOwnKey) {
  const auto repost = shownRecord(700, 2, 650);
  auto screen = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(screen, repost);

  // A load-more while only the message is held is a first page.
  server_.enqueue(CommandReply::answer(commentsAnswer({651}, false)));
  service()->msgCmtListManagerLoadData(30, repost);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"refresh 0"}));
  const auto body = commandBody(0);
  EXPECT_EQ(body.int64("messageId"), 650);
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.int64("refMsgId"), 0);
  auto manager = NRMsgCmtListManager::existingManagerForMsgId(700);
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager->key()->value(), 700);
  EXPECT_EQ(idsOf(manager->msgCmtListManagerGetList()), (std::vector<std::int64_t>{700, 651}));
}

TEST_F(CommentListTest, EachMessagesReplyReachesOnlyItsOwnList) {
  const auto first = shownRecord(10);
  const auto second = shownRecord(20);
  auto firstScreen = std::make_shared<CommentRecorder>();
  auto secondScreen = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(firstScreen, first);
  service()->msgCmtListManagerAddDelegate(secondScreen, second);

  server_.setCommandHandler("getMsgsByThread", [](const CommandRecord& r) {
    const auto thread = r.body ? r.body->int64("messageId").value_or(0) : 0;
    return CommandReply::answer(commentsAnswer({thread + 1, thread + 2}, thread == 10));
  });
  service()->msgCmtListManagerRefreshData(10, first);
  service()->msgCmtListManagerRefreshData(10, second);
  ASSERT_TRUE(waitForEvents(firstScreen->events, 1));
  ASSERT_TRUE(waitForEvents(secondScreen->events, 1));
  EXPECT_EQ(firstScreen->events, (std::vector<std::string>{"refresh 1"}));
  EXPECT_EQ(secondScreen->events, (std::vector<std::string>{"refresh 0"}));
  EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(first)), (std::vector<std::int64_t>{10, 11, 12}));
  EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(second)), (std::vector<std::int64_t>{20, 21, 22}));
}

// A screen that went without removing itself leaves no list behind for the
// next screen of the message, and every record of the message a live screen
// holds (a list read again hands over new ones) takes the thread's total.
TEST_F(CommentListTest, ARecordHandedInAgainTakesTheCountAndAGoneScreensListIsNotReused) {
  const auto before = shownRecord(800, 1, 750);
  auto gone = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(gone, before);
  server_.enqueue(CommandReply::answer(commentsAnswer({751, 752}, false)));
  service()->msgCmtListManagerRefreshData(10, before);
  ASSERT_TRUE(waitForEvents(gone->events, 1));
  EXPECT_EQ(before->refMsgRecord()->forwardTimes(), 2);
  gone.reset();  // the panel closed under the screen

  const auto again = shownRecord(800, 1, 750);
  auto screen = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(screen, again);
  EXPECT_EQ(service()->msgCmtListManagerGetListWithMsgRecord(again).front(), again);
  EXPECT_EQ(service()->msgCmtListManagerListCountWithMsgRecord(again), 1);
  server_.enqueue(CommandReply::answer(commentsAnswer({753, 751, 752}, false)));
  service()->msgCmtListManagerRefreshData(10, again);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(again->refMsgRecord()->forwardTimes(), 3);

  // A second live screen with another record of the message shares the list;
  // both records follow the total.
  const auto third = shownRecord(800, 1, 750);
  auto viewer = std::make_shared<CommentRecorder>();
  service()->msgCmtListManagerAddDelegate(viewer, third);
  EXPECT_EQ(service()->msgCmtListManagerListCountWithMsgRecord(third), 4);
  server_.enqueue(CommandReply::answer(commentsAnswer({751}, false)));
  service()->msgCmtListManagerRefreshData(10, third);
  ASSERT_TRUE(waitForEvents(viewer->events, 1));
  EXPECT_EQ(again->refMsgRecord()->forwardTimes(), 1);
  EXPECT_EQ(third->refMsgRecord()->forwardTimes(), 1);
  service()->msgCmtListManagerRemoveDelegate(screen, again);
  service()->msgCmtListManagerRemoveDelegate(viewer, third);
}

// A failed next page leaves the list and has-more alone and can be asked
// again from the same place.
TEST_F(CommentListTest, AFailedPageEndsInAFailureWithItsCodeAndCanBeRetried) {
  for (const auto& c : failureCases(-5, -10086)) {
    SCOPED_TRACE(c.name);
    NRMsgCmtListManager::removeAllManagers();
    const auto message = shownRecord(800);
    auto screen = std::make_shared<CommentRecorder>();
    service()->msgCmtListManagerAddDelegate(screen, message);
    server_.enqueue(CommandReply::answer(commentsAnswer({803, 802}, true)));
    service()->msgCmtListManagerRefreshData(10, message);
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    const std::size_t sent = server_.commandCount();

    failNext(c, [&] { EXPECT_TRUE(service()->msgCmtListManagerLoadData(30, message)); });
    ASSERT_TRUE(waitForEvents(screen->events, 2));
    EXPECT_EQ(screen->events, (std::vector<std::string>{"refresh 1", "load failed " + std::to_string(c.code)}));
    EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(message)),
              (std::vector<std::int64_t>{800, 803, 802}));
    EXPECT_TRUE(NRMsgCmtListManager::existingManagerForMsgId(800)->hasMore());
    EXPECT_EQ(NRMsgCmtListManager::existingManagerForMsgId(800)->commentListRequestContext(), nullptr);

    answerFromQueue();
    server_.enqueue(CommandReply::answer(commentsAnswer({801}, false)));
    service()->msgCmtListManagerLoadData(30, message);
    ASSERT_TRUE(waitForEvents(screen->events, 3));
    EXPECT_EQ(screen->events.back(), "load 0");
    const auto failed = commandBody(sent);
    const auto retried = commandBody(server_.commandCount() - 1);
    EXPECT_EQ(failed.int64("refMsgId"), 802);
    EXPECT_EQ(retried.int64("refMsgId"), failed.int64("refMsgId"));
    EXPECT_EQ(retried.int32("refTime"), failed.int32("refTime"));
    EXPECT_EQ(idsOf(service()->msgCmtListManagerGetListWithMsgRecord(message)),
              (std::vector<std::int64_t>{800, 803, 802, 801}));
    service()->msgCmtListManagerRemoveDelegate(screen, message);
  }
}

}  // namespace
}  // namespace lists_test

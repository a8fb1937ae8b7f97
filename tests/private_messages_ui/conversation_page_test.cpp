// The conversation page and its bubbles against the loopback command server:
// bubble geometry by side and length, the states of sent messages (sending
// with its pulse and picture progress, failed with its resend control, sent),
// the 10-second refresh and when it stays quiet, and turns and earlier
// messages keeping the reader's place.
#include <filesystem>

#include "ConversationPageFixture.h"
#include "../support/no_room.h"
#include "compose/NRPreviewView.h"
#include "pf/ui/PhotoAlbum.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace pmui_test {
namespace {

TEST_F(ConversationPage, BubbleGeometryBySideAndLength) {
  server_.enqueue(CommandReply::answer(conversationPage({{602, "好", 2}, {601, "嗯", 1}, {600, kLines[0].text, 1}})));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 3; }));
  const struct {
    long row;
    double bubbleMinX, bubbleMaxX;  // -1: not checked
    double contentX;
  } cases[] = {
      {1, 15, 90, 0},     // one character from dave: 75 wide, 15 from the left
      {2, 310, 385, 80},  // one character from alice: ends 15 inside, shifted by 80
  };
  for (const auto& c : cases) {
    auto cell = cellAt(c.row);
    ASSERT_TRUE(cell) << c.row;
    auto content = cell->conversationContent();
    const auto bubble = content->bubbleView()->frame();
    EXPECT_EQ(bubble.minX(), c.bubbleMinX) << c.row;
    EXPECT_EQ(bubble.maxX(), c.bubbleMaxX) << c.row;
    EXPECT_EQ(content->frame().minX(), c.contentX) << c.row;
    EXPECT_EQ(cell->frame().size.width, 480);
  }
  // A long text wraps at 310 points inside a bubble of at most 355.
  auto longest = cellAt(0)->conversationContent();
  EXPECT_LE(longest->bodyView()->frame().size.width, 310);
  EXPECT_GT(longest->bodyView()->frame().size.height, 30);
  EXPECT_EQ(longest->bubbleView()->frame().minX(), 15);
}

TEST_F(ConversationPage, SentStatesShowTheirTimeAreaBubbleAndMenu) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  // A refused send reads failed; a stalled one stays sending.
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{5});
  server_.enqueue(CommandReply::answer(refused));
  page_->sendButtonAction("这条发不出去");
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 6 && s->getPrivateMessageByIndex(5)->msgState() == 2; }));
  advance(1.5);
  server_.enqueue(CommandReply::stalled());
  page_->sendButtonAction("正在路上的一条");
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 7; }));
  advance(0.5);
  page_->tableView()->reloadData();
  settle();

  auto failed = cellAt(5)->conversationContent();
  EXPECT_EQ(failed->timeLabel()->text(), "重新发送");
  ASSERT_TRUE(failed->resendButton());
  EXPECT_EQ(failed->resendIcon()->frame().maxX(), failed->timeLabel()->frame().minX() - 10);
  EXPECT_EQ(failed->resendButton()->frame().size.width, 2 * failed->resendIcon()->frame().size.width);
  auto sending = cellAt(6)->conversationContent();
  EXPECT_EQ(sending->timeLabel()->text(), "正在发送…");
  EXPECT_FALSE(sending->resendButton());
  auto stored = cellAt(4)->conversationContent();
  EXPECT_FALSE(stored->resendButton());
  EXPECT_NE(stored->timeLabel()->text(), "正在发送…");

  // Menus by state: copy only for a stored message, resend too after a failure.
  const struct {
    long row;
    std::size_t items;
  } menus[] = {{4, 1}, {5, 2}, {6, 1}};
  for (const auto& m : menus) {
    auto body = cellAt(m.row)->conversationContent()->bodyView();
    const auto b = body->bounds();
    touches_->longPress(inWindow(*body, {b.size.width / 2, b.size.height / 2}), 1.0);
    advance(0.2);
    EXPECT_EQ(pf::ui::MenuController::sharedMenuController()->menuItems().size(), m.items) << m.row;
    pf::ui::MenuController::sharedMenuController()->setMenuVisible(false);
  }
  writeWindow("conversation_states_portrait.png");
  // The failed bubble's resend control sends again.
  server_.enqueue(CommandReply::stalled());
  failed = cellAt(5)->conversationContent();
  tapView(failed->resendButton());
  EXPECT_TRUE(failed->resendIndicator()->superview());
  ASSERT_TRUE(pumpUntil([&] { return s->getPrivateMessageByIndex(5)->msgState() == 1; }));
}

TEST_F(ConversationPage, PictureBeingSentShowsProgressForItsOwnSerialOnly) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(3);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  uploads_.enqueue(CommandReply::stalled());
  auto canvas = pf::gfx::BitmapContext::create(200, 100);
  canvas->setFillColor(pf::gfx::Color::rgb255(60, 140, 90));
  canvas->fillRect({0, 0, 200, 100});
  s->sendImagePrivateMessage(std::const_pointer_cast<pf::gfx::Image>(canvas->snapshot()));
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 6; }));
  advance(0.5);
  page_->tableView()->reloadData();
  settle();
  auto record = s->getPrivateMessageByIndex(5);
  auto content = cellAt(5)->conversationContent();
  ASSERT_TRUE(content->isLocalPicture());
  ASSERT_TRUE(content->progressView());
  ASSERT_TRUE(content->progressCover());
  const auto imageRect = content->cellLayout()->imageRect();
  EXPECT_EQ(content->progressView()->frame(),
            pf::gfx::Rect(imageRect.minX() + 15, imageRect.maxY() - 30, imageRect.size.width - 30, 15));
  // Progress of another upload leaves the bar alone; its own moves it.
  record->setTotalDataLen(1000);
  record->setRecvDataLen(400);
  pf::core::Dictionary other, own;
  other[NRPrivateMsgConversationContent::kTaskIdKey] = pf::core::Value(record->serialId() + 1);
  own[NRPrivateMsgConversationContent::kTaskIdKey] = pf::core::Value(record->serialId());
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const double before = content->progressView()->progress();
  center.post(NRPrivateMsgConversationContent::kUploadProgressNotification, pf::core::Value(), pf::core::Value(other));
  EXPECT_EQ(content->progressView()->progress(), before);
  center.post(NRPrivateMsgConversationContent::kUploadProgressNotification, pf::core::Value(), pf::core::Value(own));
  EXPECT_DOUBLE_EQ(content->progressView()->progress(), 0.4);
  // The pulsing bubble of a message being sent.
  EXPECT_EQ(content->bubbleView()->alpha(), 1.0);
  writeWindow("conversation_picture_landscape.png");
}

TEST_F(ConversationPage, TimerRefreshesEveryTenSecondsUnlessEditingOrClosed) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  pumpFor(100);
  const std::size_t first = sessionRequests();
  EXPECT_EQ(first, 1u);
  // Every later refresh finds nothing new.
  for (int i = 0; i < 4; ++i) server_.enqueue(CommandReply::answer(conversationPage({})));
  advance(10);
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == first + 1; }));
  pumpFor(100);
  // Edit mode: no tick asks.
  tapView(page_->switchModeButton());
  ASSERT_TRUE(page_->tableView()->getTableEditState());
  advance(10);
  pumpFor(150);
  EXPECT_EQ(sessionRequests(), first + 1);
  tapView(page_->switchModeButton());
  // After the panel closed: nothing more.
  pf::core::NotificationCenter::defaultCenter().post(NRBasePageView::kRightRemovedNotification);
  advance(30);
  pumpFor(150);
  EXPECT_EQ(sessionRequests(), first + 1);
  EXPECT_FALSE(page_->refreshTimer());
}

// A turn keeps the newest message in sight when it was (a failed one with its
// 重新发送 too), and leaves a reader further up where they were.
TEST_F(ConversationPage, TurningKeepsTheNewestMessageInSight) {
  std::vector<Line> many;
  for (int i = 0; i < 14; ++i)
    many.push_back({700 - i, "第" + std::to_string(14 - i) + "条消息，内容稍微长一点好占满一行", static_cast<std::int8_t>(i % 2 + 1)});
  server_.enqueue(CommandReply::answer(conversationPage(many)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 14; }));
  advance(1);
  auto table = page_->tableView()->timelineView();
  auto lastInSight = [&] {
    const auto last = table->rectForRowAtIndexPath({0, rows() - 1});
    const double bottom = table->contentOffset().y + table->bounds().size.height;
    return last.maxY() <= bottom + 1 && last.minY() >= table->contentOffset().y - 1;
  };
  ASSERT_TRUE(lastInSight());
  // A message that fails is the newest row.
  server_.enqueue(CommandReply::dropped());
  server_.enqueue(CommandReply::dropped());
  page_->sendButtonAction("发不出去的一条");
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 15 && s->getPrivateMessageByIndex(14)->msgState() == 2; }));
  advance(1);
  ASSERT_TRUE(lastInSight());
  for (int orientation : {3, 1, 3}) {
    turn(orientation);
    EXPECT_TRUE(lastInSight()) << "orientation " << orientation << ", offset " << table->contentOffset().y;
    writeWindow(std::string("conversation_turned_end_") + (orientation == 1 ? "portrait" : "landscape") + ".png");
  }
  // A reader at the oldest messages stays there.
  table->setContentOffset({0, 0}, false);
  settle();
  turn(1);
  EXPECT_EQ(table->contentOffset().y, 0);
  EXPECT_FALSE(lastInSight());
}

// Earlier messages go in above the ones the reader looks at: the view stays on
// them, also when no earlier message comes (it never jumps to the newest).
TEST_F(ConversationPage, EarlierMessagesKeepTheReadersPlace) {
  std::vector<Line> many;
  for (int i = 0; i < 14; ++i)
    many.push_back({700 - i, "第" + std::to_string(14 - i) + "条消息，内容稍微长一点好占满一行", static_cast<std::int8_t>(i % 2 + 1)});
  std::vector<Line> earlier;
  for (int i = 0; i < 5; ++i) earlier.push_back({600 - i, "更早的消息" + std::to_string(i), 1});
  server_.enqueue(CommandReply::answer(conversationPage(many)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 14; }));
  advance(1);
  auto table = page_->tableView()->timelineView();
  ASSERT_GT(table->contentSize().height, table->bounds().size.height);
  struct Step {
    const char* name;
    std::vector<Line> answer;
    long rowsAfter;
  } steps[] = {{"none earlier", {}, 14}, {"five earlier", earlier, 19}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // The reader goes up to the oldest message shown and asks for earlier ones.
    table->setContentOffset({0, 0}, false);
    settle();
    const long rowsBefore = rows();
    const double oldestTop = table->rectForRowAtIndexPath({0, 0}).minY();
    server_.enqueue(CommandReply::answer(conversationPage(step.answer, 1'690'000'000)));
    tapView(page_->headBar());
    ASSERT_TRUE(pumpUntil([&] { return !page_->headBar()->isActivity(); }));
    advance(1);
    ASSERT_EQ(rows(), step.rowsAfter);
    // The message that was at the top stays about where it was (its time line
    // may change); the view is not at the newest message.
    const long was = step.rowsAfter - rowsBefore;
    const double top = table->rectForRowAtIndexPath({0, was}).minY() - table->contentOffset().y;
    EXPECT_NEAR(top, oldestTop, 60) << "offset " << table->contentOffset().y;
    EXPECT_LT(table->contentOffset().y + table->bounds().size.height, table->contentSize().height - 100)
        << "not at the newest message";
  }
}

}  // namespace
}  // namespace pmui_test

// The conversation page and its bubbles against the loopback command server:
// bubble geometry by side and length, the states of sent messages (sending
// with its pulse and picture progress, failed with its resend control, sent),
// the 10-second refresh and when it stays quiet, the edit mode's checks and
// delete bar, the keyboard and emoticon-board raises, and pictures of a
// conversation in both orientations.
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

TEST_F(ConversationPage, ChecksDriveTheDeleteBar) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  tapView(page_->switchModeButton());
  advance(1);
  auto bar = page_->deleteBtnView();
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->frame().maxY(), page_->nrContentBounds().maxY());
  // Own bubbles move aside by 32 points; the partner's stay.
  EXPECT_EQ(cellAt(3)->conversationContent()->frame().minX(), 80 - 32);
  EXPECT_EQ(cellAt(4)->conversationContent()->frame().minX(), 0);
  // The selection circle lies at the row's left, clear of the partner's bubble
  // (the row's content steps aside while the table edits).
  for (long r : {3L, 4L}) {
    auto cell = cellAt(r);
    ASSERT_TRUE(cell->checkView());
    auto bubble = cell->conversationContent()->bubbleView();
    ASSERT_TRUE(bubble);
    const auto circle = cell->checkView()->convertRectToView(cell->checkView()->bounds(), cell.get());
    const auto shape = bubble->convertRectToView(bubble->bounds(), cell.get());
    EXPECT_FALSE(circle.intersects(shape)) << "row " << r;
    EXPECT_GE(circle.minX(), 0) << "row " << r;
  }
  auto table = page_->tableView()->timelineView();
  auto tapRow = [&](long r) {
    table->scrollToRowAtIndexPath({0, r}, pf::ui::TableViewScrollPosition::Middle, false);
    settle();
    const auto rect = table->rectForRowAtIndexPath({0, r});
    touches_->tap(inWindow(*table, {240, rect.origin.y + rect.size.height / 2}));
    advance(0.6);
  };
  tapRow(0);
  tapRow(1);
  tapRow(4);
  tapRow(1);
  EXPECT_EQ(bar->label()->text(), "删除(2)");
  EXPECT_TRUE(bar->button()->isEnabled());
  EXPECT_TRUE(cellAt(0)->checked());
  tapRow(0);
  tapRow(4);
  EXPECT_EQ(bar->label()->text(), "删除");
  EXPECT_FALSE(bar->button()->isEnabled());
  // A finger on the delete button keeps the edit button from acting.
  bar->setButtonStatus(1);
  tapView(page_->switchModeButton());
  EXPECT_TRUE(page_->tableView()->getTableEditState());
}

// In delete mode every row's selection circle stands beside its own bubble,
// whatever the row's kind and height, rows drawn again by a reload and rows
// that took over a cell of another height included, in both orientations.
TEST_F(ConversationPage, TheSelectionCircleStandsBesideItsBubbleInEveryRow) {
  const std::vector<Line> lines{
      {512, "嗯", 2},
      {511, "我的照片", 2, "http://pic.example/own.jpg"},
      {510, "好的，那就周六早上八点在地铁站见，不见不散！好的，那就周六早上八点在地铁站见，不见不散！好的，那就周六早上八点在地铁站见，不见不散！", 2},
      {509, "好", 1},
      {508, "山顶的照片", 1, "http://pic.example/mountain.jpg"},
      {507, "我把路线图发给你了 #爬山# 看看怎么样，好的，那就周六早上八点在地铁站见，不见不散！好的，那就周六早上八点在地铁站见，不见不散！", 1},
      {506, "嗯", 1},
      {505, "湖边的照片", 2, "http://pic.example/lake.jpg"},
      {504, "周末一起去爬山吗？", 1},
  };
  for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    server_.enqueue(CommandReply::answer(conversationPage(lines)));
    open(orientation);
    ASSERT_TRUE(pumpUntil([&] { return rows() == static_cast<long>(lines.size()); }));
    advance(1);
    tapView(page_->switchModeButton());
    advance(1);
    // Top to bottom and back: cells of one height go to rows of another.
    for (long pass = 0; pass < 2; ++pass) {
      for (long i = 0; i < rows(); ++i) {
        const long r = pass == 0 ? i : rows() - 1 - i;
        auto cell = cellAt(r);
        ASSERT_TRUE(cell && cell->checkView()) << r;
        advance(1);
        auto bubble = cell->conversationContent()->bubbleView();
        ASSERT_TRUE(bubble) << r;
        const auto circle = cell->checkView()->convertRectToView(cell->checkView()->bounds(), cell.get());
        const auto shape = bubble->convertRectToView(bubble->bounds(), cell.get());
        EXPECT_NEAR(circle.midY(), cell->bounds().size.height / 2, 0.5) << "row " << r;
        EXPECT_GE(circle.midY(), shape.minY()) << "row " << r << " circle below its bubble's top";
        EXPECT_LE(circle.midY(), shape.maxY()) << "row " << r << " circle below its bubble";
      }
      page_->tableView()->reloadData();
      settle();
    }
    page_->scrollViewToButtom();
    advance(1);
    writeWindow(orientation == 1 ? "conversation_delete_mode_portrait.png" : "conversation_delete_mode_landscape.png");
    page_.reset();
    stack_->removeFromSuperview();
    stack_.reset();
    settle();
  }
}

// In delete mode what is chosen is the message the tapped row showed: the
// conversation changed under rows not yet drawn again (a message deleted
// elsewhere left it) chooses neither the message below nor a message that
// is gone, and the count and the deletion follow the messages chosen.
TEST_F(ConversationPage, WhatIsChosenIsTheMessageTheRowShowed) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  tapView(page_->switchModeButton());
  advance(1);
  auto table = page_->tableView()->timelineView();
  auto bar = page_->deleteBtnView();
  const auto tapRow = [&](long r) {
    const auto rect = table->rectForRowAtIndexPath({0, r});
    touches_->tap(inWindow(*table, {240, rect.origin.y + rect.size.height / 2 - table->contentOffset().y}));
    advance(0.6);
  };
  const auto chosen = [&] {
    std::vector<std::int64_t> ids;
    for (long r = 0; r < page_->adapter()->rowCount(); ++r)
      if (auto record = page_->adapter()->recordAtRow(r); record && record->isChecked())
        ids.push_back(record->messageRecord()->msgId());
    return ids;
  };
  // Rows, oldest first: 501 502 503 504 505. 503 leaves the conversation
  // before the page is told.
  ASSERT_EQ(caches_->removeMsgsGoneFromServerForSessionPage("DAVE", {501, 502, 504, 505}, 501), 1);
  tapRow(3);  // shows 504
  EXPECT_EQ(chosen(), (std::vector<std::int64_t>{504}));
  EXPECT_EQ(bar->label()->text(), "删除(1)");
  EXPECT_EQ(rows(), 4) << "the rows are drawn as they are now";
  // 501 leaves the same way; its row is tapped: nothing more is chosen.
  ASSERT_EQ(caches_->removeMsgsGoneFromServerForSessionPage("DAVE", {502, 504, 505}, 501), 1);
  tapRow(0);
  EXPECT_EQ(chosen(), (std::vector<std::int64_t>{504}));
  EXPECT_EQ(bar->label()->text(), "删除(1)");
  EXPECT_EQ(rows(), 3);

  // A chosen message that leaves takes its count with it.
  tapRow(0);  // 502
  EXPECT_EQ(chosen(), (std::vector<std::int64_t>{502, 504}));
  EXPECT_EQ(bar->label()->text(), "删除(2)");
  ASSERT_EQ(caches_->removeMsgsGoneFromServerForSessionPage("DAVE", {504, 505}, 502), 1);
  page_->dataSourceNeedReload(0);
  settle();
  EXPECT_EQ(chosen(), (std::vector<std::int64_t>{504}));
  EXPECT_EQ(bar->label()->text(), "删除(1)");

  server_.enqueue(CommandReply::answer());
  const std::size_t before = server_.commands().size();
  page_->onPrivateMessageDeleteCallBack();
  ASSERT_TRUE(pumpUntil([&] { return rows() == 1; }));
  std::vector<CommandRecord> deletes;
  for (std::size_t i = before; i < server_.commands().size(); ++i)
    if (server_.commands()[i].functionName == "deletePriMsg") deletes.push_back(server_.commands()[i]);
  ASSERT_EQ(deletes.size(), 1u);
  CommandAttrs expected;
  expected.set("msgIdList", std::vector<std::int64_t>{504});
  EXPECT_EQ(deletes[0].body->map().at("msgIdList"), expected.map().at("msgIdList"));
  advance(1);
}

TEST_F(ConversationPage, KeyboardAndBoardRaiseTheInputBarByTheirDifference) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  const double rest = page_->inputView()->frame().minY();
  EXPECT_EQ(rest, page_->fullInputRect().minY());
  // Not writing: a keyboard does not move the page.
  postKeyboard(pf::ui::kKeyboardWillShowNotification, 264);
  advance(1);
  EXPECT_EQ(page_->inputView()->frame().minY(), rest);
  // The first keyboard raises the bar by its height and the button row.
  const double keyboard = pf::ui::Keyboard::heightForOrientation(1);
  page_->inputView()->openKeyboard();
  advance(1);
  EXPECT_TRUE(page_->isEditingNewMsg());
  EXPECT_EQ(page_->inputView()->frame().minY(), rest - keyboard - 40);
  // Keyboard to a taller board: only the difference; the keyboard's going is ignored.
  actions_->boardHeight = keyboard + 36;
  page_->faceSelectButtonAction();
  advance(1);
  EXPECT_EQ(actions_->boards, 1);
  EXPECT_TRUE(page_->isFaceKeyBoardShowing());
  EXPECT_EQ(page_->inputView()->frame().minY(), rest - keyboard - 36 - 40);
  // An emoticon goes in at the cursor.
  pf::core::Dictionary info;
  info["replaceText"] = pf::core::Value(std::string("[微笑]"));
  pf::core::NotificationCenter::defaultCenter().post("__FaceChoosed__", pf::core::Value(), pf::core::Value(info));
  EXPECT_EQ(page_->inputView()->textView()->text(), "[微笑]");
  // Board to keyboard: the board's going does not drop the bar to rest.
  page_->faceSelectButtonAction();
  advance(1);
  EXPECT_FALSE(page_->isFaceKeyBoardShowing());
  EXPECT_EQ(page_->inputView()->frame().minY(), rest - keyboard - 40);
  // A drag of the list closes everything: back to rest.
  pf::core::NotificationCenter::defaultCenter().post(NRBasePageView::kBeginDraggingNotification);
  advance(1);
  EXPECT_EQ(page_->inputView()->frame().minY(), rest);
  EXPECT_EQ(page_->keyboardHeight(), 0);
}

// The input bar's button row: below the page's bottom edge at rest, so none
// of its buttons is shown cut by that edge; with the keyboard up, all five
// stand whole above the keyboard. In both orientations.
TEST_F(ConversationPage, TheButtonRowIsNeverShownCutByThePagesEdge) {
  for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    server_.enqueue(CommandReply::answer(conversationPage(kLines)));
    open(orientation);
    ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
    advance(1);
    auto bar = page_->inputView();
    const std::shared_ptr<pf::ui::Button> buttons[] = {bar->sharpBtn(), bar->atBtn(), bar->faceBtn(), bar->cameraButton(),
                                                       bar->picButton()};
    const pf::gfx::Rect pageInWindow = page_->convertRectToView(page_->bounds(), nullptr);
    const pf::gfx::Rect screen = window_->bounds();
    auto shownWhole = [&](const std::shared_ptr<pf::ui::Button>& b) {
      const pf::gfx::Rect r = b->convertRectToView(b->bounds(), nullptr);
      return r.minY() >= pageInWindow.minY() && r.maxY() <= pageInWindow.maxY() && r.maxY() <= screen.maxY() &&
             r.minX() >= pageInWindow.minX() && r.maxX() <= pageInWindow.maxX();
    };
    // At rest: the text row only.
    for (const auto& b : buttons) {
      ASSERT_TRUE(b);
      EXPECT_TRUE(b->isHidden() || shownWhole(b)) << "a button shown cut at " << b->convertRectToView(b->bounds(), nullptr).minY();
    }
    EXPECT_TRUE(bar->sendButton()->convertRectToView(bar->sendButton()->bounds(), nullptr).maxY() <= pageInWindow.maxY());
    // Writing: the row comes up whole, above the keyboard.
    bar->openKeyboard();
    advance(1);
    auto& keyboard = pf::ui::Application::sharedApplication().keyboard();
    ASSERT_TRUE(keyboard.isVisible());
    const double keysTop = keyboard.shownFrame().minY();
    for (const auto& b : buttons) {
      EXPECT_FALSE(b->isHidden());
      EXPECT_TRUE(shownWhole(b));
      EXPECT_LE(b->convertRectToView(b->bounds(), nullptr).maxY(), keysTop);
    }
    writeWindow(std::string("conversation_writing_") + (orientation == 1 ? "portrait" : "landscape") + ".png");
    // Back at rest: the row goes below the edge again.
    bar->closeKeyboard();
    advance(1);
    for (const auto& b : buttons) EXPECT_TRUE(b->isHidden() || shownWhole(b));
    page_.reset();
    stack_->removeFromSuperview();
    stack_.reset();
  }
}

// Writing with the keyboard up, the device turns: the keyboard comes up again
// at its height for the new orientation and the input bar stands wholly above
// it, in landscape and back in portrait.
TEST_F(ConversationPage, InputBarStaysAboveTheKeyboardAcrossTurns) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  auto bar = page_->inputView();
  auto& keyboard = pf::ui::Application::sharedApplication().keyboard();
  auto expectAboveKeyboard = [&](int orientation) {
    SCOPED_TRACE(orientation);
    ASSERT_TRUE(keyboard.isVisible());
    const pf::gfx::Rect keys = keyboard.keyboardView()->frame();
    EXPECT_EQ(keys, keyboard.shownFrame());
    EXPECT_EQ(keys.size.height, pf::ui::Keyboard::heightForOrientation(orientation));
    const pf::gfx::Rect barInWindow = bar->convertRectToView(bar->bounds(), nullptr);
    EXPECT_LE(barInWindow.maxY(), keys.minY()) << "bar " << barInWindow.minY() << ".." << barInWindow.maxY();
    EXPECT_GE(barInWindow.minY(), page_->convertRectToView(page_->bounds(), nullptr).minY() + 80);
    EXPECT_EQ(page_->keyboardHeight(), keys.size.height);
  };
  bar->openKeyboard();
  advance(1);
  expectAboveKeyboard(1);
  turn(3);
  expectAboveKeyboard(3);
  writeWindow("conversation_keyboard_turned_landscape.png");
  turn(1);
  expectAboveKeyboard(1);
  // Closing the keyboard after the turns brings the bar back to rest.
  bar->closeKeyboard();
  advance(1);
  EXPECT_EQ(bar->frame(), page_->fullInputRect());
  EXPECT_EQ(page_->keyboardHeight(), 0);
}

TEST_F(ConversationPage, NewConversationRefreshesAtOnceAndShowsTheFace) {
  // An orange face from the loopback picture server, under a path of this run.
  auto c = pf::gfx::BitmapContext::create(50, 50);
  c->setFillColor(pf::gfx::Color::rgb255(240, 140, 20));
  c->fillRect({0, 0, 50, 50});
  const auto png = pf::gfx::encodePNG(*c->snapshot());
  nrtest::HttpServer faces;
  faces.setHandler([&](const nrtest::HttpRequestRecord&) {
    return nrtest::HttpReply::ok(std::string(png->begin(), png->end()));
  });
  const std::string url =
      faces.url("/face/" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  server_.enqueue(CommandReply::answer(conversationPage({})));
  open(1, 0, url);
  EXPECT_FALSE(page_->switchModeButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return sessionRequests() == 1 && page_->tableView()->isFirstRefrshFinished(); }));
  ASSERT_TRUE(pumpUntil([&] { return page_->faceView()->image() && page_->faceView()->image()->size().width == 50 &&
                                     page_->faceView()->image()->pixelColor(25, 25) == pf::gfx::Color::rgb255(240, 140, 20); }));
  advance(1);
  EXPECT_EQ(page_->tableView()->getNullContentView()->hintLabel()->text(), "还没有私信");
  EXPECT_FALSE(page_->switchModeButton()->isEnabled());
  faces.release();
}

TEST_F(ConversationPage, ThumbnailsFitTheirBox) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  const struct {
    int w, h;
    pf::gfx::Rect expected;  // relative to the picture area's corner
  } cases[] = {
      {200, 100, {6, 9, 98, 73}},           // larger: cut to the box
      {50, 40, {6 + 24, 9 + 16.5, 50, 40}},  // smaller: centred in the box
  };
  for (const auto& c : cases) {
    auto cell = cellAt(2);
    ASSERT_TRUE(cell);
    cell->resetByCellLayout(cell->contentLayout());
    auto content = cell->conversationContent();
    ASSERT_TRUE(content->imageThumbnailView());
    const auto area = content->cellLayout()->imageRect();
    content->setImageThumbnail(pf::gfx::Image::filled(c.w, c.h, pf::gfx::Color::rgb255(30, 90, 200)));
    const auto f = content->imageThumbnailView()->frame();
    EXPECT_EQ(f, pf::gfx::Rect(area.minX() + c.expected.minX(), area.minY() + c.expected.minY(), c.expected.size.width,
                               c.expected.size.height))
        << c.w << "x" << c.h;
  }
}

TEST_F(ConversationPage, FailedDeletionKeepsEditModeAndSuccessLeavesIt) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  tapView(page_->switchModeButton());
  auto table = page_->tableView()->timelineView();
  for (long r : {0L, 1L}) page_->adapter()->didSelectRowAtIndexPath({0, r}, *table);
  EXPECT_EQ(page_->adapter()->checkCount(), 2u);
  AnswerPacket refused;
  refused.body().set("ret", std::int32_t{3});
  server_.enqueue(CommandReply::answer(refused));
  page_->onPrivateMessageDeleteCallBack();
  EXPECT_EQ(page_->deleteBtnView()->buttonStatus(), 3);
  ASSERT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->labelInfo()->text() == "删除失败，请重试"; }));
  EXPECT_TRUE(page_->tableView()->getTableEditState());
  EXPECT_EQ(page_->adapter()->checkCount(), 2u);
  EXPECT_EQ(rows(), 5);
  server_.enqueue(CommandReply::answer());
  page_->onPrivateMessageDeleteCallBack();
  ASSERT_TRUE(pumpUntil([&] { return rows() == 3; }));
  EXPECT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->labelInfo()->text() == "删除成功"; }));
  advance(1);
  EXPECT_FALSE(page_->tableView()->getTableEditState());
  EXPECT_EQ(page_->adapter()->checkCount(), 0u);
  EXPECT_EQ(page_->deleteBtnView()->label()->text(), "删除");
}

// Messages deleted while the store has no room for the deletion (as on a
// full disk): once the service took it, the page's last word is that it was
// not kept, not 删除成功; whether the store was full from the start or only
// at the deletion's end.
TEST_F(ConversationPage, ADeletionTheStoreCannotKeepEndsSayingSo) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  auto tips = NRTipsView::shareInstance();
  const auto lastTip = [&] {
    settle();
    pumpFor(50);
    return tips->isShown() ? tips->labelInfo()->text() : std::string("<none>");
  };
  for (bool fullFromTheStart : {true, false}) {
    SCOPED_TRACE(fullFromTheStart ? "full from the start" : "full at the end");
    const int before = rows();
    tapView(page_->switchModeButton());
    auto table = page_->tableView()->timelineView();
    page_->adapter()->didSelectRowAtIndexPath({0, 0L}, *table);
    ASSERT_EQ(page_->adapter()->checkCount(), 1u);
    server_.enqueue(CommandReply::answer().holdBeforeHead(nrtest::HttpHold::untilReleased()));
    const std::size_t sent = server_.commandCount();
    std::optional<nr_test::NoRoom> full;
    if (fullFromTheStart) full.emplace();
    page_->onPrivateMessageDeleteCallBack();
    ASSERT_TRUE(server_.waitForCommands(sent + 1));
    if (!fullFromTheStart) full.emplace();
    ASSERT_TRUE(full->ok());
    server_.release();
    ASSERT_TRUE(pumpUntil([&] { return rows() == before - 1; }));
    EXPECT_EQ(lastTip(), "存储空间已满，私信未能保存");
    full.reset();
    advance(3);
    settle();
  }
}

// A message the store has no room for (the file at the size it may grow
// to, as on a full disk): the page says at once that it was not kept, and
// the message stays in view, failed, with its resend control.
TEST_F(ConversationPage, AMessageTheStoreHasNoRoomForIsSaidNotKept) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  // No free pages left in the file: the message needs the file to grow.
  ASSERT_EQ(db->execute("VACUUM"), kNRStoreOk);
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1"), kNRStoreOk);
  server_.enqueue(CommandReply::httpError(500));
  page_->sendButtonAction(std::string(64 * 1024, 'w'));
  const bool told =
      pumpUntil([&] { return NRTipsView::shareInstance()->labelInfo()->text() == "存储空间已满，私信未能保存"; });
  const bool failed = pumpUntil([&] { return s->getCount() == 6 && s->getPrivateMessageByIndex(5)->msgState() == 2; });
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1073741823"), kNRStoreOk);
  EXPECT_TRUE(told);
  ASSERT_TRUE(failed);
  advance(1);
  page_->tableView()->reloadData();
  settle();
  EXPECT_EQ(rows(), 6);
  EXPECT_EQ(cellAt(5)->conversationContent()->timeLabel()->text(), "重新发送");
}

// A send the service refuses with a code that has a text, and a picture
// that cannot be sent again (its file gone), say so on the page.
TEST_F(ConversationPage, RefusedSendsAndPicturesThatCannotGoAgainSaySo) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  page_->sendButtonAction("又一次");
  EXPECT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->labelInfo()->text() == "重复发送!"; }));
  advance(3);

  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  const auto failed = s->getPrivateMessageByIndex(s->getCount() - 1);
  ASSERT_TRUE(failed);
  failed->setMediaType(2);
  failed->setMsgState(4);
  const std::string gone = NRPrivateMessageSessionManage::pictureFilePath(failed->serialId());
  std::filesystem::remove(gone);
  failed->messageRecord()->setLocalImageUrl(gone);
  page_->reSendPrivateMessage(failed);
  EXPECT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->labelInfo()->text() == "图片已不存在，无法重新发送"; }));
}

// Words typed and not sent stay with the conversation: the page closed (and
// the program gone) and opened again shows them in the input; once sent,
// the next opening starts empty.
TEST_F(ConversationPage, UnsentWordsComeBackWhenTheConversationOpensAgain) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  page_->inputView()->insertText("还没写完");
  EXPECT_EQ(caches_->loadPrivateMsgSessionMode("DAVE")->textContent(), std::optional<std::string>("还没写完"));
  page_.reset();
  stack_->removeFromSuperview();
  stack_.reset();
  settle();

  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(3);
  EXPECT_EQ(page_->inputView()->textView()->text(), "还没写完");
  // Sent: the input empties and nothing is kept.
  server_.enqueue(CommandReply::answer());
  page_->sendButtonAction(page_->inputView()->textView()->text());
  EXPECT_EQ(page_->inputView()->textView()->text(), "");
  EXPECT_EQ(caches_->loadPrivateMsgSessionMode("dave"), nullptr);
  page_.reset();
  stack_->removeFromSuperview();
  stack_.reset();
  settle();
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  EXPECT_EQ(page_->inputView()->textView()->text(), "");
}

// Words typed while the disk is full: the first change the store cannot keep
// is said at once, the next ones are not; the conversation holds the words
// for this run (a new opening shows them) and the next change written with
// room stores them. Failing again after that is said again.
TEST_F(ConversationPage, UnsentWordsTheDiskHasNoRoomForAreSaidOnceAndStoredWithRoom) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto tips = NRTipsView::shareInstance();
  const std::string notKept = "存储空间已满，未发送的文字未能保存到本机";
  const auto saying = [&] { return tips->isShown() && tips->labelInfo()->text() == notKept; };
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page_->inputView()->insertText("还没");
    EXPECT_TRUE(pumpUntil(saying));
    advance(3);
    ASSERT_TRUE(pumpUntil([&] { return !tips->isShown(); }));
    page_->inputView()->insertText("写完");
    page_->inputView()->insertText("呢");
    pumpFor(100);
    EXPECT_FALSE(tips->isShown()) << "said again at a later key";
  }
  EXPECT_EQ(caches_->loadPrivateMsgSessionMode("dave"), nullptr);
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->loadInputText(), "还没写完呢");

  // Closed and opened again in this run: the words are still there.
  page_.reset();
  stack_->removeFromSuperview();
  stack_.reset();
  settle();
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  EXPECT_EQ(page_->inputView()->textView()->text(), "还没写完呢");
  // With room the next change stores them, and nothing is said.
  page_->inputView()->insertText("！");
  pumpFor(100);
  EXPECT_FALSE(tips->isShown());
  ASSERT_TRUE(caches_->loadPrivateMsgSessionMode("dave"));
  EXPECT_EQ(caches_->loadPrivateMsgSessionMode("dave")->textContent(), std::optional<std::string>("还没写完呢！"));
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page_->inputView()->insertText("？");
    EXPECT_TRUE(pumpUntil(saying));
  }
  advance(3);
}

// Words the store refused are written once it has room again without a
// further key (at the next refresh tick). Refused again after they were
// kept, that is said again; a conversation closed with its words still
// refused says so as it closes, and they are kept once there is room.
TEST_F(ConversationPage, RefusedWordsAreWrittenOnceThereIsRoomAndSaidAtTheClose) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto tips = NRTipsView::shareInstance();
  const std::string notKept = "存储空间已满，未发送的文字未能保存到本机";
  const auto saying = [&] { return tips->isShown() && tips->labelInfo()->text() == notKept; };
  const auto stored = [&] {
    auto mode = caches_->loadPrivateMsgSessionMode("dave");
    return mode ? mode->textContent().value_or("") : std::string("nothing");
  };
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page_->inputView()->insertText("还没写完");
    EXPECT_TRUE(pumpUntil(saying));
  }
  advance(3);
  ASSERT_TRUE(pumpUntil([&] { return !tips->isShown(); }));
  EXPECT_EQ(stored(), "nothing");

  // Room again: the next tick writes them, nothing typed.
  server_.enqueue(CommandReply::answer(conversationPage({})));
  advance(10);
  EXPECT_TRUE(pumpUntil([&] { return stored() == "还没写完"; }));
  EXPECT_FALSE(tips->isShown());

  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page_->inputView()->insertText("呢");
    EXPECT_TRUE(pumpUntil(saying)) << "refused again after they were kept";
    advance(3);
    ASSERT_TRUE(pumpUntil([&] { return !tips->isShown(); }));
    page_->onCloseButtonCallBack();
    EXPECT_TRUE(pumpUntil(saying)) << "closed with its words refused";
  }
  advance(3);
  EXPECT_TRUE(pumpUntil([&] { return stored() == "还没写完呢"; })) << "kept once there is room";
}

// A camera picture goes to the album too; when the disk has no room for it
// the page says so at once, leaves nothing in the album and still offers
// the picture for sending.
TEST_F(ConversationPage, ACameraPictureTheAlbumHasNoRoomForIsSaidNotSaved) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  const std::filesystem::path album = pf::ui::PhotoAlbum::folder();
  std::filesystem::create_directories(album);
  const auto entries = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(album)) ++n;
    return n;
  };
  auto picker = std::make_shared<pf::ui::ImagePickerController>();
  picker->setSourceType(pf::ui::ImagePickerSourceType::Camera);
  pf::ui::ImagePickerInfo info;
  info.mediaType = pf::ui::kMediaTypeImage;
  info.originalImage = pf::gfx::Image::filled(120, 90, pf::gfx::Color::rgb255(200, 60, 60));
  auto tips = NRTipsView::shareInstance();
  const auto saying = [&](const std::string& text) { return tips->isShown() && tips->labelInfo()->text() == text; };
  const std::size_t before = entries();
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page_->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
  }
  EXPECT_TRUE(pumpUntil([&] { return saying("存储空间已满，图片未能保存"); }));
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(actions_->preview) << "the picture is still offered for sending";
  page_->previewButtonCancelClicked();
  advance(3);

  // With room the picture is saved and nothing is said.
  page_->imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
  pumpFor(100);
  EXPECT_FALSE(tips->isShown());
  EXPECT_EQ(entries(), before + 1);
  page_->previewButtonCancelClicked();
}

TEST_F(ConversationPage, PickerPopoverFollowsItsButtonOnRotation) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(1);
  page_->referButtonAction();
  advance(1);
  ASSERT_TRUE(page_->popover() && page_->popover()->isPopoverVisible());
  EXPECT_EQ(page_->popover()->popoverContentSize(), pf::gfx::Size(320, 480));
  EXPECT_TRUE(page_->isEditingNewMsg());
  auto anchorCentre = [&] {
    auto b = page_->inputView()->atBtn();
    return b->convertPointToView({b->bounds().size.width / 2, b->bounds().size.height / 2}, nullptr);
  };
  const auto before = page_->popover()->popoverFrame();
  EXPECT_LT(before.maxX(), anchorCentre().x);
  // Landscape: the panel moves right; the popover is shown again from the @ button.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  stack_->setFrame(pf::gfx::Rect(1024 - 480, 20, 480, 748));
  page_->layoutToInterfaceOrientation(3);
  advance(1);
  ASSERT_TRUE(page_->popover()->isPopoverVisible());
  const auto after = page_->popover()->popoverFrame();
  EXPECT_NE(after, before);
  EXPECT_LT(after.maxX(), anchorCentre().x);
  EXPECT_GT(after.maxX(), anchorCentre().x - 60);
  // A topic chosen goes in and closes the popover.
  page_->topicButtonAction();
  page_->userDidSelectedWithTopic("爬山");
  advance(1);
  EXPECT_FALSE(page_->popover());
  EXPECT_EQ(page_->inputView()->textView()->text(), "#爬山#");
}

TEST_F(ConversationPage, PreviewedPictureIsSentAndTheFaceOpensTheProfile) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  uploads_.enqueue(CommandReply::stalled());
  page_->showPreview(pf::gfx::Image::filled(120, 90, pf::gfx::Color::rgb255(200, 60, 60)));
  page_->previewButtonOkClicked();
  ASSERT_TRUE(pumpUntil([&] { return s->getCount() == 6; }));
  EXPECT_EQ(s->getPrivateMessageByIndex(5)->msgState(), 1);
  EXPECT_EQ(s->getPrivateMessageByIndex(5)->mediaType(), 2);
  // Cancel sends nothing.
  page_->showPreview(pf::gfx::Image::filled(120, 90, pf::gfx::Color::rgb255(200, 60, 60)));
  page_->previewButtonCancelClicked();
  pumpFor(100);
  EXPECT_EQ(s->getCount(), 6);
  // The partner's face pushes the profile page (the page factory's, a placeholder until profiles plug in).
  tapView(page_->faceView());
  advance(1);
  ASSERT_EQ(stack_->viewStack().size(), 2u);
  EXPECT_NE(stack_->topView(), page_);
}

// A picture whose left half is red and right half blue, 120 x 90.
std::shared_ptr<pf::gfx::Image> halvedPicture() {
  auto ctx = pf::gfx::BitmapContext::create(120, 90);
  ctx->setFillColor(pf::gfx::Color::rgb255(220, 20, 20));
  ctx->fillRect(pf::gfx::Rect(0, 0, 60, 90));
  ctx->setFillColor(pf::gfx::Color::rgb255(20, 20, 220));
  ctx->fillRect(pf::gfx::Rect(60, 0, 60, 90));
  return ctx->snapshot();
}

bool reddish(pf::gfx::Color c) { return c.r > 0.6 && c.b < 0.4; }

TEST_F(ConversationPage, PictureTurnedInThePreviewGoesOutTurned) {
  auto previousMaker = NRPicPreviewView::setPreviewMaker(nullptr);
  NRPreviewView::registerWithPicPreview();
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto s = index_->getSessionManageWithHostId(std::string("dave"));
  struct Case {
    const char* what;
    std::vector<int> turns;  // 0 左旋转, 1 右旋转
    int width, height;
    char red;  // the side the red half ends on: l, r, t, b
  };
  const std::vector<Case> cases{
      {"unturned", {}, 120, 90, 'l'},
      {"右旋转", {1}, 90, 120, 't'},
      {"左旋转", {0}, 90, 120, 'b'},
      {"右旋转 twice", {1, 1}, 120, 90, 'r'},
      {"右旋转 then 左旋转", {1, 0}, 120, 90, 'l'},
  };
  int count = s->getCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uploads_.enqueue(CommandReply::stalled());
    page_->showPreview(halvedPicture());
    ASSERT_TRUE(actions_->preview);
    auto preview = std::dynamic_pointer_cast<NRPreviewView>(actions_->preview->preview()->view());
    ASSERT_TRUE(preview);
    for (int t : c.turns) t == 1 ? preview->rightRotationButtonClicked() : preview->leftRotationButtonClicked();
    page_->previewButtonOkClicked();
    ++count;
    ASSERT_TRUE(pumpUntil([&] { return s->getCount() == count; }));
    auto sent = s->getPrivateMessageByIndex(count - 1);
    ASSERT_TRUE(sent && sent->messageRecord() && sent->messageRecord()->localImageUrl());
    // What goes out is the file written for the upload.
    auto picture = pf::gfx::decodeImageFile(*sent->messageRecord()->localImageUrl());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), c.width);
    EXPECT_EQ(picture->pixelHeight(), c.height);
    const int w = picture->pixelWidth(), h = picture->pixelHeight();
    const bool across = c.red == 'l' || c.red == 'r';
    const pf::gfx::Color first = across ? picture->pixelColor(w / 4, h / 2) : picture->pixelColor(w / 2, h / 4);
    const pf::gfx::Color second =
        across ? picture->pixelColor(3 * w / 4, h / 2) : picture->pixelColor(w / 2, 3 * h / 4);
    const bool redFirst = c.red == 'l' || c.red == 't';
    EXPECT_EQ(reddish(first), redFirst);
    EXPECT_EQ(reddish(second), !redFirst);
    EXPECT_FALSE(actions_->preview);
  }
  NRPicPreviewView::setPreviewMaker(previousMaker);
  scrollViewToEnd();
  writeWindow("conversation_turned_pictures_portrait.png");
  turn(3);
  scrollViewToEnd();
  writeWindow("conversation_turned_pictures_landscape.png");
}

TEST_F(ConversationPage, PortraitPicture) {
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  advance(2);
  writeWindow("conversation_portrait.png");
}

}  // namespace
}  // namespace pmui_test

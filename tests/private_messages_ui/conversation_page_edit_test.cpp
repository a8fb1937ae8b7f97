// The conversation page's edit mode (its checks, selection circles and
// delete bar), the keyboard and emoticon-board raises of the input bar, and
// a new conversation's first refresh.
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


// The first messages of a new conversation with the keyboard up: the oldest
// bubble and its time show wholly below the page's title and the newest one
// above the input bar, in both orientations and across turns, however many
// rows there are (the list makes room for the keyboard by growing shorter,
// never by sliding up under the title).
TEST_F(ConversationPage, TheFirstBubblesShowBelowTheTitleWithTheKeyboardUp) {
  for (const int count : {1, 3, 5}) {
    SCOPED_TRACE(count);
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i)
      lines.push_back({900 - i, "新对话的第" + std::to_string(count - i) + "条", static_cast<std::int8_t>(i % 2 + 1)});
    server_.enqueue(CommandReply::answer(conversationPage(lines)));
    open(1);
    ASSERT_TRUE(pumpUntil([&] { return rows() == count; }));
    advance(1);
    page_->inputView()->openKeyboard();
    advance(1);
    for (const int orientation : {1, 3, 1, 3}) {
      SCOPED_TRACE(orientation);
      if (pf::ui::Application::sharedApplication().statusBarOrientation() != orientation) turn(orientation);
      advance(1);
      ASSERT_TRUE(pf::ui::Application::sharedApplication().keyboard().isVisible());
      auto list = page_->tableView();
      auto table = list->timelineView();
      const double titleBottom = page_->convertRectToView(page_->bounds(), nullptr).minY() +
                                 NRPrivateMessageDetailView::kTitleHeight;
      const auto oldest = table->convertRectToView(table->rectForRowAtIndexPath({0, 0}), nullptr);
      const auto newest = table->convertRectToView(table->rectForRowAtIndexPath({0, count - 1}), nullptr);
      const auto shown = list->convertRectToView(list->bounds(), nullptr);
      const auto bar = page_->inputView()->convertRectToView(page_->inputView()->bounds(), nullptr);
      EXPECT_GE(shown.minY(), titleBottom - 0.5) << "the list slid up under the title";
      EXPECT_LE(newest.maxY(), bar.minY() + 0.5) << "the newest bubble under the input bar";
      if (newest.maxY() - oldest.minY() <= bar.minY() - titleBottom)
        EXPECT_GE(oldest.minY(), titleBottom - 0.5) << "the oldest bubble's time under the title";
    }
    writeWindow("conversation_first_bubbles_keyboard_landscape_" + std::to_string(count) + ".png");
    page_->inputView()->closeKeyboard();
    advance(1);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace pmui_test

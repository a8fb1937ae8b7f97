// The conversation page when sends, deletions and unsent words meet a
// refusing service or a store without room, and thumbnails in their box.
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

// A conversation whose words the store still refuses, left because another
// page takes its place in the right panel (another conversation's row
// tapped: its panel stack goes at once, with no × and no closing of the
// panel), says so as it goes, as a close by × does; words the store kept
// leave without a word.
TEST_F(ConversationPage, RefusedWordsAreSaidWhenAnotherPageTakesTheConversationsPlace) {
  auto tips = NRTipsView::shareInstance();
  const std::string notKept = "存储空间已满，未发送的文字未能保存到本机";
  const auto saying = [&] { return tips->isShown() && tips->labelInfo()->text() == notKept; };
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "words refused" : "words kept");
    server_.enqueue(CommandReply::answer(conversationPage(kLines)));
    open(1);
    ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      if (!refused) full.makeRoom();
      page_->inputView()->insertText(refused ? "还没写完" : "写好了");
      if (refused) {
        EXPECT_TRUE(pumpUntil(saying));
      } else {
        pumpFor(100);
        EXPECT_FALSE(saying());
      }
      advance(3);
      ASSERT_TRUE(pumpUntil([&] { return !tips->isShown(); }));
      // The panel's stack goes, as when another page is put in its place.
      stack_->removeFromSuperview();
      if (refused) {
        EXPECT_TRUE(nrtest::spinUntil(saying, std::chrono::seconds(5))) << "left with its words refused, nothing said";
      } else {
        pumpFor(100);
        EXPECT_FALSE(tips->isShown());
      }
    }
    advance(3);
    page_.reset();
    stack_.reset();
    settle();
  }
}

}  // namespace
}  // namespace pmui_test

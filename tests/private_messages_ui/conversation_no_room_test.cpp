// A conversation on a fresh home whose disk is full (the account's store file
// cannot even be made): a text message and words typed and not sent are each
// said not kept, the full disk named, as a picture message is.
#include <filesystem>
#include <functional>

#include "ConversationPageFixture.h"
#include "../support/no_room.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"

namespace pmui_test {
namespace {

TEST_F(ConversationPage, OnAStoreTheFullDiskKeepsFromBeingMadeEachWriteIsSaidNotKept) {
  struct Case {
    const char* what;
    std::function<void(NRPrivateMessageDetailView&)> act;
    const char* said;
  };
  const Case cases[] = {
      {"a text message",
       [](NRPrivateMessageDetailView& page) { page.sendButtonAction("短信"); }, "存储空间已满，私信未能保存"},
      {"words typed and not sent",
       [](NRPrivateMessageDetailView& page) { page.inputView()->insertText("还没写完"); },
       "存储空间已满，未发送的文字未能保存到本机"},
  };
  server_.enqueue(CommandReply::answer(conversationPage(kLines)));
  open(1);
  ASSERT_TRUE(pumpUntil([&] { return rows() == 5; }));
  auto store = caches_->persistentStore();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    advance(3);
    settle();
    // The account's file goes, as on a fresh home: the next write makes it.
    const auto account = store->curAccount();
    auto db = store->persistentStoreCoordinator();
    ASSERT_TRUE(db);
    const std::string file = db->path();
    db.reset();
    store->setCurAccount(std::nullopt);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
    store->setCurAccount(account);
    bool told = false;
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      server_.enqueue(CommandReply::answer());
      c.act(*page_);
      told = pumpUntil([&] { return NRTipsView::shareInstance()->labelInfo()->text() == c.said; });
    }
    EXPECT_TRUE(told) << NRTipsView::shareInstance()->labelInfo()->text();
  }
}

}  // namespace
}  // namespace pmui_test

// The input's words and a failed message's picture a full disk made a
// conversation hold in memory, across a change of account.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "PrivateMessageTestSupport.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace pm_test {
namespace {

class HeldWordsOverAccountsTest : public PrivateMessageTest {};

// Input words a refused save holds outlive an account change (a log-out,
// another account): not in another account's conversation with the same
// partner, back in the account's own when it is current again, and stored
// with its next write the store takes.
TEST_F(HeldWordsOverAccountsTest, HeldInputWordsOutliveAnAccountChange) {
  auto s = openConversation({101});
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  ASSERT_EQ(db->execute("CREATE TRIGGER refuseWordsOverAccounts BEFORE INSERT ON PrivateMsgSessionMode "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            kNRStoreOk);
  EXPECT_NE(s->saveInputText("换帐号前没写完"), kNRStoreOk);
  ASSERT_EQ(db->execute("DROP TRIGGER refuseWordsOverAccounts"), kNRStoreOk);
  s.reset();

  auto other = std::make_shared<NRDataSimpleAccount>();
  other->setAccountId(std::string("bob"));
  NRConfig::addNewLoginUser(other);
  ASSERT_EQ(NRConfig::loadConfigByUn("bob"), kNRConfigOk);
  index_->resetManage();
  EXPECT_FALSE(session()->isInputTextHeld());

  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  index_->resetManage();
  auto back = session();
  EXPECT_TRUE(back->isInputTextHeld());
  EXPECT_EQ(back->loadInputText(), "换帐号前没写完");
  EXPECT_EQ(back->retryInputText(), kNRStoreOk);
  auto mode = caches_->loadPrivateMsgSessionMode(kPartner);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->textContent(), std::optional<std::string>("换帐号前没写完"));
}

// Words a refused save holds are written again on their own a little later
// (the conversation may be closed by then), and again while the store still
// refuses them, so that a kill after room came back does not lose them. The
// manager an account change let go writes nothing into the next account's
// store: the words went over to the account's held words.
TEST_F(HeldWordsOverAccountsTest, HeldInputWordsAreWrittenSoonAfterTheStoreTakesThem) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  const auto pump = [] { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30)); };
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  const auto refuse = [&] {
    ASSERT_EQ(db->execute("CREATE TRIGGER refuseWordsRetry BEFORE INSERT ON PrivateMsgSessionMode "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              kNRStoreOk);
  };
  const auto storedWords = [&] {
    auto mode = caches_->loadPrivateMsgSessionMode(kPartner);
    return mode ? mode->textContent().value_or("") : std::string("<none>");
  };
  auto s = openConversation({101});
  refuse();
  EXPECT_NE(s->saveInputText("关了对话后才有空间"), kNRStoreOk);
  EXPECT_TRUE(s->isInputRetryScheduled());
  // Still refused at the first try: tried again.
  clock->advance(NRPrivateMessageSessionManage::kInputRetrySeconds);
  pump();
  EXPECT_TRUE(s->isInputTextHeld());
  EXPECT_TRUE(s->isInputRetryScheduled());
  ASSERT_EQ(db->execute("DROP TRIGGER refuseWordsRetry"), kNRStoreOk);
  clock->advance(NRPrivateMessageSessionManage::kInputRetrySeconds - 1);
  pump();
  EXPECT_NE(storedWords(), "关了对话后才有空间");
  clock->advance(1);
  pump();
  EXPECT_FALSE(s->isInputTextHeld());
  EXPECT_EQ(storedWords(), "关了对话后才有空间");
  EXPECT_FALSE(s->isInputRetryScheduled());

  // Held when the account changes: the manager let go writes nothing into
  // the other account's store.
  refuse();
  EXPECT_NE(s->saveInputText("不进别人库的字"), kNRStoreOk);
  ASSERT_EQ(db->execute("DROP TRIGGER refuseWordsRetry"), kNRStoreOk);
  auto other = std::make_shared<NRDataSimpleAccount>();
  other->setAccountId(std::string("bob"));
  NRConfig::addNewLoginUser(other);
  ASSERT_EQ(NRConfig::loadConfigByUn("bob"), kNRConfigOk);
  index_->resetManage();
  clock->advance(NRPrivateMessageSessionManage::kInputRetrySeconds * 2);
  pump();
  EXPECT_NE(storedWords(), "不进别人库的字");
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  index_->resetManage();
  EXPECT_EQ(session()->loadInputText(), "不进别人库的字");
}

std::shared_ptr<pf::gfx::Image> heldWordsNoisePicture(int side) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(side * side));
  std::uint32_t seed = 4321;
  for (auto& p : pixels) {
    seed = seed * 1103515245u + 12345u;
    p = 0xff000000u | (seed >> 8);
  }
  return pf::gfx::Image::create(side, side, std::move(pixels), false);
}

// A picture message whose file could not be written (a file may not grow
// past 64 KiB here) and whose upload failed keeps its picture in memory
// over a log-out and a sign-in (another account, then the same again): the
// resend goes up with the same picture and writes its file.
TEST_F(HeldWordsOverAccountsTest, AHeldPictureOutlivesAnAccountChange) {
  rlimit fileSize{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  rlimit small = fileSize;
  small.rlim_cur = 64 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  s->sendImagePrivateMessage(heldWordsNoisePicture(400));
  ::setrlimit(RLIMIT_FSIZE, &fileSize);
  std::signal(SIGXFSZ, oldSignal);
  auto record = s->getPrivateMessageByIndex(s->getCount() - 1);
  ASSERT_TRUE(record);
  const std::int64_t serial = record->serialId();
  const std::string path = NRPrivateMessageSessionManage::pictureFilePath(serial);
  ASSERT_TRUE(waitFor([&] { return record->msgState() == 4; }));
  ASSERT_EQ(uploads_.commands().size(), 1u);
  const auto first = uploads_.commands().back().body->bytes("picData");
  ASSERT_TRUE(first);
  ASSERT_FALSE(std::filesystem::exists(path));
  s->removeEngineDelegate(recorder_);
  s.reset();

  auto other = std::make_shared<NRDataSimpleAccount>();
  other->setAccountId(std::string("bob"));
  NRConfig::addNewLoginUser(other);
  ASSERT_EQ(NRConfig::loadConfigByUn("bob"), kNRConfigOk);
  index_->resetManage();
  EXPECT_TRUE(session()->heldPictures().empty());
  ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
  index_->resetManage();

  auto back = openConversation({});
  EXPECT_EQ(back->heldPictures().count(serial), 1u);
  back->loadCacheData(20, nullptr);
  std::shared_ptr<NRDataPrivateMsgRecord> again;
  for (std::int32_t i = 0; i < back->getCount(); ++i)
    if (auto r = back->getPrivateMessageByIndex(i); r && r->serialId() == serial) again = r;
  ASSERT_TRUE(again);
  uploads_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  back->reSendPrivateMessage(again);
  ASSERT_TRUE(waitFor([&] { return uploads_.commands().size() == 2u; }));
  EXPECT_EQ(uploads_.commands().back().body->bytes("picData"), first);
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace pm_test

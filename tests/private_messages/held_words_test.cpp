// The input's words a full disk made a conversation hold in memory, across a
// change of account.

#include "PrivateMessageTestSupport.h"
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

}  // namespace
}  // namespace pm_test

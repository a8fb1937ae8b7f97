// An account's store file that cannot be made for want of room (a fresh home
// on a full disk): every write answers kNRStoreErrorFull, as a write that
// finds no room in an open file does, so that whoever tells the user names
// the full disk; without an account a write still answers "no store".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/DraftRecord.h"
#include "foundation/PrivateMessageRecords.h"
#include "no_room.h"
#include "store_fixture.h"
#include "storage/StoreResult.h"

namespace {

class StoreOpenNoRoomTest : public StoreTest {};

TEST_F(StoreOpenNoRoomTest, WritesToAStoreThatCannotBeMadeForWantOfRoomAnswerFull) {
  struct Case {
    const char* what;
    const char* account;  // one whose file does not exist yet
    std::function<int(NRPersistentStore&)> write;
  };
  const Case cases[] = {
      {"a draft", "fresh-drafts",
       [](NRPersistentStore& s) {
         auto d = std::make_shared<NRDraftType>();
         d->setIdx(7);
         d->setContent(std::string("满了"));
         return s.saveDrafts({d});
       }},
      {"a conversation's unsent words", "fresh-words",
       [](NRPersistentStore& s) {
         NRDataPrivateMsgSessionMode mode;
         mode.setTextContent(std::string("还没写完"));
         return s.savePrivateMsgSessionMode("dave", mode);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string account = c.account;
    ASSERT_FALSE(std::filesystem::exists(storePath(account)));
    auto store = makeStore(account);
    failures_.clear();
    int result = kNRStoreOk;
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      result = c.write(*store);
    }
    EXPECT_EQ(result, kNRStoreErrorFull);
    ASSERT_FALSE(failures_.empty());
    EXPECT_EQ(failures_.front().code, kNRStoreErrorFull) << failures_.front().description;
    // Room again: the store opens and takes the write.
    EXPECT_EQ(c.write(*store), kNRStoreOk);
  }
  // No account: nothing is written, and no full disk is named.
  auto none = std::make_shared<NRPersistentStore>();
  nr_test::NoRoom full;
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(cases[0].write(*none), kNRStoreErrorNoStore);
}

}  // namespace

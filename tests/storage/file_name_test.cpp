// Store file names made from account ids, and hostile ids kept inside the
// Documents folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "store_fixture.h"
#include "storage/StoreFileName.h"

namespace {

// An empty optional in encoded means the input must be refused.
struct NameCase {
  std::string input;
  std::optional<std::string> encoded;
};

// Only a leading dot is encoded, which turns ".." into "%2E.". The percent sign is encoded too, so
// "a/b" becomes "a%2Fb" while a literal "a%2Fb" becomes "a%252Fb" and the two never collide. For
// plain letters, 200 characters pass and 201 are refused.
TEST(StoreFileNameTest, EncodesEverythingThatCouldLeaveTheFolder) {
  const std::vector<NameCase> cases = {
      {"alice", "alice"},
      {"Bob.Lee_9@x+y-z", "Bob.Lee_9@x+y-z"},
      {"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},  // one name: no "/" is left
      {"..", "%2E."},
      {".hidden", "%2Ehidden"},
      {"a\\b", "a%5Cb"},
      {"a/b", "a%2Fb"},
      {"a%2Fb", "a%252Fb"},
      {std::string("nul\0x", 5), "nul%00x"},
      {"张", "%E5%BC%A0"},
      {"", std::nullopt},
      {std::string(201, 'a'), std::nullopt},
      {std::string(200, 'a'), std::string(200, 'a')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storage::encodeFileNameComponent(c.input), c.encoded) << c.input;
  }
}

class HostileAccountTest : public StoreTest {};

TEST_F(HostileAccountTest, EveryIdGetsItsOwnFileInsideDocuments) {
  const std::vector<std::string> accounts = {"../escape", "..\\escape", "a/b", "a%2Fb", "..", ".", "/abs", "x\ny"};
  std::set<std::string> files;
  for (const auto& id : accounts) {
    auto store = makeStore(id);
    ASSERT_EQ(store->saveTimelineMsgGroupInfo({}), kNRStoreOk) << id;
    const auto db = store->persistentStoreCoordinator();
    ASSERT_TRUE(db);
    const std::filesystem::path file(db->path());
    // Both sides are resolved to real paths, so a separator or ".." left in the name would show up
    // as a different parent folder.
    EXPECT_EQ(std::filesystem::canonical(file.parent_path()), std::filesystem::canonical(documents())) << id;
    files.insert(file.filename().string());
  }
  // Eight ids must give eight names; two ids sharing a file would share their data.
  EXPECT_EQ(files.size(), accounts.size());
  // Nothing was made outside the Documents folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "home")) {
    EXPECT_TRUE(entry.path().filename() == "Documents" || entry.path().filename() == "Library") << entry.path();
  }
  // This is one level above the home folder, which the loop does not look at.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape_new.sqlite"));
  EXPECT_TRUE(failures_.empty());
}

TEST_F(HostileAccountTest, AnIdThatCannotNameAFileIsReported) {
  for (const std::string& id : {std::string(), std::string(300, 'z')}) {
    // Cleared on each pass so that front() is the first failure of this id.
    failures_.clear();
    auto store = makeStore(id);
    // The store object is still made; its calls then fail with kNRStoreErrorNoStore or null, while
    // the first recorded failure gives the cause.
    EXPECT_EQ(store->saveDrafts({}), kNRStoreErrorNoStore);
    EXPECT_EQ(store->loadAllDrafts(), nullptr);
    ASSERT_FALSE(failures_.empty());
    EXPECT_EQ(failures_.front().code, kNRStoreErrorBadAccount);
  }
}

}  // namespace

// The line a store failure leaves on standard error when nobody handles it:
// SQLite's text can carry names and values from the file, so it is escaped
// and the failure stays one line.

#include <gtest/gtest.h>

#include "foundation/DraftRecord.h"
#include "storage/NRUnityCacheManager.h"
#include "store_fixture.h"

namespace {

class StoreFailureLogTest : public StoreTest {};

// The database's text of the failure, as a hostile file could make it.
constexpr const char* kHostileText = "no such table: T\n\x1b[31mfake line\\ \xff 草稿 \xc2\x85\tend";
constexpr const char* kEscapedText = "no such table: T\\n\\x1B[31mfake line\\\\ \\xFF 草稿 \\xC2\\x85\\tend";

TEST_F(StoreFailureLogTest, TheDatabasesTextIsEscapedOnTheLineOfEitherReporter) {
  auto facade = std::make_shared<NRUnityCacheManager>();
  facade->initCacheSystemForCurAccount(std::string("alice"));
  struct Reporter {
    const char* name;
    std::shared_ptr<NRPersistentStore> store;
  };
  auto bare = std::make_shared<NRPersistentStore>();  // no failure handler: its own line
  bare->setCurAccount(std::string("alice"));
  const std::vector<Reporter> reporters = {{"store", bare}, {"facade", facade->persistentStore()}};
  for (const auto& r : reporters) {
    auto db = r.store->persistentStoreCoordinator();
    ASSERT_TRUE(db) << r.name;
    db->setStepHook([&db](std::string_view) { db->noteFailure(1, kHostileText); });
    auto d = std::make_shared<NRDraftType>();
    d->setIdx(1);
    testing::internal::CaptureStderr();
    EXPECT_NE(r.store->saveDrafts({d}), kNRStoreOk) << r.name;
    const std::string printed = testing::internal::GetCapturedStderr();
    db->setStepHook(nullptr);
    EXPECT_EQ(printed, std::string(kNRStoreErrorDomain) + " (" + std::to_string(kNRStoreErrorSql) +
                           "): saveDrafts failed: " + kEscapedText + "\n")
        << r.name;
  }
  facade->cleanupLastUserFromCache();
}

}  // namespace

// A process killed with SIGKILL in the middle of a save leaves a store that
// opens and holds what was saved before.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/DraftRecord.h"
#include "store_fixture.h"

namespace {

constexpr MsgTypeParam kHome{0, 0, 0, 0};
constexpr MsgTypeParam kMentions{2, 0, 0, 0};

// Ids rise from base while the second argument falls, and the checks below expect the first
// message built at the front: page(100, 100) reads back with 100 first and 199 last. Each message
// carries one URL, which gives the save rows to write to "ImageUrls".
std::vector<std::shared_ptr<NRDataMessage>> page(std::int64_t base, int count) {
  std::vector<std::shared_ptr<NRDataMessage>> messages;
  for (int i = 0; i < count; ++i) {
    auto m = StoreTest::message(base + i, 100'000 - i, i % 4);
    m->setImageUrls(NRMakeList<std::string>({"http://img/" + std::to_string(base + i)}));
    messages.push_back(std::move(m));
  }
  return messages;
}

std::shared_ptr<NRDraftType> draft(std::uint32_t idx, const std::string& content) {
  auto d = std::make_shared<NRDraftType>();
  d->setIdx(idx);
  d->setContent(content);
  return d;
}

enum class Save { Home, Drafts };

// occurrence counts from 1 and is not used when sqlPrefix is null, which means the child stops
// only after the save has returned.
struct KillPoint {
  const char* what;
  Save save;
  const char* sqlPrefix;  // the child stops before the n-th step of such a statement
  int occurrence;
  bool newDataKept;
};

class CrashTest : public StoreTest {
 protected:
  // Runs the save in a child process, stops it at the kill point and kills it.
  void killDuring(const KillPoint& point) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto store = std::make_shared<NRPersistentStore>();
      store->setCurAccount("alice");
      auto db = store->persistentStoreCoordinator();
      if (!db) _exit(2);
      // Never returns: the byte tells the parent that the point is reached, and pausing holds any
      // open transaction unfinished until SIGKILL, so no destructor or rollback runs.
      auto stop = [fd = fds[1]] {
        const char c = 'k';
        if (write(fd, &c, 1) != 1) _exit(4);
        for (;;) pause();
      };
      int seen = 0;
      if (point.sqlPrefix) {
        // seen grows only on statements that match the prefix. With occurrence 50, 49 matching
        // steps have gone through and the 50th has not run.
        db->setStepHook([&](std::string_view sql) {
          if (sql.substr(0, std::string_view(point.sqlPrefix).size()) == point.sqlPrefix &&
              ++seen == point.occurrence) {
            stop();
          }
        });
      }
      if (point.save == Save::Home) {
        store->saveMessages(page(900, 100), page(2000, 30), {account("new")}, kHome);
      } else {
        store->saveDrafts({draft(1, "replaced"), draft(2, "added")});
      }
      if (!point.sqlPrefix) stop();
      // _exit, not return, keeps the forked copy from running on into the rest of the test
      // program.
      _exit(3);  // the kill point was never reached
    }
    // While the parent held this end open, read would block forever if the child exited early;
    // closed, read returns 0 and the assertion on n reports the exit status.
    close(fds[1]);
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(n, 1) << point.what << ": the child ended with status " << status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point.what;
  }
};

TEST_F(CrashTest, AKilledSaveLeavesTheStoreAsItWas) {
  // Each count must be within reach of its save: page(900, 100) gives 100 messages with a URL
  // each, so 50 and 60 fall midway. A count never reached fails the round through exit status 3.
  const std::vector<KillPoint> points = {
      {"right after the clear", Save::Home, "INSERT INTO \"Message\"", 1, false},
      {"halfway through the messages", Save::Home, "INSERT INTO \"Message\"", 50, false},
      {"among the side rows", Save::Home, "INSERT INTO \"ImageUrls\"", 60, false},
      {"among the accounts", Save::Home, "INSERT INTO \"SimpleAccount\"", 1, false},
      {"just before the commit", Save::Home, "RELEASE", 2, false},
      {"after the save returned", Save::Home, nullptr, 0, true},
      {"between the draft delete and insert", Save::Drafts, "INSERT INTO \"Drafts\"", 1, false},
      {"after the second draft", Save::Drafts, "INSERT INTO \"Drafts\"", 2, false},
  };
  for (const auto& point : points) {
    SCOPED_TRACE(point.what);
    store_ = makeStore("alice");
    ASSERT_EQ(store_->saveMessages(page(100, 100), page(1000, 30), {account("old")}, kHome), kNRStoreOk);
    // A second message type that the home save must leave alone, even when it completes.
    ASSERT_EQ(store_->saveMessages(page(300, 20), {}, {}, kMentions), kNRStoreOk);
    ASSERT_EQ(store_->saveDrafts({draft(1, "kept")}), kNRStoreOk);
    store_->cleanup();  // the child opens the file on its own

    killDuring(point);
    // A fatal assertion inside killDuring returns only from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;

    store_ = makeStore("alice");
    auto db = store_->persistentStoreCoordinator();
    ASSERT_TRUE(db);
    {
      storage::Transaction tx(*db);
      auto check = db->prepare("PRAGMA integrity_check");
      ASSERT_TRUE(check.step());
      EXPECT_EQ(check.text(0), "ok");
    }
    NRMessageList home, refs, mentions;
    NRSimpleAccountList accounts;
    // The limit of 200 is above the 100 expected, so a mix of old and new rows would show in the
    // count.
    ASSERT_EQ(store_->getMessage(kHome, 200, INT64_MAX, INT32_MAX, nullptr, nullptr, &home, &refs, &accounts),
              kNRStoreOk);
    ASSERT_EQ(home->size(), 100u);
    ASSERT_EQ(store_->getMessage(kMentions, 200, INT64_MAX, INT32_MAX, nullptr, nullptr, &mentions, nullptr,
                                 nullptr),
              kNRStoreOk);
    EXPECT_EQ(mentions->size(), 20u);
    EXPECT_EQ(mentions->front()->messageId(), 300);
    auto drafts = store_->loadAllDrafts();
    ASSERT_TRUE(drafts);
    // The new page ends at 900 + 99 = 999, the old one at 100 + 99 = 199.
    const bool homeSaved = point.save == Save::Home && point.newDataKept;
    EXPECT_EQ(home->front()->messageId(), homeSaved ? 900 : 100);
    EXPECT_EQ(*home->back()->imageUrls(), std::vector<std::string>{"http://img/" + std::to_string(homeSaved ? 999 : 199)});
    EXPECT_EQ(refs->size(), 30u);
    ASSERT_EQ(accounts->size(), 1u);
    EXPECT_EQ(accounts->front()->accountId(), homeSaved ? "new" : "old");
    // Holds in each round: home saves write no drafts, and both draft kill points come before that
    // save finishes.
    ASSERT_EQ(drafts->size(), 1u);
    EXPECT_EQ(drafts->front()->content(), "kept");
    EXPECT_TRUE(failures_.empty());

    // Start the next round from nothing.
    store_->cleanup();
    // SQLite's side files go with the database, or a leftover log could meet the next round's new
    // file.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(storePath("alice") + suffix);
  }
}

}  // namespace

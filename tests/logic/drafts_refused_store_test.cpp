// Kills during draft updates, and drafts the store refuses (a full disk, a
// refused row): told as not kept, held for the run and stored once there is room.
#include "DraftsFixture.h"

namespace timeline_test {
namespace {

// Kills during updates that replace a draft's text and picture: at the
// moment a picture file is about to be renamed into place (the kill point of
// an atomic write), and at moments the parent picks while updates run. After
// every kill, each draft loads with the text and picture of one version, no
// older than the last update that returned; what the kills left in the draft
// folders is swept at the next start.
std::atomic<int> killAtAtomicWrite{0};
std::atomic<int> atomicWritesSeen{0};

void killAtChosenAtomicWrite(const char*) {
  if (++atomicWritesSeen == killAtAtomicWrite.load()) ::raise(SIGKILL);
}

struct UpdateAck {
  std::uint32_t draft;
  std::uint32_t version;
};

std::string killedDraftText(std::uint32_t draft, std::uint32_t version) {
  return "draft " + std::to_string(draft) + " version " + std::to_string(version);
}

pf::core::Bytes killedDraftPicture(std::uint32_t draft, std::uint32_t version) {
  pf::core::Bytes b(3000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(draft * 97 + version * 31 + i);
  return b;
}

TEST_F(DraftsTest, KilledPictureUpdatesLeaveEveryDraftWithTheTextAndPictureOfOneVersion) {
  constexpr std::uint32_t kDrafts = 3;
  constexpr int kRounds = 60;
  std::vector<std::uint32_t> ids;
  std::vector<std::uint32_t> lastReturned(kDrafts, 0);
  for (std::uint32_t k = 0; k < kDrafts; ++k) {
    auto d = draft(killedDraftText(k, 0));
    d->setImage(killedDraftPicture(k, 0));
    d->setIsMediaAttachmentUpdated(1);
    ASSERT_TRUE(drafts()->saveDraft(d, false));
    ids.push_back(d->idx());
  }
  auto store = caches_->persistentStore();
  int killed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const bool atWrite = round % 2 == 0;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      // A connection of the child's own.
      store->setCurAccount(std::nullopt);
      store->setCurAccount(std::string("alice"));
      if (atWrite) {
        killAtAtomicWrite = 1 + (round / 2) % 5;
        pf::core::setAtomicWriteHookForTesting(&killAtChosenAtomicWrite);
      }
      auto manager = NRDraftManager::create();
      for (std::uint32_t n = 0; n < 400; ++n) {
        const std::uint32_t k = n % kDrafts;
        const std::uint32_t version = static_cast<std::uint32_t>(round) * 1000 + n + 1;
        NRDraftRef current;
        for (const auto& d : manager->allDrafts())
          if (d->idx() == ids[k]) current = d;
        if (!current) ::_exit(2);
        auto next = std::make_shared<NRDraftType>(*current);
        next->setContent(killedDraftText(k, version));
        next->setImage(killedDraftPicture(k, version));
        next->setIsMediaAttachmentUpdated(1);
        if (!manager->updateDraft(next, false)) ::_exit(3);
        const UpdateAck ack{k, version};
        if (::write(fds[1], &ack, sizeof ack) != sizeof ack) ::_exit(4);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    UpdateAck ack{};
    std::size_t acks = 0;
    const std::size_t killAfter = 1 + static_cast<std::size_t>(round) % 7;
    while (::read(fds[0], &ack, sizeof ack) == sizeof ack) {
      lastReturned[ack.draft] = ack.version;
      if (!atWrite && ++acks == killAfter) {
        ::kill(child, SIGKILL);
        break;
      }
    }
    // What the child reported before it died was done too.
    while (::read(fds[0], &ack, sizeof ack) == sizeof ack) lastReturned[ack.draft] = ack.version;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "round " << round;
    killed += WIFSIGNALED(status) ? 1 : 0;

    // A restart: a new connection and a new manager.
    store->setCurAccount(std::nullopt);
    store->setCurAccount(std::string("alice"));
    std::map<std::uint32_t, NRDraftRef> byIdx;
    for (const auto& d : NRDraftManager::create()->allDrafts()) byIdx[d->idx()] = d;
    ASSERT_EQ(byIdx.size(), kDrafts) << "round " << round;
    for (std::uint32_t k = 0; k < kDrafts; ++k) {
      const auto& d = byIdx[ids[k]];
      ASSERT_TRUE(d) << "round " << round;
      const std::string text = d->content().value_or("");
      const std::string prefix = killedDraftText(k, 0).substr(0, killedDraftText(k, 0).rfind(' ') + 1);
      ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
      const auto version = static_cast<std::uint32_t>(std::stoul(text.substr(prefix.size())));
      EXPECT_GE(version, lastReturned[k]) << "round " << round << ": an update that had returned is lost";
      ASSERT_TRUE(d->image()) << "round " << round << ", " << text << ": the picture is lost";
      EXPECT_EQ(*d->image(), killedDraftPicture(k, version)) << "round " << round << ", " << text
                                                            << ": the picture is of another version";
      lastReturned[k] = version;
    }
    if (HasFailure()) break;
  }
  EXPECT_GE(killed, kRounds * 3 / 4);

  // The sweep at the last start left only the stored pictures.
  std::vector<std::string> left;
  for (const auto& folder : {NSPathEx::draftImagePath(), NSPathEx::draftVideoPath()})
    for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), kDrafts) << ::testing::PrintToString(left);
}

// A full disk: the draft of a post cannot be stored. The writer is told so
// at once, and the post that then fails to go out is never told as kept in
// the drafts; once there is room again the listed draft is stored.
TEST_F(DraftsTest, ADraftTheFullDiskRefusesIsToldNotKeptAndStoredOnceThereIsRoom) {
  auto manager = drafts();
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  ASSERT_TRUE(db);
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1"), kNRStoreOk);
  const auto text = [](const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); };

  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  auto d = draft(std::string(64 * 1024, 'x'));
  EXPECT_FALSE(manager->draftmanagerSaveDraft(d, true));
  ASSERT_TRUE(waitForResult(2));
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  std::vector<std::pair<std::string, std::int64_t>> results;
  for (const auto& s : statuses_)
    if (s.kind) results.emplace_back(s.text, *s.kind);
  const std::vector<std::pair<std::string, std::int64_t>> expected{
      {text("str_draft_not_saved_disk_full"), kNRDraftStatusFailed},
      {text("str_send_failed") + "\n" + text("str_draft_not_saved_disk_full"), kNRDraftStatusFailed}};
  EXPECT_EQ(results, expected);
  EXPECT_NE(text("str_draft_not_saved_disk_full"), "str_draft_not_saved_disk_full");
  EXPECT_TRUE(manager->isUnstored(d->idx()));
  EXPECT_TRUE(caches_->loadAllDrafts()->empty());
  // What is told is true of 草稿箱, which lists the draft for this run: it
  // is not on this device, not "not in 草稿箱".
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  for (const char* key : {"str_draft_not_saved", "str_draft_not_saved_disk_full"}) {
    EXPECT_EQ(text(key).find("未能保存到草稿箱"), std::string::npos) << text(key);
    EXPECT_NE(text(key).find("仍在草稿箱"), std::string::npos) << text(key);
  }

  // Room again: listing the drafts stores it.
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1073741823"), kNRStoreOk);
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  EXPECT_FALSE(manager->isUnstored(d->idx()));
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
}

// A draft held for the run because the full disk refused it is not dropped
// when its account logs out or another account takes over: it is held for
// its account for the rest of the run (another account never lists it), and
// once the account is back it is listed again and stored when there is room.
TEST_F(DraftsTest, ADraftHeldForTheRunOutlivesALogOutOrAnAccountChange) {
  struct Case {
    const char* way;
    std::function<void()> leave;
  } cases[] = {
      {"退出当前帐号", [] { pf::core::NotificationCenter::defaultCenter().post(kNotificationForLogout); }},
      {"account change", [] { NRDraftManager::shareDraftManager()->draftManageCleanup(); }},
  };
  const auto me = NRConfig::unOfCurrentUser();
  ASSERT_TRUE(me);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    auto d = draft(std::string("留到本次运行结束的草稿 ") + c.way);
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      EXPECT_FALSE(drafts()->draftmanagerSaveDraft(d, false));
    }
    ASSERT_TRUE(drafts()->isUnstored(d->idx()));

    c.leave();
    // Another account of this run does not list it.
    auto other = std::make_shared<NRDataSimpleAccount>();
    other->setAccountId(std::string("bob"));
    ASSERT_EQ(NRConfig::addNewLoginUser(other), 0);
    ASSERT_EQ(NRConfig::loadConfigByUn("bob"), 0);
    EXPECT_TRUE(listedIdx().empty());
    NRDraftManager::setSharedManager(nullptr);
    ASSERT_EQ(NRConfig::loadConfigByUn(*me), 0);
    NRConfig::removeUserByUn("bob");

    {
      // The account back, still no room: listed, and still not stored.
      nr_test::NoRoom full;
      EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
      EXPECT_TRUE(drafts()->isUnstored(d->idx()));
    }
    // Room again: stored.
    EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
    EXPECT_FALSE(drafts()->isUnstored(d->idx()));
    EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
    ASSERT_TRUE(drafts()->deleteDraft(d->idx()));
    NRDraftManager::setSharedManager(nullptr);
  }
}

// The program's end with room again: a draft the full disk refused earlier
// in the run is stored, and the next start lists it.
TEST_F(DraftsTest, ADraftHeldForTheRunIsStoredAtTheProgramsEndWhenThereIsRoom) {
  auto d = draft("结束前有了空间的草稿");
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    EXPECT_FALSE(drafts()->draftmanagerSaveDraft(d, false));
  }
  ASSERT_TRUE(drafts()->isUnstored(d->idx()));
  pf::core::NotificationCenter::defaultCenter().post(pf::ui::kApplicationWillTerminateNotification);
  EXPECT_FALSE(drafts()->isUnstored(d->idx()));
  NRDraftManager::setSharedManager(nullptr);
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
}

// Room again while the program runs on: a draft the full disk refused is
// stored a little later on its own, with no listing, save or orderly end in
// between, so that a kill afterwards does not lose it. A draft still refused
// at a try is tried again.
TEST_F(DraftsTest, ADraftHeldForTheRunIsStoredSoonAfterThereIsRoomWithoutBeingListed) {
  struct Case {
    const char* what;
    int triesWithoutRoom;  // tries that still find the disk full
  } cases[] = {{"room at the first try", 0}, {"room at the third try", 2}};
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  const auto storedTexts = [&] {
    std::vector<std::string> out;
    if (auto stored = caches_->loadAllDrafts())
      for (const auto& d : *stored) out.push_back(d->content().value_or(""));
    return out;
  };
  const auto pump = [] { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string words = std::string("有了空间就存下的草稿 ") + c.what;
    auto d = draft(words);
    int updates = 0;
    pf::core::NotificationCenter::defaultCenter().addObserver(this, kNotificationOfDraftUpdated,
                                                              [&](const pf::core::Notification&) { ++updates; });
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      EXPECT_FALSE(drafts()->draftmanagerSaveDraft(d, false));
      ASSERT_TRUE(drafts()->isUnstored(d->idx()));
      for (int i = 0; i < c.triesWithoutRoom; ++i) {
        clock->advance(NRDraftManager::kStoreAgainRetry);
        pump();
        EXPECT_TRUE(drafts()->isUnstored(d->idx()));
        EXPECT_TRUE(drafts()->isStoreAgainScheduled());
      }
    }
    EXPECT_TRUE(storedTexts().empty());
    clock->advance(NRDraftManager::kStoreAgainRetry - 1);
    pump();
    EXPECT_TRUE(storedTexts().empty());
    const int updatesBefore = updates;
    clock->advance(1);
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !drafts()->isUnstored(d->idx()); },
                                             std::chrono::seconds(10)));
    EXPECT_EQ(storedTexts(), (std::vector<std::string>{words}));
    EXPECT_GT(updates, updatesBefore);  // 草稿箱 drops its "not on this device" mark
    EXPECT_FALSE(drafts()->isStoreAgainScheduled());
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_TRUE(drafts()->deleteDraft(d->idx()));
  }
}

// A kept picture post whose picture upload was answered goes on under a new
// idx, carrying the picture's address, in place of its stored row. When the
// store refuses the new row (no room, or a refused insert) the old row stays
// in the store with its picture, and the draft goes on for the run (told as
// not saved); once there is room the new row takes the old one's place, still
// marked as on its way. After a kill the stored row is held back, the service
// is asked, and a post it lists is neither sent again nor left in the drafts.
TEST_F(DraftsTest, APicturePostGoesOnInPlaceOfItsStoredRowAndARefusedStoreKeepsTheOldRow) {
  struct Case {
    const char* what;
    bool noRoom;
    bool insertRefused;
  };
  const Case cases[] = {{"room", false, false}, {"the insert refused", false, true}, {"no room", true, false}};
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  ASSERT_TRUE(db);
  const auto text = [](const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    statuses_.clear();
    const std::string words = std::string("带图发送 ") + c.what;
    const std::string url = std::string("http://pic.example/") + (c.noRoom ? "full" : c.insertRefused ? "refused" : "ok");
    uploads_.enqueue(CommandReply::answer(picAnswer(url)));
    server_.enqueue(CommandReply::stalled());
    auto d = draft(words);
    d->setImage(pf::core::Bytes{0xff, 0xd8, 0x42});
    const std::size_t before = server_.commandCount();
    const std::size_t postsBefore = posts().size();
    ASSERT_TRUE(drafts()->saveDraft(d, true));
    ASSERT_EQ(pictureFilesOf(d->idx()).size(), 1u);

    // The upload is answered and the post leaves while the store refuses.
    const bool refused = c.noRoom || c.insertRefused;
    {
      std::optional<nr_test::NoRoom> full;
      if (c.noRoom) {
        full.emplace();
        ASSERT_TRUE(full->ok());
      }
      if (c.insertRefused)
        db->setStepHook([&db](std::string_view sql) {
          if (sql.find("INSERT INTO \"Drafts\"") != std::string_view::npos) db->noteFailure(10, "injected");
        });
      ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return server_.commandCount() > before; }));
      db->setStepHook(nullptr);
    }
    ASSERT_EQ(posts().size(), postsBefore + 1);
    EXPECT_EQ(posts().back().body->string("picURL"), url);
    if (refused) {
      // The old row is still in the file, whole, with its picture.
      auto kept = caches_->loadAllDrafts();
      ASSERT_TRUE(kept);
      ASSERT_EQ(kept->size(), 1u);
      EXPECT_EQ(kept->front()->idx(), d->idx());
      EXPECT_EQ(kept->front()->content(), words);
      EXPECT_EQ(kept->front()->image(), d->image());
      EXPECT_FALSE(kept->front()->imageUrl());
      // Where the store could still mark it, it is marked as on its way.
      if (c.insertRefused) EXPECT_NE(kept->front()->sendingSince(), 0);
      EXPECT_EQ(pictureFilesOf(d->idx()).size(), 1u);
    }
    const auto listed = drafts()->allDrafts();
    ASSERT_EQ(listed.size(), 1u);
    const std::uint32_t next = listed[0]->idx();
    EXPECT_NE(next, d->idx());
    EXPECT_EQ(listed[0]->imageUrl(), url);
    if (refused) {
      std::vector<std::string> said;
      for (const auto& s : statuses_) said.push_back(s.text);
      const auto told = [&said](const std::string& t) { return std::find(said.begin(), said.end(), t) != said.end(); };
      const std::string full = text("str_draft_not_saved_disk_full");
      EXPECT_TRUE(told(full) || (!c.noRoom && told(text("str_draft_not_saved")))) << ::testing::PrintToString(said);
    }

    // What the file holds: the new row only, carrying the address and marked
    // as on its way (when the store refused, it took the old row's place at
    // the listing just above, there being room again).
    auto stored = caches_->loadAllDrafts();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front()->idx(), next);
    EXPECT_EQ(stored->front()->imageUrl(), url);
    EXPECT_EQ(stored->front()->image(), d->image());
    EXPECT_NE(stored->front()->sendingSince(), 0);
    EXPECT_TRUE(pictureFilesOf(d->idx()).empty());
    EXPECT_EQ(pictureFilesOf(next).size(), 1u);

    // A kill: the post's answer never read. The service lists the post.
    NRDraftManager::setSharedManager(nullptr);
    server_.release();
    server_.setCommandHandler("getMsgList", [&words](const CommandRecord&) {
      return CommandReply::answer(ownMessagesAnswer({words}));
    });
    auto restarted = drafts();
    ASSERT_EQ(restarted->unsettledDrafts().size(), 1u);
    EXPECT_EQ(restarted->unsettledDrafts()[0]->idx(), next);
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
    EXPECT_TRUE(restarted->allDrafts().empty());
    EXPECT_TRUE(storedIdx().empty());
    EXPECT_EQ(posts().size(), postsBefore + 1);
    NRDraftManager::setSharedManager(nullptr);
    server_.clearHandlers();
  }
}

// The copy of a picture post that the store refused is held for the run
// across a log-out with the row it is to replace: the account's next manager
// lists it in that row's place and stores it there (never both drafts). A row
// the store could still mark as on its way stands for the copy instead, held
// back until the service is asked.
TEST_F(DraftsTest, ARefusedPicturePostCopyHeldOverALogOutStillStandsOnceWithItsRow) {
  struct Case {
    const char* what;
    bool noRoom;
  };
  const Case cases[] = {{"no room: the row is not marked", true}, {"the insert refused: the row is marked", false}};
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  ASSERT_TRUE(db);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/held")));
    server_.enqueue(CommandReply::stalled());
    auto d = draft(std::string("登出前的带图广播 ") + c.what);
    d->setImage(pf::core::Bytes{0xff, 0xd8, 0x43});
    const std::size_t before = server_.commandCount();
    ASSERT_TRUE(drafts()->saveDraft(d, true));
    {
      std::optional<nr_test::NoRoom> full;
      if (c.noRoom) {
        full.emplace();
        ASSERT_TRUE(full->ok());
      } else {
        db->setStepHook([&db](std::string_view sql) {
          if (sql.find("INSERT INTO \"Drafts\"") != std::string_view::npos) db->noteFailure(10, "injected");
        });
      }
      ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return server_.commandCount() > before; }));
      db->setStepHook(nullptr);
      pf::core::NotificationCenter::defaultCenter().post(kNotificationForLogout);
    }

    const auto listed = drafts()->allDrafts();
    ASSERT_EQ(listed.size(), 1u);
    if (c.noRoom) {
      EXPECT_NE(listed[0]->idx(), d->idx());
      EXPECT_EQ(listed[0]->imageUrl(), "http://pic.example/held");
      EXPECT_FALSE(drafts()->isUnstored(listed[0]->idx()));
    } else {
      EXPECT_EQ(listed[0]->idx(), d->idx());
      EXPECT_TRUE(NRDraftManager::heldBack(*listed[0]));
    }
    EXPECT_EQ(listed[0]->content(), d->content());
    EXPECT_EQ(listed[0]->image(), d->image());
    auto stored = caches_->loadAllDrafts();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front()->idx(), listed[0]->idx());
    ASSERT_TRUE(drafts()->deleteDraft(listed[0]->idx()));
    NRDraftManager::setSharedManager(nullptr);
    server_.release();
  }
}

TEST_F(DraftsTest, ASaveTheStoreRefusedIsNotReportedAsSaved) {
  auto manager = drafts();
  caches_->cleanupLastUserFromCache();  // no store open
  auto d = draft("not stored");
  EXPECT_FALSE(manager->saveDraft(d, false));
  EXPECT_FALSE(manager->updateDraft(d, false));
  // Still listed for this session.
  ASSERT_EQ(manager->allDrafts().size(), 1u);
  caches_->initCacheSystemForCurAccount(std::string("alice"));
  EXPECT_TRUE(manager->updateDraft(d, false));
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
}

}  // namespace
}  // namespace timeline_test

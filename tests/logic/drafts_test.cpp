// The draft manager end to end: drafts kept in the account's store with
// their picture files, posts of each kind reaching the loopback command
// server with their fields, the new message on top of the home timeline,
// pictures uploaded first, failures keeping the draft untouched, and a later
// resend of the kept draft.
#include "DraftsFixture.h"

namespace timeline_test {
namespace {

TEST_F(DraftsTest, DraftsAreKeptInTheStoreNewestFirstAndDeleted) {
  EXPECT_TRUE(drafts()->draftManageGetAllDraftList().empty());
  auto older = draft("older", 1'700'000'000);
  older->setImage(pf::core::Bytes{0xff, 0xd8, 1, 2});
  auto newer = draft("newer", 1'700'000'100);
  // Saved out of date order: a fresh manager orders them by date.
  ASSERT_TRUE(drafts()->draftmanagerSaveDraft(newer, false));
  ASSERT_TRUE(drafts()->draftmanagerSaveDraft(older, false));
  EXPECT_FALSE(drafts()->draftmanagerSaveDraft(nullptr, false));
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{older->idx(), newer->idx()}));
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{newer->idx(), older->idx()}));
  const auto pictures = pictureFilesOf(older->idx());
  ASSERT_EQ(pictures.size(), 1u);

  // A later manager (as after a restart) reads the picture back.
  auto reloaded = NRDraftManager::create()->allDrafts();
  ASSERT_EQ(reloaded.size(), 2u);
  EXPECT_EQ(reloaded[1]->image(), older->image());
  EXPECT_EQ(reloaded[1]->content(), "older");

  // An update replaces the stored record and moves the draft to the front.
  auto edited = std::make_shared<NRDraftType>(*newer);
  edited->setContent(std::string("newer, edited"));
  EXPECT_TRUE(drafts()->draftManagerUpdateDraft(edited, false));
  EXPECT_FALSE(drafts()->draftManagerUpdateDraft(draft("never saved"), false));
  EXPECT_EQ(listedIdx().front(), newer->idx());
  const auto afterEdit = NRDraftManager::create()->allDrafts();
  ASSERT_EQ(afterEdit.size(), 2u);
  EXPECT_EQ(afterEdit[0]->content(), "newer, edited");

  EXPECT_TRUE(drafts()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(older->idx())));
  EXPECT_FALSE(drafts()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(older->idx())));
  EXPECT_TRUE(pictureFilesOf(older->idx()).empty());
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{newer->idx()}));
  EXPECT_TRUE(posts().empty());

  // Cleanup drops the manager; the next one loads the drafts again.
  auto before = drafts();
  drafts()->draftManageCleanup();
  EXPECT_NE(drafts(), before);
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{newer->idx()}));
  // So does a log-out.
  before = drafts();
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForLogout);
  EXPECT_NE(drafts(), before);
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{newer->idx()}));
}

TEST_F(DraftsTest, ATextPostReachesTheServerGoesOnTopOfTheHomeTimelineAndLeavesTheDrafts) {
  server_.enqueue(CommandReply::answer(pageAnswer({120, 119})));
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  server_.enqueue(CommandReply::answer(postAnswer(900)));

  auto d = draft("hello");
  d->setWallTopic(std::string("#wall#"));
  d->setRelMessageId(77);
  d->setRelAccountId(std::string("bob"));
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setAddress(std::string("Main Street 1"));
  gps->setMchtName(std::string(" Cafe"));
  d->setGpsInfo(gps);
  ASSERT_TRUE(service()->draftmanagerSaveDraft(d, true));
  ASSERT_TRUE(waitForResult(1));

  const auto sent = posts();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].body);
  EXPECT_EQ(sent[0].body->int8("postType"), 0);
  EXPECT_EQ(sent[0].body->string("content"), "#wall#hello");
  EXPECT_EQ(sent[0].body->int64("relMsgId"), 77);
  EXPECT_EQ(sent[0].body->string("relAccountId"), "bob");
  EXPECT_EQ(sent[0].body->int8("synFlag"), 1);
  // The draft's own position is not changed by sending it.
  EXPECT_EQ(gps->address(), "Main Street 1");

  ASSERT_FALSE(statuses_.empty());
  EXPECT_EQ(statuses_.back().kind, kNRDraftStatusSuccess);
  // The post reaches the home list on a later turn of the main run loop.
  EXPECT_TRUE(protocol_test::pumpMainUntil([] {
    const auto ids = shownIds(kHome);
    return !ids.empty() && ids.front() == 900;
  }));
  EXPECT_EQ(forgedWQ_, 0);
  EXPECT_TRUE(drafts()->allDrafts().empty());
  EXPECT_TRUE(storedIdx().empty());
  EXPECT_FALSE(drafts()->hasPostInFlight());
}

TEST_F(DraftsTest, EachKindOfPostIsSentWithItsTypeAndSyncFlag) {
  struct Case {
    const char* what;
    std::uint8_t postType;
    std::uint8_t wqType;
    bool syncOutside;
    bool saved;
    std::int8_t sentType;
    std::int8_t synFlag;
  };
  const Case cases[] = {
      {"broadcast", 0, 0, false, true, 0, 1},
      {"rebroadcast", 2, 0, false, true, 2, 0},
      {"comment", 4, 0, false, true, 4, 0},
      {"micro-group comment", 4, 1, false, true, 4, 1},
      {"micro-group post shown outside", 0, 1, true, true, 0, 0},
      {"share", 5, 0, false, false, 0, 1},
  };
  for (const auto& c : cases) {
    server_.enqueue(CommandReply::answer(postAnswer(500)));
    statuses_.clear();
    auto d = draft(c.what);
    d->setPostType(c.postType);
    d->setWqType(c.wqType);
    d->setIsSyncToPelTo(c.syncOutside ? 1 : 0);
    d->setIsSaveDraft(c.saved ? 1 : 0);
    const std::size_t before = posts().size();
    ASSERT_TRUE(drafts()->draftmanagerSaveDraft(d, true)) << c.what;
    if (!c.saved) {
      EXPECT_TRUE(storedIdx().empty()) << c.what;
    }
    ASSERT_TRUE(waitForResult(1)) << c.what;
    const auto sent = posts();
    ASSERT_EQ(sent.size(), before + 1) << c.what;
    EXPECT_EQ(sent.back().body->int8("postType"), c.sentType) << c.what;
    EXPECT_EQ(sent.back().body->int8("synFlag"), c.synFlag) << c.what;
    EXPECT_EQ(lastKind(), kNRDraftStatusSuccess) << c.what;
    EXPECT_EQ(d->postType(), c.postType) << c.what;
    EXPECT_TRUE(drafts()->allDrafts().empty()) << c.what;
    EXPECT_TRUE(drafts()->noDrafts().empty()) << c.what;
  }
  EXPECT_TRUE(storedIdx().empty());
}

TEST_F(DraftsTest, PicturesAreUploadedInOrderBeforeTheirPosts) {
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/1")));
  uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/2")));
  server_.enqueue(CommandReply::answer(postAnswer(901)));
  server_.enqueue(CommandReply::answer(postAnswer(902)));
  auto first = draft("first picture");
  first->setImage(pf::core::Bytes{0xff, 0xd8, 1});
  auto second = draft("second picture");
  second->setImage(pf::core::Bytes{0xff, 0xd8, 2});
  auto kept = draft("kept, not sent");
  ASSERT_TRUE(drafts()->saveDraft(kept, false));
  ASSERT_TRUE(drafts()->saveDraft(first, true));
  ASSERT_TRUE(drafts()->saveDraft(second, true));
  ASSERT_TRUE(waitForResult(2));

  const auto uploaded = uploads_.commands();
  ASSERT_EQ(uploaded.size(), 2u);
  EXPECT_EQ(uploaded[0].body->bytes("picData"), *first->image());
  EXPECT_EQ(uploaded[1].body->bytes("picData"), *second->image());
  // Each post carries the address of its own picture; the two posts are in
  // flight together, so they may reach the server in either order.
  std::map<std::string, std::string> pictureOfPost;
  for (const auto& sent : posts())
    pictureOfPost[sent.body->string("content").value_or("")] = sent.body->string("picURL").value_or("");
  EXPECT_EQ(pictureOfPost, (std::map<std::string, std::string>{{"first picture", "http://pic.example/1"},
                                                                {"second picture", "http://pic.example/2"}}));
  EXPECT_EQ(lastKind(), kNRDraftStatusSuccess);
  // Only the unsent draft is left, in the list and in the store; the picture
  // drafts' files are gone; the drafts handed in were not changed.
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{kept->idx()}));
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{kept->idx()}));
  EXPECT_TRUE(pictureFilesOf(first->idx()).empty());
  EXPECT_FALSE(first->imageUrl());
  // The posts reach the top of the home list on a later turn of the main
  // run loop. The two posts were in flight together, so their answers may be
  // handled in either order: each goes on top as it is handled.
  EXPECT_TRUE(protocol_test::pumpMainUntil([] {
    const auto ids = shownIds(kHome);
    const decltype(ids) posted{901, 902};
    return ids.size() >= 2 && std::is_permutation(ids.begin(), ids.begin() + 2, posted.begin());
  })) << ::testing::PrintToString(shownIds(kHome));
}

TEST_F(DraftsTest, AFailedPostStaysADraftUnchangedAndIsResentLater) {
  struct Case {
    const char* what;
    bool withPicture;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"server error", false, [this] { server_.enqueue(CommandReply::httpError(500)); }},
      {"refused by the server", false, [this] { server_.enqueue(CommandReply::answer(AnswerPacket().ret(10))); }},
      {"refused in the envelope", false, [this] { server_.enqueue(CommandReply::answer(AnswerPacket().iRet(-3))); }},
      {"network down", false,
       [] { pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable); }},
      {"picture upload failed", true, [this] { uploads_.enqueue(CommandReply::httpError(500)); }},
  };
  for (const auto& c : cases) {
    statuses_.clear();
    auto d = draft(c.what);
    if (c.withPicture) d->setImage(pf::core::Bytes{0xff, 0xd8, 9});
    auto gps = std::make_shared<NRDataGpsInfo>();
    gps->setAddress(std::string("Street"));
    gps->setMchtName(std::string(" Shop"));
    d->setGpsInfo(gps);
    const std::size_t postsBefore = posts().size();
    c.arrange();
    ASSERT_TRUE(drafts()->draftmanagerSaveDraft(d, true)) << c.what;
    ASSERT_TRUE(waitForResult(1)) << c.what;
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(lastKind(), kNRDraftStatusFailedKept) << c.what;
    if (c.withPicture) {
      EXPECT_EQ(posts().size(), postsBefore) << c.what;
    }

    // Kept as it was, with its picture, in the list and in the store.
    EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()})) << c.what;
    EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()})) << c.what;
    const auto kept = NRDraftManager::create()->allDrafts();
    ASSERT_EQ(kept.size(), 1u) << c.what;
    EXPECT_EQ(kept[0]->content(), c.what);
    EXPECT_EQ(kept[0]->image(), d->image()) << c.what;
    EXPECT_EQ(gps->address(), "Street") << c.what;
    EXPECT_FALSE(d->imageUrl()) << c.what;
    EXPECT_EQ(recorder_->events.size(), 0u) << c.what;

    // The resend succeeds.
    if (c.withPicture) uploads_.enqueue(CommandReply::answer(picAnswer("http://pic.example/again")));
    server_.enqueue(CommandReply::answer(postAnswer(1000 + static_cast<std::int64_t>(postsBefore))));
    statuses_.clear();
    ASSERT_TRUE(drafts()->draftManagerUpdateDraft(d, true)) << c.what;
    ASSERT_TRUE(waitForResult(1)) << c.what;
    EXPECT_EQ(lastKind(), kNRDraftStatusSuccess) << c.what;
    const auto sent = posts();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().body->string("content"), c.what);
    if (c.withPicture) {
      EXPECT_EQ(sent.back().body->string("picURL"), "http://pic.example/again") << c.what;
    }
    EXPECT_TRUE(drafts()->allDrafts().empty()) << c.what;
    EXPECT_TRUE(storedIdx().empty()) << c.what;
    recorder_->events.clear();
  }
}

// The account changes (or the user logs out) while a post is on its way:
// the post is withdrawn and never answered; its writer is told it failed,
// and the draft stays in the first account's drafts.
TEST_F(DraftsTest, APostStillOnItsWayWhenTheAccountChangesIsToldAsFailedAndKept) {
  const std::size_t before = server_.commandCount();
  server_.enqueue(CommandReply::stalled());
  auto d = draft("切换帐号前发的");
  ASSERT_TRUE(drafts()->draftmanagerSaveDraft(d, true));
  ASSERT_TRUE(server_.waitForCommands(before + 1));
  ASSERT_TRUE(drafts()->hasPostInFlight());
  statuses_.clear();
  drafts()->draftManageCleanup();
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusFailedKept);
  EXPECT_EQ(statuses_.back().text, pf::core::Bundle::mainBundle()->localizedStringForKey("str_send_failed"));
  // Kept, marked as on its way: the post may have reached the service, which
  // is asked before the draft is offered again.
  const auto stored = caches_->loadAllDrafts();
  ASSERT_TRUE(stored && stored->size() == 1u);
  EXPECT_EQ((*stored)[0]->idx(), d->idx());
  EXPECT_NE((*stored)[0]->sendingSince(), 0);
  // With nothing on its way, a cleanup tells nothing.
  statuses_.clear();
  drafts()->draftManageCleanup();
  pf::core::RunLoop::current()->runFor(0.05);
  EXPECT_TRUE(statuses_.empty());
  server_.release();
}

TEST_F(DraftsTest, APostOutsideTheWallIsDeletedAndShownAsSuccess) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(25)));
  auto d = draft("outside");
  ASSERT_TRUE(drafts()->saveDraft(d, true));
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusSuccess);
  EXPECT_TRUE(drafts()->allDrafts().empty());
  EXPECT_TRUE(storedIdx().empty());
}

// A comment or repost of a message its author has deleted meanwhile (from
// another client too): the service answers 11, the user is told the original
// message was deleted, the words typed stay in the drafts as those of any
// other refused post, and the message leaves the lists that still showed it.
// A comment of a comment deleted meanwhile names the message commented on,
// which stands: the service answers 6, told and kept the same way, and the
// message stays listed.
TEST_F(DraftsTest, APostWhoseMessageWasDeletedTellsWhyKeepsTheWordsAndDropsTheMessage) {
  std::int64_t gone = 130;
  struct Case {
    std::int32_t ret;
    const char* words;
    bool dropped;
  };
  for (const Case c : {Case{11, "还在吗", true}, Case{6, "还去吗 || @xiaoyu: 我先报个名", false}}) {
    const std::int32_t ret = c.ret;
    SCOPED_TRACE(ret);
    gone += 10;
    server_.enqueue(CommandReply::answer(pageAnswer({gone, gone - 1})));
    ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return shownIds(kHome).size() >= 2 && shownIds(kHome).front() == gone; }));
    recorder_->events.clear();
    statuses_.clear();

    server_.enqueue(CommandReply::answer(AnswerPacket().ret(ret)));
    auto d = draft(c.words);
    d->setPostType(4);
    d->setRelMessageId(gone);
    ASSERT_TRUE(drafts()->draftmanagerSaveDraft(d, true));
    ASSERT_TRUE(waitForResult(1));
    EXPECT_EQ(statuses_.back().text,
              pf::core::Bundle::mainBundle()->localizedStringForKey("str_original_message_deleted"));
    EXPECT_EQ(lastKind(), kNRDraftStatusFailedKept) << "said to be kept";
    ASSERT_EQ(drafts()->allDrafts().size(), 1u);
    EXPECT_EQ(drafts()->allDrafts().front()->content(), std::optional<std::string>(c.words));
    EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
    drafts()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(d->idx()));
    const auto shown = shownIds(kHome);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), c.dropped ? 0 : 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone - 1), 1);
    const bool reloaded =
        std::find(recorder_->events.begin(), recorder_->events.end(), "reload 0") != recorder_->events.end();
    EXPECT_EQ(reloaded, c.dropped);
  }
}

// A share the editor sends is kept like any post: a failure says it is kept
// in the drafts and leaves it stored; an answered share leaves nothing.
TEST_F(DraftsTest, AKeptShareFailsAsKeptAndGoesOnceAnswered) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  auto share = std::make_shared<NRDataShareInfo>();
  share->setTagNo(1);
  share->setShareAccId(std::string("owner"));
  auto d = draft("分享了相册图片 @owner :好看");
  d->setPostType(5);
  d->setShareInfo(share);
  ASSERT_TRUE(drafts()->saveDraft(d, true));
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusFailedKept);
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));

  server_.enqueue(CommandReply::answer(postAnswer(7)));
  statuses_.clear();
  drafts()->sendDraft(d);
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusSuccess);
  EXPECT_TRUE(storedIdx().empty());
  EXPECT_TRUE(drafts()->allDrafts().empty());
}

TEST_F(DraftsTest, AFailedShareIsNotKept) {
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  auto d = draft("share");
  d->setPostType(5);
  d->setIsSaveDraft(0);
  d->setShareInfo(std::make_shared<NRDataShareInfo>());
  ASSERT_TRUE(drafts()->saveDraft(d, true));
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusFailed);
  EXPECT_TRUE(drafts()->noDrafts().empty());
  EXPECT_TRUE(storedIdx().empty());
}

}  // namespace
}  // namespace timeline_test

namespace timeline_test {
namespace {

TEST_F(DraftsTest, ADraftWhosePictureFileIsGoneIsNotSentAndStaysADraft) {
  auto d = draft("with a picture");
  d->setImage(pf::core::Bytes{0xff, 0xd8, 7});
  ASSERT_TRUE(drafts()->saveDraft(d, false));
  for (const auto& file : pictureFilesOf(d->idx())) std::filesystem::remove(file);

  // As after a restart: the stored draft comes back without its picture.
  NRDraftManager::close();
  const auto loaded = drafts()->allDrafts();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(loaded[0]->image());
  EXPECT_TRUE(loaded[0]->isImageMissing());
  EXPECT_TRUE(drafts()->draftManagerUpdateDraft(loaded[0], true));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  ASSERT_EQ(statuses_.size(), 1u);
  EXPECT_EQ(statuses_[0].kind, kNRDraftStatusFailedKept);
  EXPECT_EQ(statuses_[0].text, pf::core::Bundle::mainBundle()->localizedStringForKey(kDraftPictureMissingKey));
  EXPECT_TRUE(posts().empty());
  EXPECT_TRUE(uploads_.commands().empty());
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
}

}  // namespace
}  // namespace timeline_test

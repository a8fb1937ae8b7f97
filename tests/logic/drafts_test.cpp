// The draft manager end to end: drafts kept in the account's store with
// their picture files, posts of each kind reaching the loopback command
// server with their fields, the new message on top of the home timeline,
// pictures uploaded first, failures keeping the draft untouched, and a later
// resend of the kept draft.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "TimelineTestSupport.h"
#include "pf/core/RunLoop.h"
#include "http_server.h"
#include "no_room.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NSPathEx.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"
#include "logic/NRDraftManager.h"
#include "logic/NRLoginManager.h"
#include "logic/NRRichMediaUploadManager.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "logic/NRVideoUploadManager.h"
#include "microgroups/NRGetWQMsgListHandler.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/Reachability.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "protocol/NRErrorCenter.h"

namespace timeline_test {
namespace {

const MsgTypeParam kHome{0, 0, 0, 0};

// Routes commands to `commandPort`, picture uploads to `uploadPort` and both
// video service steps to `videoPort`.
pf::core::Bytes routes(std::uint16_t commandPort, std::uint16_t uploadPort, std::uint16_t videoPort) {
  auto hi = [](std::uint16_t p) { return static_cast<std::uint8_t>(p >> 8); };
  auto lo = [](std::uint16_t p) { return static_cast<std::uint8_t>(p & 0xff); };
  return {4, 0, 1, 1, 127, 0, 0, 1, 0, 0, hi(commandPort), lo(commandPort),
          0, 4, 1, 127, 0, 0, 1, 0, 0, hi(uploadPort),  lo(uploadPort),
          0, 16, 1, 127, 0, 0, 1, 0, 0, hi(videoPort),  lo(videoPort),
          0, 32, 1, 127, 0, 0, 1, 0, 0, hi(videoPort),  lo(videoPort)};
}

// The service's answer to a post: the new message, by the signed-in account.
AnswerPacket postAnswer(std::int64_t newId) {
  AnswerPacket answer;
  answer.body().set("msgId", newId);
  handler_test::putList(answer, "msgList",
                        std::vector{handler_test::wireMsg(newId, "alice", "text " + std::to_string(newId),
                                                          1'700'000'000 + static_cast<std::int32_t>(newId))});
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice")});
  return answer;
}

AnswerPacket picAnswer(const std::string& url) {
  AnswerPacket answer;
  answer.body().set("picURL", url);
  return answer;
}

struct Status {
  std::string text;
  std::optional<std::int64_t> kind;
};

class DraftsTest : public LogicCacheTest {
 protected:
  void SetUp() override {
    LogicCacheTest::SetUp();
    config_->setIpList(routes(server_.port(), uploads_.port(), video_.port()));
    NRConfig::setUin(std::string("4000000001"), "alice");
    NRRichMediaUploadManager::setSharedManager(std::make_shared<NRRichMediaUploadManager>());
    recorder_ = std::make_shared<EngineRecorder>();
    service()->setEngineDelegateV2(recorder_, kHome, std::nullopt);
    auto& center = pf::core::NotificationCenter::defaultCenter();
    center.addObserver(this, kNotificationOfStatusBarMsg, [this](const pf::core::Notification& n) {
      Status s;
      if (const auto* t = n.object.string()) s.text = *t;
      if (!n.userInfo.isNull()) s.kind = n.userInfo.toInt64();
      statuses_.push_back(s);
    });
    center.addObserver(this, kNotificationForAddForgedWQMsg,
                       [this](const pf::core::Notification&) { ++forgedWQ_; });
    NRDraftManager::setSharedManager(nullptr);
    // The account's store outlives a test: start without drafts.
    if (auto stored = caches_->loadAllDrafts())
      for (const auto& d : *stored) caches_->deleteDraftWithIndex(d->idx());
    for (const auto& folder : {NSPathEx::draftImagePath(), NSPathEx::draftVideoPath()}) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);
    }
  }
  void TearDown() override {
    uploads_.release();
    video_.release();
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    NRDraftManager::setSharedManager(nullptr);
    NRRichMediaUploadManager::setSharedManager(nullptr);
    LogicCacheTest::TearDown();
  }

  static std::shared_ptr<NRDraftManager> drafts() { return NRDraftManager::shareDraftManager(); }

  static std::shared_ptr<NRDraftType> draft(const std::string& text, double savedAt = 1'700'000'000) {
    auto d = std::make_shared<NRDraftType>();
    d->setIdx(NRConfig::sharedInstance()->serialNumber());
    d->setContent(text);
    d->setIsTriggerSend(1);
    d->setSaveDateDouble(savedAt);
    return d;
  }

  // The idx of the drafts in the store, in the order a fresh manager lists them.
  static std::vector<std::uint32_t> storedIdx() {
    std::vector<std::uint32_t> out;
    for (const auto& d : NRDraftManager::create()->allDrafts()) out.push_back(d->idx());
    return out;
  }
  // The picture files of a draft in the draft picture folder.
  static std::vector<std::string> pictureFilesOf(std::uint32_t idx) {
    const std::string prefix = std::to_string(static_cast<std::int32_t>(idx));
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(NSPathEx::draftImagePath(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name == prefix + ".png" || name.rfind(prefix + "-", 0) == 0) out.push_back(entry.path().string());
    }
    return out;
  }
  static std::vector<std::uint32_t> listedIdx() {
    std::vector<std::uint32_t> out;
    for (const auto& d : drafts()->allDrafts()) out.push_back(d->idx());
    return out;
  }

  // Sends a kept draft whose post the server takes and never answers, then
  // ends the manager as a kill -9 would leave it: no answer is ever read.
  // The draft sent; null when the post did not reach the server.
  // `postType` and `relMessageId` make it a comment, a repost or a talk.
  NRDraftRef sendAndEndUnanswered(const std::string& text, std::int64_t wqId = 0, std::uint8_t postType = 0,
                                  std::int64_t relMessageId = 0) {
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::stalled());
    auto d = draft(text);
    d->setWqId(wqId);
    d->setWqType(wqId != 0 ? 1 : 0);
    d->setPostType(postType);
    d->setRelMessageId(relMessageId);
    if (!drafts()->draftmanagerSaveDraft(d, true) || !server_.waitForCommands(before + 1)) return nullptr;
    NRDraftManager::setSharedManager(nullptr);
    server_.release();
    return d;
  }

  std::vector<CommandRecord> posts() const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == "postMsg") out.push_back(c);
    return out;
  }

  // Turns the main loop until the last status message is a result (it has a kind).
  bool waitForResult(std::size_t results) {
    auto count = [this] {
      std::size_t n = 0;
      for (const auto& s : statuses_) n += s.kind ? 1 : 0;
      return n;
    };
    const bool got = protocol_test::pumpMainUntil([&] { return count() >= results; });
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    return got && count() == results;
  }
  std::optional<std::int64_t> lastKind() const { return statuses_.empty() ? std::nullopt : statuses_.back().kind; }

  nrtest::CommandServer uploads_;
  nrtest::HttpServer video_;
  std::shared_ptr<EngineRecorder> recorder_;
  std::vector<Status> statuses_;
  int forgedWQ_ = 0;
};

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
// another client too): the service answers 6 or 11, the user is told the
// original message was deleted, the words typed stay in the drafts as those of
// any other refused post, and the message leaves the lists that still showed it.
TEST_F(DraftsTest, APostWhoseMessageWasDeletedTellsWhyKeepsTheWordsAndDropsTheMessage) {
  std::int64_t gone = 130;
  for (const std::int32_t ret : {11, 6}) {
    SCOPED_TRACE(ret);
    gone += 10;
    server_.enqueue(CommandReply::answer(pageAnswer({gone, gone - 1})));
    ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return shownIds(kHome).size() >= 2 && shownIds(kHome).front() == gone; }));
    recorder_->events.clear();
    statuses_.clear();

    server_.enqueue(CommandReply::answer(AnswerPacket().ret(ret)));
    auto d = draft("还在吗");
    d->setPostType(4);
    d->setRelMessageId(gone);
    ASSERT_TRUE(drafts()->draftmanagerSaveDraft(d, true));
    ASSERT_TRUE(waitForResult(1));
    EXPECT_EQ(statuses_.back().text,
              pf::core::Bundle::mainBundle()->localizedStringForKey("str_original_message_deleted"));
    EXPECT_EQ(lastKind(), kNRDraftStatusFailedKept) << "said to be kept";
    ASSERT_EQ(drafts()->allDrafts().size(), 1u);
    EXPECT_EQ(drafts()->allDrafts().front()->content(), std::optional<std::string>("还在吗"));
    EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
    drafts()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(d->idx()));
    const auto shown = shownIds(kHome);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone - 1), 1);
    EXPECT_NE(std::find(recorder_->events.begin(), recorder_->events.end(), "reload 0"), recorder_->events.end());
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

namespace timeline_test {
namespace {

class DraftVideoTest : public DraftsTest {
 protected:
  void SetUp() override {
    DraftsTest::SetUp();
    source_ = (std::filesystem::temp_directory_path() / ("draft-clip-" + std::to_string(::getpid()) + ".mov")).string();
    std::ofstream(source_, std::ios::binary) << content_;
  }
  void TearDown() override {
    std::filesystem::remove(source_);
    DraftsTest::TearDown();
  }
  std::shared_ptr<NRDraftType> videoDraft() {
    auto d = draft("with a video");
    d->setHasVideo(1);
    d->setVideoPath(source_);
    d->setVideoThumbnail(pf::core::Bytes{0xff, 0xd8, 5});
    d->setIsMediaAttachmentUpdated(1);
    return d;
  }
  std::string source_;
  std::string content_ = std::string(4096, 'v');
};

// Updates of a stored video draft: one that keeps the video (the record
// already points at the draft's own file) keeps the file; one that puts a
// picture in its place drops the video files once the new version is stored.
TEST_F(DraftVideoTest, AnUpdateKeepsTheDraftsOwnVideoUntilAPictureReplacesIt) {
  auto d = videoDraft();
  ASSERT_TRUE(drafts()->saveDraft(d, false));
  const std::string video = NRDraftManager::videoFile(d->idx());
  const std::string thumbnail = NRDraftManager::thumbnailFile(d->idx());
  ASSERT_EQ(d->videoPath(), video);

  d->setContent(std::string("with a video, edited"));
  ASSERT_TRUE(drafts()->updateDraft(d, false));
  std::ifstream in(video, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == content_) << "the video file is lost";
  EXPECT_TRUE(std::filesystem::exists(thumbnail));

  auto withPicture = std::make_shared<NRDraftType>(*d);
  withPicture->setHasVideo(0);
  withPicture->setImage(pf::core::Bytes{0xff, 0xd8, 9});
  ASSERT_TRUE(drafts()->updateDraft(withPicture, false));
  EXPECT_FALSE(std::filesystem::exists(video));
  EXPECT_FALSE(std::filesystem::exists(thumbnail));
  const auto stored = NRDraftManager::create()->allDrafts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->image(), withPicture->image());
  EXPECT_EQ(stored[0]->content(), "with a video, edited");
}

std::vector<std::string>* gDraftTemporaries = nullptr;
void noteDraftTemporary(const char* path) {
  if (gDraftTemporaries) gDraftTemporaries->push_back(std::filesystem::path(path).filename().string());
}

// The draft's own copy of its video is written as every atomic write is (a
// temporary file beside it, renamed, the folder synced), so a power cut after
// the save leaves the whole video under its name.
TEST_F(DraftVideoTest, TheVideoCopyIsWrittenAsEveryAtomicWrite) {
  auto d = videoDraft();
  std::vector<std::string> seen;
  gDraftTemporaries = &seen;
  pf::core::setAtomicWriteHookForTesting(noteDraftTemporary);
  const bool saved = drafts()->saveDraft(d, false);
  pf::core::setAtomicWriteHookForTesting(nullptr);
  gDraftTemporaries = nullptr;
  ASSERT_TRUE(saved);
  const std::string name = std::filesystem::path(NRDraftManager::videoFile(d->idx())).filename().string();
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& t) { return t.rfind("." + name + ".tmp-", 0) == 0; }))
      << "the video was not copied through the atomic writer";
  std::ifstream in(NRDraftManager::videoFile(d->idx()), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == content_);
}

// No file of this process may grow past `allowed` bytes for the length of a
// scope: a video copy finds no room (EFBIG) while the small writes of the
// store still have it.
class RoomFor {
 public:
  explicit RoomFor(rlim_t allowed) {
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    ok_ = ::getrlimit(RLIMIT_FSIZE, &before_) == 0;
    rlimit limit = before_;
    limit.rlim_cur = allowed;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~RoomFor() {
    if (ok_) ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, oldSignal_);
  }
  RoomFor(const RoomFor&) = delete;
  RoomFor& operator=(const RoomFor&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit before_{};
  void (*oldSignal_)(int) = SIG_DFL;
  bool ok_ = false;
};

// A draft whose video file cannot be written (no room for it, or a folder in
// its way) is never told as saved: the writer hears at once that it was not
// kept (the full disk named), no row names a video that is not there, the
// draft keeps the video it came with for the run, a stored version's video
// stays whole, and the next listing with room stores it.
TEST_F(DraftVideoTest, ADraftWhoseVideoCannotBeWrittenIsToldNotKept) {
  constexpr rlim_t kAllowed = 2 << 20;
  const std::string big = std::string(3 << 20, 'w');
  const auto text = [](const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); };
  const auto contentOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* name;
    bool noRoom;
    const char* tip;
  };
  for (const Case c : {Case{"no room", true, "str_draft_not_saved_disk_full"},
                       Case{"a folder in the way", false, "str_draft_not_saved"}}) {
    SCOPED_TRACE(c.name);
    statuses_.clear();
    { std::ofstream(source_, std::ios::binary) << big; }
    auto d = videoDraft();
    const std::string video = NRDraftManager::videoFile(d->idx());
    bool saved = true;
    {
      std::optional<RoomFor> full;
      if (c.noRoom) {
        full.emplace(kAllowed);
        ASSERT_TRUE(full->ok());
      } else {
        std::filesystem::create_directories(std::filesystem::path(video) / "blocked");
      }
      saved = drafts()->saveDraft(d, false);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(statuses_.size(), 1u);
    EXPECT_EQ(statuses_[0].text, text(c.tip));
    EXPECT_EQ(statuses_[0].kind, kNRDraftStatusFailed);
    EXPECT_TRUE(drafts()->isUnstored(d->idx()));
    EXPECT_EQ(d->videoPath(), source_);
    EXPECT_TRUE(storedIdx().empty());
    if (!c.noRoom) std::filesystem::remove_all(video);
    // Nothing half-written is left beside the video.
    for (const auto& e : std::filesystem::directory_iterator(NSPathEx::draftVideoPath()))
      EXPECT_NE(e.path().filename().string().rfind('.', 0), 0u) << e.path();

    // Room again: listing the drafts stores it with its whole video.
    EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
    EXPECT_FALSE(drafts()->isUnstored(d->idx()));
    EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
    EXPECT_EQ(d->videoPath(), video);
    EXPECT_TRUE(contentOf(video) == big);

    // An update with another video that finds no room keeps the stored
    // version's video as it was.
    if (c.noRoom) {
      statuses_.clear();
      { std::ofstream(source_, std::ios::binary) << std::string(3 << 20, 'n'); }
      auto update = std::make_shared<NRDraftType>(*d);
      update->setVideoPath(source_);
      update->setIsMediaAttachmentUpdated(1);
      {
        RoomFor full(kAllowed);
        ASSERT_TRUE(full.ok());
        saved = drafts()->updateDraft(update, false);
      }
      EXPECT_FALSE(saved);
      ASSERT_EQ(statuses_.size(), 1u);
      EXPECT_EQ(statuses_[0].text, text(c.tip));
      EXPECT_TRUE(contentOf(video) == big) << "the stored version's video is lost";
    }
    ASSERT_TRUE(drafts()->deleteDraft(d->idx()));
  }
}

TEST_F(DraftVideoTest, TheVideoIsUploadedFirstAndThePostCarriesItsId) {
  server_.enqueue(CommandReply::answer([] {
    AnswerPacket a;
    a.body().set("key", std::string("key-1"));
    return a;
  }()));
  video_.enqueue(nrtest::HttpReply::ok("<root><vid>v100</vid><fid>f200</fid></root>"));
  video_.enqueue(nrtest::HttpReply::ok("<root><em>0</em></root>"));
  server_.enqueue(CommandReply::answer(postAnswer(950)));
  auto d = videoDraft();
  ASSERT_TRUE(drafts()->saveDraft(d, true));
  // The video is kept as the draft's own file.
  EXPECT_EQ(d->videoPath(), NRDraftManager::videoFile(d->idx()));
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusSuccess);
  EXPECT_EQ(statuses_.back().text, pf::core::Bundle::mainBundle()->localizedStringForKey("str_send_success"));
  const auto sent = posts();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body->string("videoKey"), "v100");
  const auto uploaded = video_.requests();
  ASSERT_EQ(uploaded.size(), 2u);
  EXPECT_NE(uploaded[1].body.find(content_), std::string::npos);
  EXPECT_TRUE(drafts()->allDrafts().empty());
  EXPECT_FALSE(std::filesystem::exists(NRDraftManager::thumbnailFile(d->idx())));
}

// The video uploaded, the row that would carry its id refused by the store:
// the stored row still names no id, so its video file stays for it (a later
// start uploads it again) instead of going before any row knows the id.
TEST_F(DraftVideoTest, AnUploadedVideoKeepsItsFileWhileTheStoreRefusesTheRowWithItsId) {
  server_.enqueue(CommandReply::answer([] {
    AnswerPacket a;
    a.body().set("key", std::string("key-2"));
    return a;
  }()));
  video_.enqueue(nrtest::HttpReply::ok("<root><vid>v300</vid><fid>f400</fid></root>"));
  video_.enqueue(nrtest::HttpReply::ok("<root><em>0</em></root>"));
  server_.enqueue(CommandReply::stalled());
  auto d = videoDraft();
  ASSERT_TRUE(drafts()->saveDraft(d, true));
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  ASSERT_TRUE(db);
  db->setStepHook([&db](std::string_view sql) {
    if (sql.find("INSERT INTO \"Drafts\"") != std::string_view::npos) db->noteFailure(10, "injected");
  });
  const bool posted = protocol_test::pumpMainUntil([this] { return !posts().empty(); });
  db->setStepHook(nullptr);
  ASSERT_TRUE(posted);
  EXPECT_EQ(posts().back().body->string("videoKey"), "v300");
  EXPECT_TRUE(drafts()->isUnstored(d->idx()));

  auto stored = caches_->loadAllDrafts();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front()->idx(), d->idx());
  EXPECT_TRUE(stored->front()->hasVideo());
  EXPECT_FALSE(stored->front()->videoID());
  EXPECT_TRUE(std::filesystem::exists(NRDraftManager::videoFile(d->idx())));
  NRDraftManager::setSharedManager(nullptr);
  server_.release();
}

TEST_F(DraftVideoTest, AFailedVideoUploadKeepsTheDraftWithItsVideo) {
  server_.enqueue(CommandReply::httpError(500));
  auto d = videoDraft();
  ASSERT_TRUE(drafts()->saveDraft(d, true));
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(lastKind(), kNRDraftStatusFailedKept);
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(storedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  EXPECT_TRUE(std::filesystem::exists(NRDraftManager::videoFile(d->idx())));
  EXPECT_FALSE(d->videoID());
  auto alert = pf::ui::AlertView::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), pf::core::Bundle::mainBundle()->localizedStringForKey("str_video_upload_error_retry"));
  alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(DraftVideoTest, ADraftWhoseVideoIsGoneIsSentAsTextOrNotAtAll) {
  for (const bool withText : {true, false}) {
    statuses_.clear();
    if (withText) server_.enqueue(CommandReply::answer(postAnswer(960)));
    auto d = videoDraft();
    if (!withText) d->setContent(std::nullopt);
    d->setIsMediaAttachmentUpdated(0);  // no video file is written
    ASSERT_TRUE(drafts()->saveDraft(d, true));
    ASSERT_TRUE(waitForResult(1));
    EXPECT_EQ(lastKind(), withText ? kNRDraftStatusSuccess : kNRDraftStatusFailedKept);
    EXPECT_TRUE(video_.requests().empty());
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_EQ(storedIdx().size(), withText ? 0u : 1u);
  }
}

}  // namespace
}  // namespace timeline_test


namespace timeline_test {
namespace {

// The account's messages as a list answer: each text by alice, sent `age`
// seconds before now, in micro-group `wqId`.
AnswerPacket ownMessagesAnswer(const std::vector<std::string>& texts, double age = 0, std::int64_t wqId = 0) {
  AnswerPacket answer;
  answer.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", std::int8_t{0});
  const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970 - age);
  std::vector<brisel::Msg> msgs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    msgs.push_back(handler_test::wireMsg(7000 + static_cast<std::int64_t>(i), "alice", texts[i], now));
    msgs.back().wqId = wqId;
  }
  if (!msgs.empty()) handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice")});
  return answer;
}

// The program ended (kill -9) while a post was on its way: the service had
// taken the post but its answer never came. At the next start the draft is
// held back until the account's list (and the group's, for a micro-group
// post) was read: found there, the draft goes and nothing is sent again;
// not found, it is offered again as unsent.
TEST_F(DraftsTest, APostOnItsWayWhenTheProgramEndedIsOfferedAgainOnlyWhenTheServiceListsItNot) {
  struct Case {
    const char* what;
    std::string text;
    std::int64_t wqId;
    std::vector<std::string> ownList;
    std::vector<std::string> groupList;
    double age;
    bool sent;
  };
  const Case cases[] = {
      {"a text post the service took", "杀掉前发的", 0, {"older words", "杀掉前发的"}, {}, 0, true},
      {"a text post the service never got", "没到的帖子", 0, {"older words"}, {}, 0, false},
      {"the same words posted a day before", "又说一遍", 0, {"又说一遍"}, {}, 86400, false},
      {"an address the service shortened", "看 https://example.com/a/long/path 吧", 0, {"看 http://t.cn/x1 吧"}, {}, 0,
       true},
      {"a group post listed in its group only", "微群里的话", 12, {}, {"微群里的话"}, 0, true},
      {"the same words outside the group", "微群里没到的", 12, {"微群里没到的"}, {}, 0, false},
  };
  registerGetWQMsgListHandler();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearHandlers();
    auto d = sendAndEndUnanswered(c.text, c.wqId);
    ASSERT_TRUE(d);
    const std::size_t sentBefore = posts().size();

    std::atomic<int> ownReads{0}, groupReads{0};
    server_.setCommandHandler("getMsgList", [&](const CommandRecord& r) {
      ++ownReads;
      EXPECT_EQ(r.body->string("hostId"), "alice");
      EXPECT_EQ(r.body->int8("msgType"), 1);
      return CommandReply::answer(ownMessagesAnswer(c.ownList, c.age));
    });
    server_.setCommandHandler("getWQMsgList", [&](const CommandRecord& r) {
      ++groupReads;
      EXPECT_EQ(r.body->int64("wqId"), c.wqId);
      return CommandReply::answer(ownMessagesAnswer(c.groupList, c.age, c.wqId));
    });
    // Started again: listed as held back (not offered to be opened) while
    // the service is asked.
    auto restarted = drafts();
    const auto listed = restarted->allDrafts();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(NRDraftManager::heldBack(*listed[0]));
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
    EXPECT_EQ(ownReads.load(), 1);
    EXPECT_EQ(groupReads.load(), c.wqId != 0 ? 1 : 0);
    EXPECT_EQ(posts().size(), sentBefore);
    if (c.sent) {
      EXPECT_TRUE(restarted->allDrafts().empty());
      EXPECT_TRUE(storedIdx().empty());
    } else {
      EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
      // Offered as any kept draft from now on, also after a later start.
      auto later = NRDraftManager::create();
      EXPECT_TRUE(later->unsettledDrafts().empty());
      ASSERT_EQ(later->allDrafts().size(), 1u);
      EXPECT_EQ(later->allDrafts()[0]->content(), c.text);
      caches_->deleteDraftWithIndex(d->idx());
    }
    NRDraftManager::setSharedManager(nullptr);
  }
  server_.clearHandlers();
}

// A comment the service took before the kill is not among the account's
// own messages (nor its group's): the check reads the comments of the
// message it answers. A comment also rebroadcast is a repost, found in the
// account's list.
TEST_F(DraftsTest, ACommentOnItsWayIsLookedForWhereTheServiceListsIt) {
  struct Listed {
    std::string text;
    std::int64_t parentId;
    std::int8_t type;
    std::string author = "alice";
  };
  struct Case {
    const char* what;
    std::string text;
    std::uint8_t postType;
    std::int64_t wqId;
    std::vector<Listed> ownList;
    std::vector<Listed> comments;
    std::int32_t commentsRet;  // the answer's ret for the comments
    bool sent;
  };
  constexpr std::int64_t kCommented = 500;
  const Case cases[] = {
      {"a plain comment the service took", "评论一下", 4, 0, {{"older words", 0, 1}},
       {{"别人的评论", kCommented, 3, "bob"}, {"评论一下", kCommented, 3}}, 0, true},
      {"a plain comment the service never got", "没到的评论", 4, 0, {}, {{"早先的评论", kCommented, 3}}, 0, false},
      {"the same words by another account", "一样的话", 4, 0, {}, {{"一样的话", kCommented, 3, "bob"}}, 0, false},
      {"a reply to a comment (a comment on the message)", "回复@bob: 同意", 4, 0, {},
       {{"回复@bob: 同意", kCommented, 3}}, 0, true},
      {"a micro-group comment", "群里的评论", 4, 12, {}, {{"群里的评论", kCommented, 3}}, 0, true},
      {"a comment with 同时转播", "评论并转播", 2, 0, {{"评论并转播", kCommented, 2}}, {}, 0, true},
      {"a comment whose message is gone", "原帖没了", 4, 0, {}, {}, 11, false},
  };
  registerGetWQMsgListHandler();
  const auto answer = [](const std::vector<Listed>& listed, std::int64_t wqId) {
    AnswerPacket a;
    a.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", std::int8_t{0});
    const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970);
    std::vector<brisel::Msg> msgs;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      msgs.push_back(handler_test::wireMsg(8000 + static_cast<std::int64_t>(i), listed[i].author, listed[i].text, now));
      msgs.back().parentId = msgs.back().rootId = listed[i].parentId;
      msgs.back().type = listed[i].type;
      msgs.back().wqId = wqId;
    }
    if (!msgs.empty()) handler_test::putList(a, "msgList", msgs);
    handler_test::putList(a, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice"),
                                                           handler_test::wireAccount("bob", "Bob")});
    return a;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server_.clearHandlers();
    auto d = sendAndEndUnanswered(c.text, c.wqId, c.postType, kCommented);
    ASSERT_TRUE(d);
    EXPECT_EQ(posts().back().body->int64("relMsgId"), kCommented);
    const std::size_t sentBefore = posts().size();

    std::atomic<int> commentReads{0};
    server_.setCommandHandler("getMsgList",
                              [&](const CommandRecord&) { return CommandReply::answer(answer(c.ownList, 0)); });
    server_.setCommandHandler("getWQMsgList",
                              [&](const CommandRecord&) { return CommandReply::answer(answer({}, c.wqId)); });
    server_.setCommandHandler("getMsgsByThread", [&](const CommandRecord& r) {
      ++commentReads;
      EXPECT_EQ(r.body->int64("messageId"), kCommented);
      EXPECT_EQ(r.body->int8("msgType"), 1);
      if (c.commentsRet != 0) return CommandReply::answer(AnswerPacket().ret(c.commentsRet));
      return CommandReply::answer(answer(c.comments, c.wqId));
    });
    auto restarted = drafts();
    ASSERT_EQ(restarted->allDrafts().size(), 1u);
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
    EXPECT_EQ(commentReads.load(), c.postType == 4 ? 1 : 0);
    EXPECT_EQ(posts().size(), sentBefore);
    if (c.sent) {
      EXPECT_TRUE(restarted->allDrafts().empty());
      EXPECT_TRUE(storedIdx().empty());
    } else {
      EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
      EXPECT_FALSE(NRDraftManager::heldBack(*restarted->allDrafts().at(0)));
      EXPECT_FALSE(restarted->isSentCheckRetryScheduled());
      caches_->deleteDraftWithIndex(d->idx());
    }
    NRDraftManager::setSharedManager(nullptr);
  }
  server_.clearHandlers();
}

// A comment whose comments could not be read stays held back, however the
// account's own list answered.
TEST_F(DraftsTest, ACommentStaysHeldBackUntilTheCommentsOfItsMessageAreRead) {
  auto d = sendAndEndUnanswered("先别重发", 0, 4, 600);
  ASSERT_TRUE(d);
  std::atomic<int> commentReads{0};
  std::atomic<bool> up{false};
  server_.setCommandHandler("getMsgList",
                            [](const CommandRecord&) { return CommandReply::answer(ownMessagesAnswer({})); });
  server_.setCommandHandler("getMsgsByThread", [&](const CommandRecord&) {
    ++commentReads;
    return up ? CommandReply::answer(ownMessagesAnswer({})) : CommandReply::httpError(500);
  });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return commentReads > 0 && !restarted->isCheckingSent(); }));
  ASSERT_EQ(restarted->unsettledDrafts().size(), 1u);
  // Listed again with the comments readable: asked again, then offered.
  up = true;
  EXPECT_TRUE(NRDraftManager::heldBack(*restarted->allDrafts().at(0)));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  EXPECT_EQ(posts().size(), 1u);
  server_.clearHandlers();
}

// The service could not be asked: the draft stays held back (and stored)
// until a later listing of the drafts asks again.
TEST_F(DraftsTest, APostOnItsWayStaysHeldBackUntilTheServiceAnswersTheCheck) {
  auto d = sendAndEndUnanswered("查不到就先留着");
  ASSERT_TRUE(d);

  auto reads = [this] {
    std::size_t n = 0;
    for (const auto& c : server_.commands()) n += c.functionName == "getMsgList" ? 1 : 0;
    return n;
  };
  server_.setCommandHandler("getMsgList", [](const CommandRecord&) { return CommandReply::httpError(500); });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return reads() > 0 && !restarted->isCheckingSent(); }));
  EXPECT_EQ(restarted->unsettledDrafts().size(), 1u);
  EXPECT_EQ(caches_->loadAllDrafts()->size(), 1u);
  const std::size_t failedReads = reads();

  // Listed again: asked again; the service does not list it, so it is offered.
  server_.setCommandHandler("getMsgList",
                            [](const CommandRecord&) { return CommandReply::answer(ownMessagesAnswer({"别的话"})); });
  // Meanwhile it is listed, as held back (never hidden).
  const auto listed = restarted->allDrafts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->idx(), d->idx());
  EXPECT_TRUE(NRDraftManager::heldBack(*listed[0]));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  EXPECT_FALSE(NRDraftManager::heldBack(*restarted->allDrafts().at(0)));
  EXPECT_EQ(reads(), failedReads + 1);
  EXPECT_EQ(posts().size(), 1u);
  EXPECT_EQ(listedIdx(), (std::vector<std::uint32_t>{d->idx()}));
  server_.clearHandlers();
}

// The service away when the program starts and back a little later: the
// check is made again on its own, without the lists being opened anew, and
// the lists are told when the draft settles.
TEST_F(DraftsTest, AFailedCheckIsMadeAgainAfterAWhileAndTellsTheListsWhenTheDraftSettles) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  auto d = sendAndEndUnanswered("服务回来了再查");
  ASSERT_TRUE(d);
  std::atomic<int> reads{0};
  std::atomic<bool> up{false};
  server_.setCommandHandler("getMsgList", [&](const CommandRecord&) {
    ++reads;
    return up ? CommandReply::answer(ownMessagesAnswer({"服务回来了再查"})) : CommandReply::httpError(500);
  });
  int updates = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(this, kNotificationOfDraftUpdated,
                                                            [&](const pf::core::Notification&) { ++updates; });
  auto restarted = drafts();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return reads > 0 && !restarted->isCheckingSent(); }));
  ASSERT_EQ(restarted->unsettledDrafts().size(), 1u);
  EXPECT_TRUE(restarted->isSentCheckRetryScheduled());
  // Still away at the next try: tried again, still held back.
  const int firstTry = reads;
  clock->advance(NRDraftManager::kSentCheckRetry);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return reads > firstTry && !restarted->isCheckingSent(); }));
  EXPECT_EQ(restarted->unsettledDrafts().size(), 1u);

  // Back: the next try settles it (the post went out) with no listing in between.
  up = true;
  const int updatesBefore = updates;
  const int secondTry = reads;
  clock->advance(NRDraftManager::kSentCheckRetry - 1);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(reads.load(), secondTry);
  clock->advance(1);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return restarted->unsettledDrafts().empty(); }));
  EXPECT_EQ(reads.load(), secondTry + 1);
  EXPECT_GT(updates, updatesBefore);
  EXPECT_FALSE(restarted->isSentCheckRetryScheduled());
  EXPECT_TRUE(caches_->loadAllDrafts()->empty());
  // Settled: nothing more is asked.
  clock->advance(NRDraftManager::kSentCheckRetry * 3);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(reads.load(), secondTry + 1);
  server_.clearHandlers();
}

TEST_F(DraftsTest, AKilledProcessLosesNoDraftWhoseSaveHadReturned) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    auto manager = NRDraftManager::create();
    for (std::uint32_t i = 0; i < 100000; ++i) {
      auto d = std::make_shared<NRDraftType>();
      d->setIdx(1000 + i);
      d->setContent("draft " + std::to_string(i));
      d->setImage(pf::core::Bytes(512, static_cast<std::uint8_t>(i)));
      manager->saveDraft(d, false);
      const std::uint32_t saved = d->idx();
      if (::write(fds[1], &saved, sizeof saved) != sizeof saved) break;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<std::uint32_t> saved;
  std::uint32_t idx = 0;
  while (saved.size() < 25 && ::read(fds[0], &idx, sizeof idx) == sizeof idx) saved.push_back(idx);
  ::kill(child, SIGKILL);
  // Whatever the child reported after the last read was also saved.
  while (::read(fds[0], &idx, sizeof idx) == sizeof idx) saved.push_back(idx);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(saved.size() >= 25, true);

  const auto stored = NRDraftManager::create()->allDrafts();
  std::map<std::uint32_t, NRDraftRef> byIdx;
  for (const auto& d : stored) byIdx[d->idx()] = d;
  for (const auto i : saved) {
    auto it = byIdx.find(i);
    ASSERT_NE(it, byIdx.end()) << i;
    EXPECT_EQ(it->second->content(), "draft " + std::to_string(i - 1000)) << i;
    EXPECT_EQ(it->second->image(), pf::core::Bytes(512, static_cast<std::uint8_t>(i - 1000))) << i;
  }
}

}  // namespace
}  // namespace timeline_test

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

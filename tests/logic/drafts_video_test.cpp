// Video drafts: the draft's own copy of its video, written as every atomic
// write and refused when there is no room, uploaded before its post.
#include "DraftsFixture.h"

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

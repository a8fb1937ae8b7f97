// Drafts in the object store, with their picture files and locations.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <optional>

#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/DraftRecord.h"
#include "foundation/NSPathEx.h"
#include "no_room.h"
#include "store_fixture.h"

namespace {

std::shared_ptr<NRDraftType> draftInDraftStoreTest(std::uint32_t idx, const std::string& content) {
  auto d = std::make_shared<NRDraftType>();
  d->setIdx(idx);
  d->setContent(content);
  return d;
}

std::shared_ptr<NRDataGpsInfo> place(std::int64_t poiId) {
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLongitude(121'473'701);
  gps->setLatitude(31'230'416);
  gps->setAltitude(4);
  gps->setPoiId(poiId);
  gps->setMchtName("外滩");
  gps->setAddress("上海");
  return gps;
}

std::shared_ptr<NRDraftType> find(const NRList<std::shared_ptr<NRDraftType>>& drafts, std::uint32_t idx) {
  for (const auto& d : *drafts) {
    if (d->idx() == idx) return d;
  }
  return nullptr;
}

class DraftStoreTest : public StoreTest {
 protected:
  // The picture path the row of a draft names.
  std::optional<std::string> storedPicture(std::uint32_t idx) {
    auto db = store_->persistentStoreCoordinator();
    auto stmt = db->prepare("SELECT imagePath FROM Drafts WHERE idx = ?");
    stmt.bindInt(1, idx);
    return stmt.step() ? stmt.text(0) : std::nullopt;
  }
  // The names in the draft picture folder.
  static std::set<std::string> draftFolder() {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(NSPathEx::draftImagePath()))
      out.insert(e.path().filename().string());
    return out;
  }
  static std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }
};

TEST_F(DraftStoreTest, ADraftComesBackWithEveryFieldAndItsPicture) {
  auto d = draftInDraftStoreTest(7, "草稿 'x'");
  d->setPostType(200);
  d->setImage(NRBytes{0x89, 'P', 'N', 'G', 0, 1, 2});
  d->setSaveDateDouble(1'300'000'000.5);
  d->setLatitude(31.25);
  d->setLongitude(121.5);
  d->setTitle("title");
  d->setRelAccountId("bob");
  d->setRelAccountNickName("Bob");
  d->setRelType(201);
  d->setRelMessageId(-5);
  d->setRelContent("原文");
  d->setRelMessageDate(1'200'000'000);
  d->setRelMsgHasImage(1);
  d->setRelMsgHasLocation(1);
  d->setRealType(250);
  d->setHasChecked(1);
  d->setHasVideo(1);
  d->setVideoID("v1");
  d->setRegionId("r1");
  d->setWallId(INT64_MIN);
  d->setWallTopic("wall");
  d->setImageUrl("http://up/1");
  d->setRelFaceUrl("http://face/bob");
  d->setWqId(9'000'000'000LL);
  d->setWqName("微群");
  d->setWqType(255);
  d->setIsSyncToPelTo(1);
  d->setGpsInfo(place(77));
  d->setVideoPath("/not/stored.mp4");
  ASSERT_EQ(store_->saveDrafts({d}), kNRStoreOk);

  // The row names the picture file, in the draft picture folder.
  const auto picture = storedPicture(7);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rfind(NSPathEx::draftImagePath(), 0), 0u) << *picture;
  ASSERT_TRUE(std::filesystem::exists(*picture));
  store_ = makeStore("alice");
  auto drafts = store_->loadAllDrafts();
  ASSERT_TRUE(drafts);
  ASSERT_EQ(drafts->size(), 1u);
  const auto& r = *drafts->front();
  EXPECT_EQ(r.idx(), 7u);
  EXPECT_EQ(r.postType(), 200);
  EXPECT_EQ(r.content(), "草稿 'x'");
  EXPECT_EQ(r.image(), d->image());
  ASSERT_TRUE(r.saveDate());
  EXPECT_EQ(r.saveDate()->secondsSince1970, 1'300'000'000.5);
  EXPECT_EQ(r.latitude(), 31.25);
  EXPECT_EQ(r.longitude(), 121.5);
  EXPECT_EQ(r.title(), "title");
  EXPECT_EQ(r.relAccountId(), "bob");
  EXPECT_EQ(r.relAccountNickName(), "Bob");
  EXPECT_EQ(r.relType(), 201);
  EXPECT_EQ(r.relMessageId(), -5);
  EXPECT_EQ(r.relContent(), "原文");
  EXPECT_EQ(r.relMessageDate(), 1'200'000'000);
  EXPECT_EQ(r.relMsgHasImage(), 1);
  EXPECT_EQ(r.relMsgHasLocation(), 1);
  EXPECT_EQ(r.realType(), 250);
  EXPECT_EQ(r.hasChecked(), 1);
  EXPECT_EQ(r.hasVideo(), 1);
  EXPECT_EQ(r.videoID(), "v1");
  EXPECT_EQ(r.regionId(), "r1");
  EXPECT_EQ(r.wallId(), INT64_MIN);
  EXPECT_EQ(r.wallTopic(), "wall");
  EXPECT_EQ(r.imageUrl(), "http://up/1");
  EXPECT_EQ(r.relFaceUrl(), "http://face/bob");
  EXPECT_EQ(r.wqId(), 9'000'000'000LL);
  EXPECT_EQ(r.wqName(), "微群");
  EXPECT_EQ(r.wqType(), 255);
  EXPECT_EQ(r.isSyncToPelTo(), 1);
  ASSERT_TRUE(r.gpsInfo());
  EXPECT_EQ(r.gpsInfo()->poiId(), 77);
  EXPECT_EQ(r.gpsInfo()->latitude(), 31'230'416);
  EXPECT_EQ(r.gpsInfo()->mchtName(), "外滩");
  EXPECT_EQ(r.videoPath(), std::nullopt);  // not kept
  EXPECT_EQ(r.isSaveDraft(), 1);
  EXPECT_TRUE(failures_.empty());
}

TEST_F(DraftStoreTest, PicturesAreOptionalAndAMissingFileLoadsWithout) {
  auto withPicture = draftInDraftStoreTest(1, "p");
  withPicture->setImage(NRBytes{1, 2, 3});
  ASSERT_EQ(store_->saveDrafts({withPicture, draftInDraftStoreTest(2, "none")}), kNRStoreOk);
  EXPECT_EQ(rows("Drafts", storage::Predicate().compare("imagePath", "IS", nullptr)), 1);
  std::filesystem::remove(*storedPicture(1));
  auto drafts = store_->loadAllDrafts();
  ASSERT_EQ(drafts->size(), 2u);
  EXPECT_FALSE(find(drafts, 1)->image());
  EXPECT_TRUE(find(drafts, 1)->isImageMissing());
  EXPECT_FALSE(find(drafts, 2)->isImageMissing());
  EXPECT_FALSE(find(drafts, 2)->image());
  EXPECT_FALSE(find(drafts, 2)->saveDate());
}

TEST_F(DraftStoreTest, SavingAnIndexAgainReplacesOnlyThatDraft) {
  ASSERT_EQ(store_->saveDrafts({draftInDraftStoreTest(7, "first")}), kNRStoreOk);
  ASSERT_EQ(store_->saveDrafts({draftInDraftStoreTest(8, "other")}), kNRStoreOk);
  ASSERT_EQ(store_->saveDrafts({draftInDraftStoreTest(7, "second")}), kNRStoreOk);
  auto drafts = store_->loadAllDrafts();
  ASSERT_EQ(drafts->size(), 2u);
  EXPECT_EQ(find(drafts, 7)->content(), "second");
  EXPECT_EQ(find(drafts, 8)->content(), "other");
}

TEST_F(DraftStoreTest, TheLocationRowFollowsTheDraft) {
  struct Step {
    bool withLocation;
    std::int64_t locationRows;
    std::int64_t flaggedRows;
  };
  const std::vector<Step> steps = {{false, 0, 0}, {true, 1, 1}, {true, 1, 1}, {false, 0, 0}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    auto d = draftInDraftStoreTest(7, "d");
    if (steps[i].withLocation) d->setGpsInfo(place(static_cast<std::int64_t>(i)));
    ASSERT_EQ(store_->saveDrafts({d}), kNRStoreOk);
    EXPECT_EQ(rows("GPSInfoForDraft"), steps[i].locationRows) << i;
    EXPECT_EQ(rows("Drafts", storage::Predicate().equals("isWithGpsInfo", std::int64_t{1})), steps[i].flaggedRows);
    auto loaded = store_->loadAllDrafts();
    ASSERT_EQ(loaded->size(), 1u);
    EXPECT_EQ(loaded->front()->gpsInfo() != nullptr, steps[i].withLocation) << i;
    if (steps[i].withLocation) {
      EXPECT_EQ(loaded->front()->gpsInfo()->poiId(), static_cast<std::int64_t>(i));
    }
  }
}

TEST_F(DraftStoreTest, DeletingByIndex) {
  EXPECT_EQ(store_->loadAllDrafts()->size(), 0u);  // empty, not null
  auto located = draftInDraftStoreTest(7, "x");
  located->setGpsInfo(place(1));
  ASSERT_EQ(store_->saveDrafts({located, draftInDraftStoreTest(8, "y")}), kNRStoreOk);
  EXPECT_EQ(store_->deleteDraftWithIndex(99), kNRStoreOk);
  EXPECT_EQ(store_->loadAllDrafts()->size(), 2u);
  EXPECT_EQ(store_->deleteDraftWithIndex(7), kNRStoreOk);
  auto drafts = store_->loadAllDrafts();
  ASSERT_EQ(drafts->size(), 1u);
  EXPECT_EQ(drafts->front()->idx(), 8u);
  EXPECT_EQ(rows("GPSInfoForDraft"), 0);
  // An index above 2^31 is still its own key.
  ASSERT_EQ(store_->saveDrafts({draftInDraftStoreTest(0xFFFFFFF0u, "big")}), kNRStoreOk);
  EXPECT_TRUE(find(store_->loadAllDrafts(), 0xFFFFFFF0u));
  EXPECT_EQ(store_->deleteDraftWithIndex(0xFFFFFFF0u), kNRStoreOk);
  EXPECT_EQ(store_->loadAllDrafts()->size(), 1u);
}

// No room for a draft: the store file at the size it may grow to (as on a
// full disk), or a picture file the system refuses for its size. The store
// says it is full, keeps nothing of the draft, still reads what it held, and
// takes the same draft once there is room again.
TEST_F(DraftStoreTest, ADraftWithNoRoomIsRefusedAsFullAndTheStoredOnesStayReadable) {
  ASSERT_EQ(store_->saveDrafts({draftInDraftStoreTest(1, "stored before")}), kNRStoreOk);
  auto db = store_->persistentStoreCoordinator();
  struct Case {
    const char* what;
    bool withPicture;
    const char* said;  // in the failure's description
    std::function<void()> fill;
    std::function<void()> makeRoom;
  };
  rlimit fileSize{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  const Case cases[] = {
      {"the store file cannot grow", false, "database or disk is full", [&] { db->execute("PRAGMA max_page_count = 1"); },
       [&] { db->execute("PRAGMA max_page_count = 1073741823"); }},
      {"no file may grow", true, "File too large",
       [&] {
         rlimit none = fileSize;
         none.rlim_cur = 0;
         ::setrlimit(RLIMIT_FSIZE, &none);
       },
       [&] { ::setrlimit(RLIMIT_FSIZE, &fileSize); }},
  };
  std::uint32_t idx = 10;
  for (const auto& c : cases) {
    auto d = draftInDraftStoreTest(++idx, std::string(64 * 1024, 'w'));
    if (c.withPicture) d->setImage(NRBytes(4096, 7));
    const auto folderBefore = draftFolder();
    c.fill();
    const int refused = store_->saveDrafts({d});
    const auto error = store_->lastError();
    c.makeRoom();
    EXPECT_EQ(refused, kNRStoreErrorFull) << c.what;
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->code, kNRStoreErrorFull) << c.what;
    EXPECT_NE(error->description.find(c.said), std::string::npos) << error->description;
    EXPECT_EQ(draftFolder(), folderBefore) << c.what;
    auto drafts = store_->loadAllDrafts();
    ASSERT_TRUE(drafts) << c.what;
    EXPECT_FALSE(find(drafts, idx)) << c.what;
    ASSERT_TRUE(find(drafts, 1)) << c.what;
    EXPECT_EQ(find(drafts, 1)->content(), "stored before") << c.what;

    ASSERT_EQ(store_->saveDrafts({d}), kNRStoreOk) << c.what;
    ASSERT_TRUE(find(store_->loadAllDrafts(), idx)) << c.what;
    EXPECT_EQ(find(store_->loadAllDrafts(), idx)->image().has_value(), c.withPicture) << c.what;
  }
  std::signal(SIGXFSZ, oldSignal);
}

// Each store of a picture writes a file of its own; the file of the replaced
// version goes only once the new row has committed, and a version whose
// commit fails leaves the stored one whole.
TEST_F(DraftStoreTest, EveryVersionOfAPictureHasItsOwnFileAndOnlyTheStoredOneStays) {
  struct Version {
    std::optional<NRBytes> picture;
    bool commitFails;
  };
  const std::vector<Version> versions = {
      {NRBytes{1, 1, 1}, false},  // first picture
      {NRBytes{2, 2}, false},     // replaced
      {NRBytes{3}, true},         // the commit fails: version 2 stays
      {std::nullopt, false},      // the picture is taken off
      {NRBytes{5, 5}, false},     // and a new one added
  };
  auto db = store_->persistentStoreCoordinator();
  std::optional<NRBytes> stored;
  std::string storedText;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const auto& v = versions[i];
    auto d = draftInDraftStoreTest(7, "version " + std::to_string(i));
    if (v.picture) d->setImage(*v.picture);
    db->setStepHook([&](std::string_view sql) {
      if (v.commitFails && sql.find("INSERT INTO \"Drafts\"") != std::string_view::npos)
        db->noteFailure(10, "injected");
    });
    EXPECT_EQ(store_->saveDrafts({d}) == kNRStoreOk, !v.commitFails) << i;
    db->setStepHook(nullptr);
    if (!v.commitFails) {
      stored = v.picture;
      storedText = *d->content();
    }

    auto loaded = store_->loadAllDrafts();
    ASSERT_EQ(loaded->size(), 1u) << i;
    EXPECT_EQ(loaded->front()->content(), storedText) << i;
    EXPECT_EQ(loaded->front()->image(), stored) << i;
    // Exactly the stored version's file is left, under a name of its own.
    const auto path = storedPicture(7);
    EXPECT_EQ(draftFolder(), stored ? std::set<std::string>{fileName(*path)} : std::set<std::string>{}) << i;
  }
  ASSERT_EQ(store_->deleteDraftWithIndex(7), kNRStoreOk);
  EXPECT_TRUE(draftFolder().empty());
}

TEST_F(DraftStoreTest, AnEarlierVersionsRowNamingIdxPngIsReadAndItsFileGoesWithTheNextVersion) {
  auto d = draftInDraftStoreTest(9, "earlier");
  ASSERT_EQ(store_->saveDrafts({d}), kNRStoreOk);
  // As an earlier version stored it: "<folder>/<idx>.png", written by the record.
  d->setImage(NRBytes{9, 9, 9});
  const auto earlier = d->imagePath();
  ASSERT_TRUE(earlier);
  auto db = store_->persistentStoreCoordinator();
  ASSERT_EQ(db->prepare("UPDATE Drafts SET imagePath = ? WHERE idx = 9").bindText(1, earlier).run(), kNRStoreOk);
  EXPECT_EQ(store_->loadAllDrafts()->front()->image(), (NRBytes{9, 9, 9}));

  d->setImage(NRBytes{4});
  ASSERT_EQ(store_->saveDrafts({d}), kNRStoreOk);
  EXPECT_FALSE(std::filesystem::exists(*earlier));
  EXPECT_EQ(store_->loadAllDrafts()->front()->image(), (NRBytes{4}));
}

// A row names a file of the draft picture folder by its last component only,
// and only a regular file is read.
TEST_F(DraftStoreTest, AStoredPathReadsOnlyARegularFileOfTheDraftFolder) {
  const auto outside = dir_ / "outside.png";
  std::ofstream(outside) << "secret";
  const std::string folder = NSPathEx::draftImagePath();
  std::filesystem::create_symlink(outside, folder + "link.png");
  ASSERT_EQ(::mkfifo((folder + "fifo.png").c_str(), 0600), 0);
  std::ofstream(folder + "own.png") << "own";
  struct Case {
    std::string stored;
    std::optional<std::string> picture;
  };
  const std::vector<Case> cases = {
      {"/elsewhere/draftImage/own.png", "own"},  // another home: the name counts
      {outside.string(), std::nullopt},          // no "outside.png" in the draft folder
      {folder + "link.png", std::nullopt},       // a link is not followed
      {folder + "fifo.png", std::nullopt},       // a FIFO neither blocks nor reads
      {folder + "..", std::nullopt},
      {folder, std::nullopt},
  };
  auto db = store_->persistentStoreCoordinator();
  ASSERT_EQ(store_->saveDrafts({draftInDraftStoreTest(3, "c")}), kNRStoreOk);
  for (const auto& c : cases) {
    ASSERT_EQ(db->prepare("UPDATE Drafts SET imagePath = ? WHERE idx = 3").bindText(1, c.stored).run(), kNRStoreOk);
    const auto loaded = store_->loadAllDrafts()->front();
    const auto expected = c.picture ? std::optional<NRBytes>(NRBytes(c.picture->begin(), c.picture->end())) : std::nullopt;
    EXPECT_EQ(loaded->image(), expected) << c.stored;
    EXPECT_EQ(loaded->isImageMissing(), !c.picture) << c.stored;
  }
}

TEST_F(DraftStoreTest, TheSweepRemovesWhatInterruptedStoresLeftAndNothingElse) {
  auto kept = draftInDraftStoreTest(5, "kept");
  kept->setImage(NRBytes{5});
  ASSERT_EQ(store_->saveDrafts({kept}), kNRStoreOk);
  const std::string keptName = fileName(*storedPicture(5));
  // What kills left: temporary files of atomic writes (pictures, a video
  // thumbnail) and a picture of this account that no row names.
  const std::string folder = NSPathEx::draftImagePath();
  const std::string leftover = keptName.substr(0, keptName.find('-', keptName.find('-') + 1)) + "-0123456789abcdef.png";
  const std::vector<std::string> swept = {"." + keptName + ".tmp-AbC123", ".6-x.png.tmp-zzzzzz", leftover};
  for (const auto& name : swept) std::ofstream(folder + name) << "x";
  std::ofstream(NSPathEx::draftVideoPath() + ".5.jpg.tmp-Q1w2E3") << "x";
  // What stays: another account's unnamed picture, an earlier version's
  // "<idx>.png", and any other name.
  const std::vector<std::string> staying = {"5-00000000-0123456789abcdef.png", "6.png", "pic1.png"};
  for (const auto& name : staying) std::ofstream(folder + name) << "x";

  ASSERT_EQ(store_->sweepDraftFiles(), kNRStoreOk);
  std::set<std::string> expected(staying.begin(), staying.end());
  expected.insert(keptName);
  EXPECT_EQ(draftFolder(), expected);
  EXPECT_TRUE(std::filesystem::is_empty(NSPathEx::draftVideoPath()));
  EXPECT_EQ(store_->loadAllDrafts()->front()->image(), (NRBytes{5}));

  // Another account's sweep leaves alice's pictures alone.
  store_ = makeStore("bob");
  ASSERT_EQ(store_->sweepDraftFiles(), kNRStoreOk);
  EXPECT_EQ(draftFolder(), expected);
}

}  // namespace

namespace {

// A draft that goes on under a new index (a picture post once its picture is
// uploaded) replaces its stored row in one transaction: once it commits the
// new row and picture stand alone; when the store refuses it (a failed
// insert, or no room for the new picture) the old row, its location and its
// picture stay exactly as they were and no file of the new row is left.
TEST_F(DraftStoreTest, AReplacementUnderANewIndexCommitsWholeOrLeavesTheOldRowAsItWas) {
  struct Case {
    const char* what;
    bool failInsert;
    bool noRoom;
  };
  const Case cases[] = {{"stored", false, false}, {"the insert fails", true, false}, {"no room", false, true}};
  auto db = store_->persistentStoreCoordinator();
  std::uint32_t idx = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t oldIdx = ++idx;
    const std::uint32_t newIdx = ++idx;
    auto old = draftInDraftStoreTest(oldIdx, "带图的广播");
    old->setImage(NRBytes{9, 8, 7});
    old->setGpsInfo(place(3));
    ASSERT_EQ(store_->saveDrafts({old}), kNRStoreOk);
    const auto oldPicture = storedPicture(oldIdx);
    ASSERT_TRUE(oldPicture);
    const auto folderBefore = draftFolder();

    auto next = std::make_shared<NRDraftType>(*old);
    next->setIdx(newIdx);
    next->setImageUrl(std::string("http://pic.example/") + std::to_string(newIdx));
    db->setStepHook([&](std::string_view sql) {
      if (c.failInsert && sql.find("INSERT INTO \"Drafts\"") != std::string_view::npos) db->noteFailure(10, "injected");
    });
    int result = kNRStoreOk;
    {
      std::optional<nr_test::NoRoom> full;
      if (c.noRoom) {
        full.emplace();
        ASSERT_TRUE(full->ok());
      }
      result = store_->replaceDraft(oldIdx, next);
    }
    db->setStepHook(nullptr);

    auto loaded = store_->loadAllDrafts();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    const auto& d = loaded->front();
    if (!c.failInsert && !c.noRoom) {
      EXPECT_EQ(result, kNRStoreOk);
      EXPECT_EQ(d->idx(), newIdx);
      EXPECT_EQ(d->imageUrl(), next->imageUrl());
      EXPECT_EQ(d->image(), old->image());
      ASSERT_TRUE(d->gpsInfo());
      EXPECT_EQ(rows("GPSInfoForDraft"), 1);
      // Only the new row's picture is left.
      EXPECT_EQ(draftFolder(), (std::set<std::string>{fileName(*storedPicture(newIdx))}));
    } else {
      EXPECT_NE(result, kNRStoreOk);
      if (c.noRoom) EXPECT_EQ(result, kNRStoreErrorFull);
      EXPECT_EQ(d->idx(), oldIdx);
      EXPECT_EQ(d->content(), old->content());
      EXPECT_EQ(d->image(), old->image());
      EXPECT_FALSE(d->imageUrl());
      ASSERT_TRUE(d->gpsInfo());
      EXPECT_EQ(storedPicture(oldIdx), oldPicture);
      EXPECT_EQ(draftFolder(), folderBefore);
    }
    ASSERT_EQ(store_->deleteDraftWithIndex(d->idx()), kNRStoreOk);
  }
}

}  // namespace

// Drafts in the object store, with their picture files and locations.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/DraftRecord.h"
#include "foundation/NSPathEx.h"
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

class DraftStoreTest : public StoreTest {};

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

  const std::string picture = NSPathEx::draftImagePath() + "7.png";
  ASSERT_TRUE(std::filesystem::exists(picture));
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
  std::filesystem::remove(NSPathEx::draftImagePath() + "1.png");
  auto drafts = store_->loadAllDrafts();
  ASSERT_EQ(drafts->size(), 2u);
  EXPECT_FALSE(find(drafts, 1)->image());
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

}  // namespace

/*
 * Checks a draft record's defaults, its newest-first ordering and the way its picture travels
 * through a cache folder on disk. Each test gets a private home directory, and the fixture
 * redirects the library's home path there, so the record's files land where the test can inspect
 * them. Asking for imagePath writes the picture out, while setImagePath loads it back by the
 * record's index, so the index must be set before either call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/DraftRecord.h"
#include "pf/core/Paths.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened also yields an empty result, because the stream iterator is then at
// its end from the start.
NRBytes readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return NRBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const NRBytes& bytes) {
  // Opening truncates an existing file, and the stream closes on return, so the bytes are there
  // for whoever reads next.
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DraftRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time in one directory apart; the
    // removal below clears leftovers of an earlier run with the same id.
    home_ = fs::current_path() / ("draft-home-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    pf::core::Paths::setHome(home_.string());
    // Only named here, not created, so the writing tests also require the record to make the
    // folder itself.
    folder_ = home_ / "Library" / "Caches" / "draftImage";
  }
  void TearDown() override {
    pf::core::Paths::setHome(std::nullopt);
    fs::remove_all(home_);
  }
  void placeFile(const char* name, const NRBytes& bytes) {
    fs::create_directories(folder_);
    writeBytes(folder_ / name, bytes);
  }
  std::size_t filesInFolder() const {
    // Iterating a missing directory would throw, so a folder that was never created counts as zero
    // files.
    if (!fs::exists(folder_)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  fs::path home_;
  fs::path folder_;
};

TEST_F(DraftRecordTest, Defaults) {
  NRDraftType d;
  EXPECT_EQ(d.isTriggerSend(), 0);
  EXPECT_EQ(d.isSaveDraft(), 1);
  EXPECT_EQ(d.idx(), 0u);
  EXPECT_FALSE(d.saveDate());
  EXPECT_FALSE(d.image());
  EXPECT_FALSE(d.content());
  EXPECT_FALSE(d.gpsInfo());
  EXPECT_FALSE(d.shareInfo());
  EXPECT_EQ(d.latitude(), 0.0);
  EXPECT_EQ(d.saveDateDouble(), 0.0);
}

TEST_F(DraftRecordTest, SaveDateInSeconds) {
  NRDraftType d;
  d.setSaveDateDouble(0);
  ASSERT_TRUE(d.saveDate());  // the epoch, not an absent date
  EXPECT_EQ(d.saveDate()->secondsSince1970, 0.0);
  d.setSaveDateDouble(1700000000.25);
  EXPECT_EQ(d.saveDateDouble(), 1700000000.25);
  d.setSaveDateDouble(-86400);
  EXPECT_EQ(d.saveDateDouble(), -86400.0);
  // Clearing the date reads back as 0.0, the same number as the epoch; only saveDate() tells the
  // two apart.
  d.setSaveDate(std::nullopt);
  EXPECT_EQ(d.saveDateDouble(), 0.0);
}

// A result of 1 means this draft is older and sorts after the other, so a dated 100 against 200
// gives 1.
TEST_F(DraftRecordTest, CompareOrdersNewestFirst) {
  struct Case {
    std::optional<double> mine, theirs;
    int expected;
  } const cases[] = {
      {100.0, 200.0, 1},
      {200.0, 100.0, -1},
      {150.5, 150.5, 0},
      {0.0, std::nullopt, -1},  // a dated draft is newer than an undated one
      {std::nullopt, 0.0, 1},
      {std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    NRDraftType a, b;
    // An absent value must skip the setter, since passing 0 would store the epoch as a real date.
    if (c.mine) a.setSaveDateDouble(*c.mine);
    if (c.theirs) b.setSaveDateDouble(*c.theirs);
    EXPECT_EQ(a.compare(b), c.expected);
  }
}

TEST_F(DraftRecordTest, SortKeepsDraftsSavedTogetherInTheirOrder) {
  using D = std::shared_ptr<NRDraftType>;
  std::vector<D> drafts;
  const double dates[] = {10, 30, 10, 20};
  for (std::uint32_t i = 0; i < 4; ++i) {
    auto d = std::make_shared<NRDraftType>();
    d->setIdx(i);
    d->setSaveDateDouble(dates[i]);
    drafts.push_back(d);
  }
  // Drafts 0 and 2 share date 10 and compare as equal, so only a stable sort guarantees 0 before
  // 2. Dates 30, 20, 10, 10 give the order 1, 3, 0, 2.
  std::stable_sort(drafts.begin(), drafts.end(), [](const D& a, const D& b) { return a->compare(*b) < 0; });
  std::vector<std::uint32_t> order;
  for (const auto& d : drafts) order.push_back(d->idx());
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 0, 2}));
}

TEST_F(DraftRecordTest, ImagePathWithoutPictureWritesNothing) {
  NRDraftType d;
  d.setIdx(3);
  EXPECT_FALSE(d.imagePath());
  EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(DraftRecordTest, ImagePathWritesThePictureNamedAfterTheIndex) {
  NRDraftType d;
  d.setIdx(17);
  d.setImage(NRBytes{0x89, 'P', 'N', 'G', 0, 1, 2});
  auto path = d.imagePath();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder_.string() + "/17.png");
  EXPECT_EQ(readBytes(*path), *d.image());
  EXPECT_EQ(filesInFolder(), 1u);  // no temporary file left behind

  d.setImage(NRBytes{'n', 'e', 'w'});
  // The call itself puts the new bytes on disk; with the index unchanged it replaces 17.png
  // instead of adding a file.
  ASSERT_EQ(d.imagePath(), path);
  EXPECT_EQ(readBytes(*path), (NRBytes{'n', 'e', 'w'}));
  EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(DraftRecordTest, RestoringLoadsTheDraftsOwnFile) {
  placeFile("5.png", NRBytes{1, 2, 3});
  placeFile("6.png", NRBytes{9});
  NRDraftType d;
  d.setIdx(5);
  d.setImagePath(folder_.string() + "/6.png");  // the given path is not used
  ASSERT_TRUE(d.image());
  EXPECT_EQ(*d.image(), (NRBytes{1, 2, 3}));

  NRDraftType e;
  e.setIdx(5);
  // The text only signals that a picture was stored; the file read is again 5.png, from the index.
  e.setImagePath(std::string("anything"));
  EXPECT_EQ(e.image(), d.image());
}

TEST_F(DraftRecordTest, RestoringWithoutPathOrFile) {
  NRDraftType d;
  d.setIdx(8);
  d.setImage(NRBytes{7});
  d.setImagePath(std::nullopt);  // does nothing
  ASSERT_TRUE(d.image());

  // A given path with no file behind it clears the picture already held, whereas an absent path
  // above left it alone.
  d.setImagePath(std::string("x"));  // no file 8.png
  EXPECT_FALSE(d.image());

  placeFile("8.png", NRBytes{});
  d.setImagePath(std::string("x"));
  ASSERT_TRUE(d.image());  // an empty file is an empty picture, not an absent one
  EXPECT_TRUE(d.image()->empty());
}

TEST_F(DraftRecordTest, RoundTripThroughTheStoreFields) {
  NRDraftType saved;
  saved.setIdx(21);
  saved.setImage(NRBytes{4, 5, 6});
  saved.setSaveDateDouble(1234.5);
  // This call writes 21.png, so it has to come before the restored record loads its picture.
  const auto path = saved.imagePath();
  const double seconds = saved.saveDateDouble();

  NRDraftType restored;
  restored.setIdx(21);
  restored.setImagePath(path);
  restored.setSaveDateDouble(seconds);
  EXPECT_EQ(restored.image(), saved.image());
  EXPECT_EQ(restored.compare(saved), 0);
}

TEST_F(DraftRecordTest, HighIndexesUseTheSignedFileName) {
  NRDraftType d;
  // 2147483648 does not fit a signed 32-bit integer and wraps to -2147483648 in the file name.
  // Loading must build the name the same way, or the picture would not be found.
  d.setIdx(0x80000000u);
  d.setImage(NRBytes{1});
  auto path = d.imagePath();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, folder_.string() + "/-2147483648.png");
  NRDraftType r;
  r.setIdx(0x80000000u);
  r.setImagePath(path);
  EXPECT_EQ(r.image(), d.image());
}

TEST_F(DraftRecordTest, UnwritablePictureGivesNoPath) {
  // SetUp deletes the home directory without recreating it, so it must exist before the blocking
  // file can be written.
  fs::create_directories(home_);
  writeBytes(home_ / "blocker", NRBytes{0});  // a file where a folder would have to be
  // A path that runs through a regular file cannot be created, whatever permissions the test runs
  // with.
  pf::core::Paths::setHome((home_ / "blocker" / "home").string());
  NRDraftType d;
  d.setImage(NRBytes{1});
  EXPECT_FALSE(d.imagePath());
  // The load fails as well, and the picture set above is dropped.
  d.setImagePath(std::string("x"));
  EXPECT_FALSE(d.image());
}

}  // namespace

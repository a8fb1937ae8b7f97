// The skin store over a bundle of pictures and a Documents folder of the
// test's own, with the real settings store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../protocol/TestConfig.h"
#include "../../support/no_room.h"
#include "foundation/AccountRecords.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/UserDefaults.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "settings_diagnostics/NRSkinBgImageMan.h"

namespace fs = std::filesystem;
using pf::core::Dictionary;
using pf::core::Value;
using pf::gfx::Color;
using pf::gfx::Image;

namespace {

// The width is the part the tests read back later to tell which picture was loaded; no check here
// looks at the colour. The stream is binary so that the encoded bytes reach the file unchanged.
void writePng(const fs::path& file, int w, int h, Color c) {
  auto bytes = pf::gfx::encodePNG(*Image::filled(w, h, c));
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// The buffer starts as n zero bytes, so a file that is missing or shorter than n leaves zeros in
// the rest. A signature check on it then fails as an ordinary mismatch, without an exception.
std::string headOf(const fs::path& file, std::size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  return head;
}

// Each test gets its own configuration, Documents folder and bundle, with "Alice" logged in before
// a manager is made. Managers share nothing but the settings store and these folders, so what a
// second one knows must have been written by the first.
class SkinStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = protocol_test::makeTestConfig("skin-tests");
    dir_ = made.dir;
    // The new configuration is put in place before login(), whose static NRConfig calls need it.
    // The one it displaces is kept for TearDown to put back, so that later tests do not run on
    // this test's settings.
    previousConfig_ = NRConfig::setSharedInstance(made.config);
    login("Alice");
    documents_ = dir_ / "Documents";
    bundle_ = dir_ / "skin-bundle";
    fs::create_directories(documents_);
    fs::create_directories(bundle_);
    // Built-in pictures told apart by width: landscape 100 + i, portrait 50 + i.
    for (int i : {0, 1, 2, 3, 5}) {
      // Picture 2, for example, is 102 wide in landscape and 52 in portrait. Number 4 is left out:
      // items 0 to 3 show base0 to base3, and base5 is the seasonal picture that may stand in for
      // one of them.
      writePng(bundle_ / ("base" + std::to_string(i) + "_h.png"), 100 + i, 30, Color::rgb255(10 * i, 0, 0));
      writePng(bundle_ / ("base" + std::to_string(i) + "_v.png"), 50 + i, 80, Color::rgb255(0, 10 * i, 0));
    }
  }
  void TearDown() override { NRConfig::setSharedInstance(previousConfig_); }

  // The account is added first and then loaded by the same id, which makes it the current one. A
  // failed ASSERT here leaves this helper but not the calling test, which runs on with the failure
  // recorded.
  static void login(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
  }

  // Builds a separate manager, not the shared one. Calling it again in the same test plays a
  // restart: the new manager knows what the settings and the folder hold, not what the earlier one
  // had in memory.
  std::shared_ptr<NRSkinBgImageMan> make(std::optional<fs::path> documents = std::nullopt) {
    NRSkinBgImageMan::Options options;
    options.documentsDirectory = (documents ? *documents : documents_).string();
    options.bundleDirectory = bundle_.string();
    return std::make_shared<NRSkinBgImageMan>(options);
  }

  // A photo told apart by its width.
  static std::shared_ptr<Image> photo(int width) { return Image::filled(width, 40, Color::rgb255(30, 120, 200)); }
  // A missing picture counts as width 0, which no test picture has, so a null result shows up as a
  // failed comparison and is not dereferenced.
  static int widthOf(const std::shared_ptr<Image>& image) { return image ? image->pixelWidth() : 0; }
  // The number is the one in the photo's file name, not its item index. The two drift apart after
  // a deletion: photo 3 can be item 6. The name is fixed to Alice, so tests that log in someone
  // else cannot use it.
  std::string photoPath(int number) const { return (documents_ / ("ubgAlice" + std::to_string(number) + "_h.jpg")).string(); }
  // An account with nothing stored gives an empty dictionary, which is how a test can tell that
  // loading wrote nothing.
  static Dictionary stored(const char* id = "Alice") { return NRConfig::getBgImageParameter(std::string(id)).value_or(Dictionary{}); }

  fs::path dir_, documents_, bundle_;
  std::shared_ptr<NRConfig> previousConfig_;
};

TEST_F(SkinStoreTest, AnAccountWithoutStoredChoiceHasTheFourBuiltInItemsAndTheFirstChosen) {
  auto man = make();
  EXPECT_EQ(man->getBgItemCount(), 4);
  EXPECT_EQ(man->curBgImageIndex(), 0);
  EXPECT_EQ(man->curBgImageUserDefCount(), 0);
  // Orientations 1 and 2 are portrait, 3 and 4 landscape.
  const std::pair<int, int> cases[] = {{1, 50}, {2, 50}, {3, 100}, {4, 100}};
  // The chosen item is 0, so portrait must give base0_v (50 wide) and landscape base0_h (100
  // wide).
  for (auto [orientation, width] : cases) EXPECT_EQ(widthOf(man->getMainBgImage(orientation)), width) << orientation;
  EXPECT_TRUE(stored().empty());  // nothing is written by loading
}

TEST_F(SkinStoreTest, SwitchingStoresTheIndexAndRefusesWhatIsNotAnItem) {
  auto man = make();
  EXPECT_TRUE(man->switchBgImage(2));
  EXPECT_EQ(widthOf(man->getMainBgImage(3)), 102);
  EXPECT_EQ(widthOf(man->getMainBgImage(1)), 52);
  EXPECT_EQ(stored()["curbgindex"].toInt64(), 2);
  // Item 2 is refused because it is already the choice. With four items the valid indices are 0 to
  // 3, so 4 is the first one past the end.
  for (int refused : {2, 4, 9, -1}) EXPECT_FALSE(man->switchBgImage(refused)) << refused;
  // A fresh manager still has item 2, so neither the refused calls nor the restart changed the
  // stored choice.
  EXPECT_EQ(make()->curBgImageIndex(), 2);
}

TEST_F(SkinStoreTest, FivePhotosAreKeptEachBecomesTheChoiceAndASixthIsRefused) {
  auto man = make();
  for (int i = 0; i < 5; ++i) {
    // Adding a photo also chooses it, which is why getMainBgImage below shows it without a
    // switchBgImage call. The first photo becomes item 4, right after the built-in items 0 to 3.
    ASSERT_TRUE(man->addOneItem(photo(200 + i))) << i;
    EXPECT_EQ(man->curBgImageIndex(), 4 + i);
    // Own photos use the same file in both orientations.
    EXPECT_EQ(widthOf(man->getMainBgImage(1)), 200 + i);
    EXPECT_EQ(widthOf(man->getMainBgImage(3)), 200 + i);
    EXPECT_TRUE(fs::exists(photoPath(i)));
    EXPECT_EQ(headOf(photoPath(i), 2), std::string("\xFF\xD8"));  // JPEG
  }
  EXPECT_FALSE(man->addOneItem(photo(300)));
  EXPECT_FALSE(man->addOneItem(nullptr));
  EXPECT_EQ(man->getBgItemCount(), 9);
  // The refusal comes before a file is written, and it uses up no number: "usemaxindex" below is
  // still 5, the number after photos 0 to 4.
  EXPECT_FALSE(fs::exists(photoPath(5)));

  const Dictionary dict = stored();
  EXPECT_EQ(dict.at("curbgindex").toInt64(), 8);
  EXPECT_EQ(dict.at("usedefcount").toInt64(), 5);
  EXPECT_EQ(dict.at("usemaxindex").toInt64(), 5);
  EXPECT_EQ(dict.at("userepindex").toInt64(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*dict.at("usedefbg" + std::to_string(i)).string(), photoPath(i));

  auto again = make();
  EXPECT_EQ(again->getBgItemCount(), 9);
  EXPECT_EQ(again->curBgImageIndex(), 8);
  // Own photos begin at item 4, so item 6 is the third photo, number 2, which is 202 wide. The
  // getter gives null for the built-in items 0 and 3 and for 9, one past the last item.
  EXPECT_EQ(widthOf(again->getSelfDefineBgImageByIndex(6)), 202);
  for (int none : {0, 3, 9}) EXPECT_EQ(again->getSelfDefineBgImageByIndex(none), nullptr) << none;
  auto thumb = again->getThumbBgImage(5, {138, 105});
  ASSERT_TRUE(thumb);
  // The photo behind item 5 is 201 by 40, yet the thumbnail has exactly the size asked for,
  // although its proportions differ.
  EXPECT_EQ(thumb->size(), pf::gfx::Size(138, 105));
  EXPECT_TRUE(again->getThumbBgImage(0, {138, 105}));
  EXPECT_EQ(again->getThumbBgImage(9, {138, 105}), nullptr);
}

TEST_F(SkinStoreTest, DeletingKeepsNumbersGrowingAndMovesTheChoiceOnlyWhenItWasAtOrAfterTheRemovedItem) {
  auto man = make();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(man->addOneItem(photo(200 + i)));
  // Photo number 1 is item 5.
  ASSERT_TRUE(man->switchBgImage(5));
  // The photos are items 4, 5 and 6. Removing item 5 moves photo 2 down to item 5, and the choice
  // goes to item 4 instead of staying on an index that now means another photo.
  ASSERT_TRUE(man->deleteOneItem(5));  // the chosen photo: the choice moves to the item before
  EXPECT_EQ(man->curBgImageIndex(), 4);
  EXPECT_FALSE(fs::exists(photoPath(1)));
  ASSERT_TRUE(man->addOneItem(photo(203)));
  EXPECT_TRUE(fs::exists(photoPath(3)));  // number 3, not 1 again
  EXPECT_EQ(man->curBgImageIndex(), 6);

  // Items now: 4 = photo 0, 5 = photo 2, 6 = photo 3.
  ASSERT_TRUE(man->switchBgImage(5));
  // The removed item lies after the chosen one, so the choice stays at 5 and still shows photo 2,
  // which is 202 wide.
  ASSERT_TRUE(man->deleteOneItem(6));
  EXPECT_EQ(man->curBgImageIndex(), 5);
  EXPECT_EQ(widthOf(man->getMainBgImage(3)), 202);

  // Built-in items and indices beyond the items are refused.
  for (int refused : {0, 3, 6, 9, -1}) EXPECT_FALSE(man->deleteOneItem(refused)) << refused;
  EXPECT_EQ(man->getBgItemCount(), 6);
  const Dictionary dict = stored();
  EXPECT_EQ(*dict.at("usedefbg0").string(), photoPath(0));
  // The stored paths close up after a deletion: photo 2 is now in slot 1, and the freed slot 2 is
  // overwritten with an empty text so that no old path stays behind. "usemaxindex" does not go
  // down: numbers 0 to 3 were given out, so the next is 4.
  EXPECT_EQ(*dict.at("usedefbg1").string(), photoPath(2));
  EXPECT_EQ(*dict.at("usedefbg2").string(), "");
  EXPECT_EQ(dict.at("usedefcount").toInt64(), 2);
  EXPECT_EQ(dict.at("usemaxindex").toInt64(), 4);
}

TEST_F(SkinStoreTest, StoredChoicesAreCheckedWhenLoaded) {
  // A photo of Alice's in the present folder, one left at an earlier Documents
  // location (found again by name), one missing everywhere, a file elsewhere
  // and another account's photo file.
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  // Photos 0 and 4 exist in the present folder and photo 2 is never written, so the cases below
  // can use its path as the missing file.
  ASSERT_TRUE(NRSkinBgImageMan::writeImage(photo(210), photoPath(0)));
  ASSERT_TRUE(NRSkinBgImageMan::writeImage(photo(211), photoPath(4)));
  ASSERT_TRUE(NRSkinBgImageMan::writeImage(photo(212), (elsewhere / "secret.jpg").string()));
  ASSERT_TRUE(NRSkinBgImageMan::writeImage(photo(213), (documents_ / "ubgBob0_h.jpg").string()));
  struct Case {
    const char* name;
    std::int64_t storedIndex;
    std::vector<std::string> paths;
    // Includes the four built-in items, so 5 means that one stored photo was accepted.
    int expectedCount;
    int expectedIndex;
  };
  // The index is checked against the items left after bad paths are dropped. One out of range on
  // either side falls to the last item: with one photo there are five items, so both 7 and -3
  // become 4. With the outside file dropped, four items remain and 4 becomes 3.
  const Case cases[] = {
      {"index beyond the items", 7, {photoPath(0)}, 5, 4},
      {"negative index", -3, {photoPath(0)}, 5, 4},
      {"moved Documents folder", 5, {"/old/container/Documents/ubgAlice4_h.jpg", photoPath(0)}, 6, 5},
      {"missing file dropped", 4, {photoPath(2), photoPath(0)}, 5, 4},
      {"file outside Documents", 4, {(elsewhere / "secret.jpg").string()}, 4, 3},
      {"another account's photo", 0, {(documents_ / "ubgBob0_h.jpg").string()}, 4, 0},
      {"empty paths skipped", 5, {"", photoPath(0), "", photoPath(4)}, 6, 5},
  };
  for (const auto& c : cases) {
    // The stored count is 5 in each case while the expected counts differ, so the number of photos
    // must come from the paths that pass the checks.
    Dictionary dict{{"curbgindex", Value(c.storedIndex)}, {"usedefcount", Value(5)}, {"usemaxindex", Value(5)}};
    for (std::size_t i = 0; i < c.paths.size(); ++i) dict["usedefbg" + std::to_string(i)] = Value(c.paths[i]);
    NRConfig::setBgImageParameter(Value(dict), "Alice");
    auto man = make();
    EXPECT_EQ(man->getBgItemCount(), c.expectedCount) << c.name;
    EXPECT_EQ(man->curBgImageIndex(), c.expectedIndex) << c.name;
    EXPECT_EQ(man->curBgImageUserDefCount(), c.expectedCount - 4) << c.name;
    // Built-in items hold bare file names such as "base0_h.png". A photo must not be held that
    // way, so no path may begin with the photo's name.
    for (const auto& item : man->bgItems()) EXPECT_NE(item.bgImagePath_h.find("ubgAlice"), 0u);
  }
  // The moved photo reads from the present folder; saving writes the present path.
  NRConfig::setBgImageParameter(Value(Dictionary{{"curbgindex", Value(4)},
                                                 {"usedefbg0", Value("/old/container/Documents/ubgAlice4_h.jpg")},
                                                 {"usedefbg1", Value((elsewhere / "secret.jpg").string())}}),
                                "Alice");
  auto man = make();
  EXPECT_EQ(widthOf(man->getMainBgImage(1)), 211);
  ASSERT_TRUE(man->deleteOneItem(4));
  EXPECT_FALSE(fs::exists(photoPath(4)));
  EXPECT_TRUE(fs::exists(elsewhere / "secret.jpg"));  // never read nor deleted
  // Saving after the deletion also clears the slot of the rejected path, so it does not come back
  // at the next load.
  EXPECT_EQ(*stored().at("usedefbg1").string(), "");
}

TEST_F(SkinStoreTest, TheSeasonalPictureReplacesABuiltInItemOnlyAfterItsMomentAndWhenStored) {
  struct Case {
    double now;
    std::int64_t replaced;
    int item;  // the replaced item, or -1
  };
  // The moment itself does not count yet; the time must be past it. A stored 0 replaces nothing, 1
  // and 3 name the item to replace, and 7, which is no built-in item, falls to item 1.
  const Case cases[] = {
      {NRSkinBgImageMan::kSeasonalMoment - 1, 3, -1}, {NRSkinBgImageMan::kSeasonalMoment, 3, -1},
      {NRSkinBgImageMan::kSeasonalMoment + 1, 3, 3},  {NRSkinBgImageMan::kSeasonalMoment + 1, 0, -1},
      {NRSkinBgImageMan::kSeasonalMoment + 1, 1, 1},  {NRSkinBgImageMan::kSeasonalMoment + 1, 7, 1},
  };
  for (const auto& c : cases) {
    // The clock is set before make(), because loading already decides whether the seasonal picture
    // applies. It is scoped to one pass of the loop, so each case starts from its own time.
    pf::core::ScopedClock clock(std::make_shared<pf::core::VirtualClock>(pf::core::Date{c.now}));
    NRConfig::setBgImageParameter(Value(Dictionary{{"userepindex", Value(c.replaced)}, {"curbgindex", Value(3)}}),
                                  "Alice");
    auto man = make();
    for (int i = 0; i < 4; ++i) {
      const bool seasonal = i == c.item;
      EXPECT_EQ(man->bgItems()[i].bgImagePath_h, seasonal ? "base5_h.png" : "base" + std::to_string(i) + "_h.png");
      EXPECT_EQ(man->bgItems()[i].bgImagePath_v, seasonal ? "base5_v.png" : "base" + std::to_string(i) + "_v.png");
    }
    // Item 3 is the choice throughout. It gives 105, the width of base5_h, when it is the replaced
    // item, and its own 103 when item 1 is replaced or none is.
    EXPECT_EQ(widthOf(man->getMainBgImage(3)), c.item == 3 ? 105 : 103);
    // Once one item shows it, coming back to the foreground changes nothing more.
    man->serviceWillEnterForeground();
    int seasonalCount = 0;
    for (const auto& item : man->bgItems()) seasonalCount += item.bgImagePath_h == "base5_h.png";
    EXPECT_EQ(seasonalCount, c.item >= 0 ? 1 : 0);
    EXPECT_EQ(stored().at("userepindex").toInt64(), c.replaced);  // nothing stored
  }
}

TEST_F(SkinStoreTest, ForegroundAppliesTheReplacementOnceTheMomentPassed) {
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{NRSkinBgImageMan::kSeasonalMoment - 10});
  pf::core::ScopedClock scoped(clock);
  NRConfig::setBgImageParameter(Value(Dictionary{{"userepindex", Value(1)}}), "Alice");
  auto man = make();
  EXPECT_EQ(man->bgItems()[1].bgImagePath_h, "base1_h.png");
  // Starting 10 before the moment, 11 more lands 1 past it, which the strict comparison needs. The
  // manager is the same one, so the change comes from the foreground call and not from a reload.
  clock->advance(11);
  man->serviceWillEnterForeground();
  EXPECT_EQ(man->bgItems()[1].bgImagePath_h, "base5_h.png");
}

TEST_F(SkinStoreTest, AStoredNextNumberBehindAPhotoInUseDoesNotOverwriteIt) {
  ASSERT_TRUE(NRSkinBgImageMan::writeImage(photo(210), photoPath(6)));
  NRConfig::setBgImageParameter(
      Value(Dictionary{{"curbgindex", Value(4)}, {"usemaxindex", Value(2)}, {"usedefbg0", Value(photoPath(6))}}), "Alice");
  auto man = make();
  // The stored next number is 2, but photo 6 is in use, so loading raises it to 7. Counting on
  // from 2 would reach 6 after a few photos and write over that file.
  EXPECT_EQ(man->curBgImageUserMaxIndex(), 7);
  ASSERT_TRUE(man->addOneItem(photo(220)));
  EXPECT_TRUE(fs::exists(photoPath(7)));
  EXPECT_EQ(widthOf(man->getSelfDefineBgImageByIndex(4)), 210);
  EXPECT_EQ(widthOf(man->getSelfDefineBgImageByIndex(5)), 220);
}

TEST_F(SkinStoreTest, WritingAPictureAnswersTheRealOutcome) {
  auto picture = photo(20);
  const fs::path png = dir_ / "a.png", jpg = dir_ / "a.jpg", upper = dir_ / "a.PNG";
  EXPECT_TRUE(NRSkinBgImageMan::writeImage(picture, png.string()));
  EXPECT_EQ(headOf(png, 4), std::string("\x89PNG"));
  EXPECT_TRUE(NRSkinBgImageMan::writeImage(picture, jpg.string()));
  EXPECT_EQ(headOf(jpg, 2), std::string("\xFF\xD8"));
  // The content of a.png was checked before this write, since on a file system that ignores case
  // both names mean the same file.
  EXPECT_TRUE(NRSkinBgImageMan::writeImage(picture, upper.string()));  // not exactly "png": JPEG
  EXPECT_EQ(headOf(upper, 2), std::string("\xFF\xD8"));
  EXPECT_FALSE(NRSkinBgImageMan::writeImage(nullptr, (dir_ / "b.png").string()));
  EXPECT_FALSE(NRSkinBgImageMan::writeImage(picture, ""));
  // A missing folder is not created for the picture; the write reports failure instead.
  EXPECT_FALSE(NRSkinBgImageMan::writeImage(picture, (dir_ / "no-such-folder/c.jpg").string()));
  EXPECT_FALSE(fs::exists(dir_ / "b.png"));
}

TEST_F(SkinStoreTest, AFailedWriteAddsNothingButUsesUpItsNumber) {
  auto man = make();
  fs::remove_all(documents_);  // the folder is gone: the write fails
  EXPECT_FALSE(man->addOneItem(photo(200)));
  EXPECT_EQ(man->getBgItemCount(), 4);
  EXPECT_EQ(man->curBgImageIndex(), 0);
  // Number 0 was spent on the failed write although no item was added, so the next photo gets
  // number 1 while still becoming item 4.
  EXPECT_EQ(man->curBgImageUserMaxIndex(), 1);
  fs::create_directories(documents_);
  ASSERT_TRUE(man->addOneItem(photo(201)));
  EXPECT_TRUE(fs::exists(photoPath(1)));
}

// A photo the disk cannot take (no room for its file, or a settings file
// that cannot be written after it) adds nothing, in memory, in the settings
// or on the disk, and says why; the same photo adds once there is room. A
// choice the settings file cannot keep holds for the run and says why.
TEST_F(SkinStoreTest, APhotoOrAChoiceTheDiskCannotTakeAddsNothingAndSaysWhy) {
  auto man = make();
  ASSERT_TRUE(man->addOneItem(photo(200)));
  const Dictionary storedBefore = stored();
  const fs::path settings = NRConfig::sharedInstance()->defaults()->path();
  struct Case {
    const char* what;
    bool noRoom;
  };
  for (const Case c : {Case{"no room for the photo", true}, Case{"the settings file cannot be written", false}}) {
    SCOPED_TRACE(c.what);
    int error = 0;
    {
      // The full disk lasts until the end of this block, so the checks after it run with room
      // again.
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      // Here the photo itself can be written and the failure comes later: a folder with something
      // in it stands where the settings file belongs. It is removed again below, so that later
      // saves can work.
      if (!c.noRoom) {
        full.makeRoom();
        fs::remove(settings);
        fs::create_directories(settings / "blocked");
      }
      EXPECT_FALSE(man->addOneItem(photo(300), &error));
      if (!c.noRoom) fs::remove_all(settings);
    }
    EXPECT_NE(error, 0);
    EXPECT_EQ(pf::core::isNoRoomError(error), c.noRoom) << error;
    EXPECT_EQ(man->getBgItemCount(), 5);
    EXPECT_EQ(man->curBgImageIndex(), 4);
    EXPECT_EQ(man->curBgImageUserDefCount(), 1);
    // As before, but for the used-up number.
    Dictionary now = stored();
    now.erase("usemaxindex");
    Dictionary before = storedBefore;
    before.erase("usemaxindex");
    EXPECT_EQ(now, before);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(documents_)) files.push_back(e.path().filename().string());
    // Photo 0 is the sole file left, so a photo whose settings could not be saved is taken off the
    // disk again, and no partial file stays.
    EXPECT_EQ(files, std::vector<std::string>{"ubgAlice0_h.jpg"});
  }
  // Starting from -1 shows that success sets the error to 0 and does not merely leave it alone.
  int error = -1;
  ASSERT_TRUE(man->addOneItem(photo(300), &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(widthOf(make()->getSelfDefineBgImageByIndex(5)), 300);

  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    // The result is true although nothing could be saved, because the choice does hold for this
    // run. The error alone tells the caller that it was not kept.
    EXPECT_TRUE(man->switchBgImage(2, &error));
  }
  EXPECT_TRUE(pf::core::isNoRoomError(error)) << error;
  EXPECT_EQ(man->curBgImageIndex(), 2);
  // A separate reader opens the settings file itself, since the store in memory may already hold
  // the new choice. The file still has 5, the item chosen when the last photo was added.
  EXPECT_EQ(pf::core::UserDefaults(settings.string()).dictionaryForKey("Alice_mainBgImage")->at("curbgindex").toInt64(), 5);
  EXPECT_TRUE(man->switchBgImage(3, &error));
  EXPECT_EQ(error, 0);
}

TEST_F(SkinStoreTest, TheSharedManagerBelongsToTheAccountCurrentWhenItWasMade) {
  // The shared manager outlives a single test, so one left over from elsewhere is released first;
  // otherwise it could belong to another account.
  NRSkinBgImageMan::releaseSharedInstance();
  auto first = NRSkinBgImageMan::sharedInstance();
  EXPECT_EQ(first->accountId(), std::optional<std::string>("Alice"));
  EXPECT_EQ(NRSkinBgImageMan::sharedInstance(), first);
  login("Bob");
  // A login does not replace the shared manager. It has to be released before sharedInstance()
  // makes one for the new account.
  EXPECT_EQ(NRSkinBgImageMan::sharedInstance()->accountId(), std::optional<std::string>("Alice"));
  NRSkinBgImageMan::releaseSharedInstance();
  EXPECT_FALSE(NRSkinBgImageMan::hasSharedInstance());
  auto second = NRSkinBgImageMan::sharedInstance();
  // The test still holds the first manager, so the second cannot be given the same address and the
  // comparison is sound.
  EXPECT_NE(second, first);
  EXPECT_EQ(second->accountId(), std::optional<std::string>("Bob"));
  NRSkinBgImageMan::releaseSharedInstance();
}

TEST_F(SkinStoreTest, AccountIdsThatAreNotFileNamesAreEncoded) {
  login("../x y");
  auto man = make();
  ASSERT_TRUE(man->addOneItem(photo(200)));
  const auto path = man->getUserBgImagePath(0);
  ASSERT_TRUE(path);
  // In "../x y" the leading dot becomes %2E, the slash %2F and the space %20, while the second dot
  // stays. The 0 after the "y" is the photo's number. Without a slash in the name, the file stays
  // directly in the Documents folder.
  EXPECT_EQ(*path, (documents_ / "ubg%2E.%2Fx%20y0_h.jpg").string());
  EXPECT_TRUE(fs::exists(*path));
  EXPECT_EQ(fs::path(*path).parent_path(), documents_);
}

}  // namespace

/*
 * Unit checks for the plain data side of the music code: base64 text, song records and their
 * archive, copies, calendar times, receiver forwarding and the list cache. Most tests build their
 * own objects and compare fields directly. The time zone, the class registry and the cache
 * instance are shared by the whole process, so tests that touch them set them up first instead of
 * relying on what ran before.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "music/AudioUtility.h"
#include "music/MediaLibraryItem.h"
#include "music/MiniBase64.h"
#include "music/MiniUtils.h"
#include "music/MusicDataCacheManager.h"
#include "music/MusicItem.h"
#include "music/MusicRegistration.h"
#include "music/SongInfo.h"
#include "music/VoreVaveDivezGlobal.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/Clock.h"
#include "pf/core/KeyedArchive.h"

using namespace pf::core;

namespace {

TEST(MiniBase64, EncodesAndDecodesTable) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {std::string("\xff\xfe\x00", 3), "//4A"},
               {"iPad", "aVBhZA=="}, {"\xe6\x9c\xaa\xe7\x9f\xa5", "5pyq55+l"}};
  for (const auto& c : cases) {
    EXPECT_EQ(miniBase64Encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(miniBase64DecodeToString(c.text), c.bytes) << c.text;
    // The length is one more than the letters written: four bytes of "foob" give (4 + 2) / 3 * 4 +
    // 1 = 9 for an eight-letter text.
    EXPECT_EQ(miniBase64EncodedLength(c.bytes.size()), (c.bytes.size() + 2) / 3 * 4 + 1);
  }
}

TEST(MiniBase64, DecodingStopsAtFirstLetterOutsideAlphabet) {
  struct Case {
    std::string text;
    std::string bytes;
    // An upper bound, not the decoded size: each started group of four letters before the first
    // stray one counts three bytes, plus one. "Zm9vYg==" has six such letters, so 2 * 3 + 1 = 7,
    // though only four bytes come out.
    std::size_t room;
  } cases[] = {
      {"Zm9vYg==", "foob", 7},        // padding ends the text
      {"Zm9v*Yg==", "foo", 4},        // a stray letter in the middle
      {"Zm9vY", "foo", 7},            // a lone final letter gives nothing
      {" Zm9v", "", 1},               // nothing before the first other letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(miniBase64DecodeToString(c.text), c.bytes) << c.text;
    EXPECT_EQ(miniBase64DecodedLength(c.text), c.room) << c.text;
  }
}

TEST(SongInfo, EqualityNeedsIdsAndTypes) {
  auto a = std::make_shared<SongInfo>();
  auto b = std::make_shared<SongInfo>();
  // The same object equals itself even without an id, while two separate songs without ids stay
  // unequal.
  EXPECT_TRUE(a->isEqual(a.get()));
  EXPECT_FALSE(a->isEqual(b.get()));  // neither has an id
  a->musicId = "42";
  b->musicId = "42";
  EXPECT_TRUE(a->isEqual(b.get()));
  EXPECT_EQ(a->hash(), b->hash());
  b->musicType = 2;
  EXPECT_FALSE(a->isEqual(b.get()));
  // The type is added into the hash, so moving it to 2 raises the value by exactly 2.
  EXPECT_EQ(b->hash(), a->hash() + 2);
  MusicItem notASong;
  EXPECT_FALSE(a->isEqual(&notASong));
}

TEST(SongInfo, ArchivesUnderItsKeysAndTruncatesDuration) {
  registerMusicRecords();
  auto song = std::make_shared<SongInfo>();
  song->musicId = "9001";
  song->musicType = 1;
  song->songName = "晴天";
  song->albumName = "叶惠美";
  song->singerName = "歌手";
  song->duration = 215.7;
  song->url = "http://127.0.0.1/a.mp3";
  song->filePath = "/tmp/a.mp3";
  // Larger than 32 bits can hold (4,294,967,295), so a narrowed size would show after the round
  // trip.
  song->fileSize = 5'000'000'000LL;
  // trackStatus and iPodURL get values here only to prove below that the archive leaves them out
  // and the restored song falls back to its defaults.
  song->trackStatus = 3;
  song->iPodURL = "file:///x.mp3";

  Value archive;
  ASSERT_EQ(archiveValue(Value(song), archive), kArchiveOk);
  const Value& fields = (*archive["$objects"].array())[0]["$fields"];
  EXPECT_EQ(*fields["name"].string(), "晴天");
  EXPECT_EQ(*fields["album"].string(), "叶惠美");
  EXPECT_EQ(*fields["singer"].string(), "歌手");
  // The fraction is cut off, not rounded: 215.7 becomes 215, not 216.
  EXPECT_EQ(fields["duration"].toInt64(), 215);
  EXPECT_TRUE(fields["trackStatus"].isNull());
  EXPECT_TRUE(fields["iPodURL"].isNull());

  Value root;
  ASSERT_EQ(unarchiveValue(archive, root), kArchiveOk);
  auto back = root.objectAs<SongInfo>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->musicId, song->musicId);
  EXPECT_EQ(back->musicType, 1);
  EXPECT_EQ(back->songName, song->songName);
  EXPECT_DOUBLE_EQ(back->duration, 215.0);
  EXPECT_EQ(back->url, song->url);
  EXPECT_EQ(back->filePath, song->filePath);
  EXPECT_EQ(back->fileSize, 5'000'000'000LL);
  EXPECT_EQ(back->trackStatus, 0);
  EXPECT_FALSE(back->iPodURL);
  // Still equal although duration and iPodURL now differ, because only id and type are compared.
  EXPECT_TRUE(back->isEqual(song.get()));
}

// Needs no behaviour: the test only needs some class registered under the player's name.
class FakePlayer : public Object {};

TEST(SongInfo, FromLibraryItem) {
  MediaLibraryItem item;
  item.title = "Tone";
  item.assetURL = "file:///music/tone.mp3";
  item.playbackDuration = 12.5;
  // The largest unsigned 64-bit value; formatted as a signed number it would come out as -1.
  item.persistentID = 18446744073709551615ULL;
  SongInfo plain(item);
  EXPECT_EQ(plain.songName, "Tone");
  EXPECT_EQ(plain.albumName, "");
  EXPECT_EQ(plain.singerName, "");
  EXPECT_EQ(plain.musicId, "18446744073709551615");
  EXPECT_EQ(plain.musicType, 2);
  EXPECT_DOUBLE_EQ(plain.duration, 12.5);
  // Compared with hasAVPlayer() instead of a fixed answer, since the class may already be
  // registered in this process.
  EXPECT_EQ(plain.iPodURL.has_value(), AudioUtility::hasAVPlayer());

  registerClass<FakePlayer>("AVPlayer");
  EXPECT_TRUE(AudioUtility::hasAVPlayer());
  EXPECT_EQ(AudioUtility::AVPlayerClass(), "AVPlayer");
  auto withPlayer = SongInfo::initWithMPMediaItem(item);
  EXPECT_EQ(withPlayer->iPodURL, "file:///music/tone.mp3");
}

// The values differ from field to field, so two fields swapped in the copy would be noticed as
// well as a forgotten one.
TEST(MusicItem, CopyCopiesEveryField) {
  MusicItem item;
  item.musicId = "1";
  item.name = "n";
  item.singer = "s";
  item.album = "a";
  item.hUrl = "h";
  item.lUrl = "l";
  item.wifiUrl = "w";
  item.type = -1;
  item.duration = 200;
  item.fileSize = 3000;
  item.action = 4;
  item.index = 7;
  auto copy = item.copyMusicItem();
  EXPECT_NE(copy.get(), &item);
  EXPECT_EQ(copy->musicId, item.musicId);
  EXPECT_EQ(copy->name, item.name);
  EXPECT_EQ(copy->singer, item.singer);
  EXPECT_EQ(copy->album, item.album);
  EXPECT_EQ(copy->hUrl, item.hUrl);
  EXPECT_EQ(copy->lUrl, item.lUrl);
  EXPECT_EQ(copy->wifiUrl, item.wifiUrl);
  EXPECT_EQ(copy->type, -1);
  EXPECT_EQ(copy->duration, 200);
  EXPECT_EQ(copy->fileSize, 3000);
  EXPECT_EQ(copy->action, 4);
  EXPECT_EQ(copy->index, 7);
}

TEST(MiniUtils, CurrentTimeUsesCalendarYearAnd24HourClock) {
  // The expected values are in UTC; without this the days and hours would shift with the machine's
  // zone.
  setenv("TZ", "UTC0", 1);
  tzset();
  struct Case {
    // Seconds since 1970. The first case lies 1,800 seconds into 2024, hence 0:30; together with
    // the 12:30 case it tells a 24-hour clock from a 12-hour one.
    double at;
    MiniDayTime expected;
  } cases[] = {
      {1'704'069'000.0, {2024, 1, 1, 0, 30}},    // 2024-01-01 00:30
      {1'704'112'200.0, {2024, 1, 1, 12, 30}},   // 2024-01-01 12:30
      {1'703'979'000.0, {2023, 12, 30, 23, 30}}, // the evening before a new year
      {1'735'603'200.0, {2024, 12, 31, 0, 0}},   // week-numbering year would say 2025
  };
  for (const auto& c : cases) {
    ScopedClock clock(std::make_shared<VirtualClock>(Date{c.at}));
    EXPECT_EQ(MiniUtils::getCurrentTime(), c.expected) << c.at;
  }
  EXPECT_FALSE(MiniUtils::modelName().empty());
}

// Writes its name and the call into a log shared by several receivers, so one vector shows who was
// called and in which order. The log is only borrowed and must outlive the calls.
class CountingReceiver : public MiniNetworkIndicatorReceiver {
 public:
  explicit CountingReceiver(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void miniNetworkRequestStarted() override { log_.push_back(name_ + " started"); }
  void miniNetworkRequestStopped() override { log_.push_back(name_ + " stopped"); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(VoreVaveDivezGlobal, ForwardsToReceiversInOrder) {
  VoreVaveDivezGlobal registry;
  std::vector<std::string> log;
  registry.connectionStarted();  // nobody listens: nothing happens
  auto a = std::make_shared<CountingReceiver>(log, "a");
  auto b = std::make_shared<CountingReceiver>(log, "b");
  registry.registerVoreVaveDivezNetWorkIndicatorService(a);
  registry.registerVoreVaveDivezNetWorkIndicatorService(b);
  registry.connectionStarted();
  // Removed between start and stop: "a" has heard the start but must not hear the stop, while "b"
  // still does.
  registry.unregisterVoreVaveDivezNetWorkIndicatorService(a);
  registry.connectionStopped();
  EXPECT_EQ(log, (std::vector<std::string>{"a started", "b started", "b stopped"}));
}

TEST(MusicDataCacheManager, ClearsOnlyExistingLists) {
  auto& cache = MusicDataCacheManager::getInstance();
  // The instance is shared, so the test starts from a known state and resets it again at the end.
  cache.reset();
  EXPECT_EQ(cache.lastSessionDay, MiniDayTime{});
  cache.clearAllMusicList();
  EXPECT_FALSE(cache.hotMusicList);
  cache.hotMusicList = MusicDataCacheManager::List{std::make_shared<MusicItem>()};
  cache.favoriteMusicList = MusicDataCacheManager::List{std::make_shared<MusicItem>()};
  cache.clearAllMusicList();
  // A list that existed stays present but empty; one that was never filled stays absent.
  ASSERT_TRUE(cache.hotMusicList);
  EXPECT_TRUE(cache.hotMusicList->empty());
  EXPECT_TRUE(cache.favoriteMusicList->empty());
  EXPECT_FALSE(cache.lightMusicList);
  cache.reset();
}

}  // namespace

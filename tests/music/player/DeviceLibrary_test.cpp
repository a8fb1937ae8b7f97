// The device-library reader over a folder of MP3 files: the query on its own
// thread with its delays on the virtual clock, the songs it makes, the
// retry of an empty library, the change notifications, and the data
// provider's hand-over of the list.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "audio_fixtures.h"
#include "music/AudioUtility.h"
#include "music/IpodMusicManager.h"
#include "music/MediaLibraryItem.h"
#include "music/MiniDataProvider.h"
#include "music/SongInfo.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/media/MediaLibrary.h"
#include "pf/media/MediaRegistration.h"
#include "run_loop_wait.h"

namespace fs = std::filesystem;

namespace {

// Gives a file or folder a fixed date in whole seconds, so change detection does not depend on how
// fast the test writes.
void setMtime(const fs::path& p, double seconds) {
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(seconds);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
}

// Gives each test its own temporary music folder, a virtual clock and a record of the manager's
// notifications. Delays pass only when a test advances the clock, while the query's answer comes
// from another thread and is awaited by turning the main loop.
class DeviceLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/nr_music_lib_XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    folder = tmpl;
    pf::media::MediaLibrary::setFolderSetting(folder.string());
    clock = std::make_shared<pf::core::VirtualClock>();
    previous = pf::core::Clock::install(clock);
    auto& center = pf::core::NotificationCenter::defaultCenter();
    for (const char* name : {IpodMusicManager::kSynFinishNotification, IpodMusicManager::kChangedStartNotification,
                             IpodMusicManager::kChangedEndNotification})
      center.addObserver(pf::core::ObserverOwner(this), name,
                         [this](const pf::core::Notification& n) { posted.push_back(n.name); });
  }
  void TearDown() override {
    // The observers go first because their callbacks capture this fixture. The shared provider and
    // manager are released while the virtual clock is still installed, and the folder is deleted
    // last, once the library setting no longer names it.
    pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(this));
    MiniDataProvider::releaseShared();
    IpodMusicManager::releaseShared();
    pf::core::Clock::install(previous);
    pf::media::MediaLibrary::setFolderSetting(std::nullopt);
    fs::remove_all(folder);
  }
  // The target name may contain subfolders, which are created on the way. Copying onto an existing
  // file throws, so each name can be used once per test.
  void add(const std::string& fixture, const std::string& as) {
    fs::create_directories((folder / as).parent_path());
    fs::copy_file(nrtest::audioFixturePath(fixture), folder / as);
  }
  bool spin(const std::function<bool()>& done) {
    return nrtest::runLoopUntil(pf::core::RunLoop::main(), done);
  }
  // Turns the main loop briefly in real time (to show that nothing happens).
  void settle() {
    nrtest::runLoopUntil(pf::core::RunLoop::main(), [] { return false; }, std::chrono::milliseconds(150));
  }
  int count(const char* name) const { return static_cast<int>(std::count(posted.begin(), posted.end(), name)); }

  fs::path folder;
  std::shared_ptr<pf::core::VirtualClock> clock;
  std::shared_ptr<pf::core::Clock> previous;
  // Notification names in order of arrival; counts taken from it are cumulative over the test.
  std::vector<std::string> posted;
};

TEST_F(DeviceLibrary, QueryMakesOneSongPerFileAfterItsDelay) {
  // With the asset player registered, songs carry a URL and no media item, as checked further
  // down.
  pf::media::registerMediaClasses();
  ASSERT_TRUE(AudioUtility::hasAVPlayer());
  // Added in the reverse of path order, so the order of the result cannot come from the order of
  // creation. The upper-case extension must be accepted, and notes.txt ignored although its
  // content is MP3 data.
  add("tone_cbr_id3.mp3", "b/tagged.mp3");
  add("tone_vbr.mp3", "a/Plain Song.MP3");
  fs::copy_file(nrtest::audioFixturePath("tone_short.mp3"), folder / "notes.txt");
  auto& library = pf::media::MediaLibrary::defaultMediaLibrary();
  // The library object is shared and its counter keeps running, so the tests compare differences,
  // not totals.
  const auto queriesBefore = library.queryCount();

  auto manager = IpodMusicManager::shareIpodMusicManager();
  EXPECT_TRUE(manager->ipodLibraryAvailable());
  manager->synciPodLibrary();
  EXPECT_TRUE(manager->isSyncronizing());
  manager->synciPodLibrary();  // one query at a time
  // Real time passes here but the virtual clock stands still, so a query seen now would mean the
  // delay was skipped.
  settle();
  EXPECT_EQ(library.queryCount(), queriesBefore);  // still waiting its 0.4 s
  clock->advance(0.4);
  ASSERT_TRUE(spin([&] { return count(IpodMusicManager::kSynFinishNotification) == 1; }));
  EXPECT_EQ(library.queryCount(), queriesBefore + 1);
  EXPECT_FALSE(manager->isSyncronizing());
  EXPECT_TRUE(manager->hasSynchronized());
  ASSERT_TRUE(manager->hasiPodLibrary());

  const auto& songs = *manager->iPodMusicArray();
  ASSERT_EQ(songs.size(), 2u);
  // In path order: "a/Plain Song.MP3" first; no tag, so the file's name.
  EXPECT_EQ(songs[0]->songName, "Plain Song");
  EXPECT_EQ(songs[0]->singerName, "");
  EXPECT_EQ(songs[0]->iPodURL, (folder / "a/Plain Song.MP3").string());
  EXPECT_EQ(songs[1]->songName, "Tone A");
  EXPECT_EQ(songs[1]->singerName, "Test Signal");
  EXPECT_EQ(songs[1]->albumName, "");
  EXPECT_NEAR(songs[0]->duration, 5.0, 0.05);               // the 5-second sweep
  // 155 frames of 1152 samples at 44,100 per second are about 4.05 seconds.
  EXPECT_NEAR(songs[1]->duration, 155 * 1152 / 44100.0, 0.05);  // 155 frames of tone
  for (const auto& s : songs) {
    EXPECT_EQ(s->musicType, 2);
    EXPECT_FALSE(s->iPodMediaItem);  // the asset player is there
    ASSERT_TRUE(s->musicId);
  }
  EXPECT_NE(songs[0]->musicId, songs[1]->musicId);

  // Cleared, then read again: the same ids.
  const auto firstId = songs[0]->musicId;
  // Clearing also takes back the synchronized mark, and the next call queries the folder anew.
  manager->cleariPodLibrary();
  EXPECT_FALSE(manager->iPodMusicArray());
  EXPECT_FALSE(manager->hasSynchronized());
  manager->synciPodLibrary();
  clock->advance(0.4);
  ASSERT_TRUE(spin([&] { return count(IpodMusicManager::kSynFinishNotification) == 2; }));
  EXPECT_EQ((*manager->iPodMusicArray())[0]->musicId, firstId);
}

TEST_F(DeviceLibrary, EmptyLibraryIsAskedOnceMoreAfter15Seconds) {
  auto& library = pf::media::MediaLibrary::defaultMediaLibrary();
  const auto before = library.queryCount();
  auto manager = IpodMusicManager::shareIpodMusicManager();
  manager->synciPodLibrary();
  clock->advance(0.4);
  // An empty first answer posts nothing, so the query counter is the only sign that the first
  // attempt was made. The clock may move on only after that, as the 15 seconds follow the first
  // query.
  ASSERT_TRUE(spin([&] { return library.queryCount() == before + 1; }));
  // 14.5 seconds must not be enough; the further 0.5 completes the 15 and sets off the second
  // query.
  clock->advance(14.5);
  settle();
  EXPECT_EQ(library.queryCount(), before + 1);
  EXPECT_EQ(count(IpodMusicManager::kSynFinishNotification), 0);
  clock->advance(0.5);
  ASSERT_TRUE(spin([&] { return count(IpodMusicManager::kSynFinishNotification) == 1; }));
  EXPECT_EQ(library.queryCount(), before + 2);
  EXPECT_FALSE(manager->iPodMusicArray());  // still empty: absent, not an empty list
  EXPECT_FALSE(manager->hasiPodLibrary());
  EXPECT_TRUE(manager->hasSynchronized());
}

TEST_F(DeviceLibrary, SecondAnswerIsTakenWhateverItHolds) {
  auto& library = pf::media::MediaLibrary::defaultMediaLibrary();
  const auto before = library.queryCount();
  auto manager = IpodMusicManager::shareIpodMusicManager();
  manager->synciPodLibrary();
  clock->advance(0.4);
  ASSERT_TRUE(spin([&] { return library.queryCount() == before + 1; }));
  // Put in place between the two queries, so only the repeated one can find it.
  add("tone_short.mp3", "late.mp3");  // the library filled meanwhile
  clock->advance(15);
  ASSERT_TRUE(spin([&] { return count(IpodMusicManager::kSynFinishNotification) == 1; }));
  ASSERT_TRUE(manager->iPodMusicArray());
  EXPECT_EQ(manager->iPodMusicArray()->size(), 1u);
}

TEST_F(DeviceLibrary, ChangesAreFollowed) {
  add("tone_short.mp3", "one.mp3");
  setMtime(folder / "one.mp3", 1000);
  // Set after the file was added, because adding or removing an entry changes the folder's own
  // date.
  setMtime(folder, 1000);
  auto manager = IpodMusicManager::shareIpodMusicManager();
  // Creating the manager is what switches the folder watching on.
  ASSERT_TRUE(pf::media::MediaLibrary::defaultMediaLibrary().isGeneratingNotifications());

  // First change: the date is kept, visiting stops.
  add("tone_short.mp3", "two.mp3");
  setMtime(folder / "two.mp3", 2000);
  setMtime(folder, 2000);
  // The library notices changes by polling, so one interval has to pass before the start
  // notification can be expected.
  clock->advance(pf::media::MediaLibrary::kPollInterval);
  ASSERT_EQ(count(IpodMusicManager::kChangedStartNotification), 1);
  EXPECT_FALSE(manager->ipodLibraryAvailable());
  ASSERT_TRUE(manager->lastIPodModifiedDate());
  EXPECT_EQ(manager->lastIPodModifiedDate()->secondsSince1970, 2000);
  // Longer than the 20 seconds used below: the first change has no earlier date to be newer than,
  // so no end follows.
  clock->advance(30);
  EXPECT_EQ(count(IpodMusicManager::kChangedEndNotification), 0);

  // A newer change: visiting resumes 20 seconds later.
  setMtime(folder / "one.mp3", 3000);
  clock->advance(pf::media::MediaLibrary::kPollInterval);
  ASSERT_EQ(count(IpodMusicManager::kChangedStartNotification), 2);
  EXPECT_EQ(manager->lastIPodModifiedDate()->secondsSince1970, 3000);
  clock->advance(19.5);
  EXPECT_FALSE(manager->ipodLibraryAvailable());
  clock->advance(0.5);
  EXPECT_EQ(count(IpodMusicManager::kChangedEndNotification), 1);
  EXPECT_TRUE(manager->ipodLibraryAvailable());

  // A change whose date is not newer: visiting stays off, no end.
  fs::remove(folder / "two.mp3");
  // Removing the file is a change in itself, but no date goes beyond the 3000 already kept:
  // one.mp3 still has 3000 and the folder gets 2500.
  setMtime(folder, 2500);
  clock->advance(pf::media::MediaLibrary::kPollInterval);
  ASSERT_EQ(count(IpodMusicManager::kChangedStartNotification), 3);
  clock->advance(40);
  EXPECT_EQ(count(IpodMusicManager::kChangedEndNotification), 1);
  EXPECT_FALSE(manager->ipodLibraryAvailable());

  // Without a reader nobody watches the folder.
  manager.reset();
  IpodMusicManager::releaseShared();
  EXPECT_FALSE(pf::media::MediaLibrary::defaultMediaLibrary().isGeneratingNotifications());
}

// Records the size of each list handed over, with nullopt for an absent list, so absent and empty
// stay distinguishable.
class SongLog : public MiniDataProviderDelegate {
 public:
  std::vector<std::optional<std::size_t>> lists;
  void syniPodLibraryResult(const std::optional<SongArray>& songs) override {
    lists.push_back(songs ? std::optional<std::size_t>(songs->size()) : std::nullopt);
  }
};

TEST_F(DeviceLibrary, ProviderHandsTheListToItsReceiver) {
  add("tone_cbr.mp3", "x.mp3");
  auto provider = MiniDataProvider::shareMiniDataProvider();
  auto log = std::make_shared<SongLog>();
  provider->setDataCallBackReceiver(log);
  EXPECT_FALSE(provider->hasiPodLibrary());
  provider->requestiPodLibrary();
  EXPECT_TRUE(provider->isSyncronizingiPod());
  clock->advance(0.4);
  ASSERT_TRUE(spin([&] { return !log->lists.empty(); }));
  EXPECT_EQ(log->lists, (std::vector<std::optional<std::size_t>>{1}));
  // Held now: answered at once, without a query.
  provider->requestiPodLibrary();
  // The second result is there without advancing the clock or turning the loop, so it was
  // delivered inside the call.
  EXPECT_EQ(log->lists.size(), 2u);
  EXPECT_FALSE(provider->isSyncronizingiPod());
  provider->cleariPodLibrary();
  EXPECT_FALSE(provider->hasiPodLibrary());
}

}  // namespace

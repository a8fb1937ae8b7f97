/*
 * Checks YLSound, which plays a tone from a path and remembers the last sound, and the SystemSound
 * layer below it, which turns files into numbered sounds. Plays run in the background, so the
 * tests wait for isPlaying() to become false before they read the list of played sounds. That list
 * is shared by the whole process, as are the play observer and the NRConfig instance, so the
 * fixture clears or swaps them around each test.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "app_shell/YLSound.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "pf/media/SystemSound.h"

namespace {

namespace fs = std::filesystem;
using pf::media::SystemSound;

// A sound file: a WAV header and a little silence.
void writeWav(const fs::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  const char head[] = "RIFF\x24\x00\x00\x00WAVEfmt ";
  // The header contains zero bytes, so its length comes from the array: 17 bytes less the closing
  // zero is 16. A length found by searching for the first zero would stop after five. The 32 zero
  // bytes that follow bring the file to 48.
  out.write(head, sizeof head - 1);
  out << std::string(32, '\0');
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Each test gets an emptied directory under its own name, so defaults and accounts saved by an
    // earlier run can't change the tone switch.
    dir_ = fs::current_path() / "sound-tests" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    NRConfig::Options options;
    options.defaults = std::make_shared<pf::core::UserDefaults>((dir_ / "defaults.plist").string());
    options.secrets = std::make_shared<pf::core::SecretStore>((dir_ / "secrets.plist").string());
    config_ = NRConfig::create(options);
    // The previous shared configuration is kept so that TearDown can put it back for whatever runs
    // next.
    previous_ = NRConfig::setSharedInstance(config_);
    refresh_ = dir_ / "refresh.wav";
    other_ = dir_ / "other.wav";
    writeWav(refresh_);
    writeWav(other_);
    SystemSound::clearPlayedSounds();
  }
  void TearDown() override {
    waitForPlays();
    SystemSound::setPlayObserver(nullptr);
    YLSound::playToneWithPath(std::string());  // nothing
    NRConfig::setSharedInstance(previous_);
  }

  void logIn(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    account->setNickName(id);
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
  }
  // The switch is stored per account under the id plus a suffix, for example "alice_msgTone".
  void setTone(const std::string& id, bool on) { config_->defaults()->setBool(on, id + "_msgTone"); }

  // Waits until the remembered sound has no play running.
  void waitForPlays() {
    // The loop holds its own reference, so the sound can't be destroyed while it is being polled.
    // With no remembered sound the loop ends at once.
    for (auto sound = YLSound::rememberedSound(); sound && sound->isPlaying();)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<std::string> playedPaths() {
    waitForPlays();
    std::vector<std::string> paths;
    for (const auto& p : SystemSound::playedSounds()) paths.push_back(p.path);
    return paths;
  }

  fs::path dir_, refresh_, other_;
  std::shared_ptr<NRConfig> config_, previous_;
};

// The list of plays grows through the test, so the expected counts are 1 with no account, 2 with
// the switch unset, still 2 with it off, and 3 once it is on again.
TEST_F(SoundTest, PlaysWithNoAccountAndUnderTheToneSwitch) {
  YLSound::playToneWithPath(refresh_.string());
  EXPECT_EQ(playedPaths(), std::vector<std::string>{refresh_.string()});

  logIn("alice");
  YLSound::playToneWithPath(refresh_.string());  // switch unset: on
  EXPECT_EQ(playedPaths().size(), 2u);
  setTone("alice", false);
  YLSound::playToneWithPath(refresh_.string());
  EXPECT_EQ(playedPaths().size(), 2u);
  setTone("alice", true);
  YLSound::playToneWithPath(refresh_.string());
  EXPECT_EQ(playedPaths().size(), 3u);
}

TEST_F(SoundTest, PathsThatGiveNoSound) {
  fs::create_directories(dir_ / "folder.wav");
  // The .wav name does not help a file whose contents are not a known sound, just as it does not
  // help the directory above.
  std::ofstream(dir_ / "notes.wav") << "not a sound at all";
  const std::optional<std::string> paths[] = {std::nullopt, std::string(), (dir_ / "missing.wav").string(),
                                              (dir_ / "folder.wav").string(), (dir_ / "notes.wav").string()};
  for (const auto& path : paths) YLSound::playToneWithPath(path);
  EXPECT_TRUE(playedPaths().empty());
  EXPECT_FALSE(YLSound::initWithContentsOfFile((dir_ / "folder.wav").string()));
  EXPECT_FALSE(YLSound::initWithContentsOfFile((dir_ / "notes.wav").string()));
  EXPECT_FALSE(YLSound::initWithContentsOfFile((dir_ / "missing.wav").string()));
}

TEST_F(SoundTest, SecondPlayWhileTheFirstRunsIsDropped) {
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, release = false;
  // The observer runs on the play's own thread and blocks there until release is set, which keeps
  // the first play running for as long as the test needs. If it ran inside play(), the call would
  // never return.
  SystemSound::setPlayObserver([&](const pf::media::PlayedSound&) {
    std::unique_lock<std::mutex> lock(m);
    inside = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  auto sound = YLSound::initWithContentsOfFile(refresh_.string());
  ASSERT_TRUE(sound);
  sound->play();
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return inside; });
  }
  EXPECT_TRUE(sound->isPlaying());
  sound->play();  // dropped
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  while (sound->isPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The observer captures local variables by reference, so it is removed after the play has ended
  // and before the test returns.
  SystemSound::setPlayObserver(nullptr);
  EXPECT_EQ(SystemSound::playedSounds().size(), 1u);

  sound->play();  // the first has ended: plays again
  while (sound->isPlaying()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(SystemSound::playedSounds().size(), 2u);
}

TEST_F(SoundTest, RememberedSoundIsReusedUntilThePathChanges) {
  YLSound::playToneWithPath(refresh_.string());
  waitForPlays();
  auto first = YLSound::rememberedSound();
  ASSERT_TRUE(first);
  EXPECT_EQ(YLSound::rememberedPath(), refresh_.string());
  YLSound::playToneWithPath(refresh_.string());
  waitForPlays();
  EXPECT_EQ(YLSound::rememberedSound(), first);
  const auto id = first->soundID();
  // Gives up the test's reference so that YLSound holds the last one. Otherwise the old sound
  // would outlive the path change, and its id would still have a path.
  first.reset();

  // A new path: the old sound goes (and is disposed of), a new one is made.
  const std::size_t live = SystemSound::liveSoundCount();
  YLSound::playToneWithPath(other_.string());
  waitForPlays();
  auto second = YLSound::rememberedSound();
  ASSERT_TRUE(second);
  EXPECT_NE(second->soundID(), id);
  EXPECT_EQ(SystemSound::pathOf(id), "");
  // One sound went and one came, so the count is unchanged; a higher count would mean that the old
  // sound was never disposed of.
  EXPECT_EQ(SystemSound::liveSoundCount(), live);
  // Releasing the old sound forgot the remembered path, so the next request
  // makes the sound again.
  EXPECT_FALSE(YLSound::rememberedPath());
  const auto secondId = second->soundID();
  second.reset();
  YLSound::playToneWithPath(other_.string());
  waitForPlays();
  ASSERT_TRUE(YLSound::rememberedSound());
  EXPECT_NE(YLSound::rememberedSound()->soundID(), secondId);

  auto played = SystemSound::playedSounds();
  ASSERT_EQ(played.size(), 4u);
  EXPECT_EQ(played[0].id, id);
  EXPECT_EQ(played[1].id, id);
  EXPECT_EQ(played[2].id, secondId);
  EXPECT_EQ(played[3].path, other_.string());
}

TEST(SystemSoundTest, CreatesFromKnownFormatsOnly) {
  const fs::path dir = fs::current_path() / "system-sounds";
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;
    int result;
  };
  // The lengths are given explicitly because the contents include zero bytes: without the 12, the
  // first string would end after "RIFF". The text case is also 12 bytes long, so it is refused for
  // its contents and not for being short.
  const Case cases[] = {
      {"a.wav", std::string("RIFF\0\0\0\0WAVE", 12), pf::media::kSystemSoundOK},
      {"a.aif", std::string("FORM\0\0\0\0AIFF", 12), pf::media::kSystemSoundOK},
      {"a.caf", std::string("caff\0\1\0\0", 8), pf::media::kSystemSoundOK},
      {"a.mp3", std::string("ID3\3\0\0\0\0", 8), pf::media::kSystemSoundOK},
      {"b.mp3", std::string("\xFF\xFB\x90\x00", 4), pf::media::kSystemSoundOK},
      {"a.txt", "hello, world", pf::media::kSystemSoundErrorUnsupported},
      {"empty.wav", "", pf::media::kSystemSoundErrorUnsupported},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // create() reads the file.
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    pf::media::SystemSoundID id = 0;
    EXPECT_EQ(SystemSound::create((dir / c.name).string(), &id), c.result) << c.name;
    if (c.result == pf::media::kSystemSoundOK) {
      EXPECT_GT(id, 0u);
      EXPECT_EQ(SystemSound::pathOf(id), (dir / c.name).string());
      EXPECT_EQ(SystemSound::dispose(id), pf::media::kSystemSoundOK);
      // An id is good for one dispose; after that, both dispose() and play() report a bad id.
      EXPECT_EQ(SystemSound::dispose(id), pf::media::kSystemSoundErrorBadID);
      EXPECT_EQ(SystemSound::play(id), pf::media::kSystemSoundErrorBadID);
    }
  }
  pf::media::SystemSoundID id = 0;
  EXPECT_EQ(SystemSound::create((dir / "none.wav").string(), &id), pf::media::kSystemSoundErrorNotFound);
  EXPECT_EQ(SystemSound::create(dir.string(), &id), pf::media::kSystemSoundErrorNotAFile);
  EXPECT_EQ(SystemSound::create("", &id), pf::media::kSystemSoundErrorParameter);
}

}  // namespace

#include "pf/media/MediaLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio_fixtures.h"

namespace fs = std::filesystem;
using pf::media::MediaLibrary;

namespace {

TEST(MediaLibrary, ReadsTagsAndLength) {
  struct Case {
    const char* file;
    std::optional<std::string> title, artist;
    double seconds;
  } cases[] = {
      {"tone_cbr_id3.mp3", "Tone A", "Test Signal", 155 * 1152 / 44100.0},
      {"tone_vbr_id3.mp3", "Sweep", "Test Signal", 5.0},
      {"tone_cbr.mp3", "tone_cbr", std::nullopt, 155 * 1152 / 44100.0},
  };
  for (const auto& c : cases) {
    auto entry = pf::media::readMediaLibraryEntry(nrtest::audioFixturePath(c.file));
    ASSERT_TRUE(entry) << c.file;
    EXPECT_EQ(entry->title, c.title) << c.file;
    EXPECT_EQ(entry->artist, c.artist) << c.file;
    EXPECT_FALSE(entry->albumTitle) << c.file;
    EXPECT_NEAR(entry->playbackDuration, c.seconds, 0.05) << c.file;
    EXPECT_EQ(entry->assetURL, nrtest::audioFixturePath(c.file));
    EXPECT_NE(entry->persistentID, 0u);
  }
  EXPECT_FALSE(pf::media::readMediaLibraryEntry("/nonexistent/x.mp3"));
}

TEST(MediaLibrary, FolderComesFromTheSettingThenTheEnvironment) {
  char tmpl[] = "/tmp/nr_media_lib_XXXXXX";
  ASSERT_TRUE(::mkdtemp(tmpl));
  const fs::path dir = tmpl;
  {
    std::ofstream(dir / "noise.mp3") << "not audio at all, only text";
  }
  fs::copy_file(nrtest::audioFixturePath("tone_short.mp3"), dir / "short.mp3");
  ::setenv("NR_MUSIC_FOLDER", dir.c_str(), 1);
  MediaLibrary::setFolderSetting(std::nullopt);
  EXPECT_EQ(MediaLibrary::folder(), dir.string());
  auto items = MediaLibrary::defaultMediaLibrary().items();
  // A file without audio is still listed, with no length.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, "noise");
  EXPECT_EQ(items[0].playbackDuration, 0);
  EXPECT_EQ(items[1].title, "short");
  EXPECT_GT(items[1].playbackDuration, 0);
  EXPECT_GT(MediaLibrary::defaultMediaLibrary().lastModifiedDate().secondsSince1970, 0);

  MediaLibrary::setFolderSetting((dir / "missing").string());
  EXPECT_TRUE(MediaLibrary::defaultMediaLibrary().items().empty());
  EXPECT_EQ(MediaLibrary::defaultMediaLibrary().lastModifiedDate().secondsSince1970, 0);
  MediaLibrary::setFolderSetting(std::nullopt);
  ::unsetenv("NR_MUSIC_FOLDER");
  fs::remove_all(dir);
}

}  // namespace

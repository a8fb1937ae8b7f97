#pragma once
// The device's music library: the MP3 files of one folder (and its
// subfolders). The folder is a setting (setFolderSetting), else NR_MUSIC_FOLDER,
// else "Music" under the application's home. The library reads the files' ID3
// tags and lengths with libmpg123 and, while someone asked for change
// notifications, looks at the folder every kPollInterval seconds of the
// injectable clock and posts kDidChangeNotification (object: none) on the
// default centre when a file came, went or changed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Value.h"

namespace pf::core {
class Timer;
}

namespace pf::media {

// One song of the library.
struct MediaLibraryEntry {
  std::string title;  // the tag's title, else the file name without extension
  std::optional<std::string> albumTitle;
  std::optional<std::string> artist;
  std::string assetURL;  // the file's absolute path
  double playbackDuration = 0;  // seconds; 0 when the file holds no audio
  std::uint64_t persistentID = 0;  // stable for a path
};

class MediaLibrary {
 public:
  static constexpr const char* kDidChangeNotification = "MediaLibraryDidChangeNotification";
  static constexpr double kPollInterval = 2.0;

  static MediaLibrary& defaultMediaLibrary();
  // The folder setting (nullopt: the environment's choice).
  static void setFolderSetting(std::optional<std::string> folder);
  static std::string folder();

  // Every .mp3 file (any case of the extension) below the folder, in path
  // order; none when the folder is missing. Any thread.
  std::vector<MediaLibraryEntry> items();
  // The newest modification time of the folder, its subfolders and files
  // (a date of 0 when the folder is missing).
  pf::core::Date lastModifiedDate() const;

  // Counted: the first begin starts watching on the calling thread's run
  // loop, the last end stops it.
  void beginGeneratingLibraryChangeNotifications();
  void endGeneratingLibraryChangeNotifications();
  bool isGeneratingNotifications() const { return generating_ > 0; }

  // How many times items() has been asked (tests).
  std::uint64_t queryCount() const { return queries_.load(); }

 private:
  void poll();
  std::string fingerprint() const;

  int generating_ = 0;
  std::string lastFingerprint_;
  std::shared_ptr<pf::core::Timer> timer_;
  std::atomic<std::uint64_t> queries_{0};
};

// The tags and length of one MP3 file (nullopt when it cannot be read).
std::optional<MediaLibraryEntry> readMediaLibraryEntry(const std::string& path);

}  // namespace pf::media

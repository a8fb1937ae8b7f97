#pragma once
// Reads the device's music library (pf::media::MediaLibrary: the MP3 files of
// the music folder) on a thread of its own into a list of songs, and follows
// changes of that library. One shared instance; main thread except the query.

#include <cstdint>
#include <memory>
#include <optional>

#include "music/PlayList.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class IpodMusicManager : public pf::core::Object {
 public:
  static constexpr const char* kSynFinishNotification = "jolomusiciPodSynFinish";
  static constexpr const char* kChangedStartNotification = "iPodLibraryChangedStart";
  static constexpr const char* kChangedEndNotification = "iPodLibraryChangedEnd";
  static constexpr double kQueryDelay = 0.4;
  static constexpr double kEmptyRetryDelay = 15.0;
  static constexpr double kChangeSettleDelay = 20.0;

  static std::shared_ptr<IpodMusicManager> shareIpodMusicManager();
  // Drops the shared instance (tests); the next use makes a new one.
  static void releaseShared();

  // Use shareIpodMusicManager (or create, for a separate one).
  static std::shared_ptr<IpodMusicManager> create();
  IpodMusicManager();
  ~IpodMusicManager() override;

  // Starts a query unless one is running.
  void synciPodLibrary();
  bool hasiPodLibrary() const { return iPodMusicArray_ && !iPodMusicArray_->empty(); }
  void cleariPodLibrary();

  bool ipodLibraryAvailable() const { return allowVisitIpodLibrary_; }
  bool isSyncronizing() const { return isSyncronizing_; }
  bool hasSynchronized() const { return hasSynchronized_; }
  // The library's songs; absent when it holds none.
  const std::optional<SongArray>& iPodMusicArray() const { return iPodMusicArray_; }
  void setIPodMusicArray(std::optional<SongArray> songs) { iPodMusicArray_ = std::move(songs); }
  const std::optional<pf::core::Date>& lastIPodModifiedDate() const { return lastIPodModifiedDate_; }
  bool notAllowVisitMediaPlayer() const { return false; }

  // The library's change notification.
  void mediaLibraryDidChange();

 private:
  void init();
  std::shared_ptr<IpodMusicManager> self_() { return std::static_pointer_cast<IpodMusicManager>(shared_from_this()); }
  void createGenericMediaQuery();
  static SongArray runQuery(double startMono);
  void queryFinished(SongArray songs);

  bool allowVisitIpodLibrary_ = false;
  bool isSyncronizing_ = false;
  bool hasSynchronized_ = false;
  bool observing_ = false;
  std::optional<SongArray> iPodMusicArray_;
  std::optional<pf::core::Date> lastIPodModifiedDate_;
};

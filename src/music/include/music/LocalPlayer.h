#pragma once
// Plays a song of the device's music library (music type 2) from its local
// file through the platform's AV player. Linux has no application music
// player, so the AV mode is the only one.

#include <memory>
#include <mutex>

#include "music/BasicPlayer.h"

class SongInfo;
namespace pf::media {
class AVPlayer;
}

class LocalPlayer : public BasicPlayer {
 public:
  static std::shared_ptr<LocalPlayer> initWithSongInfo(const std::shared_ptr<SongInfo>& song);
  ~LocalPlayer() override;

  void onPlay() override;
  void onPause() override;
  void onResume() override;
  void onStop() override;
  void onClose() override;
  bool onPrepare() override { return false; }
  double getDuration() override { return iPodFileDuration_; }
  double getCurrTime() override;
  double seek(double seconds) override;

  // The AV player in use (null after onStop); for tests and the owner.
  std::shared_ptr<pf::media::AVPlayer> avPlayer() const;

  LocalPlayer() = default;

 private:
  void initPlayerWithSongInfo(const SongInfo& song);
  void observe();
  void unobserve();
  void keyPathChanged(pf::media::AVPlayer& player, const std::string& keyPath);
  void didPlayToEnd(pf::media::AVPlayer& player);

  mutable std::recursive_mutex lock_;
  std::shared_ptr<pf::media::AVPlayer> avPlayer_;
  int observerId_ = 0;
  int endObserverId_ = 0;
  double iPodFileDuration_ = 0;
};

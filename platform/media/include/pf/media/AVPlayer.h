#pragma once
// Plays one local audio file (MPEG audio) through an AudioQueue: the item,
// a rate of 0 (paused) or 1 (playing), the current time and seeking. Key-path
// changes ("status", "rate", "currentItem.error", "currentItem.asset.duration")
// and the end of the item reach their observers on the main thread.

#include <functional>
#include <memory>
#include <string>

namespace pf::media {

// The item error of a file that cannot be played.
constexpr int kAVErrorUnknown = -11800;

class AVPlayer : public std::enable_shared_from_this<AVPlayer> {
 public:
  enum class Status { Unknown, ReadyToPlay, Failed };
  using Observer = std::function<void(AVPlayer& player, const std::string& keyPath)>;
  using EndObserver = std::function<void(AVPlayer& player)>;

  // `url`: a "file://" address or a plain path.
  static std::shared_ptr<AVPlayer> playerWithURL(const std::string& url);
  ~AVPlayer();

  void replaceCurrentItemWithURL(const std::string& url);
  void play();
  void pause();
  float rate() const;
  void setRate(float rate);
  double currentTime() const;
  void seekToTime(double seconds);
  Status status() const;
  int currentItemErrorCode() const;
  double currentItemDuration() const;

  int addObserver(Observer observer);
  void removeObserver(int id);
  int addDidPlayToEndObserver(EndObserver observer);
  void removeDidPlayToEndObserver(int id);

  AVPlayer();
  struct Impl;

 private:
  friend struct AVPlayerAccess;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::media

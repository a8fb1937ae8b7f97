#pragma once
// The one place through which the music library plays: the play list, the
// play mode, the player facade and the current song. Player events, which
// may come from the players' own threads, are queued to the main thread
// (never waited for) and turned there into the notifications "PlayItemChanged",
// "PlayStateChanged", "PlayError" and "PlayListPlayFinish". Linux has no
// background tasks, so none are begun.

#include <cstdint>
#include <memory>
#include <string>

#include "music/BasicPlayer.h"
#include "music/PlayList.h"
#include "pf/core/Object.h"

class JoloPlayer;
namespace pf::core {
class Timer;
}

class PlayEngine : public pf::core::Object, public JoloPlayerDelegate {
 public:
  static constexpr const char* kPlayItemChanged = "PlayItemChanged";
  static constexpr const char* kPlayStateChanged = "PlayStateChanged";
  static constexpr const char* kPlayError = "PlayError";
  static constexpr const char* kPlayListPlayFinish = "PlayListPlayFinish";

  // The shared engine, made on first use (main thread).
  static std::shared_ptr<PlayEngine> sharePlayEngine();
  // A separate engine (tests).
  static std::shared_ptr<PlayEngine> create();
  ~PlayEngine() override;

  void setPlayList(const SongArray* songs, std::int32_t playlistType);
  void addSongArrayToPlayList(const SongArray& songs);
  void setPlayMode(std::int32_t mode);
  std::int32_t getPlayMode() const { return playMode_; }
  std::int32_t playListType() const { return playListType_; }

  void play();
  void pause();
  void resume();
  void stop();
  void playNext(bool userAsked);
  void playPre(bool userAsked);
  void playNext() { playNext(true); }
  void playPre() { playPre(true); }
  void playIndex(std::int32_t index);
  void setPlayListIndex(const std::string& musicId);

  bool isPlaying();
  std::int32_t getPlayState();
  double getDuration();
  double getCurrTime();
  double seek(double seconds);
  std::shared_ptr<SongInfo> getPlayItem() const { return currPlayItem_; }
  bool currentNetWorkAvailable() const;
  void sendPlayListFinishNotification();

  // From the players, on any thread: queued to the main thread.
  void notifyEvent(std::int32_t event, const pf::core::Value& info) override;

  PlayList& playList() { return *playList_; }
  std::shared_ptr<JoloPlayer> audioPlayer() const { return audioPlayer_; }

  PlayEngine();

 private:
  void setUp();
  void handleEvent(std::int32_t event, const pf::core::Value& info);
  void startCurrentSong();
  void playEndWithNotifyEvent();
  void removeSong(const std::shared_ptr<SongInfo>& song);
  void postItem(const char* name);

  std::shared_ptr<SongInfo> currPlayItem_;
  std::int32_t playListType_ = -1;
  std::int32_t playMode_ = 0;
  std::shared_ptr<PlayList> playList_;
  std::shared_ptr<JoloPlayer> audioPlayer_;
  std::shared_ptr<pf::core::Timer> endTimer_;
};

#pragma once
// The player facade owned by the play engine: one player per song (the
// streaming OnlinePlayer for music types 0 and 1, the LocalPlayer for type
// 2), every operation forwarded to it, a pause on an audio interruption with
// a resume at its end, and a pause when the output device goes away. Main
// thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/core/Object.h"

class BasicPlayer;
class JoloPlayerDelegate;
class SongInfo;

class JoloPlayer : public pf::core::Object {
 public:
  // A facade listening to the shared audio session.
  static std::shared_ptr<JoloPlayer> create();
  ~JoloPlayer() override;

  void initPlayerWithSong(const std::shared_ptr<SongInfo>& song);
  void initPlayerWithUrl(const std::string& url);

  void play();
  void pause();
  void resume();
  void stop();
  void close();
  void clear();

  std::int32_t getPlayState();
  double getDuration();
  double getCurrTime();
  double seek(double seconds);
  double getBufferLen();
  double getTotalLen();
  bool isPlaying();

  bool needResume() const { return needResume_; }
  void setNeedResume(bool v) { needResume_ = v; }
  std::shared_ptr<JoloPlayerDelegate> playerDelegate() const { return delegate_.lock(); }
  void setPlayerDelegate(std::weak_ptr<JoloPlayerDelegate> d) { delegate_ = std::move(d); }

  // The current player (null when none).
  std::shared_ptr<BasicPlayer> player() const { return player_; }

  // The audio session's reports.
  void interruptionListener(std::uint32_t state);
  void routeChangeListener(std::int32_t reason);

  JoloPlayer() = default;

 private:
  std::shared_ptr<BasicPlayer> player_;
  std::weak_ptr<JoloPlayerDelegate> delegate_;
  bool needResume_ = false;
  int interruptionId_ = 0;
  int routeId_ = 0;
};

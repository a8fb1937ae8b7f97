/*
 * Holds at most one player at a time, picks its kind from the song and forwards the transport
 * calls and time queries to it. A new song or address first tears the old player down; without a
 * player the commands do nothing and the queries answer zero, false or the none state. Audio
 * session reports come in through listeners added at creation and removed at destruction, and end
 * in the same pause and resume calls.
 */
#include "music/JoloPlayer.h"

#include "music/BasicPlayer.h"
#include "music/LocalPlayer.h"
#include "music/OnlinePlayer.h"
#include "music/SongInfo.h"
#include "pf/media/AudioSession.h"

std::shared_ptr<JoloPlayer> JoloPlayer::create() {
  auto p = std::make_shared<JoloPlayer>();
  // The session keeps the callbacks, so they capture a weak pointer; a strong one would hold the
  // player for as long as it is registered, and the destructor that unregisters it would not run.
  std::weak_ptr<JoloPlayer> weak = p;
  auto& session = pf::media::AudioSession::shared();
  p->interruptionId_ = session.addInterruptionListener([weak](std::uint32_t state) {
    if (auto self = weak.lock()) self->interruptionListener(state);
  });
  p->routeId_ = session.addRouteChangeListener([weak](std::int32_t reason) {
    if (auto self = weak.lock()) self->routeChangeListener(reason);
  });
  return p;
}

JoloPlayer::~JoloPlayer() {
  close();
  auto& session = pf::media::AudioSession::shared();
  session.removeInterruptionListener(interruptionId_);
  session.removeRouteChangeListener(routeId_);
}

void JoloPlayer::initPlayerWithSong(const std::shared_ptr<SongInfo>& song) {
  clear();
  if (!song) return;
  // Any other musicType leaves player_ empty, so the calls that follow do nothing.
  if (song->musicType == 2)
    player_ = LocalPlayer::initWithSongInfo(song);
  else if (song->musicType == 0 || song->musicType == 1)
    player_ = OnlinePlayer::initWithSongInfo(song);
  if (!player_) return;
  player_->setPlayerDelegate(delegate_);
  player_->onPrepare();
}

void JoloPlayer::initPlayerWithUrl(const std::string& url) {
  clear();
  player_ = OnlinePlayer::initWithUrl(url);
}

void JoloPlayer::play() {
  if (player_) player_->onPlay();
}
void JoloPlayer::pause() {
  if (player_) player_->onPause();
}
void JoloPlayer::resume() {
  if (player_) player_->onResume();
}
void JoloPlayer::stop() {
  if (player_) player_->onStop();
}

void JoloPlayer::close() {
  if (!player_) return;
  player_->onStop();
  player_.reset();
}

void JoloPlayer::clear() {
  if (!player_) return;
  if (getPlayState() != kPlayStateNone) {
    player_->onStop();
    player_->onClose();
  }
  player_.reset();
}

std::int32_t JoloPlayer::getPlayState() { return player_ ? player_->getState() : kPlayStateNone; }
double JoloPlayer::getDuration() { return player_ ? player_->getDuration() : 0; }
double JoloPlayer::getCurrTime() { return player_ ? player_->getCurrTime() : 0; }
double JoloPlayer::seek(double seconds) { return player_ ? player_->seek(seconds) : 0; }
double JoloPlayer::getBufferLen() { return player_ ? player_->getBufferLen() : 0; }
double JoloPlayer::getTotalLen() { return player_ ? player_->getTotalLen() : 0; }
bool JoloPlayer::isPlaying() { return player_ ? player_->isPlaying() : false; }

void JoloPlayer::interruptionListener(std::uint32_t state) {
  if (state == pf::media::kAudioSessionBeginInterruption) {
    if (isPlaying()) {
      // Remembers that the interruption did the pausing; a song that was not playing when it began
      // is not started when it ends.
      needResume_ = true;
      pause();
    }
  } else if (state == pf::media::kAudioSessionEndInterruption) {
    if (needResume_) {
      needResume_ = false;
      resume();
    }
  }
}

void JoloPlayer::routeChangeListener(std::int32_t reason) {
  if (reason == pf::media::kAudioSessionRouteChangeReason_OldDeviceUnavailable && isPlaying()) pause();
}

/*
 * Base for the players: it keeps a play state behind one mutex and a weakly held delegate behind
 * another, and turns changes of that state into delegate events. Both mutexes are released before
 * an event goes out, so a delegate may call getState from its handler.
 */
#include "music/BasicPlayer.h"

JoloPlayerDelegate::~JoloPlayerDelegate() = default;
JoloPlayerProtocol::~JoloPlayerProtocol() = default;

bool BasicPlayer::isPlaying() {
  std::int32_t s = getState();
  return s == kPlayStatePlaying || s == kPlayStateStarting || s == kPlayStateBuffering;
}

std::int32_t BasicPlayer::getState() {
  std::lock_guard<std::mutex> g(stateMutex_);
  return playState_;
}

void BasicPlayer::setState(std::int32_t state) {
  {
    std::lock_guard<std::mutex> g(stateMutex_);
    // Setting the same state again sends no event.
    if (playState_ == state) return;
    playState_ = state;
  }
  postPlayEvent(kPlayEventStateChanged);
}

void BasicPlayer::postPlayEvent(std::int32_t event, const pf::core::Value& info) {
  if (auto d = playerDelegate()) d->notifyEvent(event, info);
}

std::shared_ptr<JoloPlayerDelegate> BasicPlayer::playerDelegate() const {
  std::lock_guard<std::mutex> g(delegateMutex_);
  return delegate_.lock();
}

void BasicPlayer::setPlayerDelegate(std::weak_ptr<JoloPlayerDelegate> delegate) {
  std::lock_guard<std::mutex> g(delegateMutex_);
  delegate_ = std::move(delegate);
}

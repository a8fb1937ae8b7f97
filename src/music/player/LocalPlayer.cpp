/*
 * Plays one song from its iPodURL through an AVPlayer and reports through the base class's state
 * and events. The transport calls drive the AVPlayer under a recursive lock and set the state
 * after releasing it, while observers bring its rate changes, errors and end of play back as
 * events. onStop drops the AVPlayer, and from then on the time query answers 0.
 */
#include "music/LocalPlayer.h"

#include <cmath>

#include "music/SongInfo.h"
#include "pf/media/AVPlayer.h"

namespace {
const char* const kLocalPlayError = "播放错误";
}  // namespace

std::shared_ptr<LocalPlayer> LocalPlayer::initWithSongInfo(const std::shared_ptr<SongInfo>& song) {
  auto p = std::make_shared<LocalPlayer>();
  if (song) p->initPlayerWithSongInfo(*song);
  return p;
}

LocalPlayer::~LocalPlayer() { unobserve(); }

void LocalPlayer::initPlayerWithSongInfo(const SongInfo& song) {
  iPodFileDuration_ = song.duration;
  std::string url = song.iPodURL.value_or("");
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (avPlayer_) {
    avPlayer_->replaceCurrentItemWithURL(url);
    avPlayer_->setRate(0);
  } else {
    avPlayer_ = pf::media::AVPlayer::playerWithURL(url);
  }
  observe();
}

void LocalPlayer::observe() {
  // shared_from_this needs an owning shared_ptr, which is why initWithSongInfo makes the object
  // first and sets it up afterwards.
  std::weak_ptr<LocalPlayer> weak = std::static_pointer_cast<LocalPlayer>(shared_from_this());
  observerId_ = avPlayer_->addObserver([weak](pf::media::AVPlayer& p, const std::string& k) {
    if (auto self = weak.lock()) self->keyPathChanged(p, k);
  });
  endObserverId_ = avPlayer_->addDidPlayToEndObserver([weak](pf::media::AVPlayer& p) {
    if (auto self = weak.lock()) self->didPlayToEnd(p);
  });
}

void LocalPlayer::unobserve() {
  // onStop calls this with lock_ already held, which works because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!avPlayer_) return;
  avPlayer_->removeObserver(observerId_);
  avPlayer_->removeDidPlayToEndObserver(endObserverId_);
}

std::shared_ptr<pf::media::AVPlayer> LocalPlayer::avPlayer() const {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return avPlayer_;
}

void LocalPlayer::onPlay() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (avPlayer_) avPlayer_->play();
  }
  setState(kPlayStatePlaying);
}

void LocalPlayer::onPause() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (avPlayer_) avPlayer_->pause();
  }
  setState(kPlayStatePaused);
}

void LocalPlayer::onResume() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // getState takes stateMutex_ inside lock_, as seek does; taking them in the opposite order
    // elsewhere could deadlock.
    if (avPlayer_ && getState() == kPlayStatePaused) avPlayer_->play();
  }
  setState(kPlayStatePlaying);
}

void LocalPlayer::onStop() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (avPlayer_) {
      // Has to come before the reset: unobserve finds the observers through avPlayer_ and returns
      // early when it is null.
      unobserve();
      avPlayer_->pause();
      avPlayer_.reset();
    }
  }
  setState(kPlayStateStopped);
}

void LocalPlayer::onClose() {
  onStop();
  setState(kPlayStateNone);
}

double LocalPlayer::getCurrTime() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return avPlayer_ ? avPlayer_->currentTime() : 0;
}

double LocalPlayer::seek(double seconds) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (avPlayer_) {
    // Rounds to the nearest second: 12.4 seeks to 12 and 12.5 to 13.
    avPlayer_->seekToTime(std::round(seconds));  // whole-second time scale
    // A rate of 0 means the song stands still, so a seek while paused also starts it.
    if (avPlayer_->rate() == 0) {
      avPlayer_->play();
      std::lock_guard<std::mutex> s(stateMutex_);
      playState_ = kPlayStatePlaying;  // no state event
    }
  }
  return 0;
}

void LocalPlayer::keyPathChanged(pf::media::AVPlayer& player, const std::string& keyPath) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // A late callback from an AVPlayer that has since been dropped must not change the current
    // state.
    if (&player != avPlayer_.get()) return;
  }
  if (keyPath == "rate") {
    postPlayEvent(kPlayEventStateChanged);
  } else if (keyPath == "currentItem.error") {
    int code = player.currentItemErrorCode();
    if (code == pf::media::kAVErrorUnknown) {
      {
        // Written before the error event, so a delegate that asks for the state in its handler
        // already gets stopped.
        std::lock_guard<std::mutex> s(stateMutex_);
        playState_ = kPlayStateStopped;  // no state event
      }
      postPlayEvent(kPlayEventError, pf::core::Value(std::string(kLocalPlayError)));
    } else if (code == 0) {
      postPlayEvent(kPlayEventError, pf::core::Value(std::string(kLocalPlayError)));
    }
  }
}

void LocalPlayer::didPlayToEnd(pf::media::AVPlayer& player) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (&player != avPlayer_.get()) return;
  }
  // The delegate hears of the stopped state first and of the finish second.
  setState(kPlayStateStopped);
  postPlayEvent(kPlayEventFinished);
}

/*
 * Drives one audio player over a play list and decides what follows when a song ends or fails.
 * Moves to another song set the position in the PlayList first and then go through
 * startCurrentSong, which loads the song and announces it. Reports from the player enter through
 * notifyEvent, are queued to the main thread and are acted on in handleEvent. Engines have to come
 * from create or sharePlayEngine, because setUp needs a shared_ptr to the engine.
 */
#include "music/PlayEngine.h"

#include <optional>

#include "music/JoloPlayer.h"
#include "music/Mini_ReachabilityManager.h"
#include "music/SongInfo.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/media/AudioSession.h"

namespace {

// Seconds between a playback error and the move to the next song.
constexpr double kErrorToNextDelay = 2.0;

// single, cycle, shuffle by mode 0 to 5
constexpr bool kModeFlags[6][3] = {
    {true, false, false}, {true, true, false}, {false, false, false},
    {false, true, false}, {false, false, true}, {false, true, true},
};

}  // namespace

PlayEngine::PlayEngine() = default;

std::shared_ptr<PlayEngine> PlayEngine::create() {
  auto e = std::make_shared<PlayEngine>();
  e->setUp();
  return e;
}

// Built on the first call and kept until the program ends.
std::shared_ptr<PlayEngine> PlayEngine::sharePlayEngine() {
  static std::shared_ptr<PlayEngine> shared = create();
  return shared;
}

void PlayEngine::setUp() {
  playList_ = std::make_shared<PlayList>();
  audioPlayer_ = JoloPlayer::create();
  audioPlayer_->setPlayerDelegate(std::static_pointer_cast<PlayEngine>(shared_from_this()));
  // Holds until setPlayList names a type. Added and removed songs count only if their list type
  // equals this value.
  playListType_ = -1;
  std::weak_ptr<PlayEngine> weak = std::static_pointer_cast<PlayEngine>(shared_from_this());
  auto& nc = pf::core::NotificationCenter::defaultCenter();
  // The object of a list change is a dictionary: "msgType" (the list type)
  // and "msgObject" (the song).
  auto song = [](const pf::core::Notification& n) -> std::shared_ptr<SongInfo> {
    const pf::core::Dictionary* d = n.object.dictionary();
    if (!d) return nullptr;
    auto it = d->find("msgObject");
    return it == d->end() ? nullptr : it->second.objectAs<SongInfo>();
  };
  // An empty optional compares unequal to any type, so a notification without "msgType" changes
  // nothing.
  auto type = [](const pf::core::Notification& n) -> std::optional<std::int64_t> {
    const pf::core::Dictionary* d = n.object.dictionary();
    if (!d) return std::nullopt;
    auto it = d->find("msgType");
    if (it == d->end()) return std::nullopt;
    return it->second.toInt64();
  };
  nc.addObserver(shared_from_this(), "PlayItemAdded", [weak, song, type](const pf::core::Notification& n) {
    auto self = weak.lock();
    if (self && type(n) == self->playListType_) self->playList_->add(song(n));
  });
  nc.addObserver(shared_from_this(), "PlayItemRemoved", [weak, song, type](const pf::core::Notification& n) {
    auto self = weak.lock();
    if (self && type(n) == self->playListType_) self->removeSong(song(n));
  });
  // A deleted file is removed whatever list type is loaded, so the type is not compared here.
  nc.addObserver(shared_from_this(), "PlayItemFileDelete", [weak, song](const pf::core::Notification& n) {
    if (auto self = weak.lock()) self->removeSong(song(n));
  });
  // Playback goes on in the background under the playback category.
  pf::media::AudioSession::shared().setActive(true);
  pf::media::AudioSession::shared().setCategory("AVAudioSessionCategoryPlayback");
}

PlayEngine::~PlayEngine() {
  if (endTimer_) endTimer_->invalidate();
  if (playList_) playList_->clear();
}

// PlayList::remove returns false only when the current song itself is gone; otherwise playback is
// left alone. The position stays, so the song that moved into it plays next. With three songs and
// the last one removed, position 2 exceeds 1 and becomes 0. If the list is now empty, play clears
// the player.
void PlayEngine::removeSong(const std::shared_ptr<SongInfo>& song) {
  if (!song || playList_->remove(song)) return;
  stop();
  if (playList_->getPos() > 0 && playList_->getPos() > playList_->size() - 1) playList_->setPos(0);
  play();
}

// Replaces the list and starts nothing; a null array leaves it empty.
void PlayEngine::setPlayList(const SongArray* songs, std::int32_t playlistType) {
  playListType_ = playlistType;
  playList_->initPlayList(songs);
}

void PlayEngine::addSongArrayToPlayList(const SongArray& songs) { playList_->addArray(songs); }

// A mode outside 0 to 5 is stored but leaves the list's flags as they were. Mode 3, for example,
// turns single off, cycle on and shuffle off.
void PlayEngine::setPlayMode(std::int32_t mode) {
  playMode_ = mode;
  if (mode < 0 || mode > 5) return;
  playList_->setSingle(kModeFlags[mode][0]);
  playList_->setCycle(kModeFlags[mode][1]);
  playList_->setShuffle(kModeFlags[mode][2]);
}

void PlayEngine::postItem(const char* name) {
  pf::core::NotificationCenter::defaultCenter().post(name, currPlayItem_ ? pf::core::Value(currPlayItem_)
                                                                         : pf::core::Value());
}

// An empty list clears the player. The change is posted in that case too, with an empty value, and
// also when the same song starts again.
void PlayEngine::startCurrentSong() {
  if (!audioPlayer_) return;
  currPlayItem_ = playList_->getCurrItem();
  if (currPlayItem_) {
    audioPlayer_->initPlayerWithSong(currPlayItem_);
    audioPlayer_->play();
  } else {
    audioPlayer_->clear();
  }
  postItem(kPlayItemChanged);
}

void PlayEngine::play() { startCurrentSong(); }

void PlayEngine::pause() {
  if (audioPlayer_) audioPlayer_->pause();
}

void PlayEngine::resume() {
  if (audioPlayer_) audioPlayer_->resume();
}

void PlayEngine::stop() {
  if (audioPlayer_) audioPlayer_->stop();
}

void PlayEngine::playNext(bool userAsked) {
  std::int32_t old = playList_->getPos();
  std::int32_t pos = playList_->moveToNext();
  // moveToNext stays put in single mode and at the end without cycle, but a user's request must
  // still move. With three songs in single mode at position 1, the user gets 2, while an automatic
  // advance replays 1. From 2 the user gets 0.
  if (userAsked && pos == old) playList_->setPos(old == playList_->size() - 1 ? 0 : old + 1);
  startCurrentSong();
}

void PlayEngine::playPre(bool userAsked) {
  std::int32_t old = playList_->getPos();
  std::int32_t pos = playList_->moveToPre();
  // Mirror of playNext: from position 0 of four songs a user's request wraps to 3.
  if (userAsked && pos == old) playList_->setPos(old <= 0 ? playList_->size() - 1 : old - 1);
  startCurrentSong();
}

// The index counts songs in the order they were added, and playPos finds its place in the play
// order. An unknown index keeps the position, so the current song starts again.
void PlayEngine::playIndex(std::int32_t index) {
  playList_->playPos(index);
  startCurrentSong();
}

// Moves the position without touching the player; a later play starts the song.
void PlayEngine::setPlayListIndex(const std::string& musicId) { playList_->setPosByItemId(musicId); }

bool PlayEngine::isPlaying() { return audioPlayer_ ? audioPlayer_->isPlaying() : false; }
std::int32_t PlayEngine::getPlayState() { return audioPlayer_ ? audioPlayer_->getPlayState() : 0; }
double PlayEngine::getDuration() { return audioPlayer_ ? audioPlayer_->getDuration() : 0; }
double PlayEngine::getCurrTime() { return audioPlayer_ ? audioPlayer_->getCurrTime() : 0; }
double PlayEngine::seek(double seconds) { return audioPlayer_ ? audioPlayer_->seek(seconds) : 0; }

bool PlayEngine::currentNetWorkAvailable() const {
  return Mini_ReachabilityManager::sharedInstance()->CurrentNetworkStatus() == 1;
}

void PlayEngine::sendPlayListFinishNotification() {
  pf::core::NotificationCenter::defaultCenter().post(kPlayListPlayFinish);
}

void PlayEngine::notifyEvent(std::int32_t event, const pf::core::Value& info) {
  // Queued, never waited for: the main thread may be inside onStop, waiting
  // for the very thread that reports.
  std::weak_ptr<PlayEngine> weak = std::static_pointer_cast<PlayEngine>(shared_from_this());
  pf::core::performOnMainThread([weak, event, info] {
    if (auto self = weak.lock()) self->handleEvent(event, info);
  });
}

// Handled at once on the calling thread, unlike notifyEvent. The error timer uses it to treat a
// failed song as a finished one.
void PlayEngine::playEndWithNotifyEvent() { handleEvent(kPlayEventFinished, pf::core::Value()); }

void PlayEngine::handleEvent(std::int32_t event, const pf::core::Value& info) {
  auto& nc = pf::core::NotificationCenter::defaultCenter();
  if (event == kPlayEventStateChanged) {
    postItem(kPlayStateChanged);
  } else if (event == kPlayEventError) {
    nc.post(kPlayError, info);
    // Without a network the engine stays on the failed song, as skipping on would just run through
    // the list.
    if (currentNetWorkAvailable()) {
      std::weak_ptr<PlayEngine> weak = std::static_pointer_cast<PlayEngine>(shared_from_this());
      // A second error restarts the wait, so several errors in a row cause one skip.
      if (endTimer_) endTimer_->invalidate();
      endTimer_ = pf::core::Timer::scheduled(kErrorToNextDelay, false, [weak](pf::core::Timer&) {
        if (auto self = weak.lock()) self->playEndWithNotifyEvent();
      });
    }
  } else if (event == kPlayEventFinished) {
    // Mode 0 plays one song and ends there.
    if (playMode_ == 0) {
      stop();
      return;
    }
    std::int32_t pos = playList_->getPos();
    std::int32_t size = playList_->size();
    // Modes 2 and 4 do not cycle, so the list ends at its last position: with five songs, 4 >= 4
    // stops. The other modes reach playNext, where mode 1 repeats the song and modes 3 and 5 wrap
    // to the start.
    if (pos >= 0 && pos >= size - 1 && (playMode_ == 2 || playMode_ == 4)) {
      stop();
      postItem(kPlayStateChanged);
      return;
    }
    playNext(false);
  }
}

#include "music/IpodMusicManager.h"

#include <algorithm>

#include "music/AudioUtility.h"
#include "music/MediaLibraryItem.h"
#include "music/PlayEngine.h"
#include "music/SongInfo.h"
#include "pf/core/Clock.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"
#include "pf/media/MediaLibrary.h"

namespace {
std::shared_ptr<IpodMusicManager>& sharedRef() {
  static auto* shared = new std::shared_ptr<IpodMusicManager>();
  return *shared;
}

// Waits on the calling thread's run loop until the injectable clock's
// monotonic reading reaches `deadline` (a virtual clock wakes the loop when
// it moves).
void waitUntilMonotonic(double deadline) {
  auto loop = pf::core::RunLoop::current();
  // A timer set to the deadline itself ends each turn, not a wait for the
  // time left from whenever it starts: a clock moved between the reading and
  // the wait would push that end away (and a virtual clock might never move
  // again).
  while (pf::core::monotonicNow() < deadline) {
    auto timer = pf::core::Timer::create(0, false, [loop](pf::core::Timer&) { loop->stop(); });
    timer->setFireMonotonic(deadline);
    loop->addTimer(timer);
    loop->runFor(std::max(0.0, deadline - pf::core::monotonicNow()) + 1.0);
    timer->invalidate();
  }
}

std::shared_ptr<SongInfo> songFor(const pf::media::MediaLibraryEntry& entry) {
  auto item = std::make_shared<MediaLibraryItem>();
  item->title = entry.title;
  item->albumTitle = entry.albumTitle;
  item->artist = entry.artist;
  item->assetURL = entry.assetURL;
  item->playbackDuration = entry.playbackDuration;
  item->persistentID = entry.persistentID;
  auto song = SongInfo::initWithMPMediaItem(*item);
  // Without the asset player the item itself travels with the song.
  if (!AudioUtility::hasAVPlayer()) song->iPodMediaItem = item;
  return song;
}
}  // namespace

std::shared_ptr<IpodMusicManager> IpodMusicManager::shareIpodMusicManager() {
  auto& shared = sharedRef();
  if (!shared) shared = create();
  return shared;
}

void IpodMusicManager::releaseShared() { sharedRef().reset(); }

std::shared_ptr<IpodMusicManager> IpodMusicManager::create() {
  auto manager = std::make_shared<IpodMusicManager>();
  manager->init();
  return manager;
}

IpodMusicManager::IpodMusicManager() = default;

void IpodMusicManager::init() {
  std::weak_ptr<IpodMusicManager> weak = self_();
  pf::core::NotificationCenter::defaultCenter().addObserver(
      pf::core::ObserverOwner(this), pf::media::MediaLibrary::kDidChangeNotification,
      [weak](const pf::core::Notification&) {
        if (auto self = weak.lock()) self->mediaLibraryDidChange();
      });
  pf::media::MediaLibrary::defaultMediaLibrary().beginGeneratingLibraryChangeNotifications();
  observing_ = true;
  allowVisitIpodLibrary_ = true;
}

IpodMusicManager::~IpodMusicManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(this));
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this));
  if (observing_) pf::media::MediaLibrary::defaultMediaLibrary().endGeneratingLibraryChangeNotifications();
}

void IpodMusicManager::synciPodLibrary() { createGenericMediaQuery(); }

void IpodMusicManager::cleariPodLibrary() {
  iPodMusicArray_.reset();
  hasSynchronized_ = false;
}

void IpodMusicManager::createGenericMediaQuery() {
  if (isSyncronizing_) return;
  isSyncronizing_ = true;
  std::weak_ptr<IpodMusicManager> weak = self_();
  const double start = pf::core::monotonicNow();
  // The thread holds no reference to the manager: it touches only the new list.
  pf::core::Thread::start("music library", [weak, start] {
    SongArray songs = runQuery(start);
    pf::core::performOnMainThread([weak, songs = std::move(songs)]() mutable {
      if (auto self = weak.lock()) self->queryFinished(std::move(songs));
    });
  });
}

SongArray IpodMusicManager::runQuery(double startMono) {
  // The delays count from the moment the query was asked for.
  waitUntilMonotonic(startMono + kQueryDelay);
  auto& library = pf::media::MediaLibrary::defaultMediaLibrary();
  auto entries = library.items();
  if (entries.empty()) {
    // A library that is still being filled: ask once more, and take that answer.
    waitUntilMonotonic(pf::core::monotonicNow() + kEmptyRetryDelay);
    entries = library.items();
  }
  SongArray songs;
  songs.reserve(entries.size());
  for (const auto& e : entries) songs.push_back(songFor(e));
  return songs;
}

void IpodMusicManager::queryFinished(SongArray songs) {
  if (songs.empty())
    iPodMusicArray_.reset();
  else
    iPodMusicArray_ = std::move(songs);
  pf::core::NotificationCenter::defaultCenter().post(kSynFinishNotification, pf::core::Value(self_()));
  isSyncronizing_ = false;
  hasSynchronized_ = true;
}

void IpodMusicManager::mediaLibraryDidChange() {
  PlayEngine::sharePlayEngine()->stop();
  auto& center = pf::core::NotificationCenter::defaultCenter();
  const pf::core::Date modified = pf::media::MediaLibrary::defaultMediaLibrary().lastModifiedDate();
  if (!lastIPodModifiedDate_) {
    allowVisitIpodLibrary_ = false;
    lastIPodModifiedDate_ = modified;
    center.post(kChangedStartNotification);
    return;
  }
  center.post(kChangedStartNotification);
  allowVisitIpodLibrary_ = false;
  if (modified.secondsSince1970 > lastIPodModifiedDate_->secondsSince1970) {
    lastIPodModifiedDate_ = modified;
    std::weak_ptr<IpodMusicManager> weak = self_();
    pf::core::performAfterDelay(
        static_cast<const void*>(this),
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->allowVisitIpodLibrary_ = true;
          pf::core::NotificationCenter::defaultCenter().post(kChangedEndNotification);
        },
        kChangeSettleDelay);
  }
}

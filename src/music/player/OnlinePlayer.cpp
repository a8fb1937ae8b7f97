// The streaming player: making one, its state and the owner's calls (prepare,
// play, pause, resume, stop, close, seek) and the playing time. The download
// thread is in OnlinePlayerDownload.cpp, the parser's packets and the output
// buffers in OnlinePlayerBuffers.cpp, File mode in OnlinePlayerFile.cpp.
#include "music/OnlinePlayer.h"

#include <chrono>
#include <thread>

#include "music/SongInfo.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioQueue.h"
#include "player/OnlinePlayerInternal.h"

using namespace pf::media;
using online_player::kPlayFailed;

namespace {

// Percent-escapes what may not stand in an address (controls, space, bytes
// above 0x7F and " < > \ ^ ` { | }), as UTF-8; everything else is kept.
std::string percentEscape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because c >> 4 indexes the hex table; a signed byte above 0x7F
  // would give a negative index.
  for (unsigned char c : text) {
    bool escape = c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
                  c == '`' || c == '{' || c == '|' || c == '}';
    if (escape) {
      out += '%';
      // High four bits first, then the low four: a space, 0x20, becomes %20 and the byte 0xE6
      // becomes %E6. A % already in the text is kept, so an escaped address is not escaped twice.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

OnlinePlayer::OnlinePlayer() = default;

OnlinePlayer::~OnlinePlayer() {
  // The observer is registered under this object's address, so it has to go before that address
  // can belong to another object.
  if (observing_) pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (stream_ && stream_->connection) stream_->connection->cancel();
  if (audioQueue_) audioQueue_->dispose(true);
}

// A filePath that is not empty wins over url. The url is escaped here, whereas initWithUrl takes
// its address as it stands. A null song, or one with neither, still gives a player, but one
// without a source.
std::shared_ptr<OnlinePlayer> OnlinePlayer::initWithSongInfo(const std::shared_ptr<SongInfo>& song) {
  auto p = std::make_shared<OnlinePlayer>();
  if (!song) return p;
  if (song->filePath && !song->filePath->empty())
    p->completeInitWithFilePath(song->filePath);
  else if (song->url)
    p->completeInitWithURL(percentEscape(*song->url));
  return p;
}

std::shared_ptr<OnlinePlayer> OnlinePlayer::initWithUrl(const std::string& url) {
  auto p = std::make_shared<OnlinePlayer>();
  p->completeInitWithURL(url);
  return p;
}

// The match is exact and in lower case; an unknown or empty extension is hinted as MP3.
std::uint32_t OnlinePlayer::hintForFileExtension(const std::string& ext) {
  if (ext == "mp3") return kAudioFileMP3Type;
  if (ext == "wav") return kAudioFileWAVEType;
  if (ext == "aifc") return kAudioFileAIFCType;
  if (ext == "aiff") return kAudioFileAIFFType;
  if (ext == "m4a") return kAudioFileM4AType;
  if (ext == "mp4") return kAudioFileMPEG4Type;
  if (ext == "caf") return kAudioFileCAFType;
  if (ext == "aac") return kAudioFileAAC_ADTSType;
  return kAudioFileMP3Type;
}

// Cuts the host out from after the 7 characters of the prefix up to the first slash, colon or
// question mark: "host:80/a" gives "host". Without the prefix the result is empty.
std::string OnlinePlayer::FindHost(const std::string& url) {
  auto at = url.find("http://");
  if (at == std::string::npos) return "";
  std::string rest = url.substr(at + 7);
  auto end = rest.find_first_of("/:?");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

void OnlinePlayer::observeStatus() {
  // One registration per player, however often a source is set.
  if (observing_) return;
  observing_ = true;
  // The callback does not look at who posted the notification; playbackStateChanged judges by this
  // player's own fields.
  std::weak_ptr<OnlinePlayer> weak = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kStatusChangedNotification, [weak](const pf::core::Notification&) {
        if (auto self = weak.lock()) self->playbackStateChanged();
      });
}

void OnlinePlayer::completeInitWithURL(const std::string& url) {
  totalbytes_ = 0;
  url_ = url;
  observeStatus();
  isFileStream_ = false;
}

// ---------------------------------------------------------------- state

std::int32_t OnlinePlayer::state() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return state_;
}
std::int32_t OnlinePlayer::stopReason() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return stopReason_;
}
std::int32_t OnlinePlayer::errorCode() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return errorCode_;
}
std::uint32_t OnlinePlayer::bitRate() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return bitRate_;
}
std::int64_t OnlinePlayer::fileLength() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return fileLength_;
}
pf::core::Dictionary OnlinePlayer::httpHeaders() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return httpHeaders_.value_or(pf::core::Dictionary{});
}

// An error outranks state_, so after a failure the owner sees failed even while the queue is still
// stopping. Otherwise the finer internal states are folded together: waiting for data, waiting for
// the queue and buffering all count as buffering.
std::int32_t OnlinePlayer::getState() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (errorCode_ != AS_NO_ERROR) return kPlayStateFailed;
  switch (state_) {
    case AS_INITIALIZED:
      return kPlayStateReady;
    case AS_STARTING_FILE_THREAD:
      return kPlayStateStarting;
    case AS_WAITING_FOR_DATA:
    case AS_WAITING_FOR_QUEUE_TO_START:
    case AS_BUFFERING:
      return kPlayStateBuffering;
    case AS_PLAYING:
      return kPlayStatePlaying;
    case AS_STOPPING:
    case AS_STOPPED:
      return kPlayStateStopped;
    case AS_PAUSED:
      return kPlayStatePaused;
    default:  // AS_FLUSHING_EOF
      return kPlayStateNone;
  }
}

// Changes the state, then tells the delegate, the status observers and the download loop. Its own
// lock is released first, but lock_ is recursive: a caller that already holds it still does so
// while the delegate runs.
void OnlinePlayer::setState(std::int32_t state) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (state_ == state) return;
    state_ = state;
  }
  postPlayEvent(kPlayEventStateChanged);
  postStatusNotification();
  stopDownloadLoopIfDone();
}

void OnlinePlayer::postStatusNotification() {
  // The closure holds the player strongly, so it lives until the main thread has posted. As
  // shared_from_this needs a living owner, setState must not be called from the constructor or
  // destructor.
  auto self = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
  auto post = [self] {
    pf::core::NotificationCenter::defaultCenter().post(kStatusChangedNotification, pf::core::Value(self));
  };
  if (pf::core::isMainThread())
    post();
  else
    pf::core::performOnMainThread(post);
}

// The download loop turns in slices on the clock; once it has to end, it is
// woken so that it ends now and not at the end of its slice.
void OnlinePlayer::stopDownloadLoopIfDone() {
  std::shared_ptr<pf::core::RunLoop> loop;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!internalLoop_ || !runLoopShouldExit()) return;
    // The copy keeps the loop alive so that it can be stopped after lock_ is released.
    loop = internalLoop_;
  }
  // The waiters come first: a download thread blocked in waitForFreeBuffer cannot get back to its
  // loop to notice that it was stopped.
  wakeBufferWaiters();
  loop->stop();
}

void OnlinePlayer::playbackStateChanged() {
  // A finish is a return to AS_INITIALIZED after onStart has run, with no stop reason, the end of
  // the data or a temporary stop. A stop by the user or after an error is not reported as one.
  bool finished;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Status notifications are delivered later on the main thread, so several
    // may find the player idle: the finish is reported once per play.
    finished = state_ == AS_INITIALIZED && isInitialized_ && !finishReported_ &&
               (stopReason_ == AS_NO_STOP || stopReason_ == AS_STOPPING_EOF || stopReason_ == AS_STOPPING_TEMPORARILY);
    if (finished) finishReported_ = true;
  }
  if (finished) postPlayEvent(kPlayEventFinished);
}

void OnlinePlayer::failWithErrorCode(std::int32_t code) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // The first error wins; failures that follow while the player winds down are neither stored
    // nor reported.
    if (errorCode_ != AS_NO_ERROR) return;
    // Stored before any setState, so the event that setState posts already finds getState()
    // answering failed.
    errorCode_ = code;
    if (state_ == AS_WAITING_FOR_DATA) {
      setState(AS_STOPPING);
      stopReason_ = AS_STOPPING_WAITING_DATA;
    } else if (state_ == AS_PLAYING || state_ == AS_BUFFERING || state_ == AS_PAUSED) {
      setState(AS_STOPPING);
      stopReason_ = AS_STOPPING_ERROR;
      isNotAllowSeek_ = true;
      if (audioQueue_) audioQueue_->stop(true);
    }
    // A failed start ends in AS_STOPPING from any state, including those the branches above leave
    // alone, such as waiting for the queue to start.
    if (code == AS_AUDIO_QUEUE_START_FAILED) {
      state_ = AS_STOPPING;
      stopReason_ = AS_STOPPING_ERROR;
    }
  }
  // Posted here as well because some paths above never reach setState, and the change to failed
  // would go unannounced.
  postPlayEvent(kPlayEventStateChanged);
  postPlayEvent(kPlayEventError, pf::core::Value(std::string(kPlayFailed)));
  stopDownloadLoopIfDone();
}

// Tells the packet and buffer code to give up. A temporary stop does not count, because
// enqueueBuffer starts the queue again from it.
bool OnlinePlayer::isFinishing() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return (errorCode_ != AS_NO_ERROR && state_ != AS_INITIALIZED) ||
         ((state_ == AS_STOPPING || state_ == AS_STOPPED) && stopReason_ != AS_STOPPING_TEMPORARILY);
}

// Unlike isFinishing, this does not count AS_STOPPING: while the queue plays out its last buffers
// the loop keeps turning, until handleQueueRunningChanged sets AS_STOPPED.
bool OnlinePlayer::runLoopShouldExit() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return errorCode_ != AS_NO_ERROR || (state_ == AS_STOPPED && stopReason_ != AS_STOPPING_TEMPORARILY);
}

// ---------------------------------------------------------------- owner's calls

bool OnlinePlayer::onPrepare() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  requestedSeekTime_ = 0;
  // Sends the next onPlay through onStart instead of to a queue that may be left over.
  isInitialized_ = false;
  return true;
}

// The first play after onPrepare goes to onStart, which sets up the download or starts the file's
// queue; later calls prime and start the queue that exists.
void OnlinePlayer::onPlay() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!isInitialized_) {
    onStart();
    return;
  }
  if (isFileStream_) {
    // File mode plays from its own queue, prepared from the file.
    if (!audioQueue_ || audioQueue_->prime() != kAudioOK || audioQueue_->start() != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
      return;
    }
    setState(AS_PLAYING);
    return;
  }
  // A missing queue is given the code of a disposed one, so a single check covers both cases.
  err_ = audioQueue_ ? audioQueue_->prime() : kAudioQueueDisposed;
  if (err_ != kAudioOK) {
    // A queue that exists gets a second chance after half a second; without
    // one a second prime cannot succeed.
    if (audioQueue_) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    err_ = audioQueue_ ? audioQueue_->prime() : kAudioQueueDisposed;
    if (err_ != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
      return;
    }
  }
  // audioQueue_ cannot be null here, since a missing queue has already failed both attempts above.
  err_ = audioQueue_->start();
  if (err_ != kAudioOK) {
    failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
    return;
  }
  setState(AS_FLUSHING_EOF);
}

void OnlinePlayer::onStart() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  isInitialized_ = true;
  if (isFileStream_) {
    // File mode: no download; the queue prepared from the file starts now.
    if (state_ == AS_INITIALIZED) {
      // Without a queue (the file could not be read) the start fails.
      if (!audioQueue_ || audioQueue_->prime() != kAudioOK || audioQueue_->start() != kAudioOK) {
        failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
        return;
      }
      setState(AS_PLAYING);
    } else if (state_ == AS_PAUSED) {
      onPause();
    }
    return;
  }
  if (state_ == AS_INITIALIZED) {
    if (!pf::core::isMainThread()) return;  // "Playback can only be started from the main thread."
    // Written directly, so this step sends no state event.
    state_ = AS_STARTING_FILE_THREAD;
    auto self = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
    // At the program's end the download loop is stopped and a wait for a
    // free buffer given up (the sink that frees them stops too).
    std::weak_ptr<OnlinePlayer> weak = self;
    // The thread's function holds the player strongly, so the player outlives the download even if
    // its owner lets go.
    internalThread_ = pf::core::Thread::start(
        "music download", [self] { self->startInternal(); },
        [weak] {
          if (auto player = weak.lock()) player->wakeBufferWaiters();
        });
    // Stored while lock_ is still held, so whoever takes the lock sees the thread and its loop
    // together.
    internalLoop_ = internalThread_->runLoop();
  } else if (state_ == AS_PAUSED) {
    onPause();
  }
}

void OnlinePlayer::onPause() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (state_ != AS_STOPPING && state_ != AS_STOPPED && state_ != AS_PAUSED) {
    // Before the first packets have created a queue, a pause counts as failed and leaves the
    // player in the failed state.
    err_ = audioQueue_ ? audioQueue_->pause() : kAudioQueueDisposed;
    if (err_ != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_PAUSE_FAILED);
      return;
    }
  }
  setState(AS_PAUSED);
}

void OnlinePlayer::onResume() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Resuming has an effect only from a pause, so a stray call cannot restart a stopped queue.
  if (state_ != AS_PAUSED) return;
  err_ = audioQueue_ ? audioQueue_->start() : kAudioQueueDisposed;
  if (err_ != kAudioOK) {
    failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
    return;
  }
  setState(AS_PLAYING);
  postPlayEvent(kPlayEventStateChanged);
}

void OnlinePlayer::onStop() {
  if (isFileStream_) {
    {
      std::lock_guard<std::recursive_mutex> g(lock_);
      trackClosed_ = false;
      sampleRate_ = 0;
      stopReason_ = AS_STOPPING_USER_ACTION;
      closeFileQueue();
      // A player that never started, or has already wound down, stays in AS_INITIALIZED.
      if (state_ != AS_INITIALIZED) setState(AS_STOPPED);
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    lastProgress_ = 0;
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (audioQueue_ && (state_ == AS_PLAYING || state_ == AS_BUFFERING || state_ == AS_PAUSED)) {
      // Set before the queue is stopped: from here isFinishing() is true, so packets that still
      // arrive are refused, and a report that the queue has stopped finds the state it expects.
      setState(AS_STOPPING);
      stopReason_ = AS_STOPPING_USER_ACTION;
      isNotAllowSeek_ = true;
      err_ = audioQueue_->stop(true);
      if (err_ != kAudioOK) {
        failWithErrorCode(AS_AUDIO_QUEUE_STOP_FAILED);
        return;
      }
      setState(AS_STOPPED);
      stopReason_ = AS_STOPPING_USER_ACTION;
    } else if (state_ != AS_INITIALIZED) {
      setState(AS_STOPPED);
      stopReason_ = AS_STOPPING_USER_ACTION;
    }
    seekWasRequested_ = false;
    seekPending_ = false;
  }
  // Asked again because setState can run before stopReason_ is updated; if the old reason was a
  // temporary stop, the check inside setState let the loop go on.
  stopDownloadLoopIfDone();
  // Waits (at most 2 seconds) for the download thread to wind down.
  for (int i = 0; i < 20 && state() != AS_INITIALIZED; ++i) {
    std::shared_ptr<pf::core::Thread> thread;
    {
      std::lock_guard<std::recursive_mutex> g(lock_);
      thread = internalThread_;
    }
    // Without a thread nobody is left to bring the state back, so waiting would be useless.
    if (!thread) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 1 : 100));
  }
  std::lock_guard<std::recursive_mutex> g(lock_);
  // progress() falls back on this value when nothing plays, so it answers 0 after a stop.
  lastProgress_ = 0;
}

void OnlinePlayer::onClose() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // After an onStop the state is normally one of these, and only the remembered time is left to
  // clear.
  if (state_ == AS_INITIALIZED || state_ == AS_STOPPING || state_ == AS_STOPPED) {
    lastProgress_ = 0;
    return;
  }
  trackClosed_ = true;
  sampleRate_ = 0;
  setState(AS_STOPPED);
  stopReason_ = AS_STOPPING_USER_ACTION;
  if (audioQueue_) {
    audioQueue_->stop(true);
    audioQueue_->dispose(true);
    audioQueue_.reset();
  }
  // With the queue disposed no buffer will come back, so a download thread waiting for one has to
  // be woken.
  wakeBufferWaiters();
  audioFile_.reset();
  lastProgress_ = 0;
}

// File mode answers 1.0 or 0.0 for success or failure. Streaming answers the requested time when
// the seek is accepted, and 1.0 when an earlier one is still to be taken or seeking is not
// allowed; the jump itself happens later on the download thread.
double OnlinePlayer::seek(double seconds) {
  if (isFileStream_) return fileSeekToTime(seconds) ? 1.0 : 0.0;
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (seekWasRequested_ || isNotAllowSeek_) return 1.0;
  seekWasRequested_ = true;
  // Must be set before the notify below, because waitForFreeBuffer checks it on waking and would
  // otherwise go back to sleep.
  seekPending_ = true;
  requestedSeekTime_ = seconds;
  {
    // Holding the mutex keeps the notification from falling between the waiter's check and its
    // sleep, where it would be lost.
    std::lock_guard<std::mutex> m(queueBuffersMutex_);
    queueBufferReadyCondition_.notify_all();
  }
  // Taken on the download thread's next turn, not at the end of its slice:
  // until then the queue plays on from before the wanted time.
  if (internalLoop_) {
    std::weak_ptr<OnlinePlayer> weak = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
    internalLoop_->perform([weak] {
      if (auto self = weak.lock()) self->takeRequestedSeek();
    });
  }
  if (state_ == AS_PAUSED) onPause();
  return seconds;
}

// ---------------------------------------------------------------- time

double OnlinePlayer::calculatedBitRate() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (packetDuration_ != 0 && processedPacketsCount_ > static_cast<std::uint64_t>(kBitRateEstimationMinPackets)) {
    // Average packet size in bits over the packet's playing time: 417 bytes at 1152 frames and
    // 44100 Hz is 3336 / 0.02612, about 127700 bits per second. Until enough packets are counted,
    // bitRate_ is used instead.
    std::uint64_t average = processedPacketsSizeTotal_ / processedPacketsCount_;
    return static_cast<double>(average) * 8.0 / packetDuration_;
  }
  return static_cast<double>(bitRate_);
}

double OnlinePlayer::duration() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (isFileStream_) return fileDuration_;
  double rate = calculatedBitRate();
  if (rate == 0 || fileLength_ == 0) return 0;
  // Only the audio counts, not what precedes it: a length of 4001000 with an offset of 1000 at
  // 128000 bits per second is 4000000 / 16000 = 250 seconds.
  return static_cast<double>(fileLength_ - dataOffset_) / (rate / 8.0);
}

double OnlinePlayer::progress() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // The sample rate is 0 until a queue is created, so this test also guards the division below.
  if (sampleRate_ > 0 && !isFinishing() && (state_ == AS_PLAYING || state_ == AS_BUFFERING || state_ == AS_PAUSED) &&
      audioQueue_) {
    double sampleTime = 0;
    err_ = audioQueue_->currentTime(sampleTime);
    if (err_ != kAudioQueueStopped) {
      // The queue counts samples from its own start, and seekTime_ shifts that to the place in the
      // song: 441000 samples at 44100 Hz after a seek to 60 give 70 seconds.
      double p = sampleTime / sampleRate_ + seekTime_;
      if (p < 0) p = 0;
      lastProgress_ = p;
      return p;
    }
  }
  // When the queue cannot tell the time, the last known value is repeated so that the display does
  // not jump.
  return lastProgress_;
}


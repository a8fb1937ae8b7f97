#include "music/OnlinePlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "music/SongInfo.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioFileStream.h"
#include "pf/media/AudioQueue.h"
#include "pf/media/AudioSession.h"
#include "pf/net/URLConnection.h"

using namespace pf::media;

namespace {

const char* const kPlayFailed = "播放当前网络歌曲失败.";
const char* const kRestartFailed = "播放当前网络歌曲失败";
constexpr double kWatchdogInterval = 1000.0;
constexpr double kLoopSlice = 0.25;
constexpr std::uint32_t kFileBufferBytes = 65536;
constexpr int kFileBuffers = 3;

// Percent-escapes what may not stand in an address (controls, space, bytes
// above 0x7F and " < > \ ^ ` { | }), as UTF-8; everything else is kept.
std::string percentEscape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool escape = c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
                  c == '`' || c == '{' || c == '|' || c == '}';
    if (escape) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string pathExtension(const std::string& url) {
  std::string path = url;
  auto scheme = path.find("://");
  if (scheme != std::string::npos) {
    auto slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? "" : path.substr(slash);
  }
  auto cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.resize(cut);
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

std::int64_t parseLength(const std::string& v) {
  std::int64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    if (n > (INT64_MAX - 9) / 10) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

// Passes the stream's, the parser's and the queue's callbacks to the player.
struct OnlinePlayer::Callbacks : AudioFileStreamListener {
  OnlinePlayer* player;
  explicit Callbacks(OnlinePlayer* p) : player(p) {}
  void propertyChanged(AudioFileStream&, FileStreamProperty property) override {
    player->handlePropertyChangeForFileStream(static_cast<int>(property));
  }
  void packets(AudioFileStream&, const std::uint8_t* data, std::uint32_t numberBytes, std::uint32_t numberPackets,
               const AudioStreamPacketDescription* descriptions) override {
    player->handleAudioPackets(data, numberBytes, numberPackets, descriptions);
  }
};

// One download: the connection and the player it reports to.
struct OnlinePlayer::Stream : pf::net::URLConnectionDelegate {
  std::weak_ptr<OnlinePlayer> player;
  std::shared_ptr<pf::net::URLConnection> connection;

  std::shared_ptr<OnlinePlayer> current() {
    auto p = player.lock();
    if (!p) return nullptr;
    std::lock_guard<std::recursive_mutex> g(p->lock_);
    return p->stream_.get() == this ? p : nullptr;
  }
  void didReceiveResponse(pf::net::URLConnection&, const pf::net::URLResponse& response) override {
    auto p = current();
    if (!p) return;
    pf::core::Dictionary headers;
    for (const auto& [k, v] : response.headerFields) headers[k] = pf::core::Value(v);
    p->handleResponse(headers, response.expectedContentLength);
  }
  void didReceiveData(pf::net::URLConnection&, const pf::core::Bytes& chunk) override {
    for (std::size_t at = 0; at < chunk.size(); at += kReadSize) {
      auto p = current();
      if (!p || p->seekPending()) return;  // a pending seek replaces this download
      p->handleBytes(chunk.data() + at, std::min(kReadSize, chunk.size() - at));
    }
  }
  void didFinishLoading(pf::net::URLConnection&) override {
    if (auto p = current()) p->handleEndOfStream();
  }
  void didFailWithError(pf::net::URLConnection&, const pf::net::URLError& error) override {
    auto p = current();
    if (!p) return;
    // A connection that broke while reading is a read error (answered by a
    // reopening); anything else is an error of the stream.
    if (error.code == pf::net::kURLErrorNetworkConnectionLost)
      p->handleReadError();
    else
      p->handleStreamError();
  }
};

OnlinePlayer::OnlinePlayer() = default;

OnlinePlayer::~OnlinePlayer() {
  if (observing_) pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (stream_ && stream_->connection) stream_->connection->cancel();
  if (audioQueue_) audioQueue_->dispose(true);
}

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

std::string OnlinePlayer::FindHost(const std::string& url) {
  auto at = url.find("http://");
  if (at == std::string::npos) return "";
  std::string rest = url.substr(at + 7);
  auto end = rest.find_first_of("/:?");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

void OnlinePlayer::observeStatus() {
  if (observing_) return;
  observing_ = true;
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
    loop = internalLoop_;
  }
  wakeBufferWaiters();
  loop->stop();
}

void OnlinePlayer::playbackStateChanged() {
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
    if (errorCode_ != AS_NO_ERROR) return;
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
    if (code == AS_AUDIO_QUEUE_START_FAILED) {
      state_ = AS_STOPPING;
      stopReason_ = AS_STOPPING_ERROR;
    }
  }
  postPlayEvent(kPlayEventStateChanged);
  postPlayEvent(kPlayEventError, pf::core::Value(std::string(kPlayFailed)));
  stopDownloadLoopIfDone();
}

bool OnlinePlayer::isFinishing() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return (errorCode_ != AS_NO_ERROR && state_ != AS_INITIALIZED) ||
         ((state_ == AS_STOPPING || state_ == AS_STOPPED) && stopReason_ != AS_STOPPING_TEMPORARILY);
}

bool OnlinePlayer::runLoopShouldExit() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return errorCode_ != AS_NO_ERROR || (state_ == AS_STOPPED && stopReason_ != AS_STOPPING_TEMPORARILY);
}

// ---------------------------------------------------------------- owner's calls

bool OnlinePlayer::onPrepare() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  requestedSeekTime_ = 0;
  isInitialized_ = false;
  return true;
}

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
    state_ = AS_STARTING_FILE_THREAD;
    auto self = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
    internalThread_ = pf::core::Thread::detach("music download", [self] { self->startInternal(); });
    internalLoop_ = internalThread_->runLoop();
  } else if (state_ == AS_PAUSED) {
    onPause();
  }
}

void OnlinePlayer::onPause() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (state_ != AS_STOPPING && state_ != AS_STOPPED && state_ != AS_PAUSED) {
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
      if (state_ != AS_INITIALIZED) setState(AS_STOPPED);
    }
    std::lock_guard<std::recursive_mutex> g(lock_);
    lastProgress_ = 0;
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (audioQueue_ && (state_ == AS_PLAYING || state_ == AS_BUFFERING || state_ == AS_PAUSED)) {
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
  stopDownloadLoopIfDone();
  // Waits (at most 2 seconds) for the download thread to wind down.
  for (int i = 0; i < 20 && state() != AS_INITIALIZED; ++i) {
    std::shared_ptr<pf::core::Thread> thread;
    {
      std::lock_guard<std::recursive_mutex> g(lock_);
      thread = internalThread_;
    }
    if (!thread) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 1 : 100));
  }
  std::lock_guard<std::recursive_mutex> g(lock_);
  lastProgress_ = 0;
}

void OnlinePlayer::onClose() {
  std::lock_guard<std::recursive_mutex> g(lock_);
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
  wakeBufferWaiters();
  audioFile_.reset();
  lastProgress_ = 0;
}

double OnlinePlayer::seek(double seconds) {
  if (isFileStream_) return fileSeekToTime(seconds) ? 1.0 : 0.0;
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (seekWasRequested_ || isNotAllowSeek_) return 1.0;
  seekWasRequested_ = true;
  seekPending_ = true;
  requestedSeekTime_ = seconds;
  {
    std::lock_guard<std::mutex> m(queueBuffersMutex_);
    queueBufferReadyCondition_.notify_all();
  }
  if (state_ == AS_PAUSED) onPause();
  return seconds;
}

// ---------------------------------------------------------------- time

double OnlinePlayer::calculatedBitRate() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (packetDuration_ != 0 && processedPacketsCount_ > static_cast<std::uint64_t>(kBitRateEstimationMinPackets)) {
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
  return static_cast<double>(fileLength_ - dataOffset_) / (rate / 8.0);
}

double OnlinePlayer::progress() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (sampleRate_ > 0 && !isFinishing() && (state_ == AS_PLAYING || state_ == AS_BUFFERING || state_ == AS_PAUSED) &&
      audioQueue_) {
    double sampleTime = 0;
    err_ = audioQueue_->currentTime(sampleTime);
    if (err_ != kAudioQueueStopped) {
      double p = sampleTime / sampleRate_ + seekTime_;
      if (p < 0) p = 0;
      lastProgress_ = p;
      return p;
    }
  }
  return lastProgress_;
}

// ---------------------------------------------------------------- download thread

void OnlinePlayer::startInternal() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (iHttpTimer_) iHttpTimer_->invalidate();
    iHttpTimer_.reset();
    iTryHttpCount_ = 0;
    if (state_ != AS_STARTING_FILE_THREAD) {
      setState(AS_INITIALIZED);
      internalThread_.reset();
      internalLoop_.reset();
      return;
    }
  }
  AudioSession::shared().setCategory("AVAudioSessionCategoryPlayback");
  AudioSession::shared().setActive(true);
  abortBufferWait_ = false;
  bool opened = openReadStream();
  if (opened) {
    std::weak_ptr<OnlinePlayer> weak = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
    std::lock_guard<std::recursive_mutex> g(lock_);
    iHttpTimer_ = pf::core::Timer::scheduled(kWatchdogInterval, true, [weak](pf::core::Timer&) {
      if (auto self = weak.lock()) self->httpTimer();
    });
  }
  auto loop = pf::core::RunLoop::current();
  // The loop goes on while something is scheduled (the download or the
  // watchdog) and the player has not finished.
  while (opened) {
    bool ran = loop->runFor(kLoopSlice);
    {
      std::lock_guard<std::recursive_mutex> g(lock_);
      if (seekWasRequested_ && !isNotAllowSeek_) {
        internalSeekToTime(requestedSeekTime_);
        seekWasRequested_ = false;
      } else if (restartWasRequested_) {
        internalRestartReadStream();
        restartWasRequested_ = false;
      }
      seekPending_ = seekWasRequested_;
      // The count is changed on the audio sink's thread under the buffer
      // lock, so it is read under that lock too.
      if (buffersUsed() == 0 && state_ == AS_PLAYING) {
        err_ = audioQueue_ ? audioQueue_->pause() : kAudioQueueDisposed;
        if (err_ != kAudioOK) {
          failWithErrorCode(AS_AUDIO_QUEUE_PAUSE_FAILED);
          break;
        }
        setState(AS_BUFFERING);
      }
      if ((state_ == AS_PLAYING || state_ == AS_PAUSED) && iHttpTimer_) {
        iHttpTimer_->invalidate();
        iHttpTimer_.reset();
      }
      if (!stream_ && !iHttpTimer_) break;
    }
    if (!ran || runLoopShouldExit()) break;
  }
  // Clean-up.
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (iHttpTimer_) iHttpTimer_->invalidate();
    iHttpTimer_.reset();
    closeStream();
    if (audioFileStream_) {
      err_ = audioFileStream_->close();
      audioFileStream_.reset();
      if (err_ != kAudioOK) failWithErrorCode(AS_FILE_STREAM_CLOSE_FAILED);
    }
    if (audioQueue_) {
      isNotAllowSeek_ = true;
      err_ = audioQueue_->dispose(true);
      audioQueue_.reset();
      if (err_ != kAudioOK) failWithErrorCode(AS_AUDIO_QUEUE_DISPOSE_FAILED);
    }
    httpHeaders_.reset();
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    seekByteOffset_ = 0;
    packetBufferSize_ = 0;
    internalLoop_.reset();
    setState(AS_INITIALIZED);
    internalThread_.reset();
  }
}

bool OnlinePlayer::openReadStream() { return openStream(false); }
bool OnlinePlayer::reopenReadStream() { return openStream(true); }

bool OnlinePlayer::openStream(bool restart) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (stream_) return false;  // "Download stream already initialized"
  downloadEnded_ = false;
  pf::net::URLRequest request(url_);
  request.setValue("voririded_fromtag=18", "Cookie");
  request.setValue(FindHost(url_), "Referer");
  std::int64_t from = restart ? endByteOffset_ : seekByteOffset_;
  if (fileLength_ > 0 && from > 0) {
    request.setValue("bytes=" + std::to_string(from) + "-" + std::to_string(fileLength_), "Range");
    // A restart resumes at the exact byte reached, so its bytes follow the
    // previous ones and the frame cut by the break is completed, not dropped.
    if (!restart) discontinuous_ = true;
  }
  // Redirects are followed (http and https only) and https peers are
  // verified, certificate and host name.
  if (!restart) {
    state_ = AS_WAITING_FOR_DATA;
    postPlayEvent(kPlayEventStateChanged);
  }
  auto stream = std::make_shared<Stream>();
  stream->player = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
  stream->connection = pf::net::URLConnection::create(request, stream);
  if (!stream->connection) {
    if (restart) stopReason_ = AS_STOPPING_ERROR;
    postPlayEvent(kPlayEventError, pf::core::Value(std::string(restart ? kRestartFailed : kPlayFailed)));
    return false;
  }
  stream_ = stream;
  stream->connection->start();
  return true;
}

void OnlinePlayer::closeStream() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!stream_) return;
  if (stream_->connection) stream_->connection->cancel();
  stream_.reset();
}

void OnlinePlayer::httpTimer() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (iHttpTimer_) iHttpTimer_->invalidate();
    iHttpTimer_.reset();
  }
  failWithErrorCode(AS_NETWORK_CONNECTION_FAILED);
}

void OnlinePlayer::handleResponse(const pf::core::Dictionary& headers, std::int64_t expectedLength) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (httpHeaders_) return;
  httpHeaders_ = headers;
  if (seekByteOffset_ == 0) fileLength_ = expectedLength > 0 ? expectedLength : 0;
}

void OnlinePlayer::handleBytes(const std::uint8_t* data, std::size_t size) {
  bool disc;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (!audioFileStream_) {
      if (!callbacks_) callbacks_ = std::make_unique<Callbacks>(this);
      err_ = AudioFileStream::open(*callbacks_, hintForFileExtension(pathExtension(url_)), audioFileStream_);
      if (err_ != kAudioOK) {
        failWithErrorCode(AS_FILE_STREAM_OPEN_FAILED);
        return;
      }
    }
    if (isFinishing()) return;
    totalbytes_ += size;
    iTryHttpCount_ = 0;
    disc = discontinuous_;
  }
  // Parsed outside the lock: the packet handler may wait for a free buffer.
  AudioStatus st = audioFileStream_->parseBytes(data, size, disc);
  if (st != kAudioOK) failWithErrorCode(AS_FILE_STREAM_PARSE_BYTES_FAILED);
}

void OnlinePlayer::handleReadError() {
  downloadEnded_ = true;
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (isFinishing()) return;
  if (iTryHttpCount_ == 0) {
    iTryHttpCount_ = 1;
    seek(getCurrTime());  // reopens the download at the current time
  } else {
    iTryHttpCount_ = 0;
    failWithErrorCode(AS_AUDIO_DATA_NOT_FOUND);
  }
}

void OnlinePlayer::handleStreamError() {
  downloadEnded_ = true;
  failWithErrorCode(AS_AUDIO_DATA_NOT_FOUND);
}

void OnlinePlayer::handleEndOfStream() {
  downloadEnded_ = true;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    endByteOffset_ = static_cast<std::int64_t>(totalbytes_) + seekByteOffset_;
    auto limit = static_cast<std::uint64_t>(fileLength_) - 2ull * packetBufferSize_;
    if (static_cast<std::uint64_t>(endByteOffset_) < limit && progress() < duration() - 5.0) {
      restartWasRequested_ = true;
      return;
    }
  }
  if (!isFinishing()) {
    bool queueIt;
    {
      std::lock_guard<std::recursive_mutex> g(lock_);
      queueIt = bytesFilled_ > 0;
      if (queueIt && state_ == AS_WAITING_FOR_DATA) state_ = AS_FLUSHING_EOF;
    }
    if (queueIt) enqueueBuffer();
  }
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (state_ == AS_WAITING_FOR_DATA) {
    failWithErrorCode(AS_AUDIO_DATA_NOT_FOUND);
  } else if (!isFinishing()) {
    if (audioQueue_) {
      err_ = audioQueue_->flush();
      if (err_ != kAudioOK) {
        failWithErrorCode(AS_AUDIO_QUEUE_FLUSH_FAILED);
        return;
      }
      state_ = AS_STOPPING;
      stopReason_ = AS_STOPPING_EOF;
      err_ = audioQueue_->stop(false);
      if (err_ != kAudioOK) failWithErrorCode(AS_AUDIO_QUEUE_FLUSH_FAILED);
    } else {
      state_ = AS_STOPPED;
      stopReason_ = AS_STOPPING_EOF;
      stopDownloadLoopIfDone();
    }
  }
}

void OnlinePlayer::handlePropertyChangeForFileStream(int property) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (isFinishing()) return;
  switch (static_cast<FileStreamProperty>(property)) {
    case FileStreamProperty::ReadyToProducePackets:
      discontinuous_ = true;
      break;
    case FileStreamProperty::DataOffset: {
      std::int64_t offset = 0;
      if (audioFileStream_->dataOffset(offset) != kAudioOK) {
        failWithErrorCode(AS_FILE_STREAM_GET_PROPERTY_FAILED);
        return;
      }
      dataOffset_ = offset;
      if (audioDataByteCount_ != 0) fileLength_ = dataOffset_ + static_cast<std::int64_t>(audioDataByteCount_);
      break;
    }
    case FileStreamProperty::AudioDataByteCount: {
      std::uint64_t count = 0;
      if (audioFileStream_->audioDataByteCount(count) != kAudioOK) {
        failWithErrorCode(AS_FILE_STREAM_GET_PROPERTY_FAILED);
        return;
      }
      audioDataByteCount_ = count;
      fileLength_ = dataOffset_ + static_cast<std::int64_t>(audioDataByteCount_);
      break;
    }
    case FileStreamProperty::DataFormat:
      if (asbd_.sampleRate == 0) {
        if (audioFileStream_->dataFormat(asbd_) != kAudioOK) {
          failWithErrorCode(AS_FILE_STREAM_GET_PROPERTY_FAILED);
          return;
        }
      }
      break;
    case FileStreamProperty::FormatList: {
      std::vector<AudioStreamBasicDescription> list;
      if (audioFileStream_->formatList(list) != kAudioOK) {
        failWithErrorCode(AS_FILE_STREAM_GET_PROPERTY_FAILED);
        return;
      }
      for (const auto& f : list) {
        if (f.formatID == kAudioFormatMPEG4AAC_HE) {
          asbd_ = f;
          break;
        }
      }
      break;
    }
    default:
      break;
  }
}

void OnlinePlayer::createQueue() {
  sampleRate_ = asbd_.sampleRate;
  packetDuration_ = asbd_.framesPerPacket / sampleRate_;
  std::weak_ptr<OnlinePlayer> weak = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
  err_ = AudioQueue::newOutput(asbd_, [weak](AudioQueue&, AudioQueueBuffer* b) {
    if (auto self = weak.lock()) self->handleBufferComplete(b);
  }, audioQueue_);
  if (err_ != kAudioOK) {
    failWithErrorCode(AS_AUDIO_QUEUE_CREATION_FAILED);
    return;
  }
  err_ = audioQueue_->addIsRunningListener([weak](AudioQueue&) {
    if (auto self = weak.lock()) self->handleQueueRunningChanged();
  });
  if (err_ != kAudioOK) {
    failWithErrorCode(AS_AUDIO_QUEUE_ADD_LISTENER_FAILED);
    return;
  }
  std::uint32_t size = 0;
  if (audioFileStream_->packetSizeUpperBound(size) != kAudioOK || size == 0) {
    if (audioFileStream_->maximumPacketSize(size) != kAudioOK || size == 0) size = kAQDefaultBufSize;
  }
  packetBufferSize_ = size;
  for (int i = 0; i < kNumAQBufs; ++i) {
    err_ = audioQueue_->allocateBuffer(packetBufferSize_, audioQueueBuffer_[static_cast<std::size_t>(i)]);
    if (err_ != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_BUFFER_ALLOCATION_FAILED);
      return;
    }
  }
  std::vector<std::uint8_t> cookie;
  if (audioFileStream_->magicCookie(cookie) == kAudioOK) audioQueue_->setMagicCookie(cookie);
}

void OnlinePlayer::handleAudioPackets(const std::uint8_t* data, std::uint32_t numberBytes,
                                      std::uint32_t numberPackets, const AudioStreamPacketDescription* descriptions) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (isFinishing()) return;
    if (bitRate_ == 0) bitRate_ = 0xFFFFFFFFu;
    discontinuous_ = false;
    if (!audioQueue_) createQueue();
    if (!audioQueue_ || isFinishing()) return;
  }
  if (descriptions) {
    for (std::uint32_t i = 0; i < numberPackets; ++i) {
      std::int64_t offset = descriptions[i].startOffset;
      std::uint32_t size = descriptions[i].dataByteSize;
      std::uint32_t spaceLeft;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (processedPacketsCount_ < static_cast<std::uint64_t>(kBitRateEstimationMaxPackets)) {
          processedPacketsSizeTotal_ += size;
          processedPacketsCount_ += 1;
        }
        if (isFinishing()) return;
        if (size > packetBufferSize_) {
          failWithErrorCode(AS_AUDIO_BUFFER_TOO_SMALL);
          return;
        }
        spaceLeft = packetBufferSize_ - bytesFilled_;
      }
      if (spaceLeft < size && !enqueueBuffer()) return;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (isFinishing()) return;
        if (bytesFilled_ + size > packetBufferSize_) return;
        AudioQueueBuffer* buf = audioQueueBuffer_[fillBufferIndex_];
        std::copy(data + offset, data + offset + size, buf->audioData + bytesFilled_);
        packetDescs_[packetsFilled_] = descriptions[i];
        packetDescs_[packetsFilled_].startOffset = bytesFilled_;
        bytesFilled_ += size;
        packetsFilled_ += 1;
      }
      bool full;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        full = packetsFilled_ >= static_cast<std::uint32_t>(kAQMaxPacketDescs);
      }
      if (full && !enqueueBuffer()) return;
    }
  } else {
    std::size_t offset = 0;
    while (numberBytes > 0) {
      std::uint32_t spaceLeft;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        spaceLeft = packetBufferSize_ - bytesFilled_;
      }
      if (numberBytes > spaceLeft && !enqueueBuffer()) return;
      std::lock_guard<std::recursive_mutex> g(lock_);
      if (isFinishing()) return;
      spaceLeft = packetBufferSize_ - bytesFilled_;
      if (spaceLeft == 0) continue;
      std::uint32_t copy = std::min(numberBytes, spaceLeft);
      AudioQueueBuffer* buf = audioQueueBuffer_[fillBufferIndex_];
      std::copy(data + offset, data + offset + copy, buf->audioData + bytesFilled_);
      bytesFilled_ += copy;
      packetsFilled_ = 0;
      numberBytes -= copy;
      offset += copy;
    }
  }
}

bool OnlinePlayer::enqueueBuffer() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (isFinishing() || !stream_ || !audioQueue_) return false;
    {
      std::lock_guard<std::mutex> m(queueBuffersMutex_);
      inuse_[fillBufferIndex_] = true;
      buffersUsed_ += 1;
    }
    AudioQueueBuffer* buf = audioQueueBuffer_[fillBufferIndex_];
    buf->audioDataByteSize = bytesFilled_;
    err_ = audioQueue_->enqueueBuffer(buf, packetsFilled_, packetsFilled_ ? packetDescs_.data() : nullptr);
    if (err_ != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_ENQUEUE_FAILED);
      return false;
    }
    std::int32_t used;
    {
      std::lock_guard<std::mutex> m(queueBuffersMutex_);
      used = buffersUsed_;
    }
    bool startNow = false;
    if (state_ == AS_BUFFERING || state_ == AS_WAITING_FOR_DATA ||
        (state_ == AS_STOPPED && stopReason_ == AS_STOPPING_TEMPORARILY)) {
      if (used >= kBuffersToStart) {
        if (state_ == AS_BUFFERING) {
          err_ = audioQueue_->start();
          if (err_ != kAudioOK) {
            failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
            return false;
          }
          setState(AS_PLAYING);
          postPlayEvent(kPlayEventStateChanged);
        } else {
          startNow = true;
        }
      }
    } else if (state_ == AS_FLUSHING_EOF) {
      startNow = true;
    }
    if (startNow) {
      setState(AS_WAITING_FOR_QUEUE_TO_START);
      err_ = audioQueue_->start();
      if (err_ != kAudioOK) {
        failWithErrorCode(AS_AUDIO_QUEUE_START_FAILED);
        return false;
      }
      isNotAllowSeek_ = false;
      postPlayEvent(kPlayEventStateChanged);
    }
    fillBufferIndex_ = (fillBufferIndex_ + 1) % kNumAQBufs;
    bytesFilled_ = 0;
    packetsFilled_ = 0;
  }
  return waitForFreeBuffer();
}

bool OnlinePlayer::waitForFreeBuffer() {
  std::uint32_t index;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    index = fillBufferIndex_;
  }
  std::unique_lock<std::mutex> m(queueBuffersMutex_);
  waitingForBuffer_ = true;
  // A seek also ends the wait: the rest of this download is not needed.
  queueBufferReadyCondition_.wait(m, [&] { return !inuse_[index] || abortBufferWait_.load() || seekPending_.load(); });
  waitingForBuffer_ = false;
  return !inuse_[index];
}

bool OnlinePlayer::seekPending() { return seekPending_.load(); }

std::int32_t OnlinePlayer::buffersUsed() {
  std::lock_guard<std::mutex> m(queueBuffersMutex_);
  return buffersUsed_;
}

bool OnlinePlayer::downloadIsIdle() {
  if (waitingForBuffer_ || downloadEnded_) return true;
  std::lock_guard<std::recursive_mutex> g(lock_);
  return !internalThread_ || errorCode_ != AS_NO_ERROR;
}

// The buffer hand-off also ends when the player is closed or its download
// loop has to end, so the download thread never waits on a queue that is gone.
void OnlinePlayer::wakeBufferWaiters() {
  abortBufferWait_ = true;
  std::lock_guard<std::mutex> m(queueBuffersMutex_);
  queueBufferReadyCondition_.notify_all();
}

void OnlinePlayer::handleBufferComplete(AudioQueueBuffer* buffer) {
  if (isFileStream_) {
    callbackForBuffer(buffer);
    return;
  }
  int index = -1;
  for (int i = 0; i < kNumAQBufs; ++i)
    if (audioQueueBuffer_[static_cast<std::size_t>(i)] == buffer) index = i;
  if (index < 0) {
    failWithErrorCode(AS_AUDIO_QUEUE_BUFFER_MISMATCH);
    std::lock_guard<std::mutex> m(queueBuffersMutex_);
    queueBufferReadyCondition_.notify_all();
    return;
  }
  std::lock_guard<std::mutex> m(queueBuffersMutex_);
  inuse_[static_cast<std::size_t>(index)] = false;
  buffersUsed_ -= 1;
  queueBufferReadyCondition_.notify_all();
}

void OnlinePlayer::handleQueueRunningChanged() {
  if (isFileStream_) {
    playBackIsRunningStateChanged();
    return;
  }
  std::lock_guard<std::recursive_mutex> g(lock_);
  // The report of a start can arrive after the end of a short song has
  // already asked the queue to stop once played out: what moves the state is
  // the queue's running value, so the last audio is not cut off.
  bool running = audioQueue_ && audioQueue_->isRunning();
  if (state_ == AS_WAITING_FOR_QUEUE_TO_START && running) {
    setState(AS_PLAYING);
    postPlayEvent(kPlayEventStateChanged);
  } else if (state_ == AS_STOPPING && !running) {
    setState(AS_STOPPED);
  }
}

void OnlinePlayer::internalSeekToTime(double seconds) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  lastProgress_ = seconds;
  double rate = calculatedBitRate();
  if (rate == 0 || fileLength_ < 1) return;
  double length = duration();
  if (length <= 0) return;
  seekByteOffset_ = dataOffset_ + static_cast<std::int64_t>(seconds / length * static_cast<double>(fileLength_ - dataOffset_));
  std::int64_t limit = fileLength_ - 2 * static_cast<std::int64_t>(packetBufferSize_);
  if (seekByteOffset_ > limit) seekByteOffset_ = limit;
  seekTime_ = seconds;
  if (packetDuration_ > 0 && rate > 0 && audioFileStream_) {
    std::int64_t packetOffset = 0;
    bool estimated = true;
    auto packet = static_cast<std::int64_t>(std::floor(seconds / packetDuration_));
    if (audioFileStream_->seek(packet, packetOffset, estimated) == kAudioOK && !estimated) {
      seekTime_ -= static_cast<double>(seekByteOffset_ - dataOffset_ - packetOffset) * 8.0 / rate;
      seekByteOffset_ = dataOffset_ + packetOffset;
    }
  }
  closeStream();
  totalbytes_ = 0;
  setState(AS_STOPPING);
  stopReason_ = AS_STOPPING_TEMPORARILY;
  isNotAllowSeek_ = true;
  if (audioQueue_) {
    err_ = audioQueue_->stop(true);
    if (err_ != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_STOP_FAILED);
      return;
    }
  }
  openReadStream();
}

void OnlinePlayer::internalRestartReadStream() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (calculatedBitRate() == 0 || fileLength_ < 1) return;
  std::int64_t limit = fileLength_ - 2 * static_cast<std::int64_t>(packetBufferSize_);
  if (endByteOffset_ > limit) endByteOffset_ = limit;
  closeStream();
  reopenReadStream();
}

// ---------------------------------------------------------------- File mode

void OnlinePlayer::completeInitWithFilePath(const std::optional<std::string>& path) {
  observeStatus();
  if (!path) return;
  isFileStream_ = true;
  filePath_ = *path;
  url_ = "file://" + *path;
  std::lock_guard<std::recursive_mutex> g(lock_);
  openFile(0);
}

bool OnlinePlayer::openFile(std::int64_t startPacket) {
  audioFile_.reset();
  if (AudioFile::openForReading(filePath_, audioFile_) != kAudioOK) return false;
  asbd_ = audioFile_->dataFormat();
  packetBufferSize_ = asbd_.bytesPerPacket;
  bitRate_ = audioFile_->bitRate();
  packetsCount_ = audioFile_->audioDataPacketCount();
  sampleRate_ = asbd_.sampleRate;
  packetDuration_ = asbd_.framesPerPacket / sampleRate_;
  fileDuration_ = static_cast<double>(packetsCount_) * packetDuration_;
  std::weak_ptr<OnlinePlayer> weak = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
  if (AudioQueue::newOutput(asbd_, [weak](AudioQueue&, AudioQueueBuffer* b) {
        if (auto self = weak.lock()) self->handleBufferComplete(b);
      }, audioQueue_) != kAudioOK) {
    audioFile_.reset();
    return false;
  }
  std::uint32_t packetSize = asbd_.bytesPerPacket;
  if (asbd_.bytesPerPacket == 0 || asbd_.framesPerPacket == 0)
    packetSize = std::min(audioFile_->packetSizeUpperBound(), kFileBufferBytes);
  if (packetSize == 0) packetSize = kAQDefaultBufSize;
  numPacketsToRead_ = kFileBufferBytes / packetSize;
  filePacketDescs_.assign(numPacketsToRead_, AudioStreamPacketDescription{});
  audioQueue_->addIsRunningListener([weak](AudioQueue&) {
    if (auto self = weak.lock()) self->handleQueueRunningChanged();
  });
  dataOffset_ = 0;
  packetIndex_ = startPacket;
  trackClosed_ = false;
  trackEnded_ = false;
  fileBuffers_.clear();
  for (int i = 0; i < kFileBuffers; ++i) {
    AudioQueueBuffer* b = nullptr;
    if (audioQueue_->allocateBuffer(kFileBufferBytes, b) != kAudioOK) break;
    fileBuffers_.push_back(b);
    if (readPacketsIntoBuffer(b) == 0) break;
  }
  return true;
}

std::uint32_t OnlinePlayer::readPacketsIntoBuffer(AudioQueueBuffer* buffer) {
  if (!audioFile_ || !audioQueue_) return 0;
  std::uint32_t packets = numPacketsToRead_;
  std::uint32_t bytes = 0;
  audioFile_->readPackets(packetIndex_, packets, buffer->audioData, buffer->audioDataBytesCapacity, bytes,
                          filePacketDescs_.data());
  if (packets == 0) return 0;
  buffer->audioDataByteSize = bytes;
  audioQueue_->enqueueBuffer(buffer, packets, filePacketDescs_.data());
  packetIndex_ += packets;
  return packets;
}

void OnlinePlayer::callbackForBuffer(AudioQueueBuffer* buffer) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (trackClosed_ || trackEnded_) return;
  if (readPacketsIntoBuffer(buffer) == 0) {
    isNotAllowSeek_ = true;
    if (audioQueue_) audioQueue_->stop(false);
    trackEnded_ = true;
  }
}

void OnlinePlayer::playBackIsRunningStateChanged() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!trackEnded_ || trackClosed_ || !audioQueue_ || audioQueue_->isRunning()) return;
  setState(AS_STOPPED);
  stopReason_ = AS_STOPPING_EOF;
  trackClosed_ = true;
  lastProgress_ = fileDuration_;
  audioQueue_->dispose(true);
  audioQueue_.reset();
  audioFile_.reset();
  // Back in state 0 with stop reason 1: the status observer reports the finish.
  setState(AS_INITIALIZED);
}

void OnlinePlayer::closeFileQueue() {
  if (audioQueue_) {
    audioQueue_->stop(true);
    audioQueue_->dispose(true);
    audioQueue_.reset();
  }
  audioFile_.reset();
}

bool OnlinePlayer::fileSeekToTime(double seconds) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  trackClosed_ = true;
  if (bitRate_ == 0) return true;
  seekTime_ = seconds;
  if (packetDuration_ > 0 && bitRate_ > 0) {
    packetIndex_ = static_cast<std::int64_t>(std::floor(std::max(0.0, seconds) / packetDuration_));
    packetIndexBySeek_ = packetIndex_;
  }
  setState(AS_STOPPING);
  stopReason_ = AS_STOPPING_TEMPORARILY;
  if (audioQueue_) {
    if (audioQueue_->stop(true) != kAudioOK) {
      failWithErrorCode(AS_AUDIO_QUEUE_STOP_FAILED);
      return true;
    }
    audioQueue_->dispose(true);
    audioQueue_.reset();
  }
  audioFile_.reset();
  if (packetIndex_ > static_cast<std::int64_t>(packetsCount_) - 2) {
    stopReason_ = AS_STOPPING_EOF;
    lastProgress_ = fileDuration_;
    setState(AS_INITIALIZED);
    return true;
  }
  if (!openFile(packetIndexBySeek_)) return false;
  lastProgress_ = seekTime_;
  isInitialized_ = true;
  onPlay();
  return true;
}

// The streaming player's download thread: its run loop and watchdog, the
// HTTP stream (opened, reopened by range, closed), the bytes handed to the
// parser, the end and the failures of a download, and seeks and restarts by
// reopening the stream at a byte offset.
#include <cmath>

#include "music/OnlinePlayer.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"
#include "pf/media/AudioFileStream.h"
#include "pf/media/AudioQueue.h"
#include "pf/media/AudioSession.h"
#include "player/OnlinePlayerInternal.h"

using namespace pf::media;
using namespace online_player;

namespace {

// The part before the path is cut off first, so a dot in the host name is not taken for an
// extension. A path "/a.b/c.mp3?x=1.2" is cut at "?" and gives "mp3"; "/a.b/c" gives "", since its
// last dot stands before the last slash.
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

}  // namespace

// Body of the download thread. It opens the stream, then alternates short slices of the run loop
// with checks of the requests and the state, and at the end releases the stream, the parser and
// the queue.
void OnlinePlayer::startInternal() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (iHttpTimer_) iHttpTimer_->invalidate();
    iHttpTimer_.reset();
    iTryHttpCount_ = 0;
    // The state may have changed before this thread got to run. Then nothing is opened, and the
    // thread and loop handles are dropped at once.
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
    // The timer holds the player weakly, so a waiting watchdog does not keep a released player
    // alive.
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
      // Seeks and restarts are carried out here, between two slices, because both close the stream
      // and open another one.
      if (!takeRequestedSeek() && restartWasRequested_) {
        internalRestartReadStream();
        restartWasRequested_ = false;
      }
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
      // Once the song plays or is paused the watchdog is no longer needed. With the timer gone,
      // closing the stream is enough to end the loop.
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
    // Stopped by the program's end before the song was played out: no end
    // of the song, so nothing is reported as finished (its owner would start
    // the next song, and a download thread, after every thread was joined).
    if (pf::core::Thread::stopRequested() && state_ != AS_STOPPED) stopReason_ = AS_STOPPING_USER_ACTION;
    if (iHttpTimer_) iHttpTimer_->invalidate();
    iHttpTimer_.reset();
    // The stream goes before the parser: handleBytes opens a parser when there is none, so bytes
    // arriving after the parser's close would create a new one.
    closeStream();
    if (audioFileStream_) {
      err_ = audioFileStream_->close();
      audioFileStream_.reset();
      if (err_ != kAudioOK) failWithErrorCode(AS_FILE_STREAM_CLOSE_FAILED);
    }
    if (audioQueue_) {
      // From here on takeRequestedSeek refuses seeks, as the queue they would stop is being
      // disposed of.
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

// Serves the first opening and seeks, which start at seekByteOffset_, and restarts, which go on
// from endByteOffset_. It refuses to replace a stream that is still held, so callers must run
// closeStream first.
bool OnlinePlayer::openStream(bool restart) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (stream_) return false;  // "Download stream already initialized"
  downloadEnded_ = false;
  pf::net::URLRequest request(url_);
  request.setValue("voririded_fromtag=18", "Cookie");
  request.setValue(FindHost(url_), "Referer");
  std::int64_t from = restart ? endByteOffset_ : seekByteOffset_;
  // At the first opening the length is not known yet, so the whole file is requested. A range
  // needs both a known length and an offset above 0.
  if (fileLength_ > 0 && from > 0) {
    request.setValue("bytes=" + std::to_string(from) + "-" + std::to_string(fileLength_), "Range");
    // A restart resumes at the exact byte reached, so its bytes follow the
    // previous ones and the frame cut by the break is completed, not dropped.
    if (!restart) discontinuous_ = true;
  }
  // Redirects are followed (http and https only) and https peers are
  // verified, certificate and host name.
  if (!restart) {
    // Only a fresh opening or a seek goes back to waiting for data; a restart leaves the state as
    // it is.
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
  // Stored before the start, because Stream::current passes callbacks on only while stream_ is
  // that very stream.
  stream_ = stream;
  stream->connection->start();
  return true;
}

// Does nothing without a stream. After the reset, late callbacks of the old connection no longer
// match stream_ and are ignored.
void OnlinePlayer::closeStream() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!stream_) return;
  if (stream_->connection) stream_->connection->cancel();
  stream_.reset();
}

// Runs when the watchdog fires before the song has reached playing or paused. The timer repeats,
// so it is invalidated first and the failure is reported once.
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
  // Only the first response counts until the clean-up clears the headers. The answer to a later
  // range request gives the length of a part, which must not replace fileLength_.
  if (httpHeaders_) return;
  httpHeaders_ = headers;
  // A length of 0 stands for unknown; it rules out range requests, seeks and restarts.
  if (seekByteOffset_ == 0) fileLength_ = expectedLength > 0 ? expectedLength : 0;
}

void OnlinePlayer::handleBytes(const std::uint8_t* data, std::size_t size) {
  bool disc;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // The parser is opened with the first bytes, and the URL's extension serves as a hint to the
    // format.
    if (!audioFileStream_) {
      if (!callbacks_) callbacks_ = std::make_unique<Callbacks>(this);
      err_ = AudioFileStream::open(*callbacks_, hintForFileExtension(pathExtension(url_)), audioFileStream_);
      if (err_ != kAudioOK) {
        failWithErrorCode(AS_FILE_STREAM_OPEN_FAILED);
        return;
      }
    }
    if (isFinishing()) return;
    // Counts the bytes since the last seek; a restart does not reset it, so the sum with
    // seekByteOffset_ stays the position in the file.
    totalbytes_ += size;
    // Arriving data proves that the connection works again, so the next break gets its own retry.
    iTryHttpCount_ = 0;
    disc = discontinuous_;
  }
  // Parsed outside the lock: the packet handler may wait for a free buffer.
  AudioStatus st = audioFileStream_->parseBytes(data, size, disc);
  if (st != kAudioOK) failWithErrorCode(AS_FILE_STREAM_PARSE_BYTES_FAILED);
}

// The first break asks for a seek to the current time. A second one with no bytes in between,
// which would have zeroed the counter in handleBytes, ends in failure.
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

// Decides whether the connection ended early or the song is complete. An early end only sets a
// request that the run loop carries out; a complete one flushes the last partial buffer and stops
// the queue.
void OnlinePlayer::handleEndOfStream() {
  downloadEnded_ = true;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    endByteOffset_ = static_cast<std::int64_t>(totalbytes_) + seekByteOffset_;
    auto limit = static_cast<std::uint64_t>(fileLength_) - 2ull * packetBufferSize_;
    // Both tests must hold for a restart: bytes are missing and over 5 seconds are left to play.
    // With a length of 4,000,000 and a packetBufferSize_ of 2,048 the limit is 3,995,904, so an
    // end at 3,000,000 at the 100th of 250 seconds is resumed.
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
      // Marks a song so short that its data never filled a buffer. Without this the check below
      // would take it for a download without audio.
      if (queueIt && state_ == AS_WAITING_FOR_DATA) state_ = AS_FLUSHING_EOF;
    }
    if (queueIt) enqueueBuffer();
  }
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Still waiting after the flush means that no audio was found in the whole download.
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
      // Not an immediate stop: the buffers already queued are still to be played, while the state
      // says stopping with the end of the song as reason.
      err_ = audioQueue_->stop(false);
      if (err_ != kAudioOK) failWithErrorCode(AS_AUDIO_QUEUE_FLUSH_FAILED);
    } else {
      state_ = AS_STOPPED;
      stopReason_ = AS_STOPPING_EOF;
      stopDownloadLoopIfDone();
    }
  }
}

// Takes a waiting seek if seeking is allowed now. Otherwise the request stays set and is tried
// again in the next pass.
bool OnlinePlayer::takeRequestedSeek() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  const bool take = seekWasRequested_ && !isNotAllowSeek_;
  if (take) {
    internalSeekToTime(requestedSeekTime_);
    seekWasRequested_ = false;
  }
  // Mirrors the request that is still open; while it is set, Stream::didReceiveData hands no more
  // chunks to the parser.
  seekPending_ = seekWasRequested_;
  return take;
}

// Turns the time into a byte offset, stops the queue and reopens the stream there. Without a bit
// rate, a file length or a duration no offset can be worked out, and the current download goes on.
void OnlinePlayer::internalSeekToTime(double seconds) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  lastProgress_ = seconds;
  double rate = calculatedBitRate();
  if (rate == 0 || fileLength_ < 1) return;
  double length = duration();
  if (length <= 0) return;
  // The offset is proportional to the time within the audio data. With dataOffset_ 1,000,
  // fileLength_ 4,001,000 and a duration of 250, second 100 gives 1,000 + 0.4 * 4,000,000 =
  // 1,601,000.
  seekByteOffset_ = dataOffset_ + static_cast<std::int64_t>(seconds / length * static_cast<double>(fileLength_ - dataOffset_));
  std::int64_t limit = fileLength_ - 2 * static_cast<std::int64_t>(packetBufferSize_);
  // Keeps at least two packet buffers of data ahead of the end of the file.
  if (seekByteOffset_ > limit) seekByteOffset_ = limit;
  seekTime_ = seconds;
  if (packetDuration_ > 0 && rate > 0 && audioFileStream_) {
    std::int64_t packetOffset = 0;
    bool estimated = true;
    auto packet = static_cast<std::int64_t>(std::floor(seconds / packetDuration_));
    if (audioFileStream_->seek(packet, packetOffset, estimated) == kAudioOK && !estimated) {
      // The parser knows the packet's exact place, so time and offset move to it. If it lies 64
      // bytes before the estimate at 128,000 bits per second, the time goes back by 64 * 8 /
      // 128,000 = 0.004 seconds.
      seekTime_ -= static_cast<double>(seekByteOffset_ - dataOffset_ - packetOffset) * 8.0 / rate;
      seekByteOffset_ = dataOffset_ + packetOffset;
    }
  }
  closeStream();
  // The count starts anew because handleEndOfStream adds it to the new seekByteOffset_.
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

// Resumes a download that ended early. Unlike a seek it leaves the queue, the state and the byte
// count alone, so the song plays on while the rest is loaded.
void OnlinePlayer::internalRestartReadStream() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (calculatedBitRate() == 0 || fileLength_ < 1) return;
  std::int64_t limit = fileLength_ - 2 * static_cast<std::int64_t>(packetBufferSize_);
  if (endByteOffset_ > limit) endByteOffset_ = limit;
  closeStream();
  reopenReadStream();
}


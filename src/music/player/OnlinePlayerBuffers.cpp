// The streaming player's audio: the parser's properties and packets, the
// output queue and its ring of buffers filled on the download thread, and
// the queue's reports (a buffer played, running or not) from the sink's
// thread.
#include <algorithm>

#include "music/OnlinePlayer.h"
#include "pf/media/AudioFileStream.h"
#include "pf/media/AudioQueue.h"
#include "player/OnlinePlayerInternal.h"

using namespace pf::media;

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
      // The offset and the byte count may arrive in either order, so both cases recompute the
      // length. An offset of 1000 and 4000000 audio bytes give 4001000.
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
      // A format already held is kept, so a later DataFormat does not overwrite the choice made
      // from the format list.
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
      // The first HE-AAC entry replaces the current format; a list without one leaves asbd_ as it
      // was.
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

// Runs under the caller's lock_ when the first packets arrive, since the format and packet sizes
// come from the parser. Failures are reported through failWithErrorCode, not returned.
void OnlinePlayer::createQueue() {
  sampleRate_ = asbd_.sampleRate;
  // Seconds per packet, for example 1152 / 44100 = 0.0261. With 0 frames per packet it is 0, and
  // calculatedBitRate then falls back on bitRate_.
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
  // Tries the upper bound, then the maximum packet size, then the default. A size of 0 counts as a
  // failure, because no packet would fit such a buffer.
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
  // The cookie is optional: a stream without one plays on, and no error is raised.
  if (audioFileStream_->magicCookie(cookie) == kAudioOK) audioQueue_->setMagicCookie(cookie);
}

// Copies parsed packets into the current ring buffer and hands it over when it is full. lock_ is
// taken in short pieces and released before each enqueueBuffer, which can block until a buffer is
// played; holding it then would stall the owner's calls.
void OnlinePlayer::handleAudioPackets(const std::uint8_t* data, std::uint32_t numberBytes,
                                      std::uint32_t numberPackets, const AudioStreamPacketDescription* descriptions) {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (isFinishing()) return;
    // While this largest value stands and too few packets are counted for an average, duration()
    // comes out close to 0.
    if (bitRate_ == 0) bitRate_ = 0xFFFFFFFFu;
    discontinuous_ = false;
    if (!audioQueue_) createQueue();
    // createQueue returns nothing, so its failure shows only here, through the error it has set.
    if (!audioQueue_ || isFinishing()) return;
  }
  if (descriptions) {
    for (std::uint32_t i = 0; i < numberPackets; ++i) {
      std::int64_t offset = descriptions[i].startOffset;
      std::uint32_t size = descriptions[i].dataByteSize;
      std::uint32_t spaceLeft;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        // Counting stops at the maximum, so the estimated bit rate, and with it the duration,
        // settles.
        if (processedPacketsCount_ < static_cast<std::uint64_t>(kBitRateEstimationMaxPackets)) {
          processedPacketsSizeTotal_ += size;
          processedPacketsCount_ += 1;
        }
        if (isFinishing()) return;
        // Such a packet would not fit even an empty buffer, so handing over the current one would
        // not help.
        if (size > packetBufferSize_) {
          failWithErrorCode(AS_AUDIO_BUFFER_TOO_SMALL);
          return;
        }
        spaceLeft = packetBufferSize_ - bytesFilled_;
      }
      // Packets are not split: with 800 of 1000 bytes filled, a packet of 300 sends the buffer off
      // and goes to the start of the next one.
      if (spaceLeft < size && !enqueueBuffer()) return;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        // The lock was free while enqueueBuffer waited, so the player may have been stopped or
        // have failed since.
        if (isFinishing()) return;
        if (bytesFilled_ + size > packetBufferSize_) return;
        AudioQueueBuffer* buf = audioQueueBuffer_[fillBufferIndex_];
        std::copy(data + offset, data + offset + size, buf->audioData + bytesFilled_);
        packetDescs_[packetsFilled_] = descriptions[i];
        // The parser's offset is relative to its own data, while the queue needs the packet's
        // place in this buffer.
        packetDescs_[packetsFilled_].startOffset = bytesFilled_;
        bytesFilled_ += size;
        packetsFilled_ += 1;
      }
      bool full;
      {
        std::lock_guard<std::recursive_mutex> g(lock_);
        full = packetsFilled_ >= static_cast<std::uint32_t>(kAQMaxPacketDescs);
      }
      // Handing over at the limit keeps the next packet from being written past the end of
      // packetDescs_.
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
      // A count of 0 makes enqueueBuffer pass no descriptions to the queue.
      packetsFilled_ = 0;
      numberBytes -= copy;
      offset += copy;
    }
  }
}

// Hands the current buffer to the queue, starts the queue when enough is waiting, moves on round
// the ring and blocks until the next buffer is free. False tells the caller to drop the rest of
// its packets.
bool OnlinePlayer::enqueueBuffer() {
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (isFinishing() || !stream_ || !audioQueue_) return false;
    {
      std::lock_guard<std::mutex> m(queueBuffersMutex_);
      // Marked before the hand-over, because the completion can come from the sink's thread at
      // once; marking afterwards would leave a played buffer in use for good.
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
      // Holding back until several buffers are queued keeps the sound from running dry right after
      // the start.
      if (used >= kBuffersToStart) {
        if (state_ == AS_BUFFERING) {
          // After buffering the state goes straight to playing; the other starts wait for the
          // queue to report that it runs.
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
      // No more data is coming, so a short rest starts without reaching kBuffersToStart.
      startNow = true;
    }
    if (startNow) {
      // Set before start(), so a running report made during that call already finds the state it
      // looks for.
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
  // Called after lock_ is released, since the wait can last as long as a buffer plays.
  return waitForFreeBuffer();
}

bool OnlinePlayer::waitForFreeBuffer() {
  std::uint32_t index;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Read before queueBuffersMutex_ is taken: where both are held, lock_ comes first, and the
    // reverse order could deadlock.
    index = fillBufferIndex_;
  }
  std::unique_lock<std::mutex> m(queueBuffersMutex_);
  waitingForBuffer_ = true;
  // A seek also ends the wait: the rest of this download is not needed.
  queueBufferReadyCondition_.wait(m, [&] { return !inuse_[index] || abortBufferWait_.load() || seekPending_.load(); });
  waitingForBuffer_ = false;
  // The wait can also end through an abort or a seek, so the flag is read again: true means that
  // the buffer may really be filled.
  return !inuse_[index];
}

bool OnlinePlayer::seekPending() { return seekPending_.load(); }

std::int32_t OnlinePlayer::buffersUsed() {
  std::lock_guard<std::mutex> m(queueBuffersMutex_);
  return buffersUsed_;
}

bool OnlinePlayer::downloadIsIdle() {
  // A thread held up by a full ring counts as idle, as does one whose download has ended.
  if (waitingForBuffer_ || downloadEnded_) return true;
  std::lock_guard<std::recursive_mutex> g(lock_);
  return !internalThread_ || errorCode_ != AS_NO_ERROR;
}

// The buffer hand-off also ends when the player is closed or its download
// loop has to end, so the download thread never waits on a queue that is gone.
void OnlinePlayer::wakeBufferWaiters() {
  // Set before notifying, because a woken waiter checks this flag to decide whether to give up.
  abortBufferWait_ = true;
  std::lock_guard<std::mutex> m(queueBuffersMutex_);
  queueBufferReadyCondition_.notify_all();
}

// Called when the queue has played a buffer. In streaming mode it frees that buffer's place in the
// ring and wakes the download thread, without needing lock_ on the normal path.
void OnlinePlayer::handleBufferComplete(AudioQueueBuffer* buffer) {
  if (isFileStream_) {
    callbackForBuffer(buffer);
    return;
  }
  int index = -1;
  for (int i = 0; i < kNumAQBufs; ++i)
    if (audioQueueBuffer_[static_cast<std::size_t>(i)] == buffer) index = i;
  if (index < 0) {
    // Must run before queueBuffersMutex_ is taken: the failure path can reach wakeBufferWaiters,
    // which locks the same mutex, and it is not recursive.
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
    // Through setState this also ends the download loop, unless the stop is a temporary one.
    setState(AS_STOPPED);
  }
}


// The streaming player's File mode: a song with a local file plays from the
// file through its own queue of three buffers, with seeks by packet.
#include <algorithm>
#include <cmath>

#include "music/OnlinePlayer.h"
#include "pf/media/AudioFile.h"
#include "pf/media/AudioQueue.h"
#include "player/OnlinePlayerInternal.h"

using namespace pf::media;
using online_player::kFileBufferBytes;
using online_player::kFileBuffers;

// The status observer is set up even without a path; the player then does not enter File mode.
void OnlinePlayer::completeInitWithFilePath(const std::optional<std::string>& path) {
  observeStatus();
  if (!path) return;
  isFileStream_ = true;
  filePath_ = *path;
  url_ = "file://" + *path;
  std::lock_guard<std::recursive_mutex> g(lock_);
  openFile(0);
}

// Opens the file and builds a new queue, filled from startPacket on but not started here. False
// means that the file or the queue could not be opened.
bool OnlinePlayer::openFile(std::int64_t startPacket) {
  audioFile_.reset();
  if (AudioFile::openForReading(filePath_, audioFile_) != kAudioOK) return false;
  asbd_ = audioFile_->dataFormat();
  packetBufferSize_ = asbd_.bytesPerPacket;
  bitRate_ = audioFile_->bitRate();
  packetsCount_ = audioFile_->audioDataPacketCount();
  sampleRate_ = asbd_.sampleRate;
  // Seconds per packet: 1,152 frames at 44,100 Hz last about 0.0261 seconds, so 10,000 packets
  // make a song of about 261 seconds.
  packetDuration_ = asbd_.framesPerPacket / sampleRate_;
  fileDuration_ = static_cast<double>(packetsCount_) * packetDuration_;
  std::weak_ptr<OnlinePlayer> weak = std::static_pointer_cast<OnlinePlayer>(shared_from_this());
  // The queue's callbacks hold the player weakly, so the queue and its owner do not keep each
  // other alive.
  if (AudioQueue::newOutput(asbd_, [weak](AudioQueue&, AudioQueueBuffer* b) {
        if (auto self = weak.lock()) self->handleBufferComplete(b);
      }, audioQueue_) != kAudioOK) {
    audioFile_.reset();
    return false;
  }
  std::uint32_t packetSize = asbd_.bytesPerPacket;
  // A size of 0 marks packets of varying size. The largest possible packet is used instead, capped
  // at the buffer size so that at least one is read: a bound of 1,440 gives 65,536 / 1,440 = 45
  // packets per buffer.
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
    // A short file may end before all the buffers are filled.
    if (readPacketsIntoBuffer(b) == 0) break;
  }
  return true;
}

// Fills one buffer from packetIndex_ on, queues it and moves the index forward. Returns the number
// of packets read, 0 at the end of the file.
std::uint32_t OnlinePlayer::readPacketsIntoBuffer(AudioQueueBuffer* buffer) {
  if (!audioFile_ || !audioQueue_) return 0;
  std::uint32_t packets = numPacketsToRead_;
  std::uint32_t bytes = 0;
  // packets goes in as the number wanted and comes back as the number read.
  audioFile_->readPackets(packetIndex_, packets, buffer->audioData, buffer->audioDataBytesCapacity, bytes,
                          filePacketDescs_.data());
  if (packets == 0) return 0;
  buffer->audioDataByteSize = bytes;
  audioQueue_->enqueueBuffer(buffer, packets, filePacketDescs_.data());
  packetIndex_ += packets;
  return packets;
}

// The queue hands back a played buffer, which is refilled at once. When nothing is left the queue
// is stopped without cutting off the buffers still waiting, and trackEnded_ keeps those from
// asking for data again.
void OnlinePlayer::callbackForBuffer(AudioQueueBuffer* buffer) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (trackClosed_ || trackEnded_) return;
  if (readPacketsIntoBuffer(buffer) == 0) {
    isNotAllowSeek_ = true;
    if (audioQueue_) audioQueue_->stop(false);
    trackEnded_ = true;
  }
}

// Finishes the song once the queue has really fallen silent after its last packet. Stops made by a
// seek are ignored, since trackClosed_ is set then.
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

// Stops at once, dropping whatever is still queued. It takes no lock itself.
void OnlinePlayer::closeFileQueue() {
  if (audioQueue_) {
    audioQueue_->stop(true);
    audioQueue_->dispose(true);
    audioQueue_.reset();
  }
  audioFile_.reset();
}

// Seeks by building the file and queue anew at the wanted packet. False is returned only when the
// reopening fails.
bool OnlinePlayer::fileSeekToTime(double seconds) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  trackClosed_ = true;
  if (bitRate_ == 0) return true;
  seekTime_ = seconds;
  if (packetDuration_ > 0 && bitRate_ > 0) {
    // Rounded down to the packet that holds the time: second 30 at 0.0261224 seconds per packet is
    // packet 1,148. A negative time becomes packet 0.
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
  // A target in the last packet or past it counts as the end of the song: with 10,000 packets that
  // is index 9,999 and above.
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

#pragma once
// Plays one song from the network while it downloads: an HTTP GET on the
// player's own download thread, the bytes through the MPEG stream parser,
// packets copied into a ring of 16 output buffers, playback once 15 are
// queued, a buffering pause when they run dry, a ranged restart when the
// connection ends early or fails once, and seeks by reopening the download
// at the byte offset of the wanted time. A song with a local file path plays
// from the file instead (File mode).
//
// Threads: the owner calls from the main thread; the download, the parser
// and the buffer filling run on the download thread; buffer completions and
// queue running changes arrive on the audio sink's thread. Events reach the
// delegate on whichever thread made the change.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "music/BasicPlayer.h"
#include "pf/core/Value.h"
#include "pf/media/AudioFormat.h"

class SongInfo;
namespace pf::core {
class Thread;
class Timer;
class RunLoop;
}  // namespace pf::core
namespace pf::media {
class AudioFileStream;
class AudioFile;
class AudioQueue;
struct AudioQueueBuffer;
}  // namespace pf::media

class OnlinePlayer : public BasicPlayer {
 public:
  static constexpr int kNumAQBufs = 16;
  static constexpr int kAQMaxPacketDescs = 512;
  static constexpr std::size_t kReadSize = 2048;
  static constexpr std::uint32_t kAQDefaultBufSize = 2048;
  static constexpr int kBitRateEstimationMaxPackets = 5000;
  static constexpr int kBitRateEstimationMinPackets = 50;
  static constexpr int kBuffersToStart = 15;

  // Internal states.
  enum : std::int32_t {
    AS_INITIALIZED = 0,
    AS_STARTING_FILE_THREAD = 1,
    AS_WAITING_FOR_DATA = 2,
    AS_FLUSHING_EOF = 3,
    AS_WAITING_FOR_QUEUE_TO_START = 4,
    AS_PLAYING = 5,
    AS_BUFFERING = 6,
    AS_STOPPING = 7,
    AS_STOPPED = 8,
    AS_PAUSED = 9,
  };
  // Stop reasons.
  enum : std::int32_t {
    AS_NO_STOP = 0,
    AS_STOPPING_EOF = 1,
    AS_STOPPING_USER_ACTION = 2,
    AS_STOPPING_ERROR = 3,
    AS_STOPPING_TEMPORARILY = 4,
    AS_STOPPING_WAITING_DATA = 5,
  };
  // Failure codes (errorCode).
  enum : std::int32_t {
    AS_NO_ERROR = 0,
    AS_NETWORK_CONNECTION_FAILED = 1,
    AS_FILE_STREAM_GET_PROPERTY_FAILED = 2,
    AS_FILE_STREAM_PARSE_BYTES_FAILED = 4,
    AS_FILE_STREAM_OPEN_FAILED = 5,
    AS_FILE_STREAM_CLOSE_FAILED = 6,
    AS_AUDIO_DATA_NOT_FOUND = 7,
    AS_AUDIO_QUEUE_CREATION_FAILED = 8,
    AS_AUDIO_QUEUE_BUFFER_ALLOCATION_FAILED = 9,
    AS_AUDIO_QUEUE_ENQUEUE_FAILED = 10,
    AS_AUDIO_QUEUE_ADD_LISTENER_FAILED = 11,
    AS_AUDIO_QUEUE_START_FAILED = 13,
    AS_AUDIO_QUEUE_PAUSE_FAILED = 14,
    AS_AUDIO_QUEUE_BUFFER_MISMATCH = 15,
    AS_AUDIO_QUEUE_DISPOSE_FAILED = 16,
    AS_AUDIO_QUEUE_STOP_FAILED = 17,
    AS_AUDIO_QUEUE_FLUSH_FAILED = 18,
    AS_AUDIO_BUFFER_TOO_SMALL = 21,
  };

  static constexpr const char* kStatusChangedNotification = "ASStatusChangedNotification";

  static std::shared_ptr<OnlinePlayer> initWithSongInfo(const std::shared_ptr<SongInfo>& song);
  static std::shared_ptr<OnlinePlayer> initWithUrl(const std::string& url);
  static std::uint32_t hintForFileExtension(const std::string& extension);
  // The host part of an "http://" address, else "".
  static std::string FindHost(const std::string& url);

  OnlinePlayer();
  ~OnlinePlayer() override;

  bool onPrepare() override;
  void onPlay() override;
  void onStart();
  void onPause() override;
  void onResume() override;
  void onStop() override;
  void onClose() override;
  double getDuration() override { return duration(); }
  double getCurrTime() override { return progress(); }
  double seek(double seconds) override;
  double getBufferLen() override { return 0; }
  double getTotalLen() override { return 0; }
  std::int32_t getState() override;
  void setState(std::int32_t state) override;

  double duration();
  double progress();
  double calculatedBitRate();
  std::int32_t state();
  std::int32_t stopReason();
  std::int32_t errorCode();
  std::uint32_t bitRate();
  std::int64_t fileLength();
  bool isFileStream() const { return isFileStream_; }
  const std::string& url() const { return url_; }
  pf::core::Dictionary httpHeaders();
  // Queued output buffers.
  std::int32_t buffersUsed();
  // True while the download thread has nothing to do until audio plays: it
  // waits for a free buffer, or its download has ended or failed.
  bool downloadIsIdle();

  struct Callbacks;

 private:
  friend struct Callbacks;
  void completeInitWithURL(const std::string& url);
  void completeInitWithFilePath(const std::optional<std::string>& path);
  void observeStatus();
  void playbackStateChanged();
  void failWithErrorCode(std::int32_t code);
  bool isFinishing();
  bool runLoopShouldExit();
  void postStatusNotification();
  void stopDownloadLoopIfDone();

  // Download thread.
  void startInternal();
  bool openReadStream();
  bool reopenReadStream();
  bool openStream(bool restart);
  void closeStream();
  // Takes a seek asked for and not taken yet (reopening the download at
  // its byte); true when one was taken.
  bool takeRequestedSeek();
  void internalSeekToTime(double seconds);
  void internalRestartReadStream();
  void httpTimer();
  void handleResponse(const pf::core::Dictionary& headers, std::int64_t expectedLength);
  void handleBytes(const std::uint8_t* data, std::size_t size);
  void handleReadError();
  void handleEndOfStream();
  void handleStreamError();
  void handlePropertyChangeForFileStream(int property);
  void handleAudioPackets(const std::uint8_t* data, std::uint32_t numberBytes, std::uint32_t numberPackets,
                          const pf::media::AudioStreamPacketDescription* descriptions);
  void createQueue();
  // False when the buffer to fill next is still queued (the wait was cut
  // short): the caller drops the rest of its packets.
  bool enqueueBuffer();
  bool waitForFreeBuffer();
  bool seekPending();
  void wakeBufferWaiters();

  // Audio sink's thread.
  void handleBufferComplete(pf::media::AudioQueueBuffer* buffer);
  void handleQueueRunningChanged();

  // File mode.
  bool openFile(std::int64_t startPacket);
  std::uint32_t readPacketsIntoBuffer(pf::media::AudioQueueBuffer* buffer);
  void callbackForBuffer(pf::media::AudioQueueBuffer* buffer);
  void playBackIsRunningStateChanged();
  bool fileSeekToTime(double seconds);
  void closeFileQueue();

  std::recursive_mutex lock_;
  std::unique_ptr<Callbacks> callbacks_;
  std::string url_;
  std::int32_t state_ = AS_INITIALIZED;
  std::int32_t stopReason_ = AS_NO_STOP;
  std::int32_t errorCode_ = AS_NO_ERROR;
  pf::media::AudioStatus err_ = 0;
  std::optional<pf::core::Dictionary> httpHeaders_;
  struct Stream;
  std::shared_ptr<Stream> stream_;
  std::shared_ptr<pf::core::Thread> internalThread_;
  std::shared_ptr<pf::core::RunLoop> internalLoop_;
  std::shared_ptr<pf::core::Timer> iHttpTimer_;
  std::int32_t iTryHttpCount_ = 0;
  std::unique_ptr<pf::media::AudioFileStream> audioFileStream_;
  pf::media::AudioStreamBasicDescription asbd_;
  std::shared_ptr<pf::media::AudioQueue> audioQueue_;
  std::array<pf::media::AudioQueueBuffer*, kNumAQBufs> audioQueueBuffer_{};
  std::array<bool, kNumAQBufs> inuse_{};
  std::int32_t buffersUsed_ = 0;
  std::uint32_t fillBufferIndex_ = 0;
  std::uint32_t packetBufferSize_ = 0;
  std::uint32_t bytesFilled_ = 0;
  std::uint32_t packetsFilled_ = 0;
  std::array<pf::media::AudioStreamPacketDescription, kAQMaxPacketDescs> packetDescs_{};
  std::mutex queueBuffersMutex_;
  std::condition_variable queueBufferReadyCondition_;
  std::atomic<bool> abortBufferWait_{false};
  std::atomic<bool> waitingForBuffer_{false};
  std::atomic<bool> seekPending_{false};
  std::atomic<bool> downloadEnded_{false};
  bool discontinuous_ = false;
  std::uint32_t bitRate_ = 0;
  std::uint64_t processedPacketsCount_ = 0;
  std::uint64_t processedPacketsSizeTotal_ = 0;
  double packetDuration_ = 0;
  double sampleRate_ = 0;
  std::int64_t dataOffset_ = 0;
  std::uint64_t audioDataByteCount_ = 0;
  std::int64_t fileLength_ = 0;
  std::int64_t seekByteOffset_ = 0;
  std::uint64_t totalbytes_ = 0;
  std::int64_t endByteOffset_ = 0;
  double seekTime_ = 0;
  double requestedSeekTime_ = 0;
  bool seekWasRequested_ = false;
  bool restartWasRequested_ = false;
  bool isNotAllowSeek_ = false;
  double lastProgress_ = 0;
  bool isInitialized_ = false;
  bool isFileStream_ = false;
  bool observing_ = false;
  bool finishReported_ = false;
  // File mode.
  std::unique_ptr<pf::media::AudioFile> audioFile_;
  std::string filePath_;
  std::int64_t packetIndex_ = 0;
  std::int64_t packetIndexBySeek_ = 0;
  std::uint64_t packetsCount_ = 0;
  std::uint32_t numPacketsToRead_ = 0;
  bool trackClosed_ = false;
  bool trackEnded_ = false;
  double fileDuration_ = 0;
  std::vector<pf::media::AudioStreamPacketDescription> filePacketDescs_;
  std::vector<pf::media::AudioQueueBuffer*> fileBuffers_;
};

#pragma once
// An output queue for compressed packets: the owner fills buffers with
// packets, queues them, and the queue decodes them (MPEG audio on libmpg123)
// and plays them through an AudioSink chosen by the sink setting.
//
// The buffer-completed callback and the is-running listeners run on the
// sink's thread. A buffer completes once its audio has been played, or at
// once (still on the sink's thread) when the queue is stopped immediately or
// reset. Disposing completes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pf/media/AudioFormat.h"

namespace pf::media {

struct AudioQueueBuffer {
  std::uint32_t audioDataBytesCapacity = 0;
  std::uint8_t* audioData = nullptr;
  std::uint32_t audioDataByteSize = 0;
};

class AudioQueue : public std::enable_shared_from_this<AudioQueue> {
 public:
  using BufferCallback = std::function<void(AudioQueue&, AudioQueueBuffer*)>;
  using RunningListener = std::function<void(AudioQueue&)>;

  // A queue for packets of `format` (MPEG audio layers 1 to 3).
  static AudioStatus newOutput(const AudioStreamBasicDescription& format, BufferCallback callback,
                               std::shared_ptr<AudioQueue>& out);
  ~AudioQueue();

  AudioStatus addIsRunningListener(RunningListener listener);
  bool isRunning() const;

  AudioStatus allocateBuffer(std::uint32_t capacity, AudioQueueBuffer*& out);
  // `descriptions` may be null for constant-size packets laid end to end.
  AudioStatus enqueueBuffer(AudioQueueBuffer* buffer, std::uint32_t numberDescriptions,
                            const AudioStreamPacketDescription* descriptions);

  AudioStatus start();
  AudioStatus pause();
  // Decodes ahead; fails only on a disposed queue.
  AudioStatus prime();
  AudioStatus flush();
  // immediate: drop queued audio, complete every buffer, stop now;
  // otherwise stop once the queued audio has played.
  AudioStatus stop(bool immediate);
  // Releases the queue and its buffers; every later call fails.
  AudioStatus dispose(bool immediate);
  AudioStatus setMagicCookie(const std::vector<std::uint8_t>& cookie);

  // Sample frames played since the queue last started; kAudioQueueStopped
  // when not running.
  AudioStatus currentTime(double& sampleTime) const;
  // The sink in use ("sdl", "null", "wav"); empty once disposed.
  std::string sinkKind() const;

  struct Impl;
  explicit AudioQueue(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::media

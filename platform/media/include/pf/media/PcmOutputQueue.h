#pragma once
// An output queue for 16-bit linear PCM, mono or stereo, played on the run
// loop of the thread that made it: a 20 ms tick of the installed clock
// consumes the samples due since the start, in the order the buffers were
// queued, and writes them to the sink file when the sink setting
// (AudioSink::setting()) is "wav:<path>" (any other setting plays into
// nothing at the same pace). The buffer callback and the is-running
// listeners run on that run loop: a buffer completes once all its samples
// have been played; the listeners hear a start at once and a stop on the
// loop's next turn.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pf/media/AudioFormat.h"
#include "pf/media/AudioQueue.h"

namespace pf::media {

class PcmOutputQueue : public std::enable_shared_from_this<PcmOutputQueue> {
 public:
  using BufferCallback = std::function<void(PcmOutputQueue&, AudioQueueBuffer*)>;
  using RunningListener = std::function<void(PcmOutputQueue&)>;

  static AudioStatus newOutput(const AudioStreamBasicDescription& format, BufferCallback callback,
                               std::shared_ptr<PcmOutputQueue>& out);
  ~PcmOutputQueue();

  int addIsRunningListener(RunningListener listener);
  void removeIsRunningListener(int id);
  bool isRunning() const;

  AudioStatus allocateBuffer(std::uint32_t capacity, AudioQueueBuffer*& out);
  AudioStatus enqueueBuffer(AudioQueueBuffer* buffer);
  AudioStatus setVolume(float volume);
  AudioStatus start();
  // immediate: drop queued audio and stop now; otherwise stop once the
  // queued audio has played (also when asked before the start).
  AudioStatus stop(bool immediate);
  AudioStatus dispose();

  // Sample frames played (written to the sink) since the queue was made.
  std::int64_t framesPlayed() const;
  // "wav" or "null".
  std::string sinkKind() const;

  struct Impl;
  explicit PcmOutputQueue(std::shared_ptr<Impl> impl);

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace pf::media

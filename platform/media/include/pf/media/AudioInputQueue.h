#pragma once
// An input queue for 16-bit linear PCM, mono. This machine has no
// microphone: the queue records from a source named by a setting
//   "tone:<Hz>"    a sine tone at half of full scale (default "tone:440")
//   "pcm:<path>"   the 16-bit little-endian mono samples of a file at the
//                  queue's rate (a 44-byte WAV header is skipped), then silence
//   "silence"      zeros
// read from NR_AUDIO_INPUT unless set with setSourceSetting.
//
// The queue has a thread of its own with a run loop; while it runs, a 20 ms
// tick of the installed clock records the samples due since the start into
// the front buffer and hands every full buffer to the callback on that
// thread. The owner enqueues buffers again to keep recording.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/media/AudioFormat.h"
#include "pf/media/AudioQueue.h"

namespace pf::media {

// One channel's level, linear from 0 to 1.
struct AudioQueueLevelMeterState {
  float averagePower = 0;
  float peakPower = 0;
};

class AudioInputQueue : public std::enable_shared_from_this<AudioInputQueue> {
 public:
  using BufferCallback = std::function<void(AudioInputQueue&, AudioQueueBuffer*, std::uint32_t numberPackets)>;
  using RunningListener = std::function<void(AudioInputQueue&)>;

  // `format` must be linear PCM, 16-bit, one channel; else kAudioParamError.
  static AudioStatus newInput(const AudioStreamBasicDescription& format, BufferCallback callback,
                              std::shared_ptr<AudioInputQueue>& out);
  ~AudioInputQueue();

  static void setSourceSetting(std::string setting);
  static std::string sourceSetting();

  // Listeners are called on the thread that starts or stops the queue.
  int addIsRunningListener(RunningListener listener);
  void removeIsRunningListener(int id);
  bool isRunning() const;

  AudioStatus allocateBuffer(std::uint32_t capacity, AudioQueueBuffer*& out);
  AudioStatus enqueueBuffer(AudioQueueBuffer* buffer);
  AudioStatus start();
  // Returns once no callback runs any more (unless called from one).
  // immediate drops the partly filled buffer; otherwise it is handed over.
  AudioStatus stop(bool immediate);
  AudioStatus dispose();

  AudioStatus setLevelMetering(bool enabled);
  // The level of what was recorded in the last tick, one entry per channel.
  AudioStatus currentLevelMeter(std::vector<AudioQueueLevelMeterState>& out) const;

  struct Impl;
  explicit AudioInputQueue(std::shared_ptr<Impl> impl);

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace pf::media

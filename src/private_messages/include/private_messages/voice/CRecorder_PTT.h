#pragma once
// Records the microphone (pf::media's input queue) into an AMR-NB clip
// file: plainly at 8000 Hz as 4.75 kbit/s frames, or at the recording rate
// through the pitch effect as 12.2 kbit/s frames. The input callback, the
// effect, the file writes and the buffer callback run on the queue's thread.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pf/media/AudioFormat.h"
#include "private_messages/voice/PttCallbacks.h"

namespace pf::media {
class AmrNbEncoder;
class AudioInputQueue;
struct AudioQueueBuffer;
}  // namespace pf::media
class AudioEffectObject;

class CRecorder_PTT {
 public:
  static constexpr int kBuffers = 3;

  CRecorder_PTT();
  ~CRecorder_PTT();

  void setBufferCallback(PttBufferCallback callback);
  void setRecordingRate(float rate) { mRecordingRate = rate; }
  void setPitch(float pitch) { mPitch = pitch; }
  void setTimeFactor(float factor) { mTimeFactor = factor; }
  float recordingRate() const { return mRecordingRate; }
  float pitch() const { return mPitch; }

  bool IsRunning() const { return mIsRunning; }
  // Starts recording into `path`. Throws CAXException; a failure leaves
  // nothing running and the flag clear.
  void StartRecord(const std::string& path);
  void StopRecord();
  // The first channel's average power while the queue runs, else 0.
  float averagePower();
  // The first failure on the queue's thread since the last start (kPttOK when none).
  std::int32_t lastError() const { return mLastError; }

 private:
  void inputCallback(pf::media::AudioInputQueue& queue, pf::media::AudioQueueBuffer* buffer, std::uint32_t packets);
  std::int32_t encodePlain(const std::uint8_t* bytes, std::size_t size);
  void fail(std::int32_t code);
  void teardown();

  std::mutex mCallbackMutex;
  PttBufferCallback mBufferCallback;
  std::shared_ptr<pf::media::AudioInputQueue> mQueue;
  pf::media::AudioStreamBasicDescription mRecordFormat;
  std::string mFilePath;
  std::FILE* mAmrFile = nullptr;
  std::atomic<bool> mIsRunning{false};
  std::atomic<std::int32_t> mLastError{kPttOK};
  float mPitch = 0;
  float mTimeFactor = 1.0f;
  float mRecordingRate = 8000.0f;
  std::unique_ptr<AudioEffectObject> mEffect;
  std::unique_ptr<pf::media::AmrNbEncoder> mEncoder;
  std::vector<std::int16_t> mCarry;  // samples short of a whole frame
};

#pragma once
// The pitch effect of a recording: each recorded block (16-bit mono at the
// recording rate) is pitch-shifted, converted to 8000 Hz and encoded as
// 12.2 kbit/s AMR-NB frames into the clip file. Blocks are processed at
// once on the calling thread (the input queue's). The object ends with its
// recording: end() drains the shifter and the converter into the clip.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "pf/media/AudioFormat.h"
#include "private_messages/voice/BufferObject.h"
#include "private_messages/voice/PttCallbacks.h"

namespace pf::media {
class AmrNbEncoder;
class PitchShifter;
class SampleRateConverter;
}  // namespace pf::media

class AudioEffectObject {
 public:
  // Throws CAXException when the converter or the encoder cannot be made.
  AudioEffectObject(float timeFactor, float pitch, const pf::media::AudioStreamBasicDescription& format,
                    std::FILE* amrFile, PttBufferCallback callback);
  ~AudioEffectObject();

  // Returns kPttOK or the code of the failed step.
  std::int32_t Process(const std::uint8_t* bytes, std::size_t size);
  std::int32_t end();
  bool isEnd() const { return mIsEnd; }
  std::size_t pendingSamples() const { return m8kHz.size(); }

 private:
  std::int32_t processThread();
  std::int32_t encode(std::vector<std::int16_t>& samples);

  std::unique_ptr<pf::media::PitchShifter> mShifter;
  std::unique_ptr<pf::media::SampleRateConverter> mConverter;
  std::unique_ptr<pf::media::AmrNbEncoder> mEncoder;
  std::FILE* mAMRFile;  // not owned
  PttBufferCallback bufferCallback;
  std::deque<BufferObject> mBufferArray;
  std::vector<float> mAudioBuffer;
  std::vector<float> mAudio;
  std::vector<std::int16_t> mData;
  std::vector<std::int16_t> m8kHz;  // converted samples not yet a whole frame
  bool mIsEnd = true;
};

/*
 * Changes the pitch and tempo of recorded 16-bit PCM and writes the result as AMR frames to a file
 * that its creator opens and closes. Process() queues a block and drains the queue at once:
 * samples go through the shifter as floats, through the converter to 8000 Hz, then through the
 * encoder. encode() takes whole frames and leaves the remainder in m8kHz. end() must come after
 * the last Process(), because it flushes what the shifter still holds and drops the final partial
 * frame.
 */
#include "private_messages/voice/AudioEffectObject.h"

#include <algorithm>
#include <cmath>

#include "pf/media/AmrNbEncoder.h"
#include "pf/media/PitchShifter.h"
#include "pf/media/SampleRateConverter.h"
#include "private_messages/voice/AmrChunkWriter.h"
#include "private_messages/voice/CAXException.h"

AudioEffectObject::AudioEffectObject(float timeFactor, float pitch,
                                     const pf::media::AudioStreamBasicDescription& format, std::FILE* amrFile,
                                     PttBufferCallback callback)
    : mAMRFile(amrFile), bufferCallback(std::move(callback)) {
  const int rate = static_cast<int>(format.sampleRate);
  mConverter = std::make_unique<pf::media::SampleRateConverter>(format.sampleRate, 8000.0, 1);
  if (!mConverter->valid()) throw CAXException("AudioConverterNew failed", kPttErrorEffect);
  // Whole semitones; the time factor stretches the duration, so the tempo is its inverse.
  const double tempo = timeFactor > 0 ? 1.0 / timeFactor : 1.0;
  // Truncation goes toward zero: a pitch of 2.7 becomes 2 and -2.7 becomes -2. A time factor of 2
  // gives a tempo of 0.5.
  mShifter = std::make_unique<pf::media::PitchShifter>(rate, std::trunc(pitch), tempo);
  mEncoder = std::make_unique<pf::media::AmrNbEncoder>(false);
  if (!mEncoder->valid()) throw CAXException("Encoder_Interface_init failed", kPttErrorEncoder);
}

AudioEffectObject::~AudioEffectObject() = default;

std::int32_t AudioEffectObject::Process(const std::uint8_t* bytes, std::size_t size) {
  mBufferArray.emplace_back(bytes, size);
  return processThread();
}

std::int32_t AudioEffectObject::processThread() {
  mIsEnd = false;
  std::int32_t result = kPttOK;
  while (!mBufferArray.empty()) {
    // A reference into the queue, so the block may be popped only after its samples have been
    // used.
    const BufferObject& block = mBufferArray.front();
    const std::size_t n = block.getSize() / 2;  // an odd last byte is dropped
    const auto* samples = block.getBuffer();
    mAudioBuffer.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Low byte first: 0x00 0x80 reads as -32768 and scales to -1.0.
      auto s = static_cast<std::int16_t>(samples[2 * i] | (samples[2 * i + 1] << 8));
      mAudioBuffer[i] = static_cast<float>(s) / 32768.0f;
    }
    mAudio.clear();
    mShifter->process(mAudioBuffer.data(), n, mAudio);
    mData.resize(mAudio.size());
    for (std::size_t i = 0; i < mAudio.size(); ++i) {
      // 1.0 would scale to 32768, one more than an int16_t can hold; 0.999 gives 32735.
      float f = std::clamp(mAudio[i], -1.0f, 0.999f);
      mData[i] = static_cast<std::int16_t>(f * 32768.0f);
    }
    // A failure sticks for the rest of the call: later blocks are still shifted, converted and
    // popped, but no longer encoded.
    if (mConverter->convert(mData.data(), mData.size(), m8kHz) != 0) result = kPttErrorEffect;
    if (result == kPttOK) result = encode(m8kHz);
    mBufferArray.pop_front();
  }
  mIsEnd = true;
  return result;
}

std::int32_t AudioEffectObject::end() {
  mIsEnd = false;
  mAudio.clear();
  mShifter->flush(mAudio);
  mData.resize(mAudio.size());
  for (std::size_t i = 0; i < mAudio.size(); ++i)
    mData[i] = static_cast<std::int16_t>(std::clamp(mAudio[i], -1.0f, 0.999f) * 32768.0f);
  std::int32_t result = mConverter->convert(mData.data(), mData.size(), m8kHz, true) == 0 ? kPttOK : kPttErrorEffect;
  if (result == kPttOK) result = encode(m8kHz);
  m8kHz.clear();  // less than one frame: dropped
  mIsEnd = true;
  return result;
}

std::int32_t AudioEffectObject::encode(std::vector<std::int16_t>& samples) {
  AmrChunkWriter writer(mAMRFile);
  std::uint8_t frame[pf::media::kAmrNbMaxFrameBytes];
  std::size_t at = 0;
  bool ok = true;
  std::int32_t result = kPttOK;
  for (; at + pf::media::kAmrNbFrameSamples <= samples.size(); at += pf::media::kAmrNbFrameSamples) {
    int bytes = mEncoder->encode(pf::media::kAmrNbModeMR122, samples.data() + at, frame);
    if (bytes <= 0) {
      result = kPttErrorEncoder;
      break;
    }
    // add() stands before the && so that one failed write doesn't keep later frames from being
    // added.
    ok = writer.add(frame, static_cast<std::size_t>(bytes)) && ok;
  }
  // Removes just what was encoded: 400 samples make two frames of 160 and leave 80. After an
  // encoder failure the refused frame stays at the front.
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at));
  ok = writer.finish(bufferCallback) && ok;
  // An encoder error takes precedence over a write error.
  if (result == kPttOK && !ok) result = kPttErrorFileWrite;
  return result;
}

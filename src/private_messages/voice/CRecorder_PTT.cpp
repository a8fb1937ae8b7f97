/*
 * Records 16-bit single-channel PCM from an input queue into an AMR file. StartRecord() sets up
 * the queue, the file and the buffers; inputCallback() encodes each filled buffer, either directly
 * or through an AudioEffectObject, and hands it back to the queue. Errors in the callback don't
 * end the recording: the first is kept in mLastError. StopRecord() halts the queue before it ends
 * the effect and closes the file, because the callback uses both.
 */
#include "private_messages/voice/CRecorder_PTT.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "pf/media/AmrNbEncoder.h"
#include "pf/media/AudioInputQueue.h"
#include "pf/media/AudioSession.h"
#include "private_messages/voice/AmrChunkWriter.h"
#include "private_messages/voice/AudioEffectObject.h"
#include "private_messages/voice/CAXException.h"

using namespace pf::media;

CRecorder_PTT::CRecorder_PTT() : mEncoder(std::make_unique<AmrNbEncoder>(false)) {}

CRecorder_PTT::~CRecorder_PTT() {
  // The queue's callback captures this, so the queue must be stopped before the object goes.
  if (mIsRunning || mQueue) StopRecord();
}

void CRecorder_PTT::setBufferCallback(PttBufferCallback callback) {
  std::lock_guard<std::mutex> g(mCallbackMutex);
  mBufferCallback = std::move(callback);
}

void CRecorder_PTT::StartRecord(const std::string& path) {
  mIsRunning = true;
  mLastError = kPttOK;
  AudioSession::shared().setActive(true);
  mFilePath = path;
  mRecordFormat = AudioStreamBasicDescription{};
  mRecordFormat.sampleRate = mRecordingRate;
  mRecordFormat.formatID = kAudioFormatLinearPCM;
  mRecordFormat.bytesPerPacket = 2;
  mRecordFormat.framesPerPacket = 1;
  mRecordFormat.bytesPerFrame = 2;
  mRecordFormat.channelsPerFrame = 1;
  mRecordFormat.bitsPerChannel = 16;
  try {
    if (!mEncoder->valid()) throw CAXException("Encoder_Interface_init failed", kPttErrorEncoder);
    AudioStatus st = AudioInputQueue::newInput(
        mRecordFormat,
        [this](AudioInputQueue& q, AudioQueueBuffer* b, std::uint32_t packets) { inputCallback(q, b, packets); },
        mQueue);
    if (st) throw CAXException("AudioQueueNewInput failed", st);
    mAmrFile = std::fopen(path.c_str(), "wb");
    if (!mAmrFile) throw CAXException("mAmrFile create fail!", errno ? errno : kPttErrorFileWrite);
    // The six-byte magic that starts an AMR file; CPlayer_PTT skips the same six bytes.
    if (std::fwrite("#!AMR\n", 1, 6, mAmrFile) != 6) throw CAXException("mAmrFile write fail!", kPttErrorFileWrite);
    // Samples left from an earlier recording must not open this one.
    mCarry.clear();
    // The pitch alone decides: with pitch 0 no effect is built and mTimeFactor isn't used.
    if (mPitch != 0) {
      // Looks the user's callback up on each call, so one set during the recording takes effect.
      // The lock is released before the call, so the callback may replace itself.
      PttBufferCallback cb = [this](const std::vector<std::uint8_t>& frames) {
        PttBufferCallback user;
        {
          std::lock_guard<std::mutex> g(mCallbackMutex);
          user = mBufferCallback;
        }
        if (user) user(frames);
      };
      mEffect = std::make_unique<AudioEffectObject>(mTimeFactor, mPitch, mRecordFormat, mAmrFile, std::move(cb));
    }
    mQueue->setLevelMetering(true);
    // Half a second a buffer (a partial frame counts as a whole one).
    auto frames = static_cast<std::uint32_t>(std::ceil(mRecordFormat.sampleRate * 0.5));
    // At 8000 Hz this is 4000 frames and 8000 bytes; at 11025 Hz, 5512.5 rounds up to 5513 frames
    // and 11026 bytes.
    std::uint32_t bytes = frames * mRecordFormat.bytesPerFrame;
    for (int i = 0; i < kBuffers; ++i) {
      AudioQueueBuffer* buffer = nullptr;
      st = mQueue->allocateBuffer(bytes, buffer);
      if (st) throw CAXException("AudioQueueAllocateBuffer failed", st);
      st = mQueue->enqueueBuffer(buffer);
      if (st) throw CAXException("AudioQueueEnqueueBuffer failed", st);
    }
    st = mQueue->start();
    if (st) throw CAXException("AudioQueueStart failed", st);
  } catch (...) {
    // Goes first, so that the queue is gone before its file is closed. If the start failed before
    // the file was opened, whatever already lies at the path is left alone.
    teardown();
    if (mAmrFile) {
      std::fclose(mAmrFile);
      std::remove(path.c_str());
      mAmrFile = nullptr;
    }
    throw;
  }
}

// On the queue's thread: nothing thrown here leaves it.
void CRecorder_PTT::inputCallback(AudioInputQueue& queue, AudioQueueBuffer* buffer, std::uint32_t packets) {
  std::int32_t result = kPttOK;
  try {
    if (mAmrFile && packets > 0) {
      if (mEffect)
        result = mEffect->Process(buffer->audioData, buffer->audioDataByteSize);
      else
        result = encodePlain(buffer->audioData, buffer->audioDataByteSize);
    }
  } catch (...) {
    result = kPttErrorEncoder;
  }
  if (result != kPttOK) fail(result);
  // The buffer goes back even after a failed step, so the recording continues; once the queue has
  // stopped, it is kept out.
  if (queue.isRunning()) {
    AudioStatus st = queue.enqueueBuffer(buffer);
    if (st) fail(st);
  }
}

void CRecorder_PTT::fail(std::int32_t code) {
  std::int32_t none = kPttOK;
  // Swaps the code in only while kPttOK is stored, so the first error survives and later ones are
  // just logged.
  mLastError.compare_exchange_strong(none, code);
  std::fprintf(stderr, "voice recording: step failed (%s)\n", CAXException::formatError(code).c_str());
}

std::int32_t CRecorder_PTT::encodePlain(const std::uint8_t* bytes, std::size_t size) {
  // Joins the bytes low one first; an odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < size; i += 2)
    mCarry.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  AmrChunkWriter writer(mAmrFile);
  std::uint8_t frame[kAmrNbMaxFrameBytes];
  std::size_t at = 0;
  bool ok = true;
  std::int32_t result = kPttOK;
  for (; at + kAmrNbFrameSamples <= mCarry.size(); at += kAmrNbFrameSamples) {
    int n = mEncoder->encode(kAmrNbModeMR475, mCarry.data() + at, frame);
    if (n <= 0) {
      result = kPttErrorEncoder;
      break;
    }
    ok = writer.add(frame, static_cast<std::size_t>(n)) && ok;
  }
  // Keeps the partial frame for the next buffer: 4100 samples make 25 frames of 160 and leave 100.
  // What is left when recording stops isn't written.
  mCarry.erase(mCarry.begin(), mCarry.begin() + static_cast<std::ptrdiff_t>(at));
  PttBufferCallback user;
  {
    // Held just for the copy, so the user's code runs without the lock.
    std::lock_guard<std::mutex> g(mCallbackMutex);
    user = mBufferCallback;
  }
  ok = writer.finish(user) && ok;
  if (result == kPttOK && !ok) result = kPttErrorFileWrite;
  return result;
}

void CRecorder_PTT::StopRecord() {
  if (mQueue) {
    int id = mQueue->addIsRunningListener([this](AudioInputQueue& q) {
      if (!q.isRunning()) mIsRunning = false;
    });
    mIsRunning = false;
    mQueue->stop(true);  // waits for a callback in progress
    mQueue->removeIsRunningListener(id);
  }
  mIsRunning = false;
  // The effect ends with its recording: what it still holds goes to the clip.
  if (mEffect && mAmrFile) {
    // Has to run before teardown() destroys the effect and while the file is open, since it still
    // writes frames.
    std::int32_t r = mEffect->end();
    if (r != kPttOK) fail(r);
  }
  teardown();
  if (mAmrFile) {
    std::fflush(mAmrFile);
    std::fclose(mAmrFile);
    mAmrFile = nullptr;
  }
}

// Leaves mAmrFile to the caller, because a failed start deletes the file while a normal stop keeps
// it. Copes with a recording that was only partly set up.
void CRecorder_PTT::teardown() {
  if (mQueue) {
    mQueue->dispose();
    mQueue.reset();
  }
  mEffect.reset();
  mFilePath.clear();
  mIsRunning = false;
}

float CRecorder_PTT::averagePower() {
  // Returns 0 when nothing is being recorded or the meter can't be read, so 0 alone doesn't tell a
  // level from a failure.
  if (!mQueue || !mQueue->isRunning()) return 0;
  std::vector<AudioQueueLevelMeterState> levels;
  if (mQueue->currentLevelMeter(levels) != kAudioOK || levels.empty()) return 0;
  return levels[0].averagePower;
}

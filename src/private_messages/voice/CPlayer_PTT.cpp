/*
 * Plays AMR clips by decoding them into the buffers of an output queue. StartPlay() builds a
 * Playback, fills the first buffers itself and starts the queue; outputCallback() then refills the
 * buffers that come back until the file has no frame left, and asks the queue to stop.
 * runningChanged() hears the stop, disposes of the queue and reports the end. mCurrent owns the
 * latest Playback and mEnding those with a requested stop still unreported, while queue callbacks
 * hold weak references. Sound goes to the speaker unless the near flag is set or a headset is in
 * use.
 */
#include "private_messages/voice/CPlayer_PTT.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include "pf/media/AmrNbDecoder.h"
#include "pf/media/AmrNbEncoder.h"
#include "pf/media/AudioSession.h"
#include "pf/media/DeviceProximity.h"
#include "pf/media/PcmOutputQueue.h"
#include "private_messages/voice/CAXException.h"
#include "private_messages/voice/ProximityChangedObserver.h"

using namespace pf::media;

namespace {

// Shared by the whole process, not by one player, which is why the destructor resets it.
std::atomic<bool> gNear{false};

// Needs the quality bit 0x04 and a frame type from 0 to 7, the speech modes. 0x3C passes with type
// 7; 0x7C has type 15 and is refused.
bool acceptedHeader(std::uint8_t header) { return (header & 0x04) && ((header >> 3) & 0x0F) < 8; }

// Reads the next speech frame of a clip (header byte and payload) into
// `frame`, skipping bytes that are no frame header. False at the end.
bool readFileFrame(std::FILE* file, std::uint8_t* frame) {
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    auto header = static_cast<std::uint8_t>(c);
    if (!acceptedHeader(header)) continue;
    auto size = static_cast<std::size_t>(amrNbPayloadSize((header >> 3) & 0x0F));
    frame[0] = header;
    // A payload cut short by the end of the file counts as no frame, so a damaged tail isn't
    // decoded.
    return std::fread(frame + 1, 1, size, file) == size;
  }
  return false;
}

}  // namespace

// State of one clip. Callbacks get their own Playback, so a late one from an earlier clip can't
// touch the queue or file of the clip that replaced it.
struct CPlayer_PTT::Playback {
  std::shared_ptr<PcmOutputQueue> queue;
  std::FILE* file = nullptr;
  bool readingFromFile = false;
  // Passed to the end callback: 1 after StopPlay(), 0 when the clip ran out.
  std::int32_t stoppedOnRequest = 0;
};

bool CPlayer_PTT::isHeadsetRoute(const std::string& route) {
  return route == "HeadphonesAndMicrophone" || route == "HeadsetInOut";
}

bool CPlayer_PTT::nearFlag() { return gNear; }
void CPlayer_PTT::setNearFlag(bool near) { gNear = near; }

void CPlayer_PTT::applyRoute() {
  auto& session = AudioSession::shared();
  // The route is read on every call, so the listener set in the constructor follows a headset
  // being plugged in or pulled out.
  if (gNear || isHeadsetRoute(session.audioRoute()))
    session.overrideAudioRoute(kAudioSessionOverrideAudioRoute_None);
  else
    session.overrideAudioRoute(kAudioSessionOverrideAudioRoute_Speaker);
}

CPlayer_PTT::CPlayer_PTT() : mDecoder(std::make_unique<AmrNbDecoder>()) {
  auto& session = AudioSession::shared();
  session.setCategory("AVAudioSessionCategoryPlayAndRecord");
  mRouteListener = session.addRouteChangeListener([](std::int32_t) { applyRoute(); });
  session.overrideAudioRoute(kAudioSessionOverrideAudioRoute_Speaker);
}

CPlayer_PTT::~CPlayer_PTT() {
  gNear = false;
  AudioSession::shared().removeRouteChangeListener(mRouteListener);
  ProximityChangedObserver::unregisterObserver();
  // The queue callbacks capture this, so queues still held must be disposed of before the members
  // go.
  for (auto& ending : mEnding)
    if (ending->queue) ending->queue->dispose();
  mEnding.clear();
  abandon();
}

void CPlayer_PTT::setPlayEndCallback(PttPlayEndCallback callback) {
  std::lock_guard<std::mutex> g(mLock);
  mEndCallback = std::move(callback);
}

bool CPlayer_PTT::StartPlay(const std::string& path) {
  auto pb = std::make_shared<Playback>();
  pb->file = std::fopen(path.c_str(), "rb");
  if (!pb->file) throw CAXException("mAmrFile open fail!", errno ? errno : -1);
  std::fseek(pb->file, 0, SEEK_END);
  long size = std::ftell(pb->file);
  // Six bytes are just the "#!AMR\n" magic, so a clip needs at least seven to hold any sound. A
  // failed ftell() gives -1 and ends here too.
  if (size < 7) {
    std::fclose(pb->file);
    return false;
  }
  std::fseek(pb->file, 6, SEEK_SET);
  // If a later step throws, the partly built playback stays in mCurrent, where StopPlay() or
  // abandon() can still close its file.
  mCurrent = pb;

  AudioStreamBasicDescription format;
  format.sampleRate = 8000;
  format.formatID = kAudioFormatLinearPCM;
  format.bytesPerPacket = 2;
  format.framesPerPacket = 1;
  format.bytesPerFrame = 2;
  format.channelsPerFrame = 1;
  format.bitsPerChannel = 16;
  // The Playback owns the queue and the queue owns its callbacks; a strong pointer in them would
  // form a cycle that keeps both alive.
  std::weak_ptr<Playback> weak = pb;
  AudioStatus st = PcmOutputQueue::newOutput(
      format,
      [this, weak](PcmOutputQueue&, AudioQueueBuffer* b) {
        if (auto p = weak.lock()) outputCallback(p, b);
      },
      pb->queue);
  if (st) throw CAXException("AudioQueueNew failed", st);
  pb->queue->addIsRunningListener([this, weak](PcmOutputQueue&) {
    if (auto p = weak.lock()) runningChanged(p);
  });
  AudioQueueBuffer* buffers[kBuffers] = {};
  for (auto& b : buffers) {
    st = pb->queue->allocateBuffer(kBufferBytes, b);
    if (st) throw CAXException("AudioQueueAllocateBuffer failed", st);
  }
  st = pb->queue->setVolume(1.0f);
  if (st) throw CAXException("set queue volume", st);
  // Must be set before the buffers are filled, because readFrame() returns nothing for an open
  // file while this is false.
  pb->readingFromFile = true;

  AudioSession::shared().setActive(true);
  // Withdraws the request that the end of an earlier clip may have left, since this clip needs
  // monitoring to stay on.
  ProximityChangedObserver::setDisableWhenFar(false);
  DeviceProximity::shared().setMonitoringEnabled(true);
  ProximityChangedObserver::registerObserver();
  AudioSession::shared().overrideAudioRoute(kAudioSessionOverrideAudioRoute_Speaker);
  pb->stoppedOnRequest = 0;
  // The queue calls back for buffers it has finished with, so the first round has to be filled by
  // hand.
  for (auto* b : buffers) outputCallback(pb, b);
  st = pb->queue->start();
  if (st) throw CAXException("AudioQueueStart failed", st);
  return true;
}

bool CPlayer_PTT::readFrame(Playback& pb, std::uint8_t* frame) {
  if (pb.readingFromFile) return pb.file && readFileFrame(pb.file, frame);
  if (pb.file) return false;  // the file ran out
  mRingMutex.lock(-1);
  bool ok = false;
  std::uint8_t header = 0;
  // peek() leaves the header in place, so a frame that has only partly arrived stays in the ring
  // for a later call.
  while (mRingBuffer.peek(header)) {
    if (!acceptedHeader(header)) {
      mRingBuffer.read(&header, 1);
      continue;
    }
    auto size = static_cast<std::size_t>(amrNbPayloadSize((header >> 3) & 0x0F));
    // The extra byte is the header: a type 7 frame has 31 payload bytes and needs 32 in the ring.
    if (mRingBuffer.size() >= size + 1) ok = mRingBuffer.read(frame, size + 1);
    break;
  }
  mRingMutex.unlock();
  return ok;
}

// On the run loop of the thread that started playback.
void CPlayer_PTT::outputCallback(const std::shared_ptr<Playback>& pb, AudioQueueBuffer* buffer) {
  if (!pb->queue) return;
  // Failures are logged and don't leave the callback, so StartPlay() doesn't learn of one while
  // filling its first buffers.
  try {
    int frames = 0;
    std::uint8_t frame[kAmrNbMaxFrameBytes + 1];
    auto* out = reinterpret_cast<std::int16_t*>(buffer->audioData);
    while (frames < kFramesPerBuffer && readFrame(*pb, frame)) {
      mDecoder->decode(frame, out + frames * 160);
      ++frames;
    }
    if (frames > 0) {
      // A frame is 160 samples, or 320 bytes. Setting the size from the frames decoded keeps a
      // short last buffer from playing old data: 3 frames give 960.
      buffer->audioDataByteSize = static_cast<std::uint32_t>(frames * 320);
      AudioStatus st = pb->queue->enqueueBuffer(buffer);
      if (st) throw CAXException("AudioQueueEnqueueBuffer failed", st);
    } else if (pb->readingFromFile) {
      // A stop that isn't immediate, so buffers already queued are still heard.
      if (pb->queue->stop(false)) std::fprintf(stderr, "ERROR STOPPING QUEUE!\n");
      // Other buffers will also come back empty; clearing this keeps them from asking for the stop
      // again.
      pb->readingFromFile = false;
    }
  } catch (const CAXException& e) {
    std::fprintf(stderr, "Error: %s (%s)\n", e.operation(), CAXException::formatError(e.error()).c_str());
  }
}

void CPlayer_PTT::runningChanged(const std::shared_ptr<Playback>& pb) {
  // The listener hears starts as well as stops; only a stop goes on from here.
  if (!pb->queue || pb->queue->isRunning()) return;
  pb->queue->dispose();
  std::erase(mEnding, pb);
  PttPlayEndCallback callback;
  {
    // Copied under the lock but called after it is released, so the callback may itself call
    // setPlayEndCallback().
    std::lock_guard<std::mutex> g(mLock);
    callback = mEndCallback;
  }
  const std::int32_t stopped = pb->stoppedOnRequest;
  // Routing belongs to the playback that is current, not to one that a new
  // start already replaced.
  if (pb == mCurrent) {
    // With the phone still at the ear, switching monitoring off is put off until it is moved away.
    if (DeviceProximity::shared().proximityState())
      ProximityChangedObserver::setDisableWhenFar(true);
    else
      DeviceProximity::shared().setMonitoringEnabled(false);
  }
  if (callback) callback(stopped);
}

void CPlayer_PTT::StopPlay() {
  DeviceProximity::shared().setMonitoringEnabled(false);
  auto pb = mCurrent;
  if (!pb) return;
  // Set before stop(), because the end may be reported while stop() is still running and must
  // already carry the 1.
  pb->stoppedOnRequest = 1;
  pb->readingFromFile = false;
  if (mIsPlaying && pb->queue && pb->queue->isRunning()) {
    mEnding.push_back(pb);  // kept until its queue reports the stop
    AudioStatus st = pb->queue->stop(true);
    // A queue that is already disposed of counts as stopped.
    if (st && st != kAudioQueueDisposed) throw CAXException("AudioQueueStop failed", st);
  }
  if (pb->file) {
    int r = std::fclose(pb->file);
    // Cleared before the throw, so a later StopPlay() or abandon() can't close the file twice.
    pb->file = nullptr;
    if (r != 0) throw CAXException("close amr file error", errno ? errno : -1);
  }
}

void CPlayer_PTT::abandon() {
  // Emptying mCurrent first means that a runningChanged() set off by dispose() no longer treats
  // this playback as current and leaves monitoring alone.
  auto pb = std::move(mCurrent);
  mCurrent.reset();
  if (!pb) return;
  if (pb->queue) pb->queue->dispose();
  if (pb->file) std::fclose(pb->file);
  pb->file = nullptr;
  pb->readingFromFile = false;
}

void CPlayer_PTT::ResumeQueue() {
  if (mCurrent && mCurrent->queue) mCurrent->queue->start();
}

// Counts playable frames instead of trusting the file size: 50 frames of 20 ms give 1000. A file
// that can't be opened gives 0.
long CPlayer_PTT::soundFileTimeMs(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  long ms = 0;
  if (std::fseek(file, 6, SEEK_SET) == 0) {
    std::uint8_t frame[kAmrNbMaxFrameBytes + 1];
    while (readFileFrame(file, frame)) ms += 20;
  }
  std::fclose(file);
  return ms;
}

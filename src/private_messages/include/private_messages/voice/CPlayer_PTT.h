#pragma once
// Plays AMR-NB clip files through pf::media's PCM output queue on the run
// loop of the thread that starts playback, and routes the sound between the
// loudspeaker and the earpiece by the proximity sensor and the headset.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "private_messages/voice/CMutex_PTT.h"
#include "private_messages/voice/CRingBuffer.h"
#include "private_messages/voice/PttCallbacks.h"

namespace pf::media {
class AmrNbDecoder;
class PcmOutputQueue;
struct AudioQueueBuffer;
}  // namespace pf::media

class CPlayer_PTT {
 public:
  static constexpr int kBuffers = 3;
  static constexpr std::uint32_t kBufferBytes = 6400;
  static constexpr int kFramesPerBuffer = 10;

  CPlayer_PTT();
  ~CPlayer_PTT();

  void setPlayEndCallback(PttPlayEndCallback callback);
  bool isPlaying() const { return mIsPlaying; }
  void setPlaying(bool playing) { mIsPlaying = playing; }

  // Starts playing `path`. Returns false when the file is too short to
  // play; throws CAXException when a step fails (the caller then calls
  // abandon()).
  bool StartPlay(const std::string& path);
  // Stops on request: the end callback later receives 1.
  void StopPlay();
  // Releases whatever a failed start left behind.
  void abandon();
  void ResumeQueue();

  // 20 ms for every speech frame of the clip; 0 when it cannot be opened.
  static long soundFileTimeMs(const std::string& path);

  // The second frame source, read when no file is being read.
  CRingBuffer& ringBuffer() { return mRingBuffer; }
  CMutex_PTT& ringMutex() { return mRingMutex; }

  // Routing (also reached by the route listener and ProximityChangedObserver).
  static bool isHeadsetRoute(const std::string& route);
  static void applyRoute();
  static bool nearFlag();
  static void setNearFlag(bool near);

 private:
  struct Playback;
  void outputCallback(const std::shared_ptr<Playback>& pb, pf::media::AudioQueueBuffer* buffer);
  void runningChanged(const std::shared_ptr<Playback>& pb);
  bool readFrame(Playback& pb, std::uint8_t* frame);

  std::mutex mLock;
  PttPlayEndCallback mEndCallback;
  bool mIsPlaying = false;
  std::unique_ptr<pf::media::AmrNbDecoder> mDecoder;
  std::shared_ptr<Playback> mCurrent;
  std::vector<std::shared_ptr<Playback>> mEnding;  // stopped, their end not yet reported
  int mRouteListener = 0;
  CRingBuffer mRingBuffer{64 * 1024};
  CMutex_PTT mRingMutex;
};

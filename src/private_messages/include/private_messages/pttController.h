#pragma once
// pttController: records voice clips into AMR-NB files and plays them back.
// Clips live in one folder (pttPath) under plain file names: the clip to
// record (pttSendingName) and the clip to play (currentPlayingName).
// Recording and playing exclude each other. Voice state 0 records plainly,
// 1 and 2 with the voice raised or lowered by seven semitones (from the next
// recording on).
//
// Operations that start or stop return kPttOK or a code: kPttErrorInvalidName
// for a name that is not a plain file name, kPttErrorClipTooShort for a clip
// of 6 bytes or fewer, else the status of the failed audio or file step. A
// failed step leaves nothing running. Playback runs on the run loop of the
// calling thread; the buffer callback runs on the recording thread and must
// not call the controller.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "private_messages/voice/PttCallbacks.h"

class CPlayer_PTT;
class CRecorder_PTT;

class pttController {
 public:
  pttController();
  ~pttController();
  pttController(const pttController&) = delete;
  pttController& operator=(const pttController&) = delete;

  void setPttPath(std::string path);
  void setPttSendingName(std::string name);
  void setCurrentPlayingName(std::string name);
  std::string pttPath() const;
  std::string pttSendingName() const;
  std::string currentPlayingName() const;
  int curVoiceState() const { return _curVoiceState; }

  // An empty name or folder leaves the stored one.
  std::int32_t startRecord(const std::string& name, const std::string& folder);
  std::int32_t startRecord(const std::string& name);
  std::int32_t startRecord();
  std::int32_t stopRecord();
  std::int32_t startPlay(const std::string& name, const std::string& folder);
  std::int32_t startPlay(const std::string& name);
  std::int32_t startPlay();
  std::int32_t stopPlay();
  // YES: play or stop playing; NO: record or stop recording.
  std::int32_t playOrRecordControl(bool play);

  void changeVoicePitch();
  float getRecordAveragePower();
  long getSoundFileTime(const std::string& name);
  void ResumePlayerQueue();

  void setBufferCallback(PttBufferCallback callback);
  void setPlayEndCallback(PttPlayEndCallback callback);

  bool isRecording() const;
  bool isPlaying() const;
  // The first failure on the recording thread of the current or last recording.
  std::int32_t recordError() const;

  // A plain file name: not empty, no "/", no NUL, not "." or "..".
  static bool isPlainFileName(const std::string& name);

 private:
  std::int32_t playOrStop();
  std::int32_t recordOrStop();

  mutable std::mutex _nsLock;
  std::string _pttPath;
  std::string _pttSendingName;
  std::string _currentPlayingName;
  int _curVoiceState = 0;
  std::unique_ptr<CRecorder_PTT> recorder;
  std::unique_ptr<CPlayer_PTT> player;
};

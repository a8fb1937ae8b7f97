/*
 * Coordinates one voice recorder and one voice player behind a single lock. The start and stop
 * methods work out what is wanted and go through playOrRecordControl, which toggles: the same call
 * starts an idle device and stops a running one. Names and folder are stored first and joined into
 * a path only when a start happens. Exceptions thrown by the audio steps end there and come back
 * to the caller as error codes.
 */
#include "private_messages/pttController.h"

#include "private_messages/voice/CAXException.h"
#include "private_messages/voice/CPlayer_PTT.h"
#include "private_messages/voice/CRecorder_PTT.h"

namespace {

struct VoiceState {
  float rate;
  float pitch;
};
// Indexed by _curVoiceState; changeVoicePitch passes the chosen rate and pitch to the recorder.
constexpr VoiceState kVoiceStates[3] = {{8000.0f, 0.0f}, {44100.0f, 7.0f}, {44100.0f, -7.0f}};

}  // namespace

pttController::pttController() : recorder(std::make_unique<CRecorder_PTT>()), player(std::make_unique<CPlayer_PTT>()) {}

pttController::~pttController() {
  // Teardown waits for a call that is still inside a locked method.
  std::lock_guard<std::mutex> g(_nsLock);
  player.reset();
  recorder.reset();
}

// Keeps the joined path directly inside the folder. "clip" passes; "", ".", "a/b" and any name
// containing ".." fail, even "a..b". An embedded NUL is refused because C file calls would end the
// path there.
bool pttController::isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos && name.find("..") == std::string::npos;
}

void pttController::setPttPath(std::string path) {
  std::lock_guard<std::mutex> g(_nsLock);
  _pttPath = std::move(path);
}
void pttController::setPttSendingName(std::string name) {
  std::lock_guard<std::mutex> g(_nsLock);
  _pttSendingName = std::move(name);
}
void pttController::setCurrentPlayingName(std::string name) {
  std::lock_guard<std::mutex> g(_nsLock);
  _currentPlayingName = std::move(name);
}
std::string pttController::pttPath() const {
  std::lock_guard<std::mutex> g(_nsLock);
  return _pttPath;
}
std::string pttController::pttSendingName() const {
  std::lock_guard<std::mutex> g(_nsLock);
  return _pttSendingName;
}
std::string pttController::currentPlayingName() const {
  std::lock_guard<std::mutex> g(_nsLock);
  return _currentPlayingName;
}

bool pttController::isRecording() const {
  std::lock_guard<std::mutex> g(_nsLock);
  return recorder->IsRunning();
}

bool pttController::isPlaying() const {
  std::lock_guard<std::mutex> g(_nsLock);
  return player->isPlaying();
}

std::int32_t pttController::recordError() const {
  std::lock_guard<std::mutex> g(_nsLock);
  return recorder->lastError();
}

// Since the control call toggles, a running recording is stopped by a first call and the new one
// started by a second. Empty arguments keep the stored name and folder, and without both nothing
// starts. The result comes from the last toggle made. Every helper here takes _nsLock itself, and
// std::mutex is not recursive, so this method must not hold it.
std::int32_t pttController::startRecord(const std::string& name, const std::string& folder) {
  std::int32_t result = kPttOK;
  if (isRecording()) result = playOrRecordControl(false);
  if (!name.empty()) setPttSendingName(name);
  if (!folder.empty()) setPttPath(folder);
  if (!pttSendingName().empty() && !pttPath().empty() && !isRecording()) result = playOrRecordControl(false);
  return result;
}

std::int32_t pttController::startRecord(const std::string& name) { return startRecord(name, ""); }
std::int32_t pttController::startRecord() { return startRecord("", ""); }

// The test is needed because the toggle would start a recording if none were running.
std::int32_t pttController::stopRecord() { return isRecording() ? playOrRecordControl(false) : kPttOK; }

// Follows the same stop, store, start sequence as startRecord. The folder is shared with
// recording, so passing one here also changes where the next recording goes.
std::int32_t pttController::startPlay(const std::string& name, const std::string& folder) {
  std::int32_t result = kPttOK;
  if (isPlaying()) result = playOrRecordControl(true);
  if (!name.empty()) setCurrentPlayingName(name);
  if (!folder.empty()) setPttPath(folder);
  if (!currentPlayingName().empty() && !pttPath().empty() && !isPlaying()) result = playOrRecordControl(true);
  return result;
}

std::int32_t pttController::startPlay(const std::string& name) { return startPlay(name, ""); }
std::int32_t pttController::startPlay() { return startPlay("", ""); }

std::int32_t pttController::stopPlay() { return isPlaying() ? playOrRecordControl(true) : kPttOK; }

// A failing step leaves the lock, the flags and the queues as if nothing had started.
std::int32_t pttController::playOrRecordControl(bool play) {
  std::lock_guard<std::mutex> g(_nsLock);
  try {
    return play ? playOrStop() : recordOrStop();
  } catch (const CAXException& e) {
    std::fprintf(stderr, "Error: %s (%s)\n", e.operation(), CAXException::formatError(e.error()).c_str());
    if (play) {
      player->abandon();
      player->setPlaying(false);
    }
    // An exception carrying code 0 is reported as -1, so that a failure never returns zero.
    return e.error() != 0 ? e.error() : -1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Error: %s\n", e.what());
    if (play) {
      player->abandon();
      player->setPlaying(false);
    }
    return -1;
  }
}

// Expects _nsLock to be held by playOrRecordControl. A running recording is stopped before
// playback is toggled. The stop branch comes before the name check, so playback can be stopped
// whatever name is stored.
std::int32_t pttController::playOrStop() {
  if (recorder->IsRunning()) recorder->StopRecord();
  if (player->isPlaying()) {
    player->StopPlay();
    player->setPlaying(false);
    return kPttOK;
  }
  if (!isPlainFileName(_currentPlayingName)) return kPttErrorInvalidName;
  // The flag is raised before StartPlay runs; a false result lowers it below, and an exception
  // lowers it in playOrRecordControl.
  player->setPlaying(true);
  if (!player->StartPlay(_pttPath + "/" + _currentPlayingName)) {
    player->setPlaying(false);
    return kPttErrorClipTooShort;
  }
  return kPttOK;
}

std::int32_t pttController::recordOrStop() {
  if (player->isPlaying()) player->StopPlay();  // the playing flag stays set
  if (recorder->IsRunning()) {
    recorder->StopRecord();
    return kPttOK;
  }
  // Checked only when starting, so a bad stored name cannot block a stop.
  if (!isPlainFileName(_pttSendingName)) return kPttErrorInvalidName;
  recorder->StartRecord(_pttPath + "/" + _pttSendingName);
  return kPttOK;
}

void pttController::changeVoicePitch() {
  std::lock_guard<std::mutex> g(_nsLock);
  // Steps through the table as 0, 1, 2 and back to 0, since (2 + 1) % 3 is 0.
  _curVoiceState = (_curVoiceState + 1) % 3;
  recorder->setRecordingRate(kVoiceStates[_curVoiceState].rate);
  recorder->setPitch(kVoiceStates[_curVoiceState].pitch);
  recorder->setTimeFactor(1.0f);
}

float pttController::getRecordAveragePower() {
  std::lock_guard<std::mutex> g(_nsLock);
  return recorder->averagePower();
}

// Returns 0 for a name that is not plain. The lock is held only while pttPath copies the folder,
// so measuring the file does not hold up other calls.
long pttController::getSoundFileTime(const std::string& name) {
  if (!isPlainFileName(name)) return 0;
  return CPlayer_PTT::soundFileTimeMs(pttPath() + "/" + name);
}

void pttController::ResumePlayerQueue() {
  std::lock_guard<std::mutex> g(_nsLock);
  player->ResumeQueue();
}

void pttController::setBufferCallback(PttBufferCallback callback) {
  std::lock_guard<std::mutex> g(_nsLock);
  recorder->setBufferCallback(std::move(callback));
}

void pttController::setPlayEndCallback(PttPlayEndCallback callback) {
  std::lock_guard<std::mutex> g(_nsLock);
  player->setPlayEndCallback(std::move(callback));
}

// System sounds on a machine without audio output.
#include "pf/media/SystemSound.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "pf/core/Clock.h"

namespace pf::media {

namespace {

// One mutex guards all of it. next only counts up, so a disposed id is not handed out again and
// stays invalid.
struct Registry {
  std::mutex mutex;
  std::map<SystemSoundID, std::string> live;
  std::vector<PlayedSound> played;
  SystemSoundID next = 1;
  SystemSound::PlayObserver observer;
};

Registry& registry() {
  // Never deleted, so it can still be used while static objects are destroyed at exit.
  static Registry* r = new Registry();
  return *r;
}

// Whether the first bytes name a format the platform plays as a system sound.
bool isKnownSoundFormat(const unsigned char* b, std::size_t n) {
  if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0) return true;
  if (n >= 12 && std::memcmp(b, "FORM", 4) == 0 &&
      (std::memcmp(b + 8, "AIFF", 4) == 0 || std::memcmp(b + 8, "AIFC", 4) == 0))
    return true;
  if (n >= 4 && std::memcmp(b, "caff", 4) == 0) return true;
  if (n >= 3 && std::memcmp(b, "ID3", 3) == 0) return true;
  // The frame sync is 11 set bits: 0xFF and the top three of the next byte, as in 0xFB & 0xE0 =
  // 0xE0.
  if (n >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) return true;  // an MPEG audio frame
  return false;
}

}  // namespace

// Checks the file but does not keep it open: only the path is stored. A failed check returns
// before an id is used up and leaves outID's target untouched.
int SystemSound::create(const std::string& path, SystemSoundID* outID) {
  if (path.empty() || !outID) return kSystemSoundErrorParameter;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kSystemSoundErrorNotFound;
  // Opening a directory for reading can succeed, so the file type is tested ahead of the open.
  if (!S_ISREG(st.st_mode)) return kSystemSoundErrorNotAFile;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kSystemSoundErrorUnreadable;
  unsigned char head[12] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // gcount is below 12 for a short file, and each signature test checks for the length it needs.
  if (!isKnownSoundFormat(head, static_cast<std::size_t>(in.gcount()))) return kSystemSoundErrorUnsupported;

  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const SystemSoundID id = r.next++;
  r.live.emplace(id, path);
  *outID = id;
  return kSystemSoundOK;
}

int SystemSound::dispose(SystemSoundID id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.live.erase(id) ? kSystemSoundOK : kSystemSoundErrorBadID;
}

// Makes no sound: the play is logged with its time and reported to the observer. The observer is
// copied under the lock and called after its release, so it may call SystemSound again without
// deadlock.
int SystemSound::play(SystemSoundID id) {
  Registry& r = registry();
  PlayedSound entry;
  PlayObserver observer;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.live.find(id);
    if (it == r.live.end()) return kSystemSoundErrorBadID;
    entry = {id, it->second, pf::core::monotonicNow()};
    r.played.push_back(entry);
    observer = r.observer;
  }
  if (observer) observer(entry);
  return kSystemSoundOK;
}

std::vector<PlayedSound> SystemSound::playedSounds() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.played;
}

void SystemSound::clearPlayedSounds() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.played.clear();
}

std::size_t SystemSound::liveSoundCount() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.live.size();
}

std::string SystemSound::pathOf(SystemSoundID id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.live.find(id);
  return it == r.live.end() ? std::string() : it->second;
}

// Returns the observer that was set before, so a caller can put it back; an empty one turns
// reporting off.
SystemSound::PlayObserver SystemSound::setPlayObserver(PlayObserver observer) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::swap(r.observer, observer);
  return observer;
}

}  // namespace pf::media
